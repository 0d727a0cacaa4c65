// Tests of SELECT over dBASE tables: the statement forms the register relies on, value mapping, equality
// indexes.
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Runs SQL text against dBASE tables in a temporary folder and compares the answers, flattened to
// one string, with known ones. Cells are joined with commas and rows with semicolons; NULL and
// empty text both give an empty cell, and a failure gives text with ERROR in it. The fixture fills
// two small linked tables for the tests of statements, values and table names. The index tests
// fill a table of their own and ask the same equality twice, as a lookup and inside a CASE that
// forces a scan; both must agree while changes are uncommitted, rolled back or committed.
QString rowsOf(sql::Database& db, const QString& sqlText, const QVariantList& params = {}) {
    sql::Query q(db, sqlText);
    // The list counts from 0 and SQL parameters from 1, so params[0] becomes ?1.
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec()) return QStringLiteral("ERROR ") + q.lastError();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char(','));
    }
    // next() returns false at the end of the rows and also on an error, so the error text is
    // looked at after the loop. Added as a last row, it keeps a result that broke off half way
    // from matching the expected one.
    if (!q.lastError().isEmpty()) rows << QStringLiteral("ERROR ") + q.lastError();
    return rows.join(QLatin1Char(';'));
}

class SqlQuery : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may count on both tables
    // being filled.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString err;
        ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
        ASSERT_TRUE(
            db.exec(QStringLiteral("CREATE TABLE Cereri (NRCRT DECIMAL(12,0), LUNACRT DECIMAL(10,0), "
                                   "SUBSEMN CHAR(32), CUANTUM DECIMAL(10,2), DATACERE DATE, CUAJUT CHAR(1))"),
                    {}, &err))
            << err.toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE Oameni (NROM DECIMAL(10,0), NRCRT DECIMAL(12,0), "
                                           "TITULAR CHAR(32), VENIT DECIMAL(10,2))"),
                            {}, &err))
            << err.toStdString();
        // Row 2 has no amount and no date, for the NULL cases; rows 2 and 4 have an empty CUAJUT.
        // LUNACRT splits the rows two and two, which the grouping and range cases use.
        const QList<QVariantList> cereri = {
            {1, 24264, QStringLiteral("Pop Ana"), 100.5, QDate(2022, 1, 10), QStringLiteral("X")},
            {2, 24264, QStringLiteral("Ionescu Dan"), QVariant(), QVariant(), QString()},
            {3, 24265, QStringLiteral("Pop Mihai"), 200, QDate(2022, 2, 1), QStringLiteral("X")},
            {4, 24265, QStringLiteral("Radu Ion"), 50.25, QDate(2022, 2, 3), QString()},
        };
        for (const auto& r : cereri)
            ASSERT_TRUE(
                db.exec(QStringLiteral("INSERT INTO Cereri VALUES (?1, ?2, ?3, ?4, ?5, ?6)"), r, &err))
                << err.toStdString();
        // NRCRT links these rows to Cereri with each kind of match: 1 has two people, 3 has one, 2
        // and 4 have none, and 9 has no row in Cereri. The inner, left, right and full joins
        // therefore all give different answers.
        const QList<QVariantList> oameni = {{1, 1, QStringLiteral("Pop Ana"), 1000},
                                            {2, 1, QStringLiteral("Pop Vlad"), 0},
                                            {3, 3, QStringLiteral("Pop Mihai"), 1500.5},
                                            {4, 9, QStringLiteral("Orfan"), 10}};
        for (const auto& r : oameni)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Oameni VALUES (?1, ?2, ?3, ?4)"), r, &err))
                << err.toStdString();
    }
    // Members are destroyed in reverse order, so db, declared after dir, is closed before the
    // folder is deleted. Swapping the two would remove the files under an open database.
    QTemporaryDir dir;
    sql::Database db;
};

