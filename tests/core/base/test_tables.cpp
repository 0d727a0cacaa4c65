// The data folder's tables: creation with their layouts, maxima, counters reset, weekly pack.
#include "Counters.h"
#include "Database.h"
#include "RawSettings.h"
#include "Settings.h"
#include "TableOracle.h"
#include "Tables.h"
#include "TestContext.h"

#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The record count is a little-endian 32-bit number at byte 4 of the file, so the first eight
// bytes are enough. A shorter file gives 0, the same answer as an empty table. Records marked
// deleted still count, which is how the pack test tells a packed file from one that only had a row
// deleted.
quint32 headerRecordCount(const QString& path) {
    const QByteArray h = TestContext::readAll(path).left(8);
    return h.size() == 8 ? qFromLittleEndian<quint32>(h.constData() + 4) : 0;
}

// Takes any statement, not only an INSERT: the pack test sends its DELETE through it. A failure is
// recorded here with the engine's text, and the result is returned so that the caller's
// ASSERT_TRUE can stop the test, since ASSERT macros do not work in a function that returns a
// value.
bool insert(sql::Database& db, const QString& statement, const QVariantList& params) {
    QString error;
    const bool ok = db.exec(statement, params, &error);
    EXPECT_TRUE(ok) << qPrintable(error);
    return ok;
}

TEST(DataTables, ABrandNewFolderGetsTheThreeTablesWithTheirLayouts) {
    TestContext t;
    QString error;
    ASSERT_TRUE(EnsureTables(t.ctx, &error)) << qPrintable(error);
    struct Case {
        const char* file;
        const QStringList* layout;
    };
    const Case cases[] = {
        {"Cereri.dbf", &kCereriLayout}, {"Oameni.dbf", &kOameniLayout}, {"Log.dbf", &kLogLayout}};
    for (const Case& c : cases) {
        // This reader is given only the path, so the layout is checked on the file itself, while
        // hasTable below asks the open database. The lists are compared whole, so the order of the
        // columns counts too.
        const QJsonObject dump = readWithDbfread(t.data(QString::fromLatin1(c.file)));
        EXPECT_EQ(fieldsOf(dump), *c.layout) << c.file;
        EXPECT_TRUE(recordsOf(dump).isEmpty());
        EXPECT_TRUE(t.ctx.db().hasTable(QFileInfo(QString::fromLatin1(c.file)).completeBaseName())) << c.file;
    }
}

TEST(DataTables, ExistingTablesAreKeptWhateverTheirLetterCase) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    ASSERT_TRUE(insert(t.ctx.db(), QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (?1, ?2)"),
                       {7, QStringLiteral("POP ION")}));
    // A log table left by the old program under an upper-case name is not created again.
    QFile::rename(t.data(QStringLiteral("Log.dbf")), t.data(QStringLiteral("LOG.DBF")));
    // The second call meets a Cereri table with one row and a log table under another letter case.
    // It has to leave both alone: a new Log.dbf, or a Cereri without its row, would mean that a
    // table was made again.
    ASSERT_TRUE(EnsureTables(t.ctx));
    EXPECT_FALSE(QFileInfo::exists(t.data(QStringLiteral("Log.dbf"))));
    EXPECT_EQ(recordsOf(readWithDbfread(t.data(QStringLiteral("Cereri.dbf")))).size(), 1);
    EXPECT_TRUE(IsDataFolder(t.ctx.dataFolder));
    // One table gone is enough for the folder to stop being a data folder. The check before it
    // passed with the log still named LOG.DBF, so letter case does not matter there either.
    QFile::remove(t.data(QStringLiteral("Oameni.dbf")));
    EXPECT_FALSE(IsDataFolder(t.ctx.dataFolder));
}

TEST(DataTables, MaxColumnValue) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    const QString cereri = t.data(QStringLiteral("Cereri.dbf"));
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), cereri, QStringLiteral("NRCRT")), 0); // empty table
    // The largest value is neither the first nor the last one inserted. All three rows get 1000.5
    // in TVENIT, which the check of a maximum that is not whole uses below.
    for (int id : {5, 17, 3})
        ASSERT_TRUE(insert(t.ctx.db(), QStringLiteral("INSERT INTO Cereri (NRCRT, TVENIT) VALUES (?1, ?2)"),
                           {id, 1000.5}));
    bool ok = false;
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), cereri, QStringLiteral("NRCRT"), &ok), 17);
    EXPECT_TRUE(ok);
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), cereri, QStringLiteral("TVENIT"), &ok), 0); // not whole
    EXPECT_TRUE(ok);
    // Pasted into a statement, this text would close the MAX call and turn the rest into a
    // comment, so it has to be refused as a column name. The flag is still true from the call
    // before, so the false must be written by this call.
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), cereri, QStringLiteral("NRCRT) FROM Log --"), &ok),
              0); // not a column name
    EXPECT_FALSE(ok);
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), t.data(QStringLiteral("Lipsa.dbf")), QStringLiteral("NRCRT"), &ok),
              0);
    EXPECT_FALSE(ok);
    // A table that cannot be read has no maximum, which is not the same as an empty one.
    const QString damaged = t.data(QStringLiteral("Stricat.dbf"));
    TestContext::writeAll(damaged, "nu este o tabela");
    EXPECT_EQ(MaxColumnValue(t.ctx.db(), damaged, QStringLiteral("NRCRT"), &ok), 0);
    EXPECT_FALSE(ok);
}

