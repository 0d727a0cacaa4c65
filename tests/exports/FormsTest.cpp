// The export commands and TSelEON driven offscreen through the seams: questions, folders, balloons, messages.
#include "AnpisXml.h"
#include "Entitlement.h"
#include "ErrorUnit.h"
#include "ExportHandlers.h"
#include "IniFile.h"
#include "PyRegister.h"
#include "Seams.h"
#include "SelEONU.h"
#include "Unit4.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

// Runs the export commands the way a click would, with nobody at the screen. Folder paths and
// answers are queued through Seams before a command, and the messages, dialogs, balloons and
// opened documents it recorded are checked afterwards; TSelEON is worked by a driver function
// queued in the same manner. A register has to be loaded before the first command of a test. Seams
// and the current entitlement table are shared between tests, so SetUp resets both and TearDown
// puts the default table back.
class ExportForms : public PyRegisterTest {
public:
    // The base class goes first: it creates the folders and sets the AppContext instance that the
    // commands work with.
    void SetUp() override {
        PyRegisterTest::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        SetCurrentEntitlementTable(EntitlementTable::defaults());
    }
    void TearDown() override {
        SetCurrentEntitlementTable(EntitlementTable::defaults());
        PyRegisterTest::TearDown();
    }
    // write only renews the files and opens the database; TForm4 is a shared instance and has to
    // read the new register before a command runs.
    void load(const QString& kind, const QStringList& args = {}) {
        write(kind, args);
        TForm4::instance()->LoadAdministration();
    }
    // Needs at least one recorded message, since constLast may not be called on an empty list.
    const Seams::Message& last() { return Seams::messages().constLast(); }
};

TEST_F(ExportForms, AnpisAsksBeforeReplacingAndRefusesAZeroFirstAmount) {
    load(QStringLiteral("anpis"));
    Seams::pushPath(out);
    ExportDateANPISXML1Click(QStringLiteral("01.2022"));
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(last().title, QStringLiteral("Export Date ANPIS"));
    EXPECT_EQ(last().text, anpis::DoneText(QStringLiteral("4305857")));
    EXPECT_EQ(Seams::dialogs().constLast().caption, QStringLiteral("Alegeti directorul unde punem XML-ul"));
    const QString file = QDir(out).filePath(QStringLiteral("Date_4305857v2.xml"));
    // The cut to 10 bytes marks the file: still 10 after Nu means untouched, more than 1000 after
    // Da means written anew.
    QFile::resize(file, 10);

    // The file exists: Nu keeps it as it is.
    Seams::pushPath(out);
    Seams::pushAnswer(kResNu);
    ExportDateANPISXML1Click(QStringLiteral("01.2022"));
    EXPECT_EQ(last().title, QStringLiteral("Extragere date ANPIS-XML"));
    EXPECT_EQ(last().text, anpis::ExistsQuestion(QStringLiteral("4305857")));
    EXPECT_EQ(QFileInfo(file).size(), 10);
    // Da replaces it whole.
    Seams::pushPath(out);
    Seams::pushAnswer(kResDa);
    ExportDateANPISXML1Click(QStringLiteral("01.2022"));
    EXPECT_GT(QFileInfo(file).size(), 1000);
    EXPECT_TRUE(OutsideReader({QStringLiteral("anpis"), file}));

    // Cu1 = 0: refused before the folder is asked for.
    EntitlementTable table = EntitlementTable::defaults();
    table.cu[0] = QStringLiteral("0");
    SetCurrentEntitlementTable(table);
    // The list of dialogs keeps growing through the test, so the count is taken just before the
    // command; the same count afterwards shows that no folder was asked for.
    const auto dialogs = Seams::dialogs().size();
    ExportDateANPISXML1Click(QStringLiteral("01.2022"));
    EXPECT_EQ(last().text, anpis::ZeroFirstAmountText());
    EXPECT_EQ(last().kind, kMsgError);
    EXPECT_EQ(Seams::dialogs().size(), dialogs);
}

// The adults register fills a single file, so the planted F2201_2.xml and F2201_3.xml count as
// leftovers of a larger run.
TEST_F(ExportForms, F2201AsksAboutStaleFiles) {
    load(QStringLiteral("adults"));
    for (const char* name : {"F2201_2.xml", "F2201_3.xml"}) {
        QFile f(QDir(out).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Seams::pushPath(out);
    Seams::pushAnswer(kResNu);
    FormularulF2201ANAFXML1Click(QStringLiteral("03.2026"));
    // Nu refuses only the deletion, not the export: the question is the first message and the
    // success text the second.
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[0].title, QStringLiteral("ANAF F2201"));
    EXPECT_TRUE(Seams::messages()[0].text.contains(QStringLiteral("F2201_2.xml, F2201_3.xml")));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_3.xml"))));
    EXPECT_EQ(last().text, QStringLiteral("\rXML a fost creat!\rIncarcati-l in DuckIntegrator!"));
    Seams::pushPath(out);
    Seams::pushAnswer(kResDa);
    FormularulF2201ANAFXML1Click(QStringLiteral("03.2026"));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_2.xml"))));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_3.xml"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("F2201_1.xml"))));

    // A month without people: the message, and no folder question.
    Seams::reset();
    FormularulF2201ANAFXML1Click(QStringLiteral("04.2026"));
    EXPECT_EQ(last().title, QStringLiteral("F 2201"));
    EXPECT_EQ(last().text, QStringLiteral("\rNu aveti nicio persoana pe luna curenta!"));
    EXPECT_TRUE(Seams::dialogs().isEmpty());
}

