// Settings files: reading files written by the old program, rewriting them, number values.
#include "IniFile.h"
#include "RawSettings.h"
#include "Settings.h"
#include "TestContext.h"

#include <gtest/gtest.h>

namespace {

QByteArray fixture() {
    return TestContext::readAll(QStringLiteral(TERMIVA_TEST_DATA "/core/Termiva_windows.set"));
}

TEST(SettingsFile, ReadsAFileWrittenByTheOldProgram) {
    TestContext t;
    TestContext::writeAll(t.ctx.settingsFile(), fixture());
    struct Case {
        const char* section;
        const char* key;
        QString want;
    };
    const Case cases[] = {
        {"setari", "uat", QStringLiteral("Comuna")},
        {"SETARI", "Primaria", QStringLiteral("Bucure\u015Fti Sectorul 3")}, // trimmed both sides
        {"SETARI", "JUDET", QStringLiteral("BISTRI\u0162A-N\u0102S\u0102UD")},
        {"SETARI", "PRIMAR", QStringLiteral("Ion Popescu")}, // quotes removed
        {"SETARI", "CONTABIL", QString()},
        {"SETARI", "DIRECTOR", QString()},        // absent
        {"INDEX", "NROM", QStringLiteral("340")}, // "[index]", "nrom"
        {"VARIABILE", "LUNA_LUCRU", QStringLiteral("01.2022")},
        {"LIPSA", "UAT", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSetting(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.want)
            << c.section << "/" << c.key;
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("INDEX"), QStringLiteral("IDLOG")), 2053.0);
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("INDEX"), QStringLiteral("NR_CERE")), 0.0);
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("SERVER"), QStringLiteral("Versiune")), 1.0063);
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("SETARI"), QStringLiteral("Cu1")), 262.5);
}

TEST(SettingsFile, WriteChangesOnlyItsLineInCp1250WithCrLf) {
    TestContext t;
    const QByteArray original = fixture();
    TestContext::writeAll(t.ctx.settingsFile(), original);

    // Replacing keeps the stored spelling of the key; the comma-below letter is stored as the
    // code page's cedilla form.
    ASSERT_TRUE(
        WriteSetting(QStringLiteral("setari"), QStringLiteral("primaria"), QStringLiteral("  Ia\u0219i ")));
    ASSERT_TRUE(WriteSetting(QStringLiteral("INDEX"), QStringLiteral("ACTUALIZARE"), QStringLiteral("2")));
    ASSERT_TRUE(
        WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("Vama Veche"), QStringLiteral("907100")));

    QByteArray want = original;
    want.replace("PRIMARIA = Bucure\xBAti Sectorul 3  \r\n", "PRIMARIA=Ia\xBAi\r\n");
    want.replace("NR_CERE=abc\r\n", "NR_CERE=abc\r\nACTUALIZARE=2\r\n");
    want += "\r\n[CODURIP]\r\nVama Veche=907100\r\n";
    EXPECT_EQ(TestContext::readAll(t.ctx.settingsFile()), want);
    EXPECT_EQ(ReadSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA")), QStringLiteral("Ia\u015Fi"));

    // Erasing a section that was added and removed again leaves the file as it was.
    const QString file = t.ctx.settingsFile();
    ASSERT_TRUE(
        ini::writeString(file, QStringLiteral("TESTUS"), QStringLiteral("Test"), QStringLiteral("0")));
    ASSERT_TRUE(ini::removeSection(file, QStringLiteral("testus")));
    EXPECT_EQ(TestContext::readAll(file), want);
}

TEST(SettingsFile, NothingIsCachedBetweenCalls) {
    TestContext t;
    ASSERT_TRUE(
        WriteSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), QStringLiteral("02.2022")));
    // Another workstation rewrites the shared file behind our back.
    TestContext::writeAll(t.ctx.settingsFile(), "[VARIABILE]\r\nLUNA_LUCRU=03.2022\r\n");
    EXPECT_EQ(ReadSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")),
              QStringLiteral("03.2022"));
    QFile::remove(t.ctx.settingsFile());
    EXPECT_EQ(ReadSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU")), QString());
}

