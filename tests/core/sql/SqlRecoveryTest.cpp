// Tests of hot-journal recovery on every path a table is reached by, foreign journals, and change detection
// between processes.
#include "DbfFormat.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {

// Kills child processes in the middle of a commit, or makes their writes fail, and checks what the
// next user of the table finds. The fixture writes fresh tables, a child runs a named write
// scenario on them, and the test then reads through its own connections, which must roll a
// left-over journal back first. Answers are read as the first value of the first row, with ERROR
// in front of a failure or an empty result. Later tests compare whole files byte by byte, follow
// changes between two connections and open damaged files.
QString one(sql::Database& db, const QString& sqlText) {
    sql::Query q(db, sqlText);
    if (!q.exec() || !q.next()) return QStringLiteral("ERROR ") + q.lastError();
    return q.value(0).toString();
}

// Runs a write scenario in a child killed at the given crash point; returns its exit code.
int crashChild(const QString& folder, const QString& scenario, int point, bool torn) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The settings go into a copy of the environment given to this child alone, so the test
    // process and later children are not affected.
    env.insert(QStringLiteral("TERMIVA_CRASH_POINT"), QString::number(point));
    env.insert(QStringLiteral("TERMIVA_CRASH_TORN"), torn ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SQL_TEST_CHILD), {QStringLiteral("scenario"), folder, scenario});
    // A child that hangs past 30 seconds or could not start gives -1, which no test expects.
    if (!p.waitForFinished(30000)) return -1;
    // A child ended by a signal gives -1 as well, so the 137 the tests wait for is an ordinary
    // exit code with which the child ends itself at the crash point.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool journalsLeft(const QString& folder) {
    // Looks in the folder itself, without subfolders, and stops at the first match.
    return QDirIterator(folder, {QStringLiteral("*-journal")}, QDir::Files).hasNext();
}

class SqlRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString err;
        // Later checks rely on what this writes: 60 records in Cereri, 120 in Oameni and a single
        // one in Totals.
        ASSERT_TRUE(sqltest::makeFixture(dir.path(), &err)) << err.toStdString();
    }
    QString path(const char* table) const {
        return dir.filePath(QString::fromLatin1(table) + QStringLiteral(".dbf"));
    }
    // Leaves Cereri half updated with its hot journal beside it (the child dies inside the apply).
    void crashMidApply() {
        // The exit code proves that the child reached the crash point and did not finish or fail
        // earlier. ASSERT leaves only this helper, so a caller still goes on, with the failure
        // recorded.
        ASSERT_EQ(crashChild(dir.path(), QStringLiteral("update"), 4, true), 137);
        // Without the journal there would be nothing to roll back, and the tests would pass
        // without testing recovery.
        ASSERT_TRUE(QFile::exists(dbf::journalPathFor(path("Cereri"))));
    }
    QTemporaryDir dir;
};

