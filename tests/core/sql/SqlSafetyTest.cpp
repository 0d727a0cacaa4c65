// Faults an adversarial run found: rewrites racing writers, uncounted records, other programs' locks, planted
// journals, SQL reaching outside the folder.
#include "DbfFormat.h"
#include "Journal.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString one(sql::Database& db, const QString& sqlText) {
    sql::Query q(db, sqlText);
    if (!q.exec() || !q.next()) return QStringLiteral("ERROR ") + q.lastError();
    return q.value(0).toString();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

class SqlSafety : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString err;
        ASSERT_TRUE(sqltest::makeFixture(dir.path(), &err)) << err.toStdString();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// Four processes insert and update single rows while this one packs and adds columns: every
// write that reported success is there afterwards.
TEST_F(SqlSafety, RewritesWhileOthersWriteLoseNoAcknowledgedRow) {
    constexpr int kWriters = 4, kRounds = 40;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < kWriters; ++w) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(SQL_TEST_CHILD),
                 {QStringLiteral("inserter"), dir.path(), QString::number(w), QString::number(kRounds)});
        procs.push_back(std::move(p));
    }
    const QString cereri = path("Cereri.dbf");
    int rewrites = 0, column = 0;
    auto running = [&] {
        for (auto& p : procs)
            if (p->state() != QProcess::NotRunning) return true;
        return false;
    };
    QString err;
    while (running() || rewrites < 4) {
        const bool ok =
            rewrites % 3 == 2
                ? dbf::addColumns(cereri,
                                  {{QStringLiteral("X%1").arg(column++), dbf::FieldType::Character, 2, 0}},
                                  &err, 60000)
                : dbf::packTable(cereri, &err, 60000);
        ASSERT_TRUE(ok) << err.toStdString();
        ++rewrites;
        for (auto& p : procs)
            p->waitForFinished(1);
    }
    QSet<int> inserted, updated;
    for (auto& p : procs) {
        ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            if (line.startsWith("I ")) inserted << line.mid(2).toInt();
            if (line.startsWith("U ")) updated << line.mid(2).toInt();
        }
    }
    EXPECT_GT(inserted.size(), kWriters * kRounds / 2);
    sql::Database db;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    sql::Query q(db, QStringLiteral("SELECT NRCRT, SUBSEMN FROM Cereri WHERE LUNACRT = 31000"));
    ASSERT_TRUE(q.exec(&err)) << err.toStdString();
    QSet<int> there, changed;
    while (q.next()) {
        there << int(q.integer(QStringLiteral("NRCRT")));
        if (q.text(QStringLiteral("SUBSEMN")) == QLatin1String("schimbat"))
            changed << int(q.integer(QStringLiteral("NRCRT")));
    }
    for (int n : inserted)
        EXPECT_TRUE(there.contains(n)) << "insert of " << n << " lost";
    for (int n : updated)
        EXPECT_TRUE(changed.contains(n)) << "update of " << n << " lost";
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT <> 31000")),
              QStringLiteral("60"));
}

// A header counting fewer records than the file holds: writes are refused, the repair keeps a copy
// and counts them, and nothing is lost on the way.
TEST_F(SqlSafety, UncountedRecordsAreNeverWrittenOverAndTheRepairCountsThem) {
    const QString totals = path("Totals.dbf");
    sql::Database setup;
    QString err;
    ASSERT_TRUE(setup.open(dir.path(), &err));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO Totals VALUES ('doi', 2), ('trei', 3)"), {}, &err));
    QByteArray bytes = bytesOf(totals);
    bytes[4] = 1; // another program appended two records and did not count them
    writeBytes(totals, bytes);

    sql::Database db;
    ASSERT_TRUE(db.open(dir.path(), &err));
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Totals")), QStringLiteral("1"));
    for (const char* s : {"INSERT INTO Totals VALUES ('nou', 9)", "UPDATE Totals SET N = 5"}) {
        EXPECT_FALSE(db.exec(QString::fromLatin1(s), {}, &err)) << s;
        EXPECT_TRUE(err.contains(QLatin1String("antetul"))) << err.toStdString();
    }
    EXPECT_FALSE(dbf::packTable(totals, &err));
    EXPECT_FALSE(db.exec(QStringLiteral("ALTER TABLE Totals ADD X CHAR(1)"), {}, &err));
    EXPECT_EQ(bytesOf(totals), bytes);

    QString backup;
    ASSERT_TRUE(dbf::repairRecordCount(totals, &backup, &err)) << err.toStdString();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_EQ(bytesOf(backup), bytes);
    EXPECT_FALSE(backup.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)); // never attached as a table
    EXPECT_EQ(one(db, QStringLiteral("SELECT GROUP_CONCAT(NAME || N, ',') FROM Totals")),
              QStringLiteral("writes0,doi2,trei3"));
    EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO Totals VALUES ('nou', 9)"), {}, &err))
        << err.toStdString();
    ASSERT_TRUE(dbf::repairRecordCount(totals, &backup, &err));
    EXPECT_TRUE(backup.isEmpty()) << "nothing to mend the second time";

    // The support tool runs the same repair.
    bytes = bytesOf(totals);
    bytes[4] = 2;
    writeBytes(totals, bytes);
    QProcess p;
    p.start(QStringLiteral(DBFSQL_BINARY), {QStringLiteral("--repair"), totals});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Totals")), QStringLiteral("4"));
}

