// The upgrade of a data folder: steps by stored version, and old Cereri layouts brought current.
#include "Database.h"
#include "RawSettings.h"
#include "Settings.h"
#include "TableOracle.h"
#include "Tables.h"
#include "TestContext.h"
#include "Upgrade.h"

#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// For comparing layouts when the order of the columns does not matter, as after an upgrade that
// adds and removes columns.
QSet<QString> asSet(const QStringList& l) {
    return QSet<QString>(l.begin(), l.end());
}

// Rows are found by number, so the tests do not depend on the order an upgrade leaves them in. A
// missing row is recorded as a failure and gives an empty object, so the checks that follow fail
// without a crash.
QJsonObject rowWith(const QJsonArray& records, int nrcrt) {
    for (const QJsonValue& v : records)
        if (v.toObject().value(QStringLiteral("NRCRT")).toInt() == nrcrt) return v.toObject();
    ADD_FAILURE() << "no row " << nrcrt;
    return {};
}

TEST(DataUpgrade, ABrandNewFolderRunsTheStepsOfVersionZeroOnce) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    // A folder whose settings file was lost: the copies the program shipped are renewed, the
    // office's edited ones are left as they are.
    TestContext::writeAll(t.data(QStringLiteral("ModCerere.rtf")), "model livrat");
    for (const char* f : {"anexa15.XLS", "Referat.rtf", "Stabilire.rtf"})
        TestContext::writeAll(t.data(QString::fromLatin1(f)), "model editat");
    int extracted = 0;
    QList<int> steps;
    QString error;
    ASSERT_TRUE(UpgradeDataFolder(
        t.ctx, [&] { ++extracted; }, &steps, &error))
        << qPrintable(error);
    // With no stored version the steps that go by version run. The numbers left out, 6 to 8 and 11
    // to 13, run in the test of the oldest layout below; the current layout gives them nothing to
    // do.
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(extracted, 6); // every refresh step writes the missing files again
    EXPECT_EQ(ReadSetting(QStringLiteral("SERVER"), QStringLiteral("Versiune")), QStringLiteral("1.0065"));
    // The callback above only counts and writes no file, so a removed template stays missing and
    // the removal can be seen.
    EXPECT_FALSE(QFileInfo::exists(t.data(QStringLiteral("ModCerere.rtf"))));
    for (const char* kept : {"anexa15.XLS", "Referat.rtf", "Stabilire.rtf"}) {
        EXPECT_EQ(TestContext::readAll(t.data(QString::fromLatin1(kept))), "model editat") << kept;
        EXPECT_FALSE(QFileInfo::exists(t.data(QString::fromLatin1(kept) + QStringLiteral(".bak")))) << kept;
    }
    // The layout is still the current one: no column was narrowed.
    EXPECT_EQ(fieldsOf(readWithDbfread(t.data(QStringLiteral("Cereri.dbf")))), kCereriLayout);

    // Emptied first, so that any number in the list would come from the second call. The version
    // stored by the first call is what leaves nothing to run.
    steps.clear();
    ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps));
    EXPECT_TRUE(steps.isEmpty());
}

TEST(DataUpgrade, StepsFollowTheStoredVersion) {
    struct Case {
        const char* stored;
        QList<int> steps;
    };
    // Each row shows where a step stops. Step 1 runs for 1.0063 but not for 1.0064, and step 2 for
    // 1.0002 but not for 1.0003. The version is a decimal number: 1.002 is 1.0020, later than
    // 1.0003, so steps 5 and 9 no longer run. Read as separate parts, 2 would come before 3.
    const Case cases[] = {
        {"1.0065", {}},
        {"1.0064", {}},
        {"1.0063", {1}},
        {"1.0048", {1, 4}},
        {"1.002", {1, 3, 4, 10}},
        {"1.0003", {1, 3, 4, 5, 9, 10}},
        {"1.0002", {1, 2, 3, 4, 5, 9, 10}},
    };
    for (const Case& c : cases) {
        TestContext t;
        ASSERT_TRUE(EnsureTables(t.ctx));
        // Section and key are written here in another letter case than the SERVER and Versiune
        // read above, and the upgrade still has to find them.
        ASSERT_TRUE(WriteSetting(QStringLiteral("server"), QStringLiteral("VERSIUNE"),
                                 QString::fromLatin1(c.stored)));
        QList<int> steps;
        ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps));
        EXPECT_EQ(steps, c.steps) << c.stored;
    }
}

TEST(DataUpgrade, AStepOfAKnownOldVersionKeepsAnEditedTemplateAsBak) {
    struct Case {
        const char* contents;
        const char* bak; // what ModCerere.rtf.bak holds afterwards
    };
    // An edited template replaces the older .bak. A shipped one is deleted without a copy, so the
    // .bak from before must stay: overwriting it would lose the office's text for a file the
    // program can write again.
    const Case cases[] = {{"model editat", "model editat"}, {"model livrat", "copie veche"}};
    for (const Case& c : cases) {
        TestContext t;
        ASSERT_TRUE(EnsureTables(t.ctx));
        // At 1.0063 only step 1 runs, so what happens to the template is the work of that step
        // alone.
        ASSERT_TRUE(
            WriteSetting(QStringLiteral("SERVER"), QStringLiteral("Versiune"), QStringLiteral("1.0063")));
        TestContext::writeAll(t.data(QStringLiteral("ModCerere.rtf")), c.contents);
        TestContext::writeAll(t.data(QStringLiteral("ModCerere.rtf.bak")), "copie veche");
        QList<int> steps;
        ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps));
        EXPECT_EQ(steps, QList<int>({1}));
        EXPECT_FALSE(QFileInfo::exists(t.data(QStringLiteral("ModCerere.rtf")))) << c.contents;
        EXPECT_EQ(TestContext::readAll(t.data(QStringLiteral("ModCerere.rtf.bak"))), c.bak) << c.contents;
    }
}

