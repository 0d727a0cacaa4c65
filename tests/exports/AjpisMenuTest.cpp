// The period dialog and the two AJPIS menu commands, driven offscreen through the seams.
#include "AjpisMenu.h"
#include "AjpisFixture.h"
#include "ErrorUnit.h"
#include "NumericEdit.h"
#include "PerSelectU.h"
#include "ReportKit.h"
#include "Seams.h"
#include "SelLunaU.h"
#include "Unit4.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Runs the period dialog and the two menu commands the way an operator would, with no one at the
// screen. Because a modal dialog blocks its caller, the clicks are queued here beforehand on a
// zero timer, which fires once the dialog's event loop is running. Folder choices and answers to
// questions are pushed into the seams before a command starts, and the seams afterwards list the
// messages, dialogs and opened documents. The forms are shared instances, so the fixture fills in
// the identity and clears the seams before each menu test.
void whenModal(std::function<void()> act) {
    QTimer::singleShot(0, std::move(act));
}
} // namespace

TEST(PerSelect, StartsOnTheHeatingSeasonAndRefusesAReversedPeriod) {
    Seams::setScripted(true);
    Seams::reset();
    // The proposed season is 1 November to 31 March and changes on 1 October: that day already
    // proposes the coming winter, while 30 September 2023 still proposes the one that began in
    // 2022.
    const struct {
        QDate today, from, to;
    } cases[] = {
        {QDate(2022, 10, 1), QDate(2022, 11, 1), QDate(2023, 3, 31)},
        {QDate(2022, 12, 31), QDate(2022, 11, 1), QDate(2023, 3, 31)},
        {QDate(2023, 9, 30), QDate(2022, 11, 1), QDate(2023, 3, 31)},
        {QDate(2023, 1, 15), QDate(2022, 11, 1), QDate(2023, 3, 31)},
    };
    for (const auto& c : cases) {
        // The clock is set before the dialog is built, because its starting dates are taken then.
        Seams::setNow(QDateTime(c.today, QTime(10, 0)));
        TPerSelect d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Rapoarte"));
        EXPECT_EQ(d.from(), c.from) << c.today.toString().toStdString();
        EXPECT_EQ(d.to(), c.to) << c.today.toString().toStdString();
    }
    TPerSelect d;
    // Data1 is the end and Data0 the start, so this period ends one day before it begins.
    d.Data1->setDate(QDate(2022, 10, 31));
    d.Data0->setDate(QDate(2022, 11, 1));
    // One queued function makes both attempts: the first click is refused and leaves the dialog
    // open, so the date can be corrected and the second click ends Execute with true.
    whenModal([&] {
        d.MemoBut->click();
        EXPECT_TRUE(d.isVisible()); // still open
        ASSERT_EQ(Seams::balloons().size(), 1);
        EXPECT_EQ(Seams::balloons()[0].text, QStringLiteral("Perioada incorecta!"));
        EXPECT_EQ(Seams::balloons()[0].controlName, QStringLiteral("Data1"));
        d.Data1->setDate(QDate(2022, 11, 1)); // one day is a period
        d.MemoBut->click();
    });
    EXPECT_TRUE(d.Execute());
    // Leaving with Escape must count as a refusal even though the dates are valid by now.
    whenModal([&] { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(d.Execute());
    Seams::reset();
}

class AjpisMenuTest : public AjpisFixture {
public:
    void SetUp() override {
        AjpisFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        // The commands receive only the sources, so the identity has to be in the administration
        // form, not just in the report inputs. Setting it for each test also undoes the county
        // that a test has changed.
        TForm4* admin = TForm4::instance();
        admin->Localit->setText(in.identity.primaria);
        admin->CodFiscal->setText(in.identity.sirues);
        admin->JudetC->setCurrentText(in.identity.judet);
        admin->CodJud->setText(in.identity.codjud);
        // Reads the member at the time of the call, so a test can change the month between two
        // commands.
        sources.monthLabel = [this] { return month; };
    }
    void TearDown() override {
        Seams::reset();
        AjpisFixture::TearDown();
    }
    // Joins title and text into one string, so a single comparison also proves how many messages
    // came and in what order.
    QStringList texts() const {
        QStringList out;
        for (const auto& m : Seams::messages())
            out << m.title + u'|' + m.text;
        return out;
    }
    AjpisMenuSources sources;
    QString month = QStringLiteral("01.2023");
};

TEST_F(AjpisMenuTest, MonthlyReportRunsAfterItsQuestions) {
    // Six months do not fit annex 22, so the application must be listed in a separate text file
    // and the closing message must mention it.
    add("01.2023", {{"SUBSEMN", "POP"}, {"CUANTUM", 250}, {"NR_LUNI", 6}}); // no place in annex 22
    const QString target = dir.path() + QStringLiteral("/GAZ_AJPIS");

    // No dialog click or folder is queued for this run, since the command has to stop before it
    // asks for either.
    month.clear(); // the prerequisites stop the command first
    Directiamuncii1Click(sources);
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("Raport AJPIS|\rAlegeti mai intai luna de la butonul Perioada!")});
    month = QStringLiteral("01.2023");

    Seams::reset();
    // The same instance the command will open, so the dates set here are the period it reports on.
    TPerSelect* period = TPerSelect::instance();
    period->Data0->setDate(QDate(2022, 11, 1));
    period->Data1->setDate(QDate(2023, 3, 31));
    whenModal([period] { period->MemoBut->click(); });
    Seams::pushPath(dir.path());
    Directiamuncii1Click(sources);
    // The folder does not exist yet, so there is no question about replacing it and the closing
    // note is the only message.
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].kind, kMsgInfo);
    EXPECT_TRUE(Seams::messages()[0].text.contains(QStringLiteral("Anexa22_neincluse.txt")))
        << texts().join("\n").toStdString();
    EXPECT_EQ(Seams::openedDocuments(), QStringList{target});
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/Anexa2_21.xls")));
    ASSERT_EQ(Seams::dialogs().size(), 1);
    EXPECT_EQ(Seams::dialogs()[0].caption, QStringLiteral("Alegeti directorul unde punem Raportul E-On"));

    // The folder exists: Nu keeps it as it is.
    Seams::reset();
    // A file of the user's own inside the target: if it is still there after the answer Nu, the
    // folder was not replaced.
    ASSERT_TRUE(reports::WriteFileAtomically(target + QStringLiteral("/al_meu.txt"), "x", nullptr));
    whenModal([period] { period->MemoBut->click(); });
    Seams::pushPath(dir.path());
    Seams::pushAnswer(kResNu);
    Directiamuncii1Click(sources);
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("Raport AJPIS|\rDirectorul ") + QDir::toNativeSeparators(target) +
                          QStringLiteral(" exista deja!\rIl inlocuim?")});
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/al_meu.txt")));
    // A refused replacement also leaves the folder unopened, unlike the finished run above.
    EXPECT_TRUE(Seams::openedDocuments().isEmpty());

    // Bacau is warned to use its own report; Nu ends the command before the period.
    Seams::reset();
    TForm4::instance()->JudetC->setCurrentText(QStringLiteral("BACAU"));
    // No click is queued for the period dialog, because the answer Nu must end the command before
    // that dialog appears.
    Seams::pushAnswer(kResNu);
    Directiamuncii1Click(sources);
    EXPECT_EQ(texts(),
              QStringList{QStringLiteral("Raport AJPIS|\rPentru judetul Bacau, folositi Raportul AJPIS - "
                                         "BACAU!\rDoriti sa continuati totusi?")});
    EXPECT_TRUE(Seams::dialogs().isEmpty());
}

