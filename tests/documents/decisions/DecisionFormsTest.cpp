// The document dialogs and the list's document buttons driven offscreen, and the annex summation dialog.
#include "DecisionsFixture.h"
#include "RawSettings.h"
#include "WhenModal.h"

#include "AnnexSum.h"
#include "CereriU.h"
#include "DocumentDialogs.h"
#include "NumericEdit.h"
#include "PlusAnexeU.h"
#include "Seams.h"
#include "Settings.h"
#include "WorkingMonths.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

// Drives the real list form and its document dialogs without a user and checks what they enable,
// say and open. Seams takes the user's place: a test queues answers and file paths beforehand, and
// afterwards reads the recorded messages, balloons and opened documents. A dialog shown modally is
// handled by a WhenModal function that must be set before the call showing it, since that call
// returns after the dialog has closed. Most tests add rows first and then open the list, which is
// built in SetUp over the stored month and a clock fixed at 25.01.2022.
class DecisionForms : public DecisionsFixture {
protected:
    // The list is created last, when the clock, the month and the identity are already in place.
    // The fixed date is what the tests later expect as the first day of next month and as the date
    // on the referrals.
    void SetUp() override {
        DecisionsFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        Seams::setNow(QDateTime(QDate(2022, 1, 25), QTime(10, 0)));
        ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
        ASSERT_TRUE(SaveAdminIdentity(ctx.settingsFiles(), identity));
        list = std::make_unique<TCereriF>();
    }
    void TearDown() override {
        // The form goes before the base takes down the register it was opened on.
        list.reset();
        Seams::reset();
        DecisionsFixture::TearDown();
    }
    // An empty string stands for no balloon, so a missing one shows up as a failed comparison;
    // calling last() on an empty list is not allowed.
    QString lastBalloon() const {
        return Seams::balloons().isEmpty() ? QString() : Seams::balloons().last().text;
    }
    QString lastBalloonAt() const {
        return Seams::balloons().isEmpty() ? QString() : Seams::balloons().last().controlName;
    }
    QString lastMessage() const {
        return Seams::messages().isEmpty() ? QString() : Seams::messages().last().text;
    }

    std::unique_ptr<TCereriF> list;
};