TEST_F(ExportForms, SelEonChecksItsFieldsAndTheReportStoresTheCodesInOneWrite) {
    load(QStringLiteral("suppliers"));
    // The driver clicks MemoBut three times: with no supplier chosen, with one code still empty,
    // and with everything filled in. The first two clicks must only raise a balloon and leave the
    // dialog open.
    TSelEON::pushDriver([](TSelEON* d) {
        EXPECT_EQ(d->FurnG->currentIndex(), -1);
        EXPECT_EQ(d->FurnG->itemText(0), QStringLiteral("E-ON GAZ"));
        // A failed ASSERT inside the driver leaves only the lambda, not the whole test. It guards
        // the item calls below, which need both rows to exist.
        ASSERT_EQ(d->SMDBGrid1->rowCount(), 2);
        EXPECT_FALSE(d->SMDBGrid1->item(0, 0)->flags() & Qt::ItemIsEditable);
        d->MemoBut->click();
        ASSERT_FALSE(Seams::balloons().isEmpty());
        EXPECT_EQ(Seams::balloons().constLast().text, QStringLiteral("Nu ati ales nimic!"));
        d->FurnG->setCurrentIndex(0);
        d->SMDBGrid1->item(0, 1)->setText(QStringLiteral("407515"));
        d->MemoBut->click();
        EXPECT_EQ(Seams::balloons().constLast().text, QStringLiteral("Nu ati scris Codul postal!"));
        // Row 0 already has its code, so the refusal must move the cursor to row 1, the first one
        // still empty.
        EXPECT_EQ(d->SMDBGrid1->currentRow(), 1);
        EXPECT_TRUE(d->isVisible()); // still open
        d->SMDBGrid1->item(1, 1)->setText(QStringLiteral("407516"));
        d->MemoBut->click();
    });
    Seams::pushPath(out);
    FormatEOnGazTgMures1Click(QStringLiteral("11.2024"));
    EXPECT_EQ(last().title, QStringLiteral("Raport E-On Gaz"));
    EXPECT_EQ(last().text, QStringLiteral("\rRaportul a fost creat!"));
    const QString folder = QDir(out).filePath(QStringLiteral("EON_GAZ_RAPORT"));
    EXPECT_EQ(Seams::openedDocuments().constLast(), folder);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Suplimente_Electrica.xlsx"))));
    const ini::Document doc = ini::load(ctx.settingsFile());
    // The CODURIP section is keyed by locality name. Both codes must be there, the one typed
    // before the refused click as well as the later one.
    EXPECT_EQ(doc.value(QStringLiteral("CODURIP"), QStringLiteral("Sancraiu")), QStringLiteral("407515"));
    EXPECT_EQ(doc.value(QStringLiteral("CODURIP"), QStringLiteral("Visag")), QStringLiteral("407516"));

    // The folder exists: Nu leaves it; "&Renunt" in the dialog stops before the folder choice.
    QFile::remove(QDir(folder).filePath(QStringLiteral("Suplimente_Gaz.xlsx")));
    // No codes are typed this time. The dialog accepts MemoBut only because the codes stored by
    // the first run fill the grid; without them it would stop at the postal code balloon and the
    // folder question would not come.
    TSelEON::pushDriver([](TSelEON* d) {
        d->FurnG->setCurrentIndex(0);
        d->MemoBut->click();
    });
    Seams::pushPath(out);
    Seams::pushAnswer(kResNu);
    FormatEOnGazTgMures1Click(QStringLiteral("11.2024"));
    EXPECT_EQ(last().text, QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(folder) +
                               QStringLiteral(" exista deja!\rIl inlocuim?"));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Suplimente_Gaz.xlsx"))));
    const auto dialogs = Seams::dialogs().size();
    // Neither a path nor an answer is queued here, because a cancelled dialog must end the command
    // before it needs them.
    TSelEON::pushDriver([](TSelEON* d) { d->CloseBut->click(); });
    FormatEOnGazTgMures1Click(QStringLiteral("11.2024"));
    EXPECT_EQ(Seams::dialogs().size(), dialogs);
}

TEST_F(ExportForms, AjpisFormatReplacesTheFolderOnDa) {
    load(QStringLiteral("suppliers"));
    const QString folder = QDir(out).filePath(QStringLiteral("GAZ_FURNIZORI"));
    // The old subfolder shows whether the report replaces the folder or merges into it: after Da
    // it must be gone.
    QDir().mkpath(folder + QStringLiteral("/Vechi"));
    Seams::pushPath(out);
    Seams::pushAnswer(kResDa);
    RapFurnAJPISBClick(QStringLiteral("11.2024"));
    EXPECT_EQ(last().title, QStringLiteral("Raport Furnizori"));
    EXPECT_EQ(last().text, QStringLiteral("\rRaportul a fost creat!"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Vechi")));
    // The supplier's name becomes the name of a subfolder, with that supplier's annex inside.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/E-ON GAZ/Anexa2.xls")));
    EXPECT_EQ(Seams::openedDocuments().constLast(), folder);
}