TEST_F(SqlQuery, StatementFormsGiveKnownAnswers) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    // The expected texts follow from the fixture rows. In the right join ",4" is person 4, whose
    // NRCRT 9 has no match, so the first cell is NULL; in the full join "2," and "4," are requests
    // without people, and COALESCE sorts person 4 last under 9. The group 24265 sums 200 + 50.25 =
    // 250.25, while 24264 gives 100.5 because SUM skips the NULL of row 2. LIKE 'pop%' finds rows
    // 1 and 3 since LIKE ignores the case of ASCII letters, but = needs COLLATE NOCASE for that.
    const Case cases[] = {
        {"SELECT A.NRCRT, B.TITULAR FROM Cereri A JOIN Oameni B ON A.NRCRT=B.NRCRT ORDER BY B.NROM",
         "1,Pop Ana;1,Pop Vlad;3,Pop Mihai"},
        {"SELECT A.NRCRT, COUNT(B.NROM) FROM Cereri A LEFT JOIN Oameni B ON A.NRCRT=B.NRCRT GROUP BY A.NRCRT "
         "ORDER BY A.NRCRT",
         "1,2;2,0;3,1;4,0"},
        {"SELECT A.NRCRT, B.NROM FROM Cereri A RIGHT JOIN Oameni B ON A.NRCRT=B.NRCRT ORDER BY B.NROM",
         "1,1;1,2;3,3;,4"},
        {"SELECT A.NRCRT, B.NROM FROM Cereri A FULL JOIN Oameni B ON A.NRCRT=B.NRCRT "
         "ORDER BY COALESCE(A.NRCRT, B.NRCRT), B.NROM",
         "1,1;1,2;2,;3,3;4,;,4"},
        {"SELECT LUNACRT, COUNT(*), SUM(CUANTUM), MAX(CUANTUM), MIN(SUBSEMN) FROM Cereri GROUP BY LUNACRT "
         "ORDER BY LUNACRT DESC",
         "24265,2,250.25,200,Pop Mihai;24264,2,100.5,100.5,Ionescu Dan"},
        {"SELECT DISTINCT LUNACRT FROM Cereri ORDER BY 1", "24264;24265"},
        {"SELECT CAST(NRCRT AS FLOAT) / 2, CAST(CUANTUM AS CHAR(10)) FROM Cereri WHERE NRCRT = 1",
         "0.5,100.5"},
        {"SELECT NRCRT FROM Cereri WHERE SUBSEMN LIKE 'pop%' ORDER BY 1", "1;3"},
        {"SELECT NRCRT FROM Cereri WHERE CUANTUM IS NULL AND DATACERE IS NULL", "2"},
        {"SELECT COUNT(*) FROM Cereri WHERE CUAJUT = '' AND SUBSEMN <> ''", "2"},
        {"SELECT SUBSEMN || '/' || LUNACRT FROM Cereri WHERE NRCRT = 4", "Radu Ion/24265"},
        {"SELECT NRCRT FROM Cereri WHERE NRCRT NOT IN (SELECT NRCRT FROM Oameni) ORDER BY 1", "2;4"},
        {"SELECT (SELECT SUM(VENIT) FROM Oameni B WHERE B.NRCRT = A.NRCRT) FROM Cereri A WHERE NRCRT = 1",
         "1000"},
        {"SELECT COUNT(*) FROM Cereri WHERE LUNACRT = '24265'", "2"},
        {"SELECT NRCRT FROM Cereri WHERE DATACERE >= '2022-02-01' ORDER BY 1", "3;4"},
        {"SELECT SUBSEMN FROM Cereri WHERE rowid = 3", "Pop Mihai"},
        {"SELECT SUBSEMN FROM Cereri WHERE rowid = '3'", "Pop Mihai"},
        {"SELECT NRCRT FROM Cereri WHERE NRCRT IN (4, 1, 7) ORDER BY 1", "1;4"},
        {"SELECT NRCRT FROM Cereri WHERE LUNACRT BETWEEN 24265 AND 24270 AND CUAJUT = 'X'", "3"},
        {"SELECT COUNT(*) FROM cereri a, OAMENI b WHERE a.nrcrt = b.nrcrt", "3"},
        {"SELECT NRCRT FROM Cereri WHERE SUBSEMN = 'pop ana' COLLATE NOCASE", "1"},
        {"SELECT NRCRT FROM Cereri WHERE SUBSEMN = 'Pop Ana'", "1"},
    };
    // EXPECT rather than ASSERT lets the remaining statements run after a mismatch, and the SQL
    // text is printed because all cases share one line.
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(db, QString::fromUtf8(c.sql)).toStdString(), c.expected) << c.sql;
}