TEST_F(DecisionForms, TheDocumentButtonsFollowTheRowsOfTheList) {
    for (QPushButton* b : {list->DispAp, list->BitBtn10})
        EXPECT_TRUE(b->isEnabled());
    // Opening a month without applications succeeds; the four buttons that need a row are then
    // off.
    ASSERT_TRUE(list->openList());
    for (QPushButton* b : {list->ListCerere, list->AnchAdd, list->AnchShow, list->AnchDel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Closed and opened again so that the list reads the row added in between.
    list->closeList();
    addApp({{"SUBSEMN", "POPA ION"}, {"NR_CERE", 1}});
    ASSERT_TRUE(list->openList());
    for (QPushButton* b : {list->ListCerere, list->AnchAdd, list->AnchShow, list->AnchDel})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QStringList items;
    for (QAction* a : list->PopupMenu1->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items, QStringList({"Dispozitie de Stabilire Separata", "Dispozitie de Modificare",
                                  "Dispozitie de Incetare", "Dispozitie de Respingere",
                                  "Dispozitie Unica de Stabilire"}));
    items.clear();
    for (QAction* a : list->PopupMenu2->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Anexa 1", "Anexa 2 - Forma prescurtata"}));
}

TEST_F(DecisionForms, TheDecisionRangeIsCheckedAndTheDecisionsOpen) {
    addApp({{"SUBSEMN", "POPA ION"}, {"CNP", "1700101123456"}, {"NR_DISP", "4"}, {"NR_CERE", 1}});
    ASSERT_TRUE(list->openList());
    EXPECT_EQ(list->listDisp()->DataA->date(), QDate(2022, 2, 1)) << "the first day of next month";
    // Set before ListDisp shows the dialog. One showing covers a refusal and a success: a refused
    // range leaves the dialog open, so the function can correct the fields and click again.
    WhenModal<TListDispF>([this](TListDispF* d) {
        EXPECT_EQ(d->Disp0->text(), "1");
        EXPECT_EQ(d->Disp1->text(), "1");
        // 9.7 is cut to 9, and 9 to 3 runs backwards, so the range is refused. The later 4 to 4
        // finds the one decision, number 4.
        d->Disp0->setText("9.7");
        d->Disp1->setText("3");
        d->BitBtn1Click();
        EXPECT_EQ(d->Disp0->text(), "9") << "truncated and written back";
        EXPECT_EQ(lastBalloon(), "Intervalul ales este incorect!");
        EXPECT_EQ(lastBalloonAt(), "Disp0");
        d->Disp0->setText("4");
        d->Disp1->setText("4");
        d->BitBtn1Click();
    });
    list->ListDisp(DecisionKind::Award);
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    EXPECT_TRUE(Seams::openedDocuments().last().startsWith(ctx.tempFolder + "/Dispozitie"));
    EXPECT_TRUE(readBytes(Seams::openedDocuments().last()).contains("POPA ION"));

    // Nothing of that kind in the range: the message, nothing opened.
    WhenModal<TListDispF>([](TListDispF* d) {
        EXPECT_EQ(d->Disp0->text(), "1") << "reset at each showing";
        d->BitBtn1Click();
    });
    // The only row is an approved one, so the kind Ending finds nothing, and the count of opened
    // documents stays at 1.
    list->ListDisp(DecisionKind::Ending);
    EXPECT_EQ(Seams::messages().last().title, "Listare dispozitii");
    EXPECT_EQ(lastMessage(), "\rNu exista nici un numar de dipozitie in intervalul 1 - 1 !");
    EXPECT_EQ(Seams::openedDocuments().size(), 1);

    // Leaving through BitBtn2 lists nothing, although the kind is the one that has a decision.
    WhenModal<TListDispF>([](TListDispF* d) { d->BitBtn2->click(); });
    list->ListDisp(DecisionKind::Award);
    EXPECT_EQ(Seams::openedDocuments().size(), 1);
}

TEST_F(DecisionForms, TheCollectiveDecisionRemembersItsTextsAndOffersTheVillages) {
    // VALE comes twice and before DEAL: the dialog must offer each village once, in order, behind
    // the entry for all of them.
    for (const char* village : {"VALE", "DEAL", "VALE"})
        addApp({{"SUBSEMN", QString("A %1").arg(village)},
                {"CNP", "1700101123456"},
                {"NR_DISP", "3"},
                {"LOCALIT", village},
                {"CUAJUT", "X"},
                {"CUANTUM", 100},
                {"DATADISP", QDate(2022, 1, 20)}});
    // Stored before the dialog is shown, as its court field is filled from this setting.
    ASSERT_TRUE(WriteSetting("DISPCUM", "TRIBUNAL", "Tribunalul Vaslui"));
    ASSERT_TRUE(list->openList());
    WhenModal<TAlegeNrDisp>([this](TAlegeNrDisp* d) {
        EXPECT_EQ(d->Tribunal->text(), "Tribunalul Vaslui");
        QStringList villages;
        for (int i = 0; i < d->Localit->count(); ++i)
            villages << d->Localit->itemText(i);
        EXPECT_EQ(villages, QStringList({"* TOATE *", "DEAL", "VALE"}));
        EXPECT_EQ(d->Localit->currentIndex(), 0);
        EXPECT_EQ(d->Data0->date(), QDate(2022, 1, 25));
        // The number is still empty, so this click brings the balloon and keeps the dialog open
        // for the next steps.
        d->ListBClick();
        EXPECT_EQ(lastBalloon(), "De emotie, ati uitat sa scrieti numarul de Dispozitie de listat!");
        d->NrDisp->setText("3");
        d->Perioada->setText("noiembrie - martie");
        d->ListBClick();
    });
    list->ListeazaDispCum();
    // The period typed in the dialog has been written to the settings, where the next showing can
    // find it.
    EXPECT_EQ(ReadSetting("DISPCUM", "PERIOADA"), "noiembrie - martie");
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    EXPECT_TRUE(Seams::openedDocuments().last().endsWith(".xls"));
    const QJsonObject book = xlrd(Seams::openedDocuments().last());
    // Index 1 is the second sheet. The names come sorted, not in the order of entry: A VALE was
    // added first but follows A DEAL.
    EXPECT_EQ(namesIn(book["rows"].toArray()[1].toArray()), QStringList({"A DEAL", "A VALE", "A VALE"}));
}

TEST_F(DecisionForms, ReferralsCheckTheirNumbersFirst) {
    addApp({{"SUBSEMN", "REF UNU"}, {"NR_CERE", 3}, {"CNP", "5000101123456"}});
    ASSERT_TRUE(list->openList());
    WhenModal<TAlegeCere>([this](TAlegeCere* d) {
        EXPECT_TRUE(d->NumCerere->isChecked());
        d->NumNoua->setChecked(true);
        // With new numbers chosen, the first number is checked before the range: 0 is refused,
        // then 5 to 3 is refused, then 1 to 3 passes and includes application 3.
        d->Nr0->setText("0");
        d->BitBtn1Click();
        EXPECT_EQ(lastBalloon(), "Numar incorect!");
        EXPECT_EQ(lastBalloonAt(), "Nr0");
        d->Nr0->setText("100");
        d->Cere0->setText("5");
        d->Cere1->setText("3");
        d->BitBtn1Click();
        EXPECT_EQ(lastBalloon(), "Interval incorect!");
        EXPECT_EQ(lastBalloonAt(), "Cere0");
        d->Cere0->setText("1");
        d->BitBtn1Click();
    });
    list->BitBtn10Click();
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    const QByteArray doc = readBytes(Seams::openedDocuments().last());
    // The referral carries the new number 100, not the application's own 3, and the date of the
    // fixed clock.
    EXPECT_TRUE(doc.contains("100 din 25.01.2022")) << doc.constData();
    EXPECT_TRUE(doc.contains("domnului REF UNU"));
}

TEST_F(DecisionForms, FormsAndInquiriesOfTheCurrentApplication) {
    const qint64 app = addApp({{"SUBSEMN", "ANCA POP"}, {"NR_CERE", 1}});
    ASSERT_TRUE(list->openList());
    // The inquiry buttons and the form menu work on the current row, so it has to be chosen first.
    ASSERT_TRUE(list->selectNrcrt(app));
    const QString inquiry = ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Inquiry, app);

    // Without an inquiry, showing and deleting each end in a message of their own.
    list->AnchShowClick();
    EXPECT_EQ(Seams::messages().last().title, "Arata Ancheta");
    EXPECT_EQ(lastMessage(), "\rLa aceasta Cerere, nu aveti Ancheta!\rApasati mai intai butonul Adauga!");
    list->AnchDelClick();
    EXPECT_EQ(lastMessage(), "\rLa aceasta Cerere nu aveti Ancheta!");

    // Adding makes the inquiry and opens it at once; showing it afterwards opens the same path.
    list->AnchAdd->click();
    EXPECT_EQ(Seams::openedDocuments().last(), inquiry);
    list->AnchShowClick();
    EXPECT_EQ(Seams::openedDocuments().last(), inquiry);

    // Open in the word processor: refused, the file stays.
    const QString lock = ctx.dataFolder + "/.~lock." + QFileInfo(inquiry).fileName() + "#";
    writeBytes(lock, "x");
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    Seams::pushAnswer(kResDa);
    list->AnchDelClick();
    EXPECT_EQ(lastMessage(), "Ancheta este deschisa! N-o pot sterge!");
    EXPECT_TRUE(QFileInfo::exists(inquiry));
    QFile::remove(lock);
    // Answering no keeps the file, and the last message is then the question itself. The yes
    // further down deletes it, now that the lock is gone.
    Seams::pushAnswer(kResNu);
    list->AnchDelClick();
    EXPECT_EQ(Seams::messages().last().text, "Vreti sa stergeti ancheta?");
    EXPECT_TRUE(QFileInfo::exists(inquiry));
    Seams::pushAnswer(kResDa);
    list->AnchDelClick();
    EXPECT_FALSE(QFileInfo::exists(inquiry));

    // The actions stand in the order checked in the button test: 0 is the complete form, 1 the
    // short one.
    list->PopupMenu2->actions()[0]->trigger();
    EXPECT_EQ(Seams::openedDocuments().last(),
              ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Complete, app));
    list->PopupMenu2->actions()[1]->trigger();
    EXPECT_EQ(Seams::openedDocuments().last(),
              ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Short, app));
}