TEST_F(SqlRecovery, PreparedQueryRollsBackTheJournalOfAFileRenamedOverIt) {
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    // The three figures are the number of records, the sum of the amounts and the number of names
    // ending in ' M'; LIKE gives 1 or 0, so SUM counts the matches. The last one must be 0 before
    // the crash and after the rollback.
    sql::Query q(db,
                 QStringLiteral(
                     "SELECT COUNT(*) || '/' || SUM(CUANTUM) || '/' || SUM(SUBSEMN LIKE '% M') FROM Cereri"));
    ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("60/2745.0/0"));
    // reset() ends the read but keeps the statement prepared. The same statement is run again
    // below, when another file stands under the table's name.
    q.reset();

    // Another workstation packs the table (a new file renamed over ours), then a third one dies mid-commit on
    // it.
    sql::Database other;
    ASSERT_TRUE(other.open(dir.path(), &err));
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = 60"), {}, &err))
        << err.toStdString();
    // Packing leaves out the record just deleted, so the new file holds 59 records, and the
    // connection db has not been told of it.
    ASSERT_TRUE(dbf::packTable(path("Cereri"), &err)) << err.toStdString();
    crashMidApply();

    // No reopening in between: 59 shows that the statement reads the new file, and 2655 is 2745
    // less the 90 of the deleted record. The 0 shows that the half-done update was rolled back.
    ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("59/2655.0/0"));
    q.reset();
    EXPECT_FALSE(journalsLeft(dir.path()));
    // A connection without any earlier state reads the table too, to show that the rollback
    // reached the file and is not just what db remembers.
    sql::Database fresh;
    ASSERT_TRUE(fresh.open(dir.path(), &err));
    EXPECT_EQ(
        one(fresh,
            QStringLiteral(
                "SELECT COUNT(*) || '/' || SUM(CUANTUM) || '/' || SUM(SUBSEMN LIKE '% M') FROM Cereri")),
        QStringLiteral("59/2655.0/0"));

    // The same for a prepared write: it starts from the rolled-back new file.
    sql::Query u(db, QStringLiteral("UPDATE Cereri SET CUANTUM = CUANTUM + 1 WHERE NRCRT = 1"));
    // This first run adds 1 to the sum, 2655 + 1 = 2656, and leaves the write prepared against the
    // file that is about to be replaced.
    ASSERT_TRUE(u.exec(&err)) << err.toStdString();
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT = 59"), {}, &err))
        << err.toStdString();
    ASSERT_TRUE(dbf::packTable(path("Cereri"), &err)) << err.toStdString();
    crashMidApply();
    // The second run must roll back and then write: 2656 less the 88.5 of record 59, plus 1, gives
    // 2568.5 over 58 records.
    ASSERT_TRUE(u.exec(&err)) << err.toStdString();
    EXPECT_FALSE(journalsLeft(dir.path()));
    EXPECT_EQ(
        one(fresh,
            QStringLiteral(
                "SELECT COUNT(*) || '/' || SUM(CUANTUM) || '/' || SUM(SUBSEMN LIKE '% M') FROM Cereri")),
        QStringLiteral("58/2568.5/0"));
}

TEST_F(SqlRecovery, RestructuringRollsBackAHotJournalFirst) {
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    // The crash comes after db was opened, so the rollback cannot be the work of open() and has to
    // happen on the way into ALTER TABLE.
    crashMidApply();
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE Cereri ADD MOTIV CHAR(10)"), {}, &err))
        << err.toStdString();
    // Leaving out names ending in ' M' makes the count fall below 60 if half-written records had
    // been carried into the new structure. COUNT skips NULL, so 60 for MOTIV also shows that the
    // added character field reads as empty text.
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) || '/' || SUM(CUANTUM) || '/' || COUNT(MOTIV) FROM "
                                     "Cereri WHERE SUBSEMN NOT LIKE '% M'")),
              QStringLiteral("60/2745.0/60"));
    EXPECT_FALSE(journalsLeft(dir.path()));
}