TEST(DataUpgrade, TheOldestLayoutComesOutCurrentWithItsRowsIntact) {
    TestContext t;
    // The old table has to be in place before EnsureTables runs. EnsureTables keeps a table it
    // finds and creates only the missing ones; in the other order Cereri would already have the
    // current layout.
    ASSERT_TRUE(writeOldCereri(t.data(QStringLiteral("Cereri.dbf")), "oldest"));
    ASSERT_TRUE(t.ctx.openDatabase());
    ASSERT_TRUE(EnsureTables(t.ctx));
    QList<int> steps;
    QString error;
    ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps, &error)) << qPrintable(error);
    EXPECT_EQ(steps, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

    const QJsonObject dump = readWithDbfread(t.data(QStringLiteral("Cereri.dbf")));
    // Compared as sets: the upgraded table must have the same columns with the same types and
    // widths, but they may stand in another order than in a new table.
    EXPECT_EQ(asSet(fieldsOf(dump)), asSet(kCereriLayout));
    const QJsonArray rows = recordsOf(dump);
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject a = rowWith(rows, 1), b = rowWith(rows, 2);
    EXPECT_EQ(a.value("SUBSEMN").toString(), QStringLiteral("POPESCU \u015ETEFAN"));
    EXPECT_EQ(a.value("TITG").toString(), QStringLiteral("POPESCU \u015ETEFAN"));
    EXPECT_EQ(a.value("CNPG").toString(), QStringLiteral("1800101123456"));
    EXPECT_EQ(a.value("CODCLE").toString(), QStringLiteral("123456789012345"));
    EXPECT_EQ(a.value("STATUT").toString(), QStringLiteral("APROBAT"));
    EXPECT_EQ(a.value("DATACERE").toString(), QStringLiteral("2022-01-05"));
    // The month code of January 2022, the month of DATACERE: 2022 * 12 + 0 = 24264.
    EXPECT_EQ(a.value("LUNACRT").toInt(), 24264);
    EXPECT_EQ(a.value("SUMAE").toDouble(), 30.0); // had another supplement: 70 became 30
    EXPECT_EQ(b.value("SUMAE").toDouble(), 70.0); // no other supplement: kept
    EXPECT_EQ(b.value("SUBSEMN").toString(), QStringLiteral("IONESCU ANA"));
    EXPECT_EQ(b.value("STATUT").toString(), QStringLiteral("RESPINS"));
    EXPECT_EQ(b.value("CODCLE").toString(), QStringLiteral("E-77"));
    EXPECT_EQ(b.value("CONT").toString(), QString());

    // The next start finds nothing to do, and the engine reads the upgraded table.
    steps.clear();
    ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps));
    EXPECT_TRUE(steps.isEmpty());
    // Searching by one column and reading another shows that the open database knows the new
    // layout and not the one it was opened with.
    sql::Query q(t.ctx.db(), QStringLiteral("SELECT SUBSEMN FROM Cereri WHERE TITG=?1"));
    q.bind(1, QStringLiteral("IONESCU ANA"));
    ASSERT_TRUE(q.exec() && q.next()) << qPrintable(q.lastError());
    EXPECT_EQ(q.text(QStringLiteral("SUBSEMN")), QStringLiteral("IONESCU ANA"));
}

TEST(DataUpgrade, TitularFillsOnlyEmptyHoldersAndGoes) {
    TestContext t;
    ASSERT_TRUE(writeOldCereri(t.data(QStringLiteral("Cereri.dbf")), "titular"));
    ASSERT_TRUE(t.ctx.openDatabase());
    ASSERT_TRUE(EnsureTables(t.ctx));
    // The current version keeps every step that goes by version out of the run. Step 8 still runs
    // because the table has the old column, so that step goes by the layout and not by the stored
    // number.
    ASSERT_TRUE(WriteSettingNumber(QStringLiteral("SERVER"), QStringLiteral("Versiune"), 1.0065));
    QList<int> steps;
    QString error;
    ASSERT_TRUE(UpgradeDataFolder(t.ctx, {}, &steps, &error)) << qPrintable(error);
    EXPECT_EQ(steps, QList<int>({8}));
    const QJsonObject dump = readWithDbfread(t.data(QStringLiteral("Cereri.dbf")));
    // Compared as a list this time: once the old column is gone, the order of the columns is also
    // that of a new table.
    EXPECT_EQ(fieldsOf(dump), kCereriLayout);
    const QJsonArray rows = recordsOf(dump);
    EXPECT_EQ(rowWith(rows, 5).value("TITG").toString(), QStringLiteral("POP ION"));
    EXPECT_EQ(rowWith(rows, 5).value("CNPG").toString(), QStringLiteral("1700303123458"));
    EXPECT_EQ(rowWith(rows, 6).value("TITG").toString(), QStringLiteral("RUS VASILE"));
    EXPECT_EQ(rowWith(rows, 6).value("CNPG").toString(), QStringLiteral("1650505123450"));
}

} // namespace