TEST_F(SqlQuery, ValuesMapToSqlTypes) {
    // The parameter is written :nr in the SQL but bound as nr, without the colon.
    sql::Query q(db, QStringLiteral("SELECT * FROM Cereri WHERE NRCRT = :nr"));
    q.bind(QStringLiteral("nr"), 2);
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    // A DECIMAL column with no decimals comes back as a 64-bit integer. The column is asked for in
    // lower case here and in upper case below, so the lookup by name must ignore case.
    EXPECT_EQ(q.value(QStringLiteral("nrcrt")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(q.value(QStringLiteral("SUBSEMN")).toString(), QStringLiteral("Ionescu Dan")); // blanks cut
    EXPECT_TRUE(q.isNull(QStringLiteral("CUANTUM")));                                        // blank number
    EXPECT_TRUE(q.isNull(QStringLiteral("DATACERE")));                                       // blank date
    // The typed getters turn NULL into a neutral value: an invalid date here, 0 from integer()
    // below. A caller that must tell a missing amount from a zero has to ask isNull() first.
    EXPECT_FALSE(q.date(QStringLiteral("DATACERE")).isValid());
    EXPECT_FALSE(q.isNull(QStringLiteral("CUAJUT"))); // a blank character field is '' , not NULL
    EXPECT_EQ(q.text(QStringLiteral("CUAJUT")), QString());
    EXPECT_EQ(q.integer(QStringLiteral("CUANTUM")), 0);
    EXPECT_FALSE(q.next());

    sql::Query q1(
        db, QStringLiteral("SELECT CUANTUM, DATACERE, typeof(CUANTUM) AS T FROM Cereri WHERE NRCRT = ?1"));
    // The number is bound as text on purpose: '1' must still find the numeric NRCRT 1.
    q1.bind(1, QStringLiteral("1"));
    ASSERT_TRUE(q1.exec());
    ASSERT_TRUE(q1.next());
    EXPECT_DOUBLE_EQ(q1.real(QStringLiteral("CUANTUM")), 100.5);
    // The alias T names the computed column, so it can be read by name like a table column. A
    // value with decimals is typed real, where NRCRT above was an integer.
    EXPECT_EQ(q1.text(QStringLiteral("T")), QStringLiteral("real"));
    // The date is held as yyyy-MM-dd text, which is also why the string comparison DATACERE >=
    // '2022-02-01' in the statement test gives the order of the calendar. date() turns the same
    // text back into a QDate.
    EXPECT_EQ(q1.text(QStringLiteral("DATACERE")), QStringLiteral("2022-01-10"));
    EXPECT_EQ(q1.date(QStringLiteral("DATACERE")), QDate(2022, 1, 10));

    // Bound dates are texts as toString("yyyy-MM-dd") writes them.
    for (const QDate& d : {QDate(2024, 2, 29), QDate(999, 12, 1), QDate(1, 1, 9), QDate(-44, 3, 15)}) {
        // The dates cover a leap day, years that need padding to four digits (999 is written 0999)
        // and a year before the common era.
        sql::Query qd(db, QStringLiteral("SELECT ?1, ?2"));
        qd.bind(1, d);
        // A bound date and time keeps just its date: 2024-02-29 23:59 must come back as
        // 2024-02-29, the same text as the plain date in ?1.
        qd.bind(2, QDateTime(d, QTime(23, 59)));
        ASSERT_TRUE(qd.exec());
        ASSERT_TRUE(qd.next());
        EXPECT_EQ(qd.value(0).toString(), d.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(qd.value(1).toString(), d.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A logical column: 1/0/NULL.
    QString err;
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE Flags (F LOGICAL, N DECIMAL(3,0))"), {}, &err))
        << err.toStdString();
    // A logical column takes the number 1 as well as the dBASE letter 'F'; both read back as
    // integers, 1 and 0. The NULL stays apart from false, which typeof shows below.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Flags VALUES (1, 1), ('F', 2), (NULL, 3)"), {}, &err))
        << err.toStdString();
    EXPECT_EQ(rowsOf(db, QStringLiteral("SELECT N, F, typeof(F) FROM Flags ORDER BY N")).toStdString(),
              "1,1,integer;2,0,integer;3,,null");
}

TEST_F(SqlQuery, ForeignWrittenFileReadsWithBlanksAndDeletedRowsHidden) {
    // A table written by another dBASE writer, with a deleted record and blank values.
    const QString path = dir.filePath(QStringLiteral("Extern.dbf"));
    // The second record is deleted, t[1] counting from 0, and the third is left without values.
    // Deleting in dBASE marks the record and leaves it in its place, so the file still holds three
    // records.
    const QString script = QStringLiteral(
        "import dbf, datetime, sys\n"
        "t = dbf.Table(sys.argv[1], 'NUME C(10); NR N(6,0); SUMA N(8,2); ZI D; DA L', codepage='cp1250')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('Stefan', 5, 1.25, datetime.date(2022, 1, 2), True))\n"
        "t.append(('Sters', 6, 0, None, False))\n"
        "t.append(('', None, None, None, None))\n"
        "dbf.delete(t[1])\n"
        "t.close()\n");
    QProcess p;
    // With -c, Python puts the argument after the script in sys.argv[1], so the path needs no
    // quoting inside the script text.
    p.start(QStringLiteral(TERMIVA_PYTHON), {QStringLiteral("-c"), script, path});
    // waitForFinished() is also false when the program could not start, so a missing Python stops
    // the test here. An error in the script shows in the exit code and its stderr text.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // A new connection is opened once the file is there, since the fixture's db was opened before
    // it was written.
    sql::Database ext;
    QString err;
    ASSERT_TRUE(ext.open(dir.path(), &err)) << err.toStdString();
    // The rowid is the record's place in the file: the deleted record 2 is hidden and the last one
    // keeps number 3. Its name is empty text while its other fields are NULL; the cells look
    // alike, so typeof(NR) is asked for to show the NULL.
    EXPECT_EQ(rowsOf(ext, QStringLiteral("SELECT rowid, NUME, NR, SUMA, ZI, DA, typeof(NR) FROM Extern"))
                  .toStdString(),
              "1,Stefan,5,1.25,2022-01-02,1,integer;3,,,,,,null");
}

TEST_F(SqlQuery, TableNamesAreCaseInsensitiveAndFollowTheFiles) {
    EXPECT_TRUE(db.hasTable(QStringLiteral("CERERI")));
    // The path gives the file name as it is on disk, Oameni.dbf, whatever case the caller used. On
    // a file system that tells case apart, a name built from the caller's text would not open.
    EXPECT_EQ(QFileInfo(db.tablePath(QStringLiteral("oameni"))).fileName(), QStringLiteral("Oameni.dbf"));
    // The copy has both its name and its extension in upper case, so the search for tables must
    // accept .DBF too.
    ASSERT_TRUE(
        QFile::copy(db.tablePath(QStringLiteral("Oameni")), dir.filePath(QStringLiteral("MEMBRI.DBF"))));
    // Opened after the copy, so that MEMBRI is among the files found in the folder. The name is
    // listed in the file's case but can be queried as Membri.
    sql::Database other;
    ASSERT_TRUE(other.open(dir.path()));
    EXPECT_TRUE(other.tableNames().contains(QStringLiteral("MEMBRI")));
    EXPECT_EQ(rowsOf(other, QStringLiteral("SELECT COUNT(*) FROM Membri")).toStdString(), "4");

    // Errors reach the caller and leave the object usable.
    sql::Query bad(db, QStringLiteral("SELECT * FROM Lipsa"));
    EXPECT_FALSE(bad.exec());
    EXPECT_TRUE(bad.lastError().contains(QStringLiteral("Lipsa")));
    // One call takes one statement; a second one after the semicolon is an error and is not
    // silently dropped.
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT 1; SELECT 2")));
    // The same connection is used after both failures, to show that neither of them left it stuck.
    EXPECT_EQ(rowsOf(db, QStringLiteral("SELECT COUNT(*) FROM Cereri")).toStdString(), "4");
}

// The equality index must answer exactly as a scan, also over uncommitted changes.
TEST(SqlIndex, EqualityIndexAnswersAsAScan) {
    QTemporaryDir dir;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err));
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TABLE T (K CHAR(4), N DECIMAL(5,0), R DECIMAL(8,2))"), {}, &err))
        << err.toStdString();
    // The fixed seed gives the same rows on each run, so a mismatch can be repeated.
    QRandomGenerator rng(42);
    {
        // The rows and the deletion go into one transaction, and the block ends the object's life
        // before the next steps use db.
        sql::Transaction tx(db);
        // Few distinct values make many duplicates per key: 20 texts for K, 15 numbers for N and
        // five amounts from 0 to 2 for R. Each seventh row has a NULL N, starting with the first,
        // which an equality must not find.
        for (int i = 0; i < 400; ++i)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO T VALUES (?1, ?2, ?3)"),
                                {QStringLiteral("k%1").arg(rng.bounded(20)),
                                 i % 7 == 0 ? QVariant() : QVariant(rng.bounded(15)), rng.bounded(5) * 0.5},
                                &err))
                << err.toStdString();
        // Removes 44 of the 400 records, so the indexes are later built over a file with deleted
        // records that must not be returned.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM T WHERE rowid % 9 = 0"), {}, &err));
        ASSERT_TRUE(tx.commit(&err)) << err.toStdString();
    }
    // Returns SQLite's plan as text without running the SELECT, so asking for it reads no rows
    // through an index.
    auto plan = [&](const QString& where) {
        return rowsOf(db, QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM T WHERE ") + where,
                      {QVariant(1)});
    };
    // INDEX 0: in the plan marks the full scan. Both forms are checked first, because if they ran
    // the same way the comparisons below would agree without testing the lookup.
    EXPECT_FALSE(plan(QStringLiteral("N = ?1")).contains(QStringLiteral("INDEX 0:")));
    EXPECT_TRUE(plan(QStringLiteral("CASE WHEN N = ?1 THEN 1 END")).contains(QStringLiteral("INDEX 0:")));

    // The same number is probed as integer, text and real, since each must find the same records.
    // 'k33' is never stored but begins like 'k3', so a match on the start of a key would show;
    // NULL equals nothing, not even a stored NULL.
    const QList<std::pair<QString, QVariant>> probes = {{QStringLiteral("K"), QStringLiteral("k3")},
                                                        {QStringLiteral("K"), QStringLiteral("k33")},
                                                        {QStringLiteral("N"), 4},
                                                        {QStringLiteral("N"), QStringLiteral("4")},
                                                        {QStringLiteral("N"), 4.0},
                                                        {QStringLiteral("N"), QVariant()},
                                                        {QStringLiteral("R"), 1.5},
                                                        {QStringLiteral("R"), QStringLiteral("1.50")},
                                                        {QStringLiteral("R"), 0}};
    // Asks each probe both ways and sorts by rowid, as the two paths may find the records in
    // different orders. The label says in which state of the table they differed.
    auto compare = [&](const char* when) {
        for (const auto& [col, v] : probes) {
            const QString indexed =
                rowsOf(db, QStringLiteral("SELECT rowid FROM T WHERE %1 = ?1 ORDER BY 1").arg(col), {v});
            // The CASE keeps SQLite's comparison (with the column's affinity) but hides it from the planner.
            const QString scanned = rowsOf(
                db,
                QStringLiteral("SELECT rowid FROM T WHERE CASE WHEN %1 = ?1 THEN 1 END ORDER BY 1").arg(col),
                {v});
            EXPECT_EQ(indexed.toStdString(), scanned.toStdString())
                << when << " " << col.toStdString() << "=" << v.toString().toStdString();
        }
        // An IN list is looked up value by value, and here it mixes a text into the numbers: '2'
        // must count the same records as 2.
        EXPECT_EQ(
            rowsOf(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE N IN (1, '2', 3)")).toStdString(),
            rowsOf(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE CASE WHEN N IN (1, 2, 3) THEN 1 END"))
                .toStdString())
            << when;
    };
    // Indexes first built over uncommitted changes, then kept up to date by later ones.
    ASSERT_TRUE(db.begin(&err));
    // Moves each fifth record to the probed keys 4 and 'k3' before the first lookup, so an index
    // built from the file alone would miss them.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE T SET N = 4, K = 'k3' WHERE rowid % 5 = 0"), {}, &err))
        << err.toStdString();
    compare("built inside a transaction");
    // One insert, one deletion and one update follow while the indexes exist. The update takes
    // records away from a probed key: record 20 got N = 4 above and now gets 9, so it must leave
    // the entries of 4 and not appear under both.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO T VALUES ('k3', 4, 1.5)"), {}, &err));
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM T WHERE rowid % 11 = 0"), {}, &err));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE T SET N = 9, R = 1.5 WHERE rowid % 10 = 0"), {}, &err));
    compare("inside a transaction");
    // After the rollback the uncommitted keys must be gone again: record 20 goes back to the N it
    // had in the file, and the inserted row no longer exists.
    db.rollback();
    compare("after rollback");

    // Another process's commit is seen and the index rebuilt.
    sql::Database other;
    ASSERT_TRUE(other.open(dir.path(), &err));
    // Counted through db before the other connection writes, so db has already answered for N = 4
    // and must notice that its answer is out of date.
    const QString before = rowsOf(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE N = 4"));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO T VALUES ('x', 4, 0), ('y', 4, 0)"), {}, &err))
        << err.toStdString();
    EXPECT_EQ(rowsOf(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE N = 4")).toInt(), before.toInt() + 2);
    compare("after another writer");

    // Our own commits move the changed records to their new keys instead of dropping the indexes.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(db.begin(&err));
        // Each round changes another third of the records. In round 0 record 6 gets K = 'k7' from
        // (6 + 1) % 20, and an N of 14 wraps to 0; a NULL N stays NULL. The values stay in the
        // probed ranges, so records move between keys in use.
        ASSERT_TRUE(db.exec(
            QStringLiteral(
                "UPDATE T SET N = (N + ?1) % 15, K = 'k' || ((rowid + ?1) % 20) WHERE rowid % 3 = ?2"),
            {round + 1, round}, &err))
            << err.toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM T WHERE rowid % 13 = ?1"), {round}, &err));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO T VALUES ('k3', 4, 1.5), ('k9', NULL, 0)"), {}, &err));
        // Setting N to NULL takes records out of reach of any equality on N, some of them changed
        // earlier in the same transaction.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE T SET N = NULL WHERE rowid % 17 = ?1"), {round}, &err));
        ASSERT_TRUE(db.commit(&err)) << err.toStdString();
        compare("after our own commit");
    }
    sql::Database fresh; // a fresh connection builds them from the file: the same answers
    ASSERT_TRUE(fresh.open(dir.path(), &err));
    // GROUP_CONCAT has no ORDER BY here, so the texts match only if both connections also return
    // the records in the same order.
    for (const char* q : {"SELECT GROUP_CONCAT(rowid) FROM T WHERE N = 4",
                          "SELECT GROUP_CONCAT(rowid) FROM T WHERE K = 'k3'"})
        EXPECT_EQ(rowsOf(db, QString::fromLatin1(q)).toStdString(),
                  rowsOf(fresh, QString::fromLatin1(q)).toStdString())
            << q;
}

