// The supplier reports over a register written by python3-dbf, read by xlrd, zipfile/xml.etree and
// LibreOffice.
#include "SupplierReports.h"
#include "ExportWork.h"
#include "IniFile.h"
#include "PyRegister.h"

#include <QFile>

using namespace suppliers;

namespace {
::testing::AssertionResult Books(const QStringList& args) {
    QString out;
    const int code =
        RunTool(QStringLiteral(TERMIVA_PYTHON), QStringList{ExportsScript("check_books.py")} + args, &out);
    // Exit code zero is not enough: the output must also end in OK once trailing blanks are
    // trimmed, so a script that stops early without a verdict fails. On failure its whole output
    // becomes the assertion text.
    if (code == 0 && out.trimmed().endsWith(QLatin1String("OK"))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.toStdString();
}

// The month in this identity is the one the suppliers register is read for below; the locality
// name comes back as the first entry of the localities list.
const Identity kIdentity{QStringLiteral("CLUJ"),         QStringLiteral("13"),
                         QStringLiteral("Sancraiu"),     QStringLiteral("4305857"),
                         QStringLiteral("Ion Primarul"), QStringLiteral("Ana Referent"),
                         QStringLiteral("11.2024")};
} // namespace

class SupplierReportsTest : public PyRegisterTest {};

TEST_F(SupplierReportsTest, AjpisFormatOneFolderPerSupplier) {
    write(QStringLiteral("suppliers"));
    const QString folder = QDir(out).filePath(QStringLiteral("GAZ_FURNIZORI"));
    QDir().mkpath(folder);
    QStringList files;
    int steps = 0;
    QString error;
    ASSERT_TRUE(MakeAjpisFormat(
        db(), kIdentity, ExportWorkFolder(ctx.tempFolder), folder, [&] { ++steps; }, &files, &error))
        << error.toStdString();
    // The callback counts stages of the work, not files: three calls here against the four
    // workbooks listed below.
    EXPECT_EQ(steps, 3);
    // The empty supplier name has its folder; "A/B" does not reach a path unchanged.
    EXPECT_EQ(files, (QStringList{
                         QStringLiteral("nespecificat/Anexa2.xls"), QStringLiteral("E-ON GAZ/Anexa2.xls"),
                         QStringLiteral("A_B Energie/Anexa16.xls"), QStringLiteral("E-ON GAZ/Anexa15.xls")}));
    EXPECT_TRUE(Books({QStringLiteral("ajpis"), folder}));
    // No work table is left behind.
    EXPECT_TRUE(
        QDir(ExportWorkFolder(ctx.tempFolder)).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());
}

TEST_F(SupplierReportsTest, EonFormatFillsCopiesOfTheTemplate) {
    write(QStringLiteral("suppliers"));
    QStringList names;
    std::vector<Locality> localities;
    QString error;
    // Months are numbered as year * 12 + month - 1, so 2024 * 12 + 10 = 24298 is 11.2024, the
    // month written in kIdentity.
    ASSERT_TRUE(ReadEonChoices(db(), ctx.settingsFiles(), 24298, &names, &localities, &error))
        << error.toStdString();
    EXPECT_EQ(names, QStringList{QStringLiteral("E-ON GAZ")}); // approved or modified, aid or gas supplement
    ASSERT_EQ(localities.size(), 2u);
    EXPECT_EQ(localities[0].name, QStringLiteral("Sancraiu"));
    EXPECT_EQ(localities[1].name, QStringLiteral("Visag"));
    // Codes are looked up through PostalKey, which makes upper and mixed case meet: the code filed
    // under SANCRAIU serves the locality the register spells Sancraiu. Build the map with
    // PostalKey, not with the raw name.
    PostalCodes codes{{PostalKey(QStringLiteral("SANCRAIU")), QStringLiteral("407515")},
                      {PostalKey(QStringLiteral("Visag")), QStringLiteral("407516")}};
    const QString folder = QDir(out).filePath(QStringLiteral("EON_GAZ_RAPORT"));
    QDir().mkpath(folder);
    QStringList files, steps;
    ASSERT_TRUE(MakeEonFormat(
        db(), kIdentity, QStringLiteral("E-ON GAZ"), codes, ExportWorkFolder(ctx.tempFolder), folder,
        [&](int f) { steps << QString::fromLatin1(EonFiles()[size_t(f)].progress); }, &files, &error))
        << error.toStdString();
    EXPECT_EQ(steps.size(), 3);
    EXPECT_EQ(files.size(), 3);
    // The checker also gets the template, so that it can hold the filled copies against the
    // workbook they started from.
    EXPECT_TRUE(Books(
        {QStringLiteral("eon"), folder, QStringLiteral(TERMIVA_SOURCE_DIR "/resources/misc/EonGaz.xlsx")}));
}

TEST(SupplierNames, SplitAtTheFirstBlank) {
    // The second part keeps its own blanks, so ION VASILE stays together. A name without a blank
    // goes whole into the first part and leaves the second empty.
    EXPECT_EQ(SplitName(QStringLiteral("POPESCU ION VASILE")),
              std::make_pair(QStringLiteral("POPESCU"), QStringLiteral("ION VASILE")));
    EXPECT_EQ(SplitName(QStringLiteral("IONESCU")), std::make_pair(QStringLiteral("IONESCU"), QString()));
}

class PostalCodesTest : public PyRegisterTest {};

TEST_F(PostalCodesTest, KeysTheSettingsFileCannotHoldAreRefusedAndAllCodesGoInOneWrite) {
    // The refused names would be misread in an INI file: "=" ends the key, a leading "[" opens a
    // section, a leading ";" starts a comment and a line break ends the entry. Brackets later in
    // the name do no harm, and a blank name is no key.
    const struct {
        const char* name;
        bool ok;
    } keys[] = {{"Sancraiu", true}, {"Sat [Vechi]", true}, {"A=B", false}, {"[Sat", false},
                {";Sat", false},    {"Sat\nNou", false},   {"", false},    {"  ", false}};
    for (const auto& k : keys)
        EXPECT_EQ(PostalKeyProblem(QString::fromLatin1(k.name)).isEmpty(), k.ok) << k.name;

    write(QStringLiteral("suppliers"));
    QString error;
    // One bad key refuses the whole batch. Sancraiu is valid and comes first, yet it must be
    // absent from the file afterwards, so the keys have to be checked before anything is written.
    EXPECT_FALSE(SavePostalCodes(
        ctx.settingsFiles(),
        {{QStringLiteral("Sancraiu"), QStringLiteral("1")}, {QStringLiteral("A=B"), QStringLiteral("2")}},
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("A=B")));
    EXPECT_FALSE(ini::load(ctx.settingsFile()).hasKey(QStringLiteral("CODURIP"), QStringLiteral("Sancraiu")));

    ASSERT_TRUE(SavePostalCodes(ctx.settingsFiles(),
                                {{QStringLiteral("Sancraiu"), QStringLiteral("407515")},
                                 {QStringLiteral("Visag"), QStringLiteral(" 407516 ")}},
                                &error))
        << error.toStdString();
    // The file is read back from disk. Blanks around a code are trimmed, keys are found in any
    // case, and the PRIMARIA entry in SETARI shows that saving codes leaves the other sections in
    // place.
    const ini::Document doc = ini::load(ctx.settingsFile());
    EXPECT_EQ(doc.value(QStringLiteral("CODURIP"), QStringLiteral("sancraiu")), QStringLiteral("407515"));
    EXPECT_EQ(doc.value(QStringLiteral("CODURIP"), QStringLiteral("Visag")), QStringLiteral("407516"));
    EXPECT_EQ(doc.value(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA")), QStringLiteral("Sancraiu"));
    // Reading through StoredPostalCodes closes the circle: an entry saved as Visag is found under
    // the key made from VISAG.
    EXPECT_EQ(StoredPostalCodes(ctx.settingsFiles()).value(PostalKey(QStringLiteral("VISAG"))),
              QStringLiteral("407516"));
}