TEST_F(SqlRecovery, JournalOfAnotherFileIsNeverApplied) {
    crashMidApply();
    const QString journal = dbf::journalPathFor(path("Cereri"));
    // The journal is kept in memory because the real one is removed by recovery or by the DROP;
    // the cases below put the same bytes back where they need them.
    QFile hot(journal);
    ASSERT_TRUE(hot.open(QIODevice::ReadOnly));
    const QByteArray hotBytes = hot.readAll();
    hot.close();
    auto put = [&](const QString& where) {
        QFile f(where);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hotBytes);
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString table, expected;
    };
    // The cases run in this order on one folder, so the second starts with the Cereri that the
    // first created again.
    const QList<Case> cases = {
        // A table dropped while its journal was hot, then created again under the same name.
        {"dropped and created again",
         [&] {
             // Opening and dropping through the usual path deals with the real journal first. What
             // put() then leaves beside the new table is a journal that belongs to a file no
             // longer there.
             sql::Database db;
             ASSERT_TRUE(db.open(dir.path()));
             ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE Cereri")));
             put(journal); // as if the drop had died before removing it
             ASSERT_TRUE(db.exec(QStringLiteral(
                 "CREATE TABLE Cereri (NRCRT DECIMAL(12,0), LUNACRT DECIMAL(10,0), SUBSEMN CHAR(32), "
                 "CUANTUM DECIMAL(10,2), DATACERE DATE)")));
             // A single record makes the answer plain: 1 if the stale journal was left unapplied,
             // while the old table had 60.
             ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (1)")));
         },
         QStringLiteral("Cereri"), QStringLiteral("1")},
        // Copied beside a table of other columns.
        {"beside another table", [&] { put(dbf::journalPathFor(path("Totals"))); }, QStringLiteral("Totals"),
         QStringLiteral("1")},
    };
    // The connection is opened after the case is arranged and closed at the end of the pass, so
    // each case is met by one that knows nothing of the files.
    for (const Case& c : cases) {
        c.arrange();
        sql::Database db;
        QString err;
        ASSERT_TRUE(db.open(dir.path(), &err)) << c.what << ": " << err.toStdString();
        EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM ") + c.table), c.expected) << c.what;
        // The foreign journal must also be gone after the read, so that it is not met again by the
        // next user of Totals.
        EXPECT_FALSE(QFile::exists(dbf::journalPathFor(path("Totals")))) << c.what;
    }
    sql::Database db;
    ASSERT_TRUE(db.open(dir.path()));
    EXPECT_EQ(one(db, QStringLiteral("SELECT NAME || N FROM Totals")), QStringLiteral("writes0"));
    // The new record was given just NRCRT, so its name is empty text; a NULL would show as x. The
    // old journal applied to this file would have brought back old names or another count.
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUBSEMN, 'x') FROM Cereri")),
              QStringLiteral("1/"));
    EXPECT_FALSE(journalsLeft(dir.path()));
}