// The lookup is trusted by SQLite (it does not compare again): numbers whose index keys meet past
// 2^53 are still told apart, as a scan tells them, before and after the table is written.
TEST(SqlIndex, LookupTellsApartNumbersWhoseKeysMeet) {
    QTemporaryDir dir;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE T (N DECIMAL(20,0), R DECIMAL(20,2))"), {}, &err))
        << err.toStdString();
    // 9007199254740992 is 2^53, and a double cannot hold the next integer: 9007199254740993 rounds
    // to the same double. Records 1 and 2 therefore share a key in N though they are different
    // numbers.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO T VALUES (9007199254740992, 1), (9007199254740993, 2), "
                                       "(-9007199254740993, 3), (5, 9007199254740993)"),
                        {}, &err))
        << err.toStdString();
    // The shared key is probed as integer, real and text. In N, 9007199254740993 belongs to record
    // 2 alone and 9007199254740992 to record 1, so returning all records under the key would be
    // wrong.
    const QList<QVariant> probes = {QVariant(qint64(9007199254740993)),  QVariant(qint64(9007199254740992)),
                                    QVariant(9007199254740992.0),        QStringLiteral("9007199254740993"),
                                    QVariant(qint64(-9007199254740993)), QVariant(5)};
    auto compare = [&](const char* when) {
        // The same probes run over R, which has decimals and holds one of the large numbers in
        // record 4.
        for (const char* col : {"N", "R"})
            for (const QVariant& v : probes) {
                const QString indexed =
                    rowsOf(db, QStringLiteral("SELECT rowid FROM T WHERE %1 = ?1 ORDER BY 1").arg(col), {v});
                const QString scanned =
                    rowsOf(db,
                           QStringLiteral("SELECT rowid FROM T WHERE CASE WHEN %1 = ?1 THEN 1 END ORDER BY 1")
                               .arg(col),
                           {v});
                EXPECT_EQ(indexed.toStdString(), scanned.toStdString())
                    << when << " " << col << "=" << v.toString().toStdString();
            }
    };
    compare("in the file");
    ASSERT_TRUE(db.begin(&err));
    // Record 1 goes from 9007199254740992 to 9007199254740993. Its rounded key stays the same, yet
    // the probe for the new value must now find records 1 and 2, and the probe for the old one
    // nothing.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE T SET N = N + 1 WHERE rowid = 1"), {}, &err));
    compare("changed in a transaction");
    ASSERT_TRUE(db.commit(&err)) << err.toStdString();
    compare("after the commit");
}

} // namespace