// Another dBASE program's locks: its append (header) lock makes our write wait, and while we
// commit it cannot take its append or file lock. A commit never cuts what lies beyond its records.
TEST_F(SqlSafety, OtherDbaseProgramsLocksAndOursExcludeEachOther) {
    const QString totals = path("Totals.dbf");
    int fd = ::open(QFile::encodeName(totals).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto posixLock = [&](short type, off_t start, off_t len) {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = len;
        return ::fcntl(fd, F_SETLK, &fl) == 0;
    };
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err));
    db.setBusyTimeout(200);
    // Clipper-style append lock, FoxPro-style append lock, FoxPro with a structural index.
    for (off_t at : {off_t(1000000000), off_t(0x40000000), off_t(0x7FFFFFFE)}) {
        ASSERT_TRUE(posixLock(F_WRLCK, at, 1)) << at;
        EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO Totals VALUES ('x', 1)"), {}, &err)) << at;
        ASSERT_TRUE(posixLock(F_UNLCK, at, 1));
    }
    ASSERT_TRUE(db.begin(&err));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Totals VALUES ('x', 1)"), {}, &err)) << err.toStdString();
    EXPECT_FALSE(posixLock(F_WRLCK, 1000000000, 1));          // append lock
    EXPECT_FALSE(posixLock(F_WRLCK, 1000000001, 1000000000)); // file lock
    EXPECT_FALSE(posixLock(F_WRLCK, 0x7FFFFFFE - 0x07FFFFFF, 0x07FFFFFF));
    ASSERT_TRUE(db.commit(&err)) << err.toStdString();
    EXPECT_TRUE(posixLock(F_WRLCK, 1000000000, 1));
    EXPECT_TRUE(posixLock(F_UNLCK, 1000000000, 1));
    ::close(fd);

    // Bytes after the end marker (less than a record) stay where they are.
    QByteArray bytes = bytesOf(totals) + QByteArray("tail");
    writeBytes(totals, bytes);
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Totals SET N = 3 WHERE NAME = 'x'"), {}, &err))
        << err.toStdString();
    EXPECT_EQ(bytesOf(totals).size(), bytes.size());
    EXPECT_TRUE(bytesOf(totals).endsWith("tail"));
}

// A valid-looking journal whose super-journal lies elsewhere or has another name: nothing it names
// is removed, the table is not touched, and the reason names the journal.
TEST_F(SqlSafety, PlantedJournalNeverRemovesOrRestoresAnything) {
    QTemporaryDir other;
    const QString totals = path("Totals.dbf");
    const QByteArray before = bytesOf(totals);
    const QString victim = path("victim");
    const QStringList planted = {other.filePath(QStringLiteral("victim")), victim,
                                 path(".termiva-1-0123456789abcdef.super/../victim")};
    for (const QString& superPath : planted) {
        writeBytes(victim, "keep me");
        writeBytes(other.filePath(QStringLiteral("victim")), "keep me");
        QString err;
        auto f = dbf::DbfFile::open(totals, false, &err);
        ASSERT_TRUE(f) << err.toStdString();
        sql::journal::Image img;
        img.superPath = superPath;
        img.size = f->size();
        img.header = before.left(f->header().headerLength);
        img.recordCount = f->header().recordCount;
        img.recordLength = f->header().recordLength;
        img.recordsOffset = f->header().headerLength;
        img.records.emplace_back(0, QByteArray(f->header().recordLength, 'Z'));
        ASSERT_TRUE(sql::journal::write(dbf::journalPathFor(totals), img, &err));
        sql::Database db;
        EXPECT_FALSE(db.open(dir.path(), &err));
        EXPECT_TRUE(err.contains(QLatin1String("jurnalul"), Qt::CaseInsensitive)) << err.toStdString();
        EXPECT_TRUE(QFile::exists(victim) && QFile::exists(other.filePath(QStringLiteral("victim"))))
            << superPath.toStdString();
        EXPECT_EQ(bytesOf(totals), before);
        EXPECT_TRUE(QFile::exists(dbf::journalPathFor(totals)));
        QFile::remove(dbf::journalPathFor(totals));
    }
}