TEST(DataTables, CountersAfterALostSettingsFileFollowTheTables) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    sql::Database& db = t.ctx.db();
    ASSERT_TRUE(insert(db, QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (?1)"), {40}));
    ASSERT_TRUE(insert(db, QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (?1)"), {12}));
    ASSERT_TRUE(insert(db, QStringLiteral("INSERT INTO Oameni (NROM, NRCRT) VALUES (?1, ?2)"), {7, 40}));
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::Nrcrt, 3));
    // The counter of 3 goes away with the file, so the numbers expected below can only come from
    // the tables.
    QFile::remove(t.ctx.settingsFile());

    ASSERT_TRUE(ResetCounters(t.ctx));
    // The counter becomes the maximum plus one: 40 gives 41, although 12 was inserted last. In the
    // same way NROM 7 gives 8, and the empty log table gives 1.
    EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Nrcrt), 41);
    EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Nrom), 8);
    EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Idlog), 1);

    // A counter already ahead of its table stays: those values may be in use by a save that
    // has not reached the table yet.
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::Nrcrt, 100));
    ASSERT_TRUE(ResetCounters(t.ctx));
    // The maximum of 40 would give 41, but a reset only moves a counter forward. Going back to 41
    // could hand out a number twice.
    EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrcrt), 100);
}

TEST(DataTables, ACounterWhoseTableCannotBeReadIsNotReset) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    ASSERT_TRUE(
        insert(t.ctx.db(), QStringLiteral("INSERT INTO Oameni (NROM, NRCRT) VALUES (?1, ?2)"), {7, 40}));
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::Nrcrt, 41));
    // Cereri.dbf damaged behind the program's back: its maximum is unknown, not 0.
    TestContext::writeAll(t.data(QStringLiteral("Cereri.dbf")), "nu este o tabela");
    QString error;
    // The call fails as a whole but does not stop at the damaged table. The error names the file,
    // its counter keeps the 41 set above, and NROM still moves on to 8.
    EXPECT_FALSE(ResetCounters(t.ctx, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Cereri.dbf"))) << qPrintable(error);
    EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrcrt), 41);
    EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrom), 8); // the readable tables are still counted
}