// Another workstation's commits that keep the file's size are seen at once, also by a cached equality index.
TEST_F(SqlRecovery, SameSizeCommitsOfOthersAreSeenByTheIndex) {
    // Both connections stay open through the whole test, so the reader must notice the changes by
    // itself.
    sql::Database reader, writer;
    QString err;
    ASSERT_TRUE(reader.open(dir.path(), &err) && writer.open(dir.path(), &err)) << err.toStdString();
    // The marks go round the first seven records, 1 + i % 7, and fill a field of fixed width, so
    // the size of the file never shows that something changed. Each mark is new, so an index kept
    // from the step before would find 0 records.
    for (int i = 0; i < 40; ++i) {
        const QString mark = QStringLiteral("Pas %1").arg(i);
        ASSERT_TRUE(writer.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ?1 WHERE NRCRT = ?2"),
                                {mark, 1 + i % 7}, &err))
            << err.toStdString();
        sql::Query q(reader, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = ?1"));
        q.bind(1, mark);
        ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
        ASSERT_EQ(q.value(0).toInt(), 1) << "step " << i;
    }
    // Step 39 wrote to record 5, as 39 % 7 is 4. Deletion marks the record in place, so again the
    // size stays the same, and the reader's index has just answered for this very mark.
    ASSERT_TRUE(writer.exec(QStringLiteral("DELETE FROM Cereri WHERE SUBSEMN = 'Pas 39'"), {}, &err));
    EXPECT_EQ(one(reader, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = 'Pas 39'")),
              QStringLiteral("0"));

    // What the others rely on: every commit moves the time forward, even past a time set by a
    // workstation whose clock runs ahead (and on coarse clocks, where "now" may not have moved).
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addDays(1);
    {
        QFile f(path("Cereri"));
        // setFileTime() needs an open file, hence the ReadWrite open although nothing is written.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(ahead, QFileDevice::FileModificationTime));
    }
    // Makes the reader take in the table with the time set ahead. A commit that simply stamped the
    // present time would then move it back by a day.
    EXPECT_EQ(one(reader, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = 'Pas 38'")),
              QStringLiteral("1"));
    // Nanoseconds are needed because two commits can fall within the same second. A failed stat()
    // gives 0, which cannot be greater than the last time and so fails the check.
    auto mtimeNs = [&] {
        struct stat st;
        return ::stat(QFile::encodeName(path("Cereri")).constData(), &st) == 0
                   ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                   : qint64(0);
    };
    qint64 last = mtimeNs();
    for (int i = 0; i < 2; ++i) {
        // Writes to records 2 and 3 in turn, so the reader must count 1 after the first commit and
        // 2 after the second.
        ASSERT_TRUE(writer.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'Ultimul' WHERE NRCRT = ?1"),
                                {2 + i}, &err));
        const qint64 now = mtimeNs();
        EXPECT_GT(now, last) << "commit " << i;
        last = now;
        EXPECT_EQ(one(reader, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = 'Ultimul'")),
                  QString::number(i + 1));
    }
}

TEST_F(SqlRecovery, CommitThatCannotBeWrittenLeavesEveryTableAsItWas) {
    // Returns the whole file, or nothing if it cannot be opened; the comparison with the saved
    // bytes then fails.
    auto bytesOf = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Taken before any child runs. Both scenarios work on the same folder, so the second one also
    // depends on the first having been undone completely.
    const QByteArray cereri = bytesOf(path("Cereri")), oameni = bytesOf(path("Oameni"));
    // The limit cuts the append into Cereri short; for the transaction, Cereri is written whole
    // and the writes to Oameni fail after it.
    const QList<std::pair<const char*, qint64>> cases = {{"insert_select", cereri.size() + 200},
                                                         {"two_tables", 5000}};
    for (const auto& [scenario, limit] : cases) {
        QProcess p;
        // The limit is passed as a further argument after the scenario. The first is 200 bytes
        // above the size of Cereri, so the append can begin but not end.
        p.start(QStringLiteral(SQL_TEST_CHILD), {QStringLiteral("scenario"), dir.path(),
                                                 QString::fromLatin1(scenario), QString::number(limit)});
        ASSERT_TRUE(p.waitForFinished(30000));
        // Exit code 1 means that the child saw the failure and reported it, unlike the 137 of a
        // crash.
        EXPECT_EQ(p.exitCode(), 1) << scenario;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral(".dbf"))) << scenario << ": " << err.toStdString();
        // A table that could not be put back at once keeps its journal for the next reader.
        sql::Database reader;
        ASSERT_TRUE(reader.open(dir.path()));
        // The query reads both tables, which gives the reader its chance to roll back a journal
        // left beside either. It has to come before the bytes are compared.
        EXPECT_EQ(
            one(reader, QStringLiteral(
                            "SELECT (SELECT COUNT(*) FROM Cereri) || '/' || (SELECT COUNT(*) FROM Oameni)")),
            QStringLiteral("60/120"));
        // Counts alone would miss a changed header or bytes left behind after the last record, so
        // the files must be equal to the last byte.
        EXPECT_EQ(bytesOf(path("Cereri")), cereri) << scenario;
        EXPECT_EQ(bytesOf(path("Oameni")), oameni) << scenario;
        // Looks for hidden files too, and for the *.super files besides the journals, as a commit
        // over two tables must leave neither kind.
        EXPECT_TRUE(QDir(dir.path())
                        .entryList({QStringLiteral("*-journal"), QStringLiteral("*.super")},
                                   QDir::Files | QDir::Hidden)
                        .isEmpty())
            << scenario;
    }
}

