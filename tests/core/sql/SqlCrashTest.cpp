// Crash tests: a child process writing through the engine is killed at every write and fsync point of its
// commit.
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const QStringList kTables = {QStringLiteral("Cereri"), QStringLiteral("Oameni")};

QStringList dumpAll(sql::Database& db) {
    QStringList r;
    for (const QString& t : kTables)
        r << sqltest::dump(db, t);
    return r;
}

QStringList dumpAll(const QString& folder) {
    sql::Database db;
    QString err;
    if (!db.open(folder, &err)) return {QStringLiteral("ERROR ") + err};
    return dumpAll(db);
}

// The table files' bytes, the header's date of last update (bytes 1..3) left out.
QList<QByteArray> filesOf(const QString& folder) {
    QList<QByteArray> r;
    for (const QString& t : kTables) {
        QFile f(folder + QLatin1Char('/') + t + QStringLiteral(".dbf"));
        QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (b.size() > 4) b.replace(1, 3, "\0\0\0", 3);
        r << b;
    }
    return r;
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
}

int runChild(const QString& folder, const QString& scenario, int crashPoint, bool torn) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERMIVA_CRASH_POINT"), QString::number(crashPoint));
    env.insert(QStringLiteral("TERMIVA_CRASH_TORN"), torn ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SQL_TEST_CHILD), {QStringLiteral("scenario"), folder, scenario});
    if (!p.waitForFinished(30000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Kills the child at point 1, 2, ... (before the write, and with half of it written) until it
// finishes; after each kill the reopened tables must be wholly old or wholly new, all together.
void crashEverywhere(const QString& scenario, int* runs) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString pristine = tmp.filePath(QStringLiteral("pristine")),
                  work = tmp.filePath(QStringLiteral("work"));
    QDir().mkpath(pristine);
    QString err;
    ASSERT_TRUE(sqltest::makeFixture(pristine, &err)) << err.toStdString();
    const QStringList before = dumpAll(pristine);
    copyFolder(pristine, work);
    ASSERT_EQ(runChild(work, scenario, 0, false), 0);
    const QStringList after = dumpAll(work);
    ASSERT_NE(before, after);
    const QList<QByteArray> filesBefore = filesOf(pristine), filesAfter = filesOf(work);

    for (bool torn : {false, true}) {
        for (int point = 1;; ++point) {
            ASSERT_LT(point, 400) << "the commit never finished";
            copyFolder(pristine, work);
            // One reader has the tables open already (it recovers on its next statement), the
            // other opens them afresh afterwards (it would recover while attaching).
            sql::Database watcher;
            ASSERT_TRUE(watcher.open(work));
            const int rc = runChild(work, scenario, point, torn);
            ++*runs;
            const QStringList seen = dumpAll(watcher);
            EXPECT_EQ(dumpAll(work), seen) << "point " << point;
            if (rc == 0) {
                EXPECT_EQ(seen, after) << scenario.toStdString() << " finished at point " << point;
                break;
            }
            ASSERT_EQ(rc, 137) << "child failed at point " << point;
            EXPECT_TRUE(seen == before || seen == after)
                << scenario.toStdString() << " killed at point " << point << (torn ? " (torn)" : "") << ":\n"
                << seen.join(QStringLiteral("\n---\n")).toStdString();
            // Byte for byte, as any other reader of the files sees them.
            const QList<QByteArray> files = filesOf(work);
            EXPECT_TRUE(files == (seen == before ? filesBefore : filesAfter))
                << scenario.toStdString() << " killed at point " << point << (torn ? " (torn)" : "")
                << ": files differ";
            // The reader rolled the hot journal back (or found the commit complete): no journal is left.
            QDirIterator it(work, {QStringLiteral("*-journal")}, QDir::Files);
            EXPECT_FALSE(it.hasNext()) << "journal left after reopening, point " << point;
            EXPECT_TRUE(
                QDir(work).entryList({QStringLiteral("*.super")}, QDir::Files | QDir::Hidden).isEmpty())
                << "super-journal left after reopening, point " << point << (torn ? " (torn)" : "");
        }
    }
}

class SqlCrash : public ::testing::TestWithParam<const char*> {};

TEST_P(SqlCrash, EveryStatementIsAllOrNothing) {
    int runs = 0;
    crashEverywhere(QString::fromUtf8(GetParam()), &runs);
    EXPECT_GE(runs, 12);
    RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SqlCrash,
                         ::testing::Values("update", "update_members", "insert_select", "delete",
                                           "two_tables"));

} // namespace