TEST_F(AjpisMenuTest, CountyReportNamesItsFilesByThePaymentMonth) {
    month = QStringLiteral("02.2022");
    add("02.2022", {{"SUBSEMN", "POP"}, {"CUANTUM", 250}, {"SUMAG", 20}});
    TSelLuna* pay = TSelLuna::instance();
    // The list counts months from 0, so index 2 is March. The payment month is later than the
    // working month, which lets the file names show which of the two was used.
    whenModal([pay] {
        pay->Luna12->setCurrentIndex(2); // Martie
        pay->AnulE->setText(QStringLiteral("2022"));
        pay->BitBtn1->click();
    });
    Seams::pushPath(dir.path());
    RaportAJPISBACAU1Click(sources);
    // A new target folder and complete settings leave nothing to ask or report, so the command
    // ends by opening the folder.
    EXPECT_TRUE(Seams::messages().isEmpty()) << texts().join("\n").toStdString();
    const QString target = dir.path() + QStringLiteral("/GAZ_AJPIS");
    EXPECT_EQ(Seams::openedDocuments(), QStringList{target});
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/ANEXA_2_SATNOU_MARTIE_2022.xls")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/SAT NOU AJUTOARE INCALZIRE MARTIE 2022/"
                                                          "ANEXA_15_SATNOU_MARTIE_2022.csv")));
    ASSERT_EQ(Seams::dialogs().size(), 1);
    EXPECT_EQ(Seams::dialogs()[0].caption, QStringLiteral("Alegeti directorul unde punem Raportul"));
}