// Files whose header count and size disagree (left so by other programs): the effective count is
// read, an append lands after it and ends with the marker, and a crash restores every byte.
TEST_F(SqlRecovery, AppendToAFileWhoseCountAndSizeDisagree) {
    const QString totals = path("Totals");
    QFile f(totals);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    // Bytes 8 and 9 hold the header's length and 10 and 11 the record's, low byte first. quint8
    // keeps a byte above 127 from turning negative, and the shift is done before the |, so 0x61
    // 0x00 would give 97.
    const int headerLength = quint8(original[8]) | quint8(original[9]) << 8;
    const int recordLength = quint8(original[10]) | quint8(original[11]) << 8;
    // One record and one byte for the end marker follow the header; the two damaged versions below
    // are cut and filled on this basis.
    ASSERT_EQ(original.size(), headerLength + recordLength + 1);
    QByteArray claimsMore = original; // header says 5 records, the file holds 1
    claimsMore[4] = 5;
    // The reverse case: the header says 1 record, but the file goes on for two more records'
    // length, filled with z.
    QByteArray holdsMore =
        original.left(headerLength + recordLength) + QByteArray(2 * recordLength, 'z'); // no marker
    for (const QByteArray& start : {claimsMore, holdsMore}) {
        // Puts the damaged bytes back before each run, since the run before may have appended a
        // record or mended the header.
        const auto write = [&] {
            QFile out(totals);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(start);
        };
        write();
        {
            sql::Database db;
            ASSERT_TRUE(db.open(dir.path()));
            // Both files must show one record. The smaller of the two numbers counts: 5 claimed
            // and 1 held gives 1, and so does 1 claimed and 3 held.
            EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Totals")), QStringLiteral("1"));
        }
        if (start == holdsMore) {
            // Records beyond the header's count are never written over: the append is refused.
            EXPECT_EQ(crashChild(dir.path(), QStringLiteral("append_totals"), 0, false), 1);
            QFile now(totals);
            ASSERT_TRUE(now.open(QIODevice::ReadOnly));
            EXPECT_EQ(now.readAll(), start);
            continue;
        }
        for (bool torn : {false, true}) {
            // The loop has no end of its own: the crash point moves on until the child finishes
            // without meeting it and returns 0. All points of the append are thus tried without
            // knowing how many there are.
            for (int point = 1;; ++point) {
                // Stops the test if the child never gets through, which would otherwise repeat for
                // ever.
                ASSERT_LT(point, 50);
                write();
                const int rc = crashChild(dir.path(), QStringLiteral("append_totals"), point, torn);
                sql::Database db;
                ASSERT_TRUE(db.open(dir.path()));
                // This read makes the new connection roll the journal back, so it must come before
                // the bytes of the file are taken.
                const QString rows =
                    one(db, QStringLiteral("SELECT GROUP_CONCAT(NAME || N, ',') FROM Totals"));
                QFile now(totals);
                ASSERT_TRUE(now.open(QIODevice::ReadOnly));
                QByteArray bytes = now.readAll();
                if (rc == 0) {
                    EXPECT_EQ(rows, QStringLiteral("writes0,nou7"));
                    // The append went right after the one real record and not after the five
                    // claimed: the size is that of two records and the marker, and the count in
                    // byte 4 is corrected from 5 to 2.
                    EXPECT_EQ(bytes.size(), headerLength + 2 * recordLength + 1);
                    EXPECT_EQ(bytes.back(), '\x1a');
                    EXPECT_EQ(bytes[4], 2);
                    break;
                }
                ASSERT_EQ(rc, 137);
                EXPECT_EQ(rows, QStringLiteral("writes0")) << "point " << point;
                // Rollback restores what was there and does not tidy it: the wrong count of 5 must
                // be back as well.
                EXPECT_EQ(bytes, start) << "point " << point << (torn ? " torn" : "");
            }
        }
    }
}

TEST_F(SqlRecovery, FailedStatementInsideATransactionLeavesNothing) {
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err));
    ASSERT_TRUE(db.begin(&err));
    // This change comes before the failing statements and must survive them, since a failed
    // statement undoes its own work and not the whole transaction.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Totals SET N = 5"), {}, &err));
    // Both statements fail part way. The first meets a value too large for CUANTUM at record 30,
    // the second adds a value too large for NROM after a SELECT of acceptable rows, so rows
    // already taken in have to be removed again.
    const QStringList failing = {
        QStringLiteral("INSERT INTO Cereri (NRCRT, CUANTUM) SELECT NRCRT + 100, CASE WHEN NRCRT = 30 THEN "
                       "1e12 ELSE 1 END FROM Cereri"),
        QStringLiteral("INSERT INTO Oameni (NROM, TITULAR) SELECT NROM + 1000, TITULAR FROM Oameni UNION ALL "
                       "SELECT 1e20, 'x'"),
    };
    for (const QString& s : failing)
        EXPECT_FALSE(db.exec(s, {}, &err)) << s.toStdString();
    ASSERT_TRUE(db.commit(&err)) << err.toStdString();
    // 60 and 120 are the counts from before the failed inserts, and 5 is the update that was
    // committed.
    EXPECT_EQ(
        one(db, QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM Cereri) || '/' || (SELECT COUNT(*) FROM Oameni) || '/' || "
                    "(SELECT N FROM Totals)")),
        QStringLiteral("60/120/5"));
}