// SQL cannot open, write or remove files outside the data folder, nor read process memory.
TEST_F(SqlSafety, SqlStaysInsideTheDataFolder) {
    QTemporaryDir outside;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err));
    const QString evil = outside.filePath(QStringLiteral("evil.db"));
    const QStringList refused = {
        QStringLiteral("ATTACH DATABASE '%1' AS x").arg(evil),
        QStringLiteral("DETACH DATABASE temp"),
        QStringLiteral("VACUUM INTO '%1'").arg(evil),
        QStringLiteral("/* c */ vacuum main INTO '%1'").arg(evil),
        QStringLiteral("SELECT fts3_tokenizer('simple')"),
        QStringLiteral("SELECT load_extension('/x')"),
        QStringLiteral("PRAGMA writable_schema = ON"),
        QStringLiteral("CREATE TABLE \"../evil\" (A CHAR(1))"),
        QStringLiteral("CREATE TABLE \"%1\" (A CHAR(1))").arg(outside.filePath(QStringLiteral("x.dbf"))),
    };
    for (const QString& s : refused)
        EXPECT_FALSE(db.exec(s, {}, &err)) << s.toStdString();
    EXPECT_TRUE(
        QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(QFileInfo(dir.path() + QStringLiteral("/../evil")).absoluteFilePath()));
    EXPECT_FALSE(QFile::exists(QFileInfo(dir.path() + QStringLiteral("/../evil.dbf")).absoluteFilePath()));

    // A table outside stays as it is; once the caller names its folder, DDL may reach it.
    const QString outTable = outside.filePath(QStringLiteral("Afara.dbf"));
    ASSERT_TRUE(dbf::createTable(outTable, {{QStringLiteral("A"), dbf::FieldType::Character, 1, 0}}, &err));
    const QByteArray outBytes = bytesOf(outTable);
    EXPECT_FALSE(db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD B CHAR(2)").arg(outTable), {}, &err));
    EXPECT_FALSE(db.exec(QStringLiteral("DROP TABLE \"%1\"").arg(outTable), {}, &err));
    EXPECT_EQ(bytesOf(outTable), outBytes);
    db.allowTableFolder(outside.path());
    EXPECT_TRUE(db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD B CHAR(2)").arg(outTable), {}, &err))
        << err.toStdString();

    // Relative names with a folder part are files of the data folder, always with the extension.
    QDir(dir.path()).mkpath(QStringLiteral("lucru"));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE \"lucru/Tmp\" (A CHAR(1))"), {}, &err))
        << err.toStdString();
    EXPECT_TRUE(QFile::exists(path("lucru/Tmp.dbf")));
    EXPECT_TRUE(db.exec(QStringLiteral("DROP TABLE \"lucru/Tmp\""), {}, &err)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path("lucru/Tmp.dbf")));
    // What the engine itself runs still works.
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri A JOIN Oameni B ON A.NRCRT = B.NRCRT")),
              QStringLiteral("120"));
}

// A FIFO named like a table is refused at once (it would block the reader forever).
TEST_F(SqlSafety, FifoNamedLikeATableIsRefusedWithoutWaiting) {
    const QString fifo = path("Pipe.dbf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QString err;
    EXPECT_FALSE(dbf::DbfFile::open(fifo, false, &err));
    EXPECT_TRUE(err.contains(QLatin1String("nu este un fisier obisnuit"))) << err.toStdString();
    EXPECT_FALSE(dbf::DbfFile::open(fifo, true, &err));
    sql::Database db;
    QStringList skipped;
    EXPECT_TRUE(db.open(dir.path(), &err, &skipped)) << err.toStdString();
    EXPECT_EQ(skipped.size(), 1);
    EXPECT_TRUE(db.hasTable(QStringLiteral("Cereri")));
    QProcess p;
    p.start(QStringLiteral(DBFSQL_BINARY), {QStringLiteral("--info"), fifo});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
}

// Pack and ALTER wait for a commit under way (lock held, journal present) instead of failing.
TEST_F(SqlSafety, RestructuringWaitsForACommitUnderWay) {
    const QString cereri = path("Cereri.dbf");
    for (int which = 0; which < 2; ++which) {
        QProcess child;
        child.start(QStringLiteral(SQL_TEST_CHILD),
                    {QStringLiteral("committing"), cereri, QStringLiteral("400")});
        ASSERT_TRUE(child.waitForReadyRead(10000));
        QString err;
        if (which == 0) {
            EXPECT_TRUE(dbf::packTable(cereri, &err, 10000)) << err.toStdString();
        } else {
            sql::Database db;
            ASSERT_TRUE(db.open(dir.path(), &err));
            db.setBusyTimeout(10000);
            EXPECT_TRUE(db.exec(QStringLiteral("ALTER TABLE Cereri ADD Y%1 CHAR(1)").arg(which), {}, &err))
                << err.toStdString();
        }
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitCode(), 0);
    }
}

