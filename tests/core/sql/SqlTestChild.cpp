// Child process of the SQL engine tests: runs a write scenario or a work-table transaction (killed at a crash
// point or short of disk space), holds a lock, or hammers a folder.
#include "DbfFormat.h"
#include "SqlTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

int fail(const QString& msg) {
    std::fprintf(stderr, "%s\n", msg.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() >= 3 && a[0] == QLatin1String("scenario")) {
        if (a.size() >= 4) { // a file size limit: writes beyond it fail as on a full disk
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = a[3].toULongLong();
            const struct rlimit rl { limit, limit };
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return fail(QStringLiteral("setrlimit"));
        }
        sql::Database db;
        QString err;
        if (!db.open(a[1], &err)) return fail(err);
        for (const QString& s : sqltest::scenarioStatements(a[2]))
            if (!db.exec(s, {}, &err)) return fail(err);
        return 0;
    }
    if (a.size() >= 3 && a[0] == QLatin1String("scratch")) {
        // One transaction over a work table and a real table: copy rows into the work table,
        // adjust them there, append them to Cereri. Arguments: data folder, work folder, 1 when the
        // work folder is the scratch folder, and a file size limit when one is wanted.
        if (a.size() >= 5) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = a[4].toULongLong();
            const struct rlimit rl { limit, limit };
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return fail(QStringLiteral("setrlimit"));
        }
        sql::Database db;
        QString err;
        if (a.size() >= 4 && a[3] == QLatin1String("1")) db.setScratchFolder(a[2]);
        if (!db.open(a[1], &err) ||
            !db.attach(QStringLiteral("Work"), a[2] + QStringLiteral("/Work.dbf"), &err))
            return fail(err);
        for (const QString& s : sqltest::scratchStatements())
            if (!db.exec(s, {}, &err)) return fail(err);
        return 0;
    }
    if (a.size() >= 3 && a[0] == QLatin1String("lock")) {
        QString err;
        auto f = dbf::DbfFile::open(a[1], true, &err);
        if (!f || !f->lock(dbf::LockKind::Exclusive, 1000, &err)) return fail(err);
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(a[2].toULong());
        return 0;
    }
    if (a.size() >= 4 && a[0] == QLatin1String("writer")) {
        // Each round: one application with two members and a shared counter, in one transaction.
        sql::Database db;
        db.setBusyTimeout(60000);
        QString err;
        if (!db.open(a[1], &err)) return fail(err);
        const int id = a[2].toInt(), rounds = a[3].toInt();
        for (int i = 0; i < rounds; ++i) {
            const int nrcrt = 100000 + id * 1000 + i;
            sql::Transaction tx(db);
            if (!tx.ok()) return fail(db.lastError());
            if (!db.exec(
                    QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (?1, 30000, ?2)"),
                    {nrcrt, QStringLiteral("Scris de %1").arg(id)}, &err) ||
                !db.exec(
                    QStringLiteral("INSERT INTO Oameni (NROM, NRCRT) VALUES (?1, ?1), (?1 + 500000, ?1)"),
                    {nrcrt}, &err) ||
                !db.exec(QStringLiteral("UPDATE Totals SET N = N + 1 WHERE NAME = 'writes'"), {}, &err) ||
                !tx.commit(&err))
                return fail(err);
        }
        return 0;
    }
    if (a.size() >= 3 && a[0] == QLatin1String("reader")) {
        // Every read must see whole transactions: two members per new application, counter in step.
        sql::Database db;
        db.setBusyTimeout(60000);
        QString err;
        if (!db.open(a[1], &err)) return fail(err);
        const int rounds = a[2].toInt();
        for (int i = 0; i < rounds; ++i) {
            sql::Query q(db,
                         QStringLiteral("SELECT (SELECT COUNT(*) FROM Cereri WHERE LUNACRT = 30000) AS C, "
                                        "(SELECT COUNT(*) FROM Oameni WHERE NROM >= 100000) AS O, "
                                        "(SELECT N FROM Totals WHERE NAME = 'writes') AS T"));
            if (!q.exec(&err) || !q.next()) return fail(err + q.lastError());
            const qint64 c = q.integer(QStringLiteral("C")), o = q.integer(QStringLiteral("O")),
                         t = q.integer(QStringLiteral("T"));
            if (o != 2 * c || t != c)
                return fail(QStringLiteral("half-written state: C=%1 O=%2 T=%3").arg(c).arg(o).arg(t));
        }
        return 0;
    }
    if (a.size() >= 4 && a[0] == QLatin1String("inserter")) {
        // Single-row inserts and updates while others restructure the table; prints the NRCRT of
        // every insert and update that reported success ("I n" / "U n"), so none may be missing.
        sql::Database db;
        db.setBusyTimeout(60000);
        QString err;
        if (!db.open(a[1], &err)) return fail(err);
        const int id = a[2].toInt(), rounds = a[3].toInt();
        for (int i = 0; i < rounds; ++i) {
            const int nrcrt = 200000 + id * 1000 + i;
            if (db.exec(
                    QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (?1, 31000, 'nou')"),
                    {nrcrt}, &err))
                std::printf("I %d\n", nrcrt);
            else
                std::fprintf(stderr, "%s\n", err.toUtf8().constData());
            if (i % 2 == 1 &&
                db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'schimbat' WHERE NRCRT = ?1"),
                        {nrcrt - 1}, &err) &&
                db.changes() == 1)
                std::printf("U %d\n", nrcrt - 1);
            std::fflush(stdout);
        }
        return 0;
    }
    if (a.size() >= 3 && a[0] == QLatin1String("committing")) {
        // Looks like a commit under way: the exclusive lock held and a journal beside the table.
        QString err;
        auto f = dbf::DbfFile::open(a[1], true, &err);
        if (!f || !f->lock(dbf::LockKind::Exclusive, 1000, &err)) return fail(err);
        QFile j(dbf::journalPathFor(a[1]));
        if (!j.open(QIODevice::WriteOnly)) return fail(QStringLiteral("journal"));
        j.close();
        std::printf("locked\n");
        std::fflush(stdout);
        QThread::msleep(a[2].toULong());
        QFile::remove(dbf::journalPathFor(a[1]));
        return 0;
    }
    return fail(
        QStringLiteral("usage: scenario DIR NAME [FILE_SIZE_LIMIT] | lock FILE MS | writer DIR ID ROUNDS | "
                       "reader DIR ROUNDS | inserter DIR ID ROUNDS | committing FILE MS"));
}
