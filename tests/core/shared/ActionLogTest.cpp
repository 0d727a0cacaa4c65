// The action log: what one entry holds and how the log is cut back at start-up.
#include "ActionLog.h"
#include "Counters.h"
#include "RunFixture.h"

using ActionLog = RunFixture;

// Writes entries with a fixed time and reads them back through SQL, then checks a missing table
// and the trimming of old rows. An entry takes the current counter value and moves the counter on:
// starting at 41, two entries get 41 and 42 and leave 43. The 130-character text is stored cut to
// kLogActionWidth.
TEST_F(ActionLog, EntryHoldsCounterDateTimeTextAndCutStationUser) {
    openTables();
    ASSERT_TRUE(SetCounter(context.settingsFiles(), settings::Idlog, 41));
    const QDateTime when(QDate(2022, 3, 14), QTime(9, 5, 7));
    QString error;
    ASSERT_TRUE(LogAction(context, "Pornire program", &error, when)) << error.toStdString();
    ASSERT_TRUE(LogAction(context, QString(130, u'x'), &error, when)) << error.toStdString();

    sql::Query q(db(), "SELECT IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG");
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("IDLOG"), 41);
    EXPECT_EQ(q.date("DATAL"), QDate(2022, 3, 14));
    EXPECT_EQ(q.text("ORA"), "09:05:07");
    EXPECT_EQ(q.text("ACTIUNE"), "Pornire program");
    EXPECT_EQ(q.text("UTILIZATOR"), "STATIA-CONTABILI"); // 16 characters
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer("IDLOG"), 42);
    EXPECT_EQ(q.text("ACTIUNE").size(), kLogActionWidth);
    EXPECT_EQ(PeekCounter(context.settingsFiles(), settings::Idlog), 43);
}

TEST_F(ActionLog, FailsWithoutTheLogTable) {
    QString error;
    // The database is opened without creating the tables, so the insert has no Log to go to. The
    // caller must get false and a reason.
    ASSERT_TRUE(context.openDatabase(&error));
    EXPECT_FALSE(LogAction(context, "Pornire program", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ActionLog, TrimKeepsTheLastThousandNumbers) {
    openTables();
    // The limit works on numbers, not on a row count. With 1500 as the highest number, rows below
    // 1500 - 1000 = 500 go, which leaves 500 to 1500, or 1001 rows.
    const struct {
        int rows;
        qint64 kept;
        qint64 first;
    } cases[] = {
        {999, 999, 1},
        {1000, 1000, 1}, // m - 1000 = 0: nothing below it
        {1500, 1001, 500},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(db().exec("DELETE FROM Log"));
        // The recursive query numbers the rows from 1 to the bound count without gaps, so the
        // number of rows and the highest number agree before trimming.
        ASSERT_TRUE(db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                              "WHERE i<?1) INSERT INTO Log (IDLOG, ACTIUNE) SELECT i, 'x' FROM n",
                              {c.rows}));
        QString error;
        ASSERT_TRUE(TrimLog(context.db(), &error)) << error.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Log"), c.kept) << c.rows;
        EXPECT_EQ(count("SELECT MIN(IDLOG) FROM Log"), c.first) << c.rows;
        EXPECT_EQ(count("SELECT MAX(IDLOG) FROM Log"), c.rows) << c.rows;
    }
}