TEST_F(DecisionForms, TheSummationDialogTakesOnlyAnnexesOfItsNumberOnce) {
    const QString a = makeAnnex(23, "a.xls", {{9, 4, 3.0}}), b = makeAnnex(23, "b.xls", {{9, 4, 4.0}}),
                  c24 = makeAnnex(24, "c.xls", {{9, 4, 1.0}});
    ASSERT_TRUE(QFile::link(a, out("legatura.xls")));
    TPlusAnexe dialog;
    // The dialog is used here without the list; prepare gives it the annex number it will accept.
    dialog.prepare(23);
    EXPECT_EQ(dialog.AnexaL->text(), "ANEXA 23");
    EXPECT_FALSE(dialog.AdunaB->isEnabled());
    Seams::pushPath(a);
    dialog.AddAnxBClick();
    EXPECT_FALSE(dialog.AdunaB->isEnabled()) << "one annex is not a sum";
    EXPECT_EQ(Seams::dialogs().last().caption, "Alege o Anexa");
    // Three refusals in a fixed order: an Anexa 24, the annex already added, and the same annex
    // through a link. The messages below are checked by that order.
    for (const QString& wrong : {c24, a, out("legatura.xls")}) {
        Seams::pushPath(wrong);
        dialog.AddAnxBClick();
    }
    // Stops the test before the indexes 0 to 2 are read from a shorter list.
    ASSERT_GE(Seams::messages().size(), 3);
    EXPECT_EQ(Seams::messages()[0].title, "Adaugare ANEXA 23");
    EXPECT_EQ(Seams::messages()[0].text, "\rAnexa aleasa NU este o Anexa 23!");
    EXPECT_EQ(Seams::messages()[1].text, "\rAti mai adaugat odata aceasta Anexa!");
    EXPECT_EQ(Seams::messages()[2].text, "\rAti mai adaugat odata aceasta Anexa!");
    Seams::pushPath(b);
    dialog.AddAnxBClick();
    EXPECT_TRUE(dialog.AdunaB->isEnabled());
    // One line for each accepted annex; the three refused ones left no trace.
    EXPECT_EQ(dialog.Memo1->toPlainText().split('\n').size(), 2);
    dialog.AdunaBClick();
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    const QString sum = Seams::openedDocuments().last();
    EXPECT_TRUE(QFileInfo(sum).fileName().startsWith("Anexa23"));
    // Row 9, column 4 of both annexes: 3 + 4 = 7.
    EXPECT_EQ(xlrd(sum)["cells"].toArray()[0].toArray()[8].toArray()[3].toDouble(), 7.0);
    EXPECT_TRUE(dialog.Panel->isEnabled());
    // Emptying the list brings back the starting state, with the sum button off again.
    dialog.EmptyBClick();
    EXPECT_TRUE(dialog.files().isEmpty());
    EXPECT_FALSE(dialog.AdunaB->isEnabled());
}
