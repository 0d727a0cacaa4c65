// Backup of a 200,000-application data folder (with the templates) against gzip -9 in the same run; unpack
// against gunzip; the VMG import.
#include "../common/DbfRows.h"
#include "AppContext.h"
#include "Archive.h"
#include "Backup.h"
#include "Counters.h"
#include "Database.h"
#include "DbfFormat.h"
#include "ImportArchive.h"
#include "Tables.h"
#include "TemplateStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = 200000;

// Gives the value of column f in row i, computed from i alone, so every run builds the same data.
// The tests by name come before those by type, because NRCRT and the month columns are numeric too
// and would otherwise get i % 7. Row 4000 gets NRCRT 4001 and month 24264 + 2 = 24266.
void cereri(qint64 i, const dbf::FieldDef& f, dbf::Cell& c) {
    const QByteArray& n = f.name;
    // Set first, so the integer branches need only fill c.i; the others change the kind.
    c.kind = dbf::Cell::Integer;
    if (n == "NRCRT")
        c.i = i + 1;
    else if (n == "LUNACRT" || n == "LUNADEC")
        c.i = 24264 + i / 2000;
    else if (f.type == dbf::FieldType::Numeric && f.decimals == 0)
        c.i = i % 7;
    else if (f.type == dbf::FieldType::Numeric) {
        c.kind = dbf::Cell::Real;
        // Amounts run from 0.00 to 999.99: row 3000 gives 111000 % 100000 = 11000, so 110.00.
        c.r = double((i * 37) % 100000) / 100.0;
    } else if (f.type == dbf::FieldType::Date)
        TextCell(c, QDate(2022, 1, 1).addDays(i % 700).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    else if (n == "STATUT")
        TextCell(c, i % 10 ? "APROBAT" : "RESPINS");
    else if (f.width <= 2)
        TextCell(c, i % 3 ? "X" : "");
    else if (n.startsWith("CNP"))
        TextCell(c, std::to_string(1800101000000LL + i));
    else
        TextCell(c, "Val " + std::string(n.constData()) + " " + std::to_string(i % 9973));
}

// Runs work in a child process: its wall time and its peak resident memory.
struct Measured {
    double seconds = 0;
    // On Linux ru_maxrss is counted in KiB.
    long peakKiB = 0;
    bool ok = false;
};
// A process's peak memory never goes down, so each piece of work gets a child of its own; run in
// this process, a later step would show the peak of an earlier one. What work changes in memory is
// lost with the child: only its files and its success come back.
Measured inChild(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    // _exit skips destructors and exit handlers, so the child does not remove the parent's
    // temporary folder, and it does not print again the buffered text it inherited.
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit code and counts as failed.
    return {t.nsecsElapsed() / 1e9, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The command runs below the child, which waits for it, so the time and the peak that wait4
// reports take it in.
Measured shell(const QString& command) {
    return inChild([&] { return std::system(command.toLocal8Bit().constData()) == 0; });
}

// The single quotes let a path hold spaces; a path must not hold a single quote itself.
QString quoted(const QStringList& files) {
    QStringList q;
    for (const QString& f : files)
        q << QLatin1Char('\'') + f + QLatin1Char('\'');
    return q.join(u' ');
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-backup-XXXXXX"));
    AppContext ctx;
    ctx.setProgramFolder(dir.path());
    ctx.stationFolder = dir.path();
    if (!ctx.createFolders()) {
        std::fprintf(stderr, "the work folders could not be made\n");
        return 1;
    }
    AppContext::setInstance(&ctx);

    // The data folder: the 200,000-row register, twice as many members, the log, the templates.
    const QString data = ctx.dataFolder;
    QString made;
    // The steps run in this order and stop at the first failure. The log table needs the database
    // opened just before it. Only the two WriteDbfRows calls fill made, so the message ends
    // without a reason when a later step fails.
    if (!WriteDbfRows(data + QStringLiteral("/Cereri.dbf"), kApplicationsColumns, kRows, cereri, &made) ||
        !WriteDbfRows(data + QStringLiteral("/Oameni.dbf"), kMembersColumns, 2 * kRows, MemberCell, &made) ||
        !ctx.openDatabase() || !CreateLogTable(ctx.db(), data + QStringLiteral("/Log.dbf")) ||
        !ExtractMissingFiles(ctx.programFolder, data)) {
        std::fprintf(stderr, "the data folder could not be generated: %s\n", qPrintable(made));
        return 1;
    }
    QStringList files;
    qint64 bytes = 0;
    // Listed after everything is generated; gzip and the one-thread archive both get this same
    // list.
    for (const QString& n : ListDataFiles(data)) {
        files << QDir(data).filePath(n);
        bytes += QFileInfo(files.last()).size();
    }
    std::printf("Data folder: %lld files, %.1f MiB; %d cores\n", qlonglong(files.size()), bytes / 1048576.0,
                QThread::idealThreadCount());

    const QString one = dir.filePath(QStringLiteral("one.G21")),
                  many = dir.filePath(QStringLiteral("many.G21"));
    // gzip joins all files into one stream, which gunzip later writes out as a single file.
    const Measured gz = shell(
        QStringLiteral("gzip -9 -c %1 > '%2'").arg(quoted(files), dir.filePath(QStringLiteral("all.gz"))));
    // What the program does: staging under the tables' locks, then the archive on every core.
    const Measured par = inChild([&] { return MakeBackupFile(ctx, many); });
    // Archives the original files directly with the last argument at 1. The result must equal
    // MakeBackupFile's byte for byte, so neither the staging nor the number of threads may show in
    // an archive.
    const Measured ser = inChild([&] { return WriteArchive(files, one, nullptr, {}, 1); });
    // Compares the sizes first, then the contents in pieces of 1 MiB, so two large archives are
    // never held in memory whole. A file that cannot be opened counts as different.
    const bool same = QFile(one).size() == QFile(many).size() && [&] {
        QFile a(one), b(many);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return false;
        while (!a.atEnd())
            if (a.read(1 << 20) != b.read(1 << 20)) return false;
        return true;
    }();
    std::printf("gzip -9 (one thread)        %7.2f s\n", gz.seconds);
    std::printf("archive, one thread         %7.2f s  peak %ld MiB\n", ser.seconds, ser.peakKiB / 1024);
    // gzip's time over the program's, so higher is better: 18 s against 9 s prints 2.00x.
    std::printf("MakeBackupFile, all cores   %7.2f s  peak %ld MiB  %.2fx gzip -9 (target 1.8x)\n",
                par.seconds, par.peakKiB / 1024, gz.seconds / par.seconds);
    std::printf("archives byte-identical: %s; archive %.1f MiB, gzip %.1f MiB\n", same ? "yes" : "NO",
                QFile(many).size() / 1048576.0,
                QFile(dir.filePath(QStringLiteral("all.gz"))).size() / 1048576.0);

    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Writes its output to disk, as the unpacking does, so both times include the writing.
    const Measured gun =
        shell(QStringLiteral("gunzip -c '%1' > '%2'")
                  .arg(dir.filePath(QStringLiteral("all.gz")), dir.filePath(QStringLiteral("all.raw"))));
    const Measured unpack = inChild([&] { return ExtractArchive(many, out); });
    std::printf("gunzip                      %7.2f s\n", gun.seconds);
    std::printf("unpack                      %7.2f s  peak %ld MiB  %.2fx gunzip (target >= 1x)\n",
                unpack.seconds, unpack.peakKiB / 1024, gun.seconds / unpack.seconds);

    // The import of 10,000 VMG applications with three members each into a fresh register.
    QTemporaryDir reg;
    // A second context for the register, made current in place of ctx, which stays alive until
    // main ends.
    AppContext rctx;
    rctx.setProgramFolder(reg.path());
    rctx.stationFolder = reg.path();
    AppContext::setInstance(&rctx);
    if (!rctx.createFolders() || !rctx.openDatabase() || !EnsureTables(rctx) || !ResetCounters(rctx)) {
        std::fprintf(stderr, "the register could not be made\n");
        return 1;
    }
    const QString vmg = reg.filePath(QStringLiteral("mare.416"));
    QProcess py;
    py.start(QStringLiteral(TERMIVA_PYTHON),
             {QStringLiteral(TERMIVA_IMPORT_SCRIPT), QStringLiteral("vmg"), vmg, QStringLiteral("10000")});
    // The script writes its archive before the timer starts, so only the import is measured. A
    // Python that cannot be started fails here as well.
    if (!py.waitForFinished(600000) || py.exitCode() != 0) {
        std::fprintf(stderr, "the VMG archive could not be written: %s\n",
                     py.readAllStandardError().constData());
        return 1;
    }
    QElapsedTimer t;
    t.start();
    const ImportResult r = ImportFromArchive(rctx, ImportSource::Vmg, vmg, 24264);
    std::printf("import of %lld VMG applications (%lld members): %.3f s (target < 1 s)%s\n",
                qlonglong(r.applications), qlonglong(r.members), t.nsecsElapsed() / 1e9,
                r.ok ? "" : " FAILED");
    AppContext::setInstance(nullptr);
    // The exit code tells whether the steps worked and the archives matched; a missed speed target
    // is only printed.
    return same && par.ok && ser.ok && unpack.ok && r.ok ? 0 : 1;
}
