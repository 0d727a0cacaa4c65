// The identity settings, the county list, the checks of the administration form, the folder rules.
#include "AdminSettings.h"
#include "NetFolder.h"
#include "RawSettings.h"
#include "RunFixture.h"
#include "Settings.h"
#include "Tables.h"

#include <QFile>

TEST(Counties, ListPositionsAbbreviationsAndCodes) {
    ASSERT_EQ(Counties().size(), 48u);
    const struct {
        const char* name;
        int position;
        const char* abbreviation;
        const char* code;
    } cases[] = {
        {"ALBA", 0, "AB", "01"},     {"BACAU", 3, "BC", "04"},      {"CALARASI", 11, "CL", "12"},
        {"CLUJ", 12, "CJ", "13"},    {"IASI", 23, "II", "24"},      {"BUCURESTI", 41, "B", "42"},
        {"SECTOR 6", 47, "B", "48"}, {"satu-mare", 31, "SM", "32"},
    };
    for (const auto& c : cases) {
        const int p = CountyPosition(c.name);
        EXPECT_EQ(p, c.position) << c.name;
        ASSERT_GE(p, 0);
        EXPECT_EQ(Counties()[p].abbreviation, c.abbreviation) << c.name;
        EXPECT_EQ(CountyCodeFor(p), c.code) << c.name;
    }
    EXPECT_EQ(CountyPosition("ATLANTIDA"), -1);
    EXPECT_EQ(CountyCodeFor(-1), "");
}

TEST(AdminChecks, SaveChecksStopAtTheFirstFailure) {
    const struct {
        const char* uatName;
        const char* county;
        const char* fiscal;
        const char* code;
        AdminField field;
        const char* message;
        const char* storedCode;
    } cases[] = {
        {"  \" ", "CLUJ", "123456789", "", AdminField::Localit, "Nu ati completat numele UAT!", ""},
        {"Floresti", "", "", "", AdminField::JudetC, "Nu ati ales Judetul!", ""},
        {"Floresti", "CLUJ", " ", "", AdminField::CodFiscal, "Nu ati scris Codul Fiscal!", ""},
        {"Floresti", "CLUJ", "123456788", "", AdminField::CodFiscal, "Cod Fiscal incorect!", ""},
        {"Floresti", "CLUJ", "RO 123456789", "", AdminField::None, "", "13"},
        {"Floresti", "CLUJ", "123456789", "7", AdminField::None, "", "7"},
    };
    for (const auto& c : cases) {
        AdminIdentity id;
        id.primaria = c.uatName;
        id.judet = c.county;
        id.sirues = c.fiscal;
        id.codjud = c.code;
        const AdminProblem p = ValidateAdminIdentity(id);
        EXPECT_EQ(p.field, c.field) << c.uatName << "/" << c.county << "/" << c.fiscal;
        EXPECT_EQ(p.message, c.message) << c.uatName << "/" << c.county << "/" << c.fiscal;
        if (c.field == AdminField::None) {
            EXPECT_EQ(id.codjud, c.storedCode);
        }
    }
}

TEST(AdminChecks, ReportPrerequisitesInOrder) {
    EXPECT_EQ(ReportPrerequisitesProblem("", "", "", ""), "\rAlegeti mai intai luna de la butonul Perioada!");
    EXPECT_EQ(ReportPrerequisitesProblem("01.2022", " ", "CLUJ", "1"),
              "\rCompletati la Administrare denumirea UAT!");
    EXPECT_EQ(ReportPrerequisitesProblem("01.2022", "Floresti", "", ""),
              "\rAlegeti la Administrare Judetul!");
    EXPECT_EQ(ReportPrerequisitesProblem("01.2022", "Floresti", "CLUJ", ""),
              "\rCompletati la Administrare Codul Fiscal");
    EXPECT_EQ(ReportPrerequisitesProblem("01.2022", "Floresti", "CLUJ", "123456789"), "");
}

using AdminFile = RunFixture;

TEST_F(AdminFile, IdentityRoundTripsAndBadTypeReadsAsZero) {
    AdminIdentity id;
    id.uat = "Comuna";
    id.primaria = "Floresti";
    id.sirues = "123456789";
    id.judet = "CLUJ";
    id.codjud = "13";
    id.primar = "Ion Pop";
    id.viceprimar = "Ana Mureșan";
    id.contabil = "C";
    id.intocmit = "I";
    id.director = "D";
    id.tiploc = 2;
    ASSERT_TRUE(SaveAdminIdentity(context.settingsFiles(), id));
    const AdminIdentity back = LoadAdminIdentity(context.settingsFiles());
    EXPECT_EQ(back.uat, "Comuna");
    EXPECT_EQ(back.primaria, "Floresti");
    EXPECT_EQ(back.judet, "CLUJ");
    EXPECT_EQ(back.codjud, "13");
    EXPECT_EQ(back.viceprimar, "Ana Mureşan"); // comma below is kept as cedilla in CP1250
    EXPECT_EQ(back.tiploc, 2);
    ASSERT_TRUE(WriteSetting("SETARI", "TIPLOC", "doi"));
    ASSERT_TRUE(WriteSetting("SETARI", "JUDET", "cluj"));
    EXPECT_EQ(LoadAdminIdentity(context.settingsFiles()).tiploc, 0);
    EXPECT_EQ(LoadAdminIdentity(context.settingsFiles()).judet, "CLUJ");
}

TEST_F(AdminFile, DataFolderNeedsAllThreeTables) {
    const QString folder = dir.path() + "/server";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto touch = [&](const char* name) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("Cereri.dbf");
    touch("OAMENI.DBF");
    EXPECT_FALSE(IsDataFolder(folder));
    EXPECT_EQ(CheckServerFolder(folder, context.dataFolder, context.localDataFolder),
              ServerFolderCheck::NotDataFolder);
    touch("log.dbf");
    EXPECT_TRUE(IsDataFolder(folder));
    EXPECT_EQ(CheckServerFolder(folder + "/", context.dataFolder, context.localDataFolder),
              ServerFolderCheck::Ok);
    EXPECT_EQ(CheckServerFolder(context.localDataFolder + "/", context.dataFolder, context.localDataFolder),
              ServerFolderCheck::OwnFolder);
}

TEST_F(AdminFile, DefaultBackupFolderIsCreatedAndStoredOnlyWhenFound) {
    // A candidate below a plain file cannot be created: "-" and nothing stored.
    QFile blocker(dir.path() + "/fisier");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(BackupFolderLabel(context.settingsFiles(), {dir.path() + "/fisier/Salvari_Date"}), "-");
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), "");

    const QString good = dir.path() + "/acasa/Salvari_Date";
    EXPECT_EQ(BackupFolderLabel(context.settingsFiles(), {dir.path() + "/fisier/Salvari_Date", good}), good);
    EXPECT_TRUE(QFileInfo(good).isDir());
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), good);
    // A stored "-" means no automatic backup and is not replaced by a default.
    ASSERT_TRUE(WriteStationSetting("CALESALVARI", "-"));
    EXPECT_EQ(BackupFolderLabel(context.settingsFiles(), {good}), "-");
    EXPECT_EQ(ServerFolderLabel(context.settingsFiles()), "-");
}

TEST(BackupFolderWriteTest, LeavesAFileOfTheTestNameAsItIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile kept(dir.path() + "/test.txt");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("notite de pastrat");
    kept.close();
    EXPECT_TRUE(CanWriteInFolder(dir.path()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "notite de pastrat");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.txt"}));
    EXPECT_FALSE(CanWriteInFolder(dir.path() + "/nu-exista"));
}
