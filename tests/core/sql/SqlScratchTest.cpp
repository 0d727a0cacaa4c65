// Work tables under the scratch folder: their commits write no journal, stay all or nothing, and real tables
// keep journalling.
#include "DbfFormat.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Journals and super-journals anywhere under folder.
QStringList journalsUnder(const QString& folder) {
    QStringList r;
    QDirIterator it(folder, {QStringLiteral("*-journal"), QStringLiteral("*.super")},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

// A data folder with the fixture tables and a work folder beside it holding an empty Work table.
struct Folders {
    QTemporaryDir tmp;
    QString data, work, pristineData, pristineWork;
    bool make(QString* err) {
        data = tmp.filePath(QStringLiteral("data"));
        work = tmp.filePath(QStringLiteral("work"));
        pristineData = tmp.filePath(QStringLiteral("pristine-data"));
        pristineWork = tmp.filePath(QStringLiteral("pristine-work"));
        QDir().mkpath(pristineData);
        QDir().mkpath(pristineWork);
        sql::Database db;
        db.allowTableFolder(pristineWork);
        return tmp.isValid() && sqltest::makeFixture(pristineData, err) &&
               db.exec(QStringLiteral("CREATE TABLE \"%1/Work.dbf\" (NRCRT DECIMAL(12,0), SUBSEMN CHAR(40))")
                           .arg(pristineWork),
                       {}, err);
    }
    void reset() {
        copyFolder(pristineData, data);
        copyFolder(pristineWork, work);
    }
};

int runChild(const Folders& f, bool scratch, int crashPoint, qint64 sizeLimit = 0) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERMIVA_CRASH_POINT"), QString::number(crashPoint));
    p.setProcessEnvironment(env);
    QStringList args = {QStringLiteral("scratch"), f.data, f.work,
                        scratch ? QStringLiteral("1") : QStringLiteral("0")};
    if (sizeLimit > 0) args << QString::number(sizeLimit);
    p.start(QStringLiteral(SQL_TEST_CHILD), args);
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString cereri(const QString& data) {
    sql::Database db;
    QString err;
    if (!db.open(data, &err)) return QStringLiteral("ERROR ") + err;
    return sqltest::dump(db, QStringLiteral("Cereri"));
}

// Killed at every write and fsync point of the commit: the work table never has a journal when it
// lies under the scratch folder (and has one at some point when it does not), Cereri always does,
// and Cereri reopens wholly old or wholly new.
TEST(SqlScratch, WorkTableCommitsWithoutJournalRealTableKeepsIt) {
    Folders f;
    QString err;
    ASSERT_TRUE(f.make(&err)) << err.toStdString();
    f.reset();
    const QString before = cereri(f.data);
    ASSERT_EQ(runChild(f, true, 0), 0);
    const QString after = cereri(f.data);
    ASSERT_NE(before, after);
    EXPECT_TRUE(journalsUnder(f.tmp.path()).isEmpty());

    int pointsWith[2] = {0, 0};
    for (bool scratch : {true, false}) {
        bool workJournal = false, realJournal = false;
        for (int point = 1;; ++point) {
            ASSERT_LT(point, 200) << "the commit never finished";
            f.reset();
            const int rc = runChild(f, scratch, point);
            const QString workJ = dbf::journalPathFor(f.work + QStringLiteral("/Work.dbf"));
            workJournal = workJournal || QFile::exists(workJ);
            realJournal =
                realJournal || QFile::exists(dbf::journalPathFor(f.data + QStringLiteral("/Cereri.dbf")));
            if (scratch) {
                EXPECT_FALSE(QFile::exists(workJ)) << "point " << point;
                EXPECT_TRUE(QDir(f.work)
                                .entryList({QStringLiteral("*.super")}, QDir::Files | QDir::Hidden)
                                .isEmpty());
            }
            const QString seen = cereri(f.data);
            if (rc == 0) {
                EXPECT_EQ(seen, after);
                pointsWith[scratch ? 1 : 0] = point;
                break;
            }
            ASSERT_EQ(rc, 137) << "child failed at point " << point;
            EXPECT_TRUE(seen == before || seen == after) << "point " << point << ":\n" << seen.toStdString();
            EXPECT_TRUE(journalsUnder(f.data).isEmpty()) << "journal left after reopening, point " << point;
        }
        EXPECT_TRUE(realJournal) << (scratch ? "scratch" : "plain");
        EXPECT_EQ(workJournal, !scratch);
    }
    EXPECT_LT(pointsWith[1], pointsWith[0]) << "the work table's commit should have fewer write points";
}

// A commit that fails after the work table was written (the disk is full for Cereri's append)
// puts the work table back as it was, with no journal to do it, and leaves Cereri untouched.
TEST(SqlScratch, FailedCommitPutsWorkTableBackInMemory) {
    Folders f;
    QString err;
    ASSERT_TRUE(f.make(&err)) << err.toStdString();
    f.reset();
    const QString cereriPath = f.data + QStringLiteral("/Cereri.dbf"),
                  workPath = f.work + QStringLiteral("/Work.dbf");
    const QByteArray cereriBefore = bytesOf(cereriPath), workBefore = bytesOf(workPath);
    // The work table grows to about 1.2 KB and the journal is small; Cereri's append goes past the limit.
    EXPECT_EQ(runChild(f, true, 0, cereriBefore.size() + 200), 1);
    EXPECT_EQ(bytesOf(cereriPath), cereriBefore);
    EXPECT_EQ(bytesOf(workPath), workBefore);
    EXPECT_TRUE(journalsUnder(f.tmp.path()).isEmpty())
        << journalsUnder(f.tmp.path()).join(u' ').toStdString();
}

// A commit over real tables in two folders keeps a super-journal in each (a journal names only a
// file of its own folder): killed at any point, both tables come back both old or both new, and
// nothing is left behind in either folder.
TEST(SqlScratch, CommitOverTwoFoldersIsAllOrNothingInBoth) {
    Folders f;
    QString err;
    ASSERT_TRUE(f.make(&err)) << err.toStdString();
    bool sawSecondSuper = false;
    for (int point = 1;; ++point) {
        ASSERT_LT(point, 200) << "the commit never finished";
        f.reset();
        const int rc = runChild(f, false, point);
        sawSecondSuper =
            sawSecondSuper ||
            !QDir(f.work).entryList({QStringLiteral("*.super")}, QDir::Files | QDir::Hidden).isEmpty();
        sql::Database db;
        ASSERT_TRUE(db.open(f.data, &err)) << err.toStdString();
        ASSERT_TRUE(db.attach(QStringLiteral("Work"), f.work + QStringLiteral("/Work.dbf"), &err))
            << err.toStdString();
        sql::Query q(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM Cereri), (SELECT COUNT(*) FROM Work)"));
        ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
        const QString seen = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        EXPECT_TRUE(journalsUnder(f.tmp.path()).isEmpty())
            << "point " << point << ": " << journalsUnder(f.tmp.path()).join(u' ').toStdString();
        if (rc == 0) {
            EXPECT_EQ(seen, QStringLiteral("80/20"));
            break;
        }
        ASSERT_EQ(rc, 137) << "child failed at point " << point;
        EXPECT_TRUE(seen == QLatin1String("60/0") || seen == QLatin1String("80/20"))
            << "point " << point << ": " << seen.toStdString();
    }
    EXPECT_TRUE(sawSecondSuper) << "the work folder never held its own super-journal";
}

} // namespace