TEST(SqlBadFiles, ErrorsNameTheFileAndNothingCrashes) {
    QTemporaryDir dir;
    // An empty file, one that ends inside its header, and one of 32 bytes whose header length, in
    // bytes 8 and 9, reads 32767. The sizes are passed explicitly because the texts contain zero
    // bytes, at which a plain C string would end.
    const QList<std::pair<const char*, QByteArray>> files = {
        {"Gol.dbf", QByteArray()},
        {"Scurt.dbf", QByteArray("\x03\x7a\x01\x01", 4)},
        {"Antet.dbf",
         QByteArray("\x03\x7a\x01\x01\x05\x00\x00\x00\xff\x7f\x10\x00", 12) + QByteArray(20, '\0')},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    sql::Database db;
    QString err;
    // The folder as a whole fails to open and the message names a table file; which of the three
    // comes first is left open.
    EXPECT_FALSE(db.open(dir.path(), &err));
    EXPECT_TRUE(err.contains(QStringLiteral(".dbf"))) << err.toStdString();
    // Attaching a single table takes another path than opening a folder, and its message must name
    // the missing file too.
    EXPECT_FALSE(db.attach(QStringLiteral("Lipsa"), dir.filePath(QStringLiteral("lipsa.dbf")), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("lipsa.dbf"))) << err.toStdString();
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT * FROM Gol"), {}, &err));

    // An attached table cut short or removed by someone else: the statement fails naming it.
    const QString good = dir.filePath(QStringLiteral("bune"));
    QDir().mkpath(good);
    ASSERT_TRUE(sqltest::makeFixture(good, &err)) << err.toStdString();
    // The same object that failed above is opened on a good folder, so a failed open must not
    // spoil it for later use.
    ASSERT_TRUE(db.open(good, &err)) << err.toStdString();
    // The join reads both tables before they are damaged, so the statements below meet files that
    // were in order when last used.
    ASSERT_TRUE(db.exec(QStringLiteral("SELECT COUNT(*) FROM Cereri JOIN Oameni USING (NRCRT)"), {}, &err))
        << err.toStdString();
    // 20 bytes is less than the fixed part of a dBASE header, so not even the structure can be
    // read again.
    ASSERT_TRUE(QFile::resize(good + QStringLiteral("/Cereri.dbf"), 20));
    ASSERT_TRUE(QFile::remove(good + QStringLiteral("/Oameni.dbf")));
    for (const char* sqlText : {"SELECT COUNT(*) FROM Cereri", "UPDATE Cereri SET SUBSEMN = 'x'",
                                "SELECT * FROM Oameni", "DELETE FROM Oameni"}) {
        sql::Query q(db, QString::fromLatin1(sqlText));
        // The failure may come from exec(), from next() or just as an error text after a row, and
        // any of these is accepted.
        EXPECT_FALSE(q.exec(&err) && q.next() && q.lastError().isEmpty()) << sqlText;
        // The message is put together from both places, as the statement may have failed at either
        // stage. It must name a table, which also covers the two writes, where next() has no row
        // to give in any case.
        const QString shown = err + q.lastError();
        EXPECT_TRUE(shown.contains(QStringLiteral("Cereri")) || shown.contains(QStringLiteral("Oameni")))
            << sqlText << ": " << shown.toStdString();
    }
}

} // namespace