TEST(DataTables, PackWeeksChangeBetweenFridayAndSaturday) {
    // Whole weeks counted from a Saturday change between Friday and Saturday. 7 January 2022 is
    // day 44568 after this date, in week 6366, and 8 January is day 44569, exactly 7 * 6367.
    EXPECT_EQ(QDate(1899, 12, 30).dayOfWeek(), Qt::Saturday);
    struct Case {
        QDateTime first, second;
        bool secondPacks;
    };
    const QDateTime friday(QDate(2022, 1, 7), QTime(23, 59, 59));
    const QDateTime saturday(QDate(2022, 1, 8), QTime(0, 0, 0));
    // The third case goes back twenty hours, to 03:59:59 on the same Friday: an earlier time in
    // the same week does not pack either.
    const Case cases[] = {
        {friday, saturday, true},                                       // across midnight
        {saturday, QDateTime(QDate(2022, 1, 14), QTime(18, 0)), false}, // Saturday .. Friday
        {friday, friday.addSecs(-3600 * 20), false},                    // same day
        {saturday, saturday.addDays(7), true},
    };
    for (const Case& c : cases) {
        // Each case needs a folder of its own, because the week of the last pack is stored and
        // would decide the first call of the next case.
        TestContext t;
        ASSERT_TRUE(EnsureTables(t.ctx));
        sql::Database& db = t.ctx.db();
        for (int id : {1, 2, 3})
            ASSERT_TRUE(insert(db, QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (?1)"), {id}));
        int steps = 0;
        bool packed = false;
        QString error;
        ASSERT_TRUE(WeeklyPack(
            t.ctx, c.first, [&] { ++steps; }, &packed, &error))
            << qPrintable(error);
        EXPECT_TRUE(packed);
        // The callback runs once for each of the three tables.
        EXPECT_EQ(steps, 3);
        // The week number is what is stored, not the date, so a later start compares only weeks.
        EXPECT_EQ(ReadSettingNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK")),
                  double(PackWeekNumber(c.first)));

        ASSERT_TRUE(insert(db, QStringLiteral("DELETE FROM Cereri WHERE NRCRT=?1"), {2}));
        const QString cereri = t.data(QStringLiteral("Cereri.dbf"));
        ASSERT_EQ(headerRecordCount(cereri), 3u); // marked deleted, still in the file
        ASSERT_TRUE(WeeklyPack(t.ctx, c.second, {}, &packed));
        EXPECT_EQ(packed, c.secondPacks)
            << c.first.toString().toStdString() << " / " << c.second.toString().toStdString();
        EXPECT_EQ(headerRecordCount(cereri), c.secondPacks ? 2u : 3u);
        // The database works on the packed table at once.
        sql::Query q(db, QStringLiteral("SELECT COUNT(*) AS N, SUM(NRCRT) AS S FROM Cereri"));
        ASSERT_TRUE(q.exec() && q.next()) << qPrintable(q.lastError());
        // Rows 1 and 3 are left, with the sum 4, in every case: packing changes the file, never
        // the rows a query sees.
        EXPECT_EQ(q.integer(QStringLiteral("N")), 2);
        EXPECT_EQ(q.integer(QStringLiteral("S")), 4);
    }
}

TEST(DataTables, DetachIndexAndSetColumnWidth) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    ASSERT_TRUE(insert(t.ctx.db(),
                       QStringLiteral("INSERT INTO Cereri (NRCRT, STATUT, CODCLE) VALUES (?1, ?2, ?3)"),
                       {1, QStringLiteral("MODIFICAT"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")}));
    const QString cereri = t.data(QStringLiteral("Cereri.dbf"));
    QByteArray bytes = TestContext::readAll(cereri);
    // Byte 28 of a dBASE header says that the table has an index file (.mdx). Left set without
    // that file, it would make other programs look for an index that is gone, so the flag and the
    // file have to go together.
    bytes[28] = 1;
    TestContext::writeAll(cereri, bytes);
    // The index name is in upper case while the table is Cereri.dbf, so it has to be found
    // whatever its letter case.
    TestContext::writeAll(t.data(QStringLiteral("CERERI.MDX")), "index");
    DetachIndex(cereri);
    EXPECT_EQ(TestContext::readAll(cereri).at(28), 0);
    EXPECT_FALSE(QFileInfo::exists(t.data(QStringLiteral("CERERI.MDX"))));
    DetachIndex(t.data(QStringLiteral("Lipsa.dbf"))); // nothing happens

    QString error;
    // Narrowing cuts the text: of the 26 letters inserted the first 20 stay, A to T, and the rest
    // is lost. The other columns of the row must come through unchanged.
    ASSERT_TRUE(SetColumnWidth(t.ctx, QStringLiteral("Cereri"), QStringLiteral("CODCLE"), 20, &error))
        << qPrintable(error);
    const QJsonObject dump = readWithDbfread(cereri);
    EXPECT_TRUE(fieldsOf(dump).contains(QStringLiteral("CODCLE C 20 0")));
    EXPECT_EQ(recordsOf(dump).at(0).toObject().value(QStringLiteral("CODCLE")).toString(),
              QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(recordsOf(dump).at(0).toObject().value(QStringLiteral("STATUT")).toString(),
              QStringLiteral("MODIFICAT"));
    EXPECT_FALSE(SetColumnWidth(t.ctx, QStringLiteral("Cereri"), QStringLiteral("LIPSA"), 20));
}

// Start-up's check counts records another program appended without counting them, after keeping
// a copy, and the log says so; a sound folder is left alone.
TEST(DataTables, StartUpCheckCountsUncountedRecordsAfterKeepingACopy) {
    TestContext t;
    ASSERT_TRUE(EnsureTables(t.ctx));
    for (int id : {1, 2, 3})
        ASSERT_TRUE(insert(t.ctx.db(), QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (?1)"), {id}));
    QStringList repaired;
    QString error;
    ASSERT_TRUE(RepairTableCounts(t.ctx, t.ctx.dataFolder, &repaired, &error)) << qPrintable(error);
    EXPECT_TRUE(repaired.isEmpty());

    const QString cereri = t.data(QStringLiteral("Cereri.dbf"));
    QByteArray bytes = TestContext::readAll(cereri);
    // Byte 4 is the lowest byte of the record count, so the header now says 1 while three records
    // are still in the file.
    bytes[4] = 1;
    {
        // The block closes the file, so the changed header is on disk before the check reads it.
        QFile f(cereri);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    ASSERT_TRUE(RepairTableCounts(t.ctx, t.ctx.dataFolder, &repaired, &error)) << qPrintable(error);
    ASSERT_EQ(repaired.size(), 1);
    EXPECT_EQ(headerRecordCount(cereri), 3u);
    // An entry has the form "... -> copy", and the part after the arrow is the path of the copy.
    const QString copy = repaired.first().section(QStringLiteral(" -> "), 1);
    // The copy still has the wrong count of 1, which proves it was taken before the header was
    // corrected.
    EXPECT_EQ(TestContext::readAll(copy), bytes);
    EXPECT_EQ(recordsOf(readWithDbfread(cereri)).size(), 3);
    sql::Query q(t.ctx.db(), QStringLiteral("SELECT COUNT(*) FROM Log WHERE ACTIUNE LIKE '%reparata%'"));
    ASSERT_TRUE(q.exec() && q.next()) << qPrintable(q.lastError());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

} // namespace