TEST(SettingsFile, TheThreeFilesAreSeparate) {
    TestContext t;
    ASSERT_TRUE(WriteSetting(QStringLiteral("CONST"), QStringLiteral("X"), QStringLiteral("shared")));
    ASSERT_TRUE(WriteLocalSetting(QStringLiteral("CONST"), QStringLiteral("X"), QStringLiteral("local")));
    ASSERT_TRUE(WriteStationSetting(QStringLiteral("SERVER"), QStringLiteral("/mnt/primarie")));
    EXPECT_EQ(ReadSetting(QStringLiteral("CONST"), QStringLiteral("X")), QStringLiteral("shared"));
    EXPECT_EQ(ReadLocalSetting(QStringLiteral("const"), QStringLiteral("x")), QStringLiteral("local"));
    EXPECT_EQ(ReadStationSetting(QStringLiteral("server")), QStringLiteral("/mnt/primarie"));
    EXPECT_EQ(TestContext::readAll(t.ctx.stationSettingsFile()),
              QByteArray("[93]\r\nSERVER=/mnt/primarie\r\n"));
    EXPECT_EQ(TestContext::readAll(t.dir.path() + QStringLiteral("/Local.set")),
              QByteArray("[CONST]\r\nX=local\r\n"));
}

TEST(SettingsFile, AFileThatCannotBeWrittenReportsIt) {
    TestContext t;
    t.ctx.dataFolder = t.dir.path() + QStringLiteral("/lipsa/Data"); // folder does not exist
    QString error;
    EXPECT_FALSE(WriteSetting(QStringLiteral("CONST"), QStringLiteral("X"), QStringLiteral("1"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A settings file that exists but cannot be read is never replaced by a near-empty one.
    t.ctx.dataFolder = t.dir.path() + QStringLiteral("/Data");
    QDir().mkpath(t.ctx.settingsFile()); // a folder where the file should be
    EXPECT_FALSE(WriteSetting(QStringLiteral("CONST"), QStringLiteral("X"), QStringLiteral("1"), &error));
}

TEST(SettingsNumbers, WrittenPlainAndReadBackWithFourDecimals) {
    TestContext t;
    struct Case {
        double written;
        const char* text;
        double read;
    };
    const Case cases[] = {
        {2053, "2053", 2053},
        {1.0065, "1.0065", 1.0065},
        {0.5, "0.5", 0.5},
        {-12.25, "-12.25", -12.25},
        {0, "0", 0},
        {1234567, "1234567", 1234567},
        {0.1 + 0.2, "0.3", 0.3},
        {2.00005, "2.00005", 2.0001},
        {262.5, "262.5", 262.5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSettingNumber(QStringLiteral("N"), QStringLiteral("V"), c.written));
        EXPECT_EQ(ReadSetting(QStringLiteral("N"), QStringLiteral("V")), QString::fromLatin1(c.text))
            << c.text;
        EXPECT_DOUBLE_EQ(ReadSettingNumber(QStringLiteral("N"), QStringLiteral("V")), c.read) << c.text;
    }
    struct Text {
        const char* stored;
        double read;
    };
    const Text texts[] = {
        {" 12 ", 12}, {"1.00654", 1.0065}, {"-0.00004", 0}, {"1e3", 1000}, {".5", 0.5}, {"1,5", 0},
        {"1 000", 0}, {"abc", 0},          {"", 0},         {"inf", 0},    {"nan", 0},  {"0x10", 0},
    };
    for (const Text& c : texts)
        EXPECT_DOUBLE_EQ(ini::parseNumber(QString::fromLatin1(c.stored)), c.read) << c.stored;
}

} // namespace

namespace {

// Every row of the table, as (kind, file, section, key) for the checks below.
struct Row {
    const char* kind;
    settings::File file;
    QString section, key;
};
QList<Row> tableRows() {
    QList<Row> rows;
#define ROW_TEXT(Name, FileKind, Section, Key, Default)                                                      \
    rows.append({"text", settings::File::FileKind, Section, Key});
#define ROW_NUMBER(Name, FileKind, Section, Key, Default)                                                    \
    rows.append({"number", settings::File::FileKind, Section, Key});
#define ROW_COUNTER(Name, Key) rows.append({"counter", settings::File::Shared, "INDEX", Key});
#define ROW_MAP(Name, FileKind, Section) rows.append({"map", settings::File::FileKind, Section, "*"});
#define ROW_LIST(Name, FileKind, Section, Prefix, N)                                                         \
    for (int i = 1; i <= N; ++i)                                                                             \
        rows.append(                                                                                         \
            {"text", settings::File::FileKind, Section, QString::fromLatin1(Prefix) + QString::number(i)});
    TERMIVA_SETTINGS_TABLE(ROW_TEXT, ROW_NUMBER, ROW_COUNTER, ROW_LIST, ROW_MAP)
#undef ROW_TEXT
#undef ROW_NUMBER
#undef ROW_COUNTER
#undef ROW_LIST
#undef ROW_MAP
    return rows;
}

} // namespace

// The typed accessors read the old program's file as it stands and, given back the same values,
// leave it byte for byte as it was.
TEST(TypedSettings, ReadTheOldFileAndWriteItBackUnchanged) {
    TestContext t;
    TestContext::writeAll(t.ctx.settingsFile(), fixture());
    const settings::Files files = t.ctx.settingsFiles();
    EXPECT_EQ(settings::Primaria.read(files), QStringLiteral("Bucure\u015Fti Sectorul 3"));
    EXPECT_EQ(settings::Primar.read(files), QStringLiteral("Ion Popescu"));
    EXPECT_EQ(settings::Contabil.read(files), QString());
    EXPECT_EQ(settings::WorkingMonth.read(files), QStringLiteral("01.2022"));
    EXPECT_EQ(settings::DataVersion.read(files), 1.0063);
    EXPECT_EQ(settings::EntitlementLimit.at(1).read(files), QStringLiteral("205"));
    EXPECT_EQ(settings::EntitlementAmount.at(1).read(files), QStringLiteral("262.5"));
    EXPECT_EQ(settings::EntitlementLimit.at(2).read(files), QString()); // absent
    // Defaults for what the file lacks.
    EXPECT_EQ(settings::EditorMonths.read(files), QStringLiteral("5"));
    EXPECT_EQ(settings::EditorDecisionMonth.read(files), 10.0);
    EXPECT_EQ(settings::LastPackWeek.read(files), 0.0);

    ASSERT_TRUE(settings::Uat.write(files, settings::Uat.read(files)));
    ASSERT_TRUE(settings::Primaria.write(files, settings::Primaria.read(files)));
    ASSERT_TRUE(settings::Judet.write(files, settings::Judet.read(files)));
    ASSERT_TRUE(settings::WorkingMonth.write(files, settings::WorkingMonth.read(files)));
    ASSERT_TRUE(settings::DataVersion.write(files, settings::DataVersion.read(files)));
    ASSERT_TRUE(settings::EntitlementAmount.at(1).write(files, QStringLiteral("262.5")));
    // Quotes and blanks around a value are the old program's; the value itself is what counts,
    // and the lines a rewrite keeps are exactly the old ones.
    const QByteArray after = TestContext::readAll(t.ctx.settingsFile());
    QByteArray expected = fixture();
    expected.replace("PRIMARIA = Bucure\xBAti Sectorul 3  \r\n", "PRIMARIA=Bucure\xBAti Sectorul 3\r\n");
    EXPECT_EQ(after, expected);

    // A new value goes where the old program put it: after the section's last entry.
    ASSERT_TRUE(settings::LastPackWeek.write(files, 6623));
    EXPECT_TRUE(TestContext::readAll(t.ctx.settingsFile()).endsWith("[CONST]\r\nLASTPACK=6623\r\n"));
}

// One row a key: two rows on the same file, section and key would read each other's values.
TEST(TypedSettings, EveryRowHasItsOwnKey) {
    QSet<QString> seen;
    for (const Row& r : tableRows()) {
        const QString id = QString::number(int(r.file)) + u'/' + r.section.toUpper() + u'/' + r.key.toUpper();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_GE(seen.size(), 40);
}
