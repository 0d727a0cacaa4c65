// The selection and treasury dialogs and the report handlers, driven offscreen through the seams.
#include "RapTrezU.h"
#include "RawSettings.h"
#include "RegisterTestFixture.h"
#include "ReportCommands.h"
#include "Seams.h"
#include "Settings.h"
#include "TemplateStore.h"
#include "TipStatU.h"
#include "WhenModal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Drives the selection and treasury dialogs and two report handlers without a user. The seams
// stand in for the clock, the folder choice, the message boxes and the opening of documents: a
// test queues answers first, triggers the action, then reads what was recorded. A dialog that
// blocks in its own event loop is handled by WhenModal, armed before the call that opens it. The
// seams outlive a single test, so they are reset before and after each.
constexpr int kDec = 24263; // 12.2021

class PaymentForms : public RegisterTestFixture {
protected:
    void SetUp() override {
        RegisterTestFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        // Fixes the clock, so the date that the treasury dialog proposes is known.
        Seams::setNow(QDateTime(QDate(2021, 12, 20), QTime(10, 0)));
        InitTemplateResources();
        // The repeated and the empty locality show that the selection lists each name once and
        // skips blanks; DEPARTE of the next month must not appear.
        for (const char* loc : {"SAT NOU", "CENTRU", "SAT NOU", ""})
            addApplication(kDec, {{"SUBSEMN", "POP ION"}, {"LOCALIT", loc}, {"STATUT", "APROBAT"}});
        addApplication(kDec + 1, {{"SUBSEMN", "ALTA LUNA"}, {"LOCALIT", "DEPARTE"}});
    }
    void TearDown() override {
        Seams::reset();
        Seams::setScripted(false);
        RegisterTestFixture::TearDown();
    }
};

QStringList Items(QComboBox* c) {
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

} // namespace

TEST_F(PaymentForms, SelectionOffersTheMonthsLocalitiesAndTheLetters) {
    ASSERT_TRUE(WriteSetting("CONST", "PERSTAT", "Decembrie 2021"));
    TTipStatF f;
    f.prepare(true, kDec);
    EXPECT_EQ(Items(f.Localit), QStringList({"* toate localitatile *", "CENTRU", "SAT NOU"}));
    EXPECT_EQ(f.Localit->currentIndex(), 0);
    // The 26 letters less Q, W, X and Y.
    EXPECT_EQ(Items(f.Lit1).size(), 22);
    EXPECT_FALSE(Items(f.Lit1).contains("Q") || Items(f.Lit1).contains("W") || Items(f.Lit1).contains("X") ||
                 Items(f.Lit1).contains("Y"));
    EXPECT_EQ(f.Lit1->currentText(), "A");
    EXPECT_EQ(f.Lit2->currentText(), "Z");
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false in any
    // case, as the dialog is not on screen.
    EXPECT_FALSE(f.Stat1->isHidden());
    EXPECT_EQ(f.PerioadaS->text(), "Decembrie 2021");
    EXPECT_TRUE(f.selection().allNames());
    EXPECT_TRUE(f.selection().locality.isEmpty());

    // A first letter after the last one is shown at the last letter.
    f.Lit1->setCurrentText("D");
    f.Lit2->setCurrentText("B");
    f.BitBtn1Click();
    ASSERT_EQ(Seams::balloons().size(), 1);
    EXPECT_EQ(Seams::balloons()[0].controlName, "Lit2");
    EXPECT_EQ(f.result(), QDialog::Rejected);

    f.Lit1->setCurrentText("B");
    f.Lit2->setCurrentText("C");
    // Index 2 is SAT NOU, because index 0 stands for all localities.
    f.Localit->setCurrentIndex(2);
    f.PerioadaS->setText("Ianuarie 2022");
    f.BitBtn1Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(f.Stat1->isHidden());
    // Accepting saves the period, and the next prepare(true, ...) can offer it again.
    EXPECT_EQ(ReadSetting("CONST", "PERSTAT"), "Ianuarie 2022");
    EXPECT_EQ(f.selection().locality, "SAT NOU");
    EXPECT_EQ(f.selection().fromLetter, "B");
    EXPECT_EQ(f.selection().toLetter, "C");

    // Without the period panel the setting is left alone.
    f.prepare(false, kDec);
    EXPECT_TRUE(f.Stat1->isHidden());
    // The hidden field gets a different text, so a save that ignored the missing panel would show
    // in the setting.
    f.PerioadaS->setText("altceva");
    f.BitBtn1Click();
    EXPECT_EQ(ReadSetting("CONST", "PERSTAT"), "Ianuarie 2022");
}