// A killed pack's hidden temporary file goes at the next exclusive open; others' files stay.
TEST_F(SqlSafety, StaleTemporaryFilesOfAKilledPackAreRemoved) {
    const QStringList stale = {path(".Cereri.dbf.tmp1x2y3z"), path(".Cereri.dbf.tmpk9")};
    const QStringList kept = {path(".Oameni.dbf.tmpabc"), path(".Cereri.dbf.tmp-not-ours"),
                              path("Cereri.dbf.tmpabc")};
    for (const QString& f : stale + kept)
        writeBytes(f, QByteArray(1000, 'x'));
    QString err;
    ASSERT_TRUE(dbf::packTable(path("Cereri.dbf"), &err)) << err.toStdString();
    for (const QString& f : stale)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
}

// A character the table's code page lacks fails the statement naming the column; the CP1250
// tables keep storing the comma-below letters as their cedilla forms.
TEST_F(SqlSafety, CharactersTheCodePageLacksFailTheStatement) {
    QString err;
    const QString western = path("Vest.dbf");
    ASSERT_TRUE(
        dbf::createTable(western, {{QStringLiteral("NUME"), dbf::FieldType::Character, 20, 0}}, &err));
    writeBytes(path("Vest.cpg"), "1252");
    sql::Database db;
    ASSERT_TRUE(db.open(dir.path(), &err));
    const QByteArray before = bytesOf(western);
    EXPECT_FALSE(
        db.exec(QStringLiteral("INSERT INTO Vest VALUES (?1)"), {QString::fromUtf8("Mure\u0219")}, &err));
    EXPECT_TRUE(err.contains(QLatin1String("NUME"))) << err.toStdString();
    EXPECT_EQ(bytesOf(western), before);
    EXPECT_TRUE(
        db.exec(QStringLiteral("INSERT INTO Vest VALUES (?1)"), {QString::fromUtf8("Caf\u00e9")}, &err))
        << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT NUME FROM Vest")), QString::fromUtf8("Caf\u00e9"));

    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ?1 WHERE NRCRT = 1"),
                        {QString::fromUtf8("Mure\u0219 \u021Aar\u0103")}, &err))
        << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT SUBSEMN FROM Cereri WHERE NRCRT = 1")),
              QString::fromUtf8("Mure\u015F \u0162ar\u0103"));
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ?1 WHERE NRCRT = 1"),
                         {QString::fromUtf8("\u4e2d")}, &err));
    EXPECT_TRUE(err.contains(QLatin1String("SUBSEMN"))) << err.toStdString();
}

// dbfsql: a damaged table and a file named like SQLite's own leave the others usable.
TEST_F(SqlSafety, DbfsqlAttachesEveryUsableTableAndSaysWhichItSkipped) {
    writeBytes(path("Stricat.dbf"), "not a table");
    QString err;
    ASSERT_TRUE(dbf::createTable(path("sqlite_master.dbf"),
                                 {{QStringLiteral("A"), dbf::FieldType::Character, 3, 0}}, &err));
    QProcess p;
    p.start(
        QStringLiteral(DBFSQL_BINARY),
        {dir.path(),
         QStringLiteral("SELECT COUNT(*) AS N, (SELECT COUNT(*) FROM t_sqlite_master) AS M FROM Cereri")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()),
                  errText = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << errText.toStdString();
    EXPECT_EQ(out, QStringLiteral("N,M\n60,0\n"));
    EXPECT_TRUE(errText.contains(QLatin1String("omis Stricat.dbf"))) << errText.toStdString();
    EXPECT_EQ(errText.count(QLatin1Char('\n')), 2) << errText.toStdString(); // one line each
}

} // namespace