TEST_F(PaymentForms, TreasuryDialogStepsAndTheReplaceQuestion) {
    TRTrez* d = TRTrez::instance();
    d->prepare(kDec);
    EXPECT_EQ(d->DataVirarii->date(), QDate(2021, 12, 20));

    // The selection cancelled: nothing more is asked and the dialog stays.
    WhenModal<TTipStatF>([](TTipStatF* s) { s->reject(); });
    d->BitBtn4Click();
    EXPECT_TRUE(Seams::dialogs().isEmpty());
    EXPECT_NE(d->result(), QDialog::Accepted);

    // An existing report: Nu keeps the dialog open, Da accepts it with the folder.
    const QString parent = dir.path() + "/rapoarte";
    // The target folder has to exist beforehand, or the question about replacing it would not come
    // up.
    QDir().mkpath(parent + "/Gaz_Trezorerie");
    for (MsgResult answer : {kResNu, kResDa}) {
        // Both rounds use the same dialog object, so an old result has to be cleared or it could
        // pass for this round's.
        d->setResult(QDialog::Rejected);
        WhenModal<TTipStatF>([](TTipStatF* s) { s->BitBtn1Click(); });
        Seams::pushPath(parent);
        Seams::pushAnswer(MsgResult(answer));
        d->BitBtn4Click();
        ASSERT_FALSE(Seams::messages().isEmpty());
        EXPECT_EQ(Seams::messages().last().title, "Raport Trezorerie");
        EXPECT_EQ(Seams::messages().last().text, "\rDirectorul " +
                                                     QDir::toNativeSeparators(parent + "/Gaz_Trezorerie") +
                                                     " exista!\rIl inlocuim?");
        // Tests both directions: Da must accept, and Nu must not.
        EXPECT_EQ(d->result() == QDialog::Accepted, answer == kResDa);
    }
    EXPECT_EQ(Seams::dialogs().last().caption, "Unde punem Raportarea?");
    EXPECT_EQ(d->outputFolder(), parent + "/Gaz_Trezorerie");
}

TEST_F(PaymentForms, PersonsTableHandlerRefusesTheDataFolder) {
    Seams::pushPath(ctx.dataFolder + "/Cereri");
    RunPersonsTable("12.2021");
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Creare DBF Persoane");
    EXPECT_TRUE(Seams::messages()[0].text.contains("dosarul de date"))
        << Seams::messages()[0].text.toStdString();
    EXPECT_EQ(Seams::dialogs()[0].caption, "Unde salvam DBF-ul?");

    const QString out = dir.path() + "/Persoane";
    Seams::pushPath(out);
    RunPersonsTable("12.2021");
    // Messages pile up across the two calls, so the second outcome is at index 1. The chosen path
    // had no extension; the handler adds .dbf.
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[1].text,
              "\rFisierul " + QDir::toNativeSeparators(out + ".dbf") + " a fost creat!");
    EXPECT_TRUE(QFileInfo::exists(out + ".dbf"));
}

TEST_F(PaymentForms, TreasuryHandlerWritesTheFolderAndShowsIt) {
    addApplication(kDec, {{"SUBSEMN", "LEMNE ION"}, {"SUMAL", 20}, {"NR_MEMBRI", 2}, {"STATUT", "APROBAT"}});
    const QString parent = dir.path() + "/rapoarte";
    QDir().mkpath(parent);
    // The handlers are nested: once the treasury dialog is open, the outer one arms the inner one
    // for the selection dialog and then clicks the button that opens it.
    WhenModal<TRTrez>([](TRTrez* d) {
        d->DataVirarii->setDate(QDate(2021, 12, 5));
        WhenModal<TTipStatF>([](TTipStatF* s) { s->BitBtn1Click(); });
        d->BitBtn4Click();
    });
    // Only a path is queued: Gaz_Trezorerie does not exist under this parent yet, so no replace
    // question needs an answer.
    Seams::pushPath(parent);
    RunTreasuryReport("12.2021");
    // The date chosen in the dialog, not the fixed clock's 20.12.2021, is what the setting keeps.
    EXPECT_EQ(ReadSetting("CONST", "DATAV"), "05.12.2021");
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    EXPECT_EQ(Seams::openedDocuments()[0], parent + "/Gaz_Trezorerie");
    EXPECT_EQ(QDir(parent + "/Gaz_Trezorerie").entryList(QDir::Files).size(), 4);
}
