// Benchmarks of the SQL engine on a generated 200,000-row applications table, with native SQLite and dbfread
// as references.
#include "Database.h"
#include "DbfFormat.h"
#include "Engine.h"
#include "OsFile.h"

#include "../common/DbfRows.h"
#include "../common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The row counts fix which rows belong to a month: 200,000 / 100 = 2,000 rows in a block, in file
// order.
constexpr int kRows = 200000;
constexpr int kMonths = 100; // 2,000 applications a month
constexpr int kFirstMonth = 24264;
// 24264 + 57 = 24321, held by rows 114,000 to 115,999 counted from 0, well inside the file.
// durableFsyncs uses the same 57 to find these records, so the two must change together.
constexpr int kBenchMonth = kFirstMonth + 57;

// cereriValue chooses its values by these names, types and widths, and the statements below use
// the names too, so a changed column can end up in another branch.
const char* kCereriColumns =
    "NRCRT DECIMAL(12,0), LUNADEC DECIMAL(10,0), LUNACRT DECIMAL(10,0), SUBSEMN CHAR(32), CNP CHAR(13), "
    "LOCALIT CHAR(60), ADRESA CHAR(60), NR_MEMBRI DECIMAL(5,0), TVENIT DECIMAL(10,2), VENITM DECIMAL(10,2), "
    "L416 CHAR(1), ASF CHAR(1), CUAJUT CHAR(1), SUMAL DECIMAL(10,2), TITG CHAR(32), CNPG CHAR(13), FURNG "
    "CHAR(60), "
    "CODCLG CHAR(40), PODG CHAR(40), SUMAG DECIMAL(10,2), TITE CHAR(32), CNPE CHAR(13), FURNE CHAR(60), "
    "CODCLE CHAR(40), PODE CHAR(40), SUMAE DECIMAL(10,2), TITT CHAR(32), CNPT CHAR(13), FURNT CHAR(60), "
    "CODCLT CHAR(40), SUMAT DECIMAL(10,2), CUANTUM DECIMAL(10,2), NR_LUNI DECIMAL(5,0), TOTAL DECIMAL(10,2), "
    "NR_DISP CHAR(16), NR_CERE DECIMAL(10,0), DATACERE DATE, DATADISP DATE, STATUT CHAR(10), CUMODIF "
    "CHAR(1), "
    "MOTIVR CHAR(80), STCIV CHAR(2), SITSCOL CHAR(2), NRCAM DECIMAL(6,0), ASIG CHAR(1), COPII14 "
    "DECIMAL(6,0), "
    "COPII18 DECIMAL(6,0), SITPROF CHAR(24), CONT CHAR(24), BANCA CHAR(80)";
const char* kOameniColumns = "NROM DECIMAL(10,0), NRCRT DECIMAL(12,0), TITULAR CHAR(32), CNP CHAR(13), VENIT "
                             "DECIMAL(10,2), CALITATE CHAR(12)";

// Shared by all benchmarks through g, which main points at its own local object before any of them
// runs. Members are destroyed in reverse order, so the database goes before the folder that holds
// its files.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<sql::Database> db;
    QString cereriPath;
}* g = nullptr;

// Computes the value of column f in row i from i alone, so each run has the same table. The named
// numeric columns must be tested before the general numeric branches. Row 114,000 gets NRCRT
// 114,001 and month 24264 + 114000 / 2000 = 24321. NR_CERE starts again at 1 every 2,000 rows, so
// with each month.
void cereriValue(qint64 i, const dbf::FieldDef& f, dbf::Cell& c) {
    const QByteArray& n = f.name;
    c.kind = dbf::Cell::Integer;
    if (n == "NRCRT")
        c.i = i + 1;
    else if (n == "LUNACRT" || n == "LUNADEC")
        c.i = kFirstMonth + i / (kRows / kMonths);
    else if (n == "NR_MEMBRI")
        c.i = 1 + i % 5;
    else if (n == "NR_LUNI")
        c.i = 1 + i % 6;
    else if (n == "NR_CERE")
        c.i = 1 + i % 2000;
    else if (f.type == dbf::FieldType::Numeric && f.decimals == 0)
        c.i = i % 7;
    else if (f.type == dbf::FieldType::Numeric) {
        c.kind = dbf::Cell::Real;
        // The amounts have two decimals and lie between 0.00 and 999.99: row 3000 gives 110.00.
        c.r = double((i * 37) % 100000) / 100.0;
    } else if (f.type == dbf::FieldType::Date) {
        TextCell(c, QDate(2022, 1, 1).addDays(i % 700).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    } else if (n == "STATUT")
        TextCell(c, i % 10 ? "APROBAT" : "RESPINS");
    else if (f.width <= 2)
        TextCell(c, i % 3 ? "X" : "");
    else if (n.startsWith("CNP"))
        TextCell(c, std::to_string(1800101000000LL + i));
    else
        TextCell(c, "Val " + std::string(n.constData()) + " " + std::to_string(i % 9973));
}

// The dBASE tables and their native copies are reached through this one connection, so both sides
// run in the same SQLite.
sqlite3* handle() {
    return g->db->handle();
}

// Runs one statement to the end on the shared connection.
void runSql(const std::string& text, std::int64_t month = 0) {
    // The statement is prepared anew on each call, so every timing made through here includes
    // preparing it. An error ends the whole program, since figures from a failed statement would
    // mean nothing.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle(), text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", text.c_str(), sqlite3_errmsg(handle()));
        std::exit(1);
    }
    // Only a statement with a parameter gets the month; the full scan and the CREATE statements
    // have none and ignore it.
    if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int64(st, 1, month);
    int rc;
    // The first column of each row is read and added up, and DoNotOptimize keeps the compiler from
    // dropping that work.
    std::int64_t sink = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        sink += sqlite3_column_int64(st, 0);
    benchmark::DoNotOptimize(sink);
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", text.c_str(), sqlite3_errmsg(handle()));
        std::exit(1);
    }
    sqlite3_finalize(st);
}

// The same statement on the dBASE tables (Cereri, Oameni) and on native copies (NCereri, NOameni).
std::string forTables(std::string text, bool native) {
    if (!native) return text;
    for (const char* t : {"Cereri", "Oameni"}) {
        // The space in front ties the match to a table name after FROM, JOIN, INTO or UPDATE:
        // "FROM Cereri A JOIN Oameni B" becomes "FROM NCereri A JOIN NOameni B". A new statement
        // must write its tables with this spelling and a space before them, or its native run
        // would read the dBASE table.
        const std::string from = std::string(" ") + t, to = std::string(" N") + t;
        // Goes on behind the inserted name, so the search always moves forward and ends.
        for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
            text.replace(p, from.size(), to);
    }
    return text;
}

// Without a WHERE every record has to be read; dbfreadScan computes the same four results in
// Python.
const std::string kFullScan = "SELECT COUNT(*), SUM(CUANTUM), SUM(SUMAG), MAX(NR_CERE) FROM Cereri";
const std::string kMonth = "SELECT NRCRT, SUBSEMN, CNP, CUANTUM, STATUT FROM Cereri WHERE LUNACRT = ?1";
// Starts from the 2,000 applications of one month and looks up their members by NRCRT, the column
// indexed in the native copy.
const std::string kJoin =
    "SELECT A.NRCRT, A.SUBSEMN, B.TITULAR, B.VENIT FROM Cereri A JOIN Oameni B ON A.NRCRT = B.NRCRT "
    "WHERE A.LUNACRT = ?1";
// CUANTUM + 1 gives a new value each time, so updating a month again still changes its rows.
const std::string kUpdate =
    "UPDATE Cereri SET CUANTUM = CUANTUM + 1, STATUT = 'MODIFICAT' WHERE LUNACRT = ?1";

// Runs one reading statement over and over for the same month, on either side.
void query(benchmark::State& state, const std::string& text, bool native) {
    const std::string s = forTables(text, native);
    runSql(s, kBenchMonth); // builds the equality indexes before timing
    for (auto _ : state)
        runSql(s, kBenchMonth);
}

// The time UpdateMonth/dbf spends in fsync, a commit on average over all its repetitions, timed
// inside its own commits.
double updateFsyncMs = 0;
// The totals outlive one call because the library calls updateMonth again for each repetition.
// Five repetitions of 50 iterations make 250 commits; 500 ms of fsync over them gives an average
// of 2 ms.
double updateFsyncTotalMs = 0;
qint64 updateCommits = 0;

void updateMonth(benchmark::State& state, bool native) {
    const std::string s = forTables(kUpdate, native);
    // Each iteration takes the next month, starting again after 100, so 50 iterations change 50
    // different months, 24264 to 24313. Every repetition starts at the first month again.
    int k = 0;
    // The counter runs on through the whole program, so the loop's share is the difference between
    // two readings.
    const qint64 syncedBefore = dbf::os::syncNanoseconds();
    const QString program = QString::fromStdString(s);
    for (auto _ : state) {
        const int month = kFirstMonth + (k++ % kMonths);
        if (native) {
            runSql(s, month);
            continue;
        }
        // The program's own call for a statement that writes.
        QString err;
        if (!g->db->exec(program, {month}, &err)) {
            std::fprintf(stderr, "%s: %s\n", s.c_str(), qPrintable(err));
            std::exit(1);
        }
    }
    // Only the dBASE side is counted; the check on the iterations keeps the divisions below from
    // dividing by zero.
    if (!native && state.iterations() > 0) {
        const double ms = double(dbf::os::syncNanoseconds() - syncedBefore) / 1e6;
        // This counter is the average of this repetition alone, while updateFsyncMs covers all
        // repetitions so far.
        state.counters["fsync_ms"] = ms / double(state.iterations());
        updateFsyncTotalMs += ms;
        updateCommits += qint64(state.iterations());
        updateFsyncMs = updateFsyncTotalMs / double(updateCommits);
    }
}

void insertRows(benchmark::State& state, bool native) {
    // ?2 stands twice, so one bound month fills both LUNACRT and LUNADEC and the later parameters
    // are numbered ?3 to ?6.
    const std::string s =
        forTables("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, CUANTUM, DATACERE, STATUT) "
                  "VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, 'APROBAT')",
                  native);
    // Starts far above the generated numbers 1 to 200,000 and is never set back within the loop,
    // so three iterations use 10,000,000 to 10,029,999 without a repeat.
    qint64 next = 10'000'000;
    for (auto _ : state) {
        // All 10,000 rows share one transaction, so an iteration pays for one commit, which is
        // part of its time.
        sqlite3_exec(handle(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle(), s.c_str(), -1, &st, nullptr);
        for (int i = 0; i < 10000; ++i, ++next) {
            sqlite3_bind_int64(st, 1, next);
            // 24364 is the month right after the last generated one, 24363, so the new rows do not
            // join a month that the other statements select.
            sqlite3_bind_int64(st, 2, kFirstMonth + kMonths);
            const std::string name = "Nou " + std::to_string(next),
                              cnp = std::to_string(1900101000000LL + next);
            // SQLITE_TRANSIENT makes SQLite copy the text, because name and cnp are gone after
            // this pass. The date further down is a literal that lives as long as the program, so
            // it is bound without a copy.
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, cnp.c_str(), -1, SQLITE_TRANSIENT);
            // Quarters from 0 to 249.75, which fit two decimals exactly: 10,000,003 gives 0.75.
            sqlite3_bind_double(st, 5, double(next % 1000) / 4);
            sqlite3_bind_text(st, 6, "2023-01-15", -1, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) {
                std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(handle()));
                std::exit(1);
            }
            // A finished statement must be reset before it can be bound and run again; this lets
            // one prepared statement serve all the rows.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (sqlite3_exec(handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "commit: %s\n", sqlite3_errmsg(handle()));
            std::exit(1);
        }
    }
}

void dbfreadScan(benchmark::State& state) {
    // Computes the count, the two sums and the maximum of kFullScan. "or 0" replaces the None that
    // dbfread gives for an empty number, which could not be added.
    const QString script = QStringLiteral(
        "import dbfread, sys\n"
        "n = 0; s = 0.0; g = 0.0; m = 0\n"
        "for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):\n"
        "    n += 1; s += r['CUANTUM'] or 0; g += r['SUMAG'] or 0; m = max(m, r['NR_CERE'] or 0)\n"
        "print(n, s, g, m)\n");
    for (auto _ : state) {
        // Each iteration starts a new interpreter, so the time includes Python's start and the
        // import of dbfread.
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, g->cereriPath});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("dbfread failed");
            return;
        }
    }
}

// What the fsyncs of a durable commit of one month's update cost on this disk, timed alone: the
// journal (as large as the one the engine writes for the update) and its folder entry, the table
// after the month is written back in place, and the folder again after the journal is removed.
// The writes are not timed.
void durableFsyncs(benchmark::State& state) {
    sql::Table* t = g->db->engine()->find(QStringLiteral("Cereri"));
    const auto& h = t->file->header();
    // Records 114,000 to 115,999, the rows of kBenchMonth. They lie together because the month
    // grows with the row number, so one read and one write cover them all.
    const qint64 first = qint64(kRows / kMonths) * 57, n = kRows / kMonths;
    QByteArray month(int(n * h.recordLength), Qt::Uninitialized);
    QString err;
    if (!t->file->readRecords(first, n, month.data(), &err)) {
        state.SkipWithError("read");
        return;
    }
    // Run once, untimed, so that journalBytes tells how large a journal the engine needs for this
    // update. The buffer was filled before it.
    runSql(kUpdate, kBenchMonth);
    // The probe's journal is filled from the month buffer, so its length may not go past the end
    // of that buffer.
    const qint64 journalBytes = std::min<qint64>(t->journalBytes, month.size());
    state.counters["KiB_journal"] = double(journalBytes) / 1024;
    const QByteArray journal = QFile::encodeName(g->dir.filePath(QStringLiteral("fsync-probe-journal")));
    const QByteArray folder = QFile::encodeName(g->dir.path());
    const int table = ::open(QFile::encodeName(g->cereriPath).constData(), O_RDWR | O_CLOEXEC);
    double seconds = 0;
    for (auto _ : state) {
        const int j = ::open(journal.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The && runs the table write only after the journal was written in full. Both writes come
        // before the timer starts, so only the syncing is measured.
        const bool written =
            ::write(j, month.constData(), size_t(journalBytes)) == journalBytes &&
            ::pwrite(table, month.constData(), size_t(month.size()), h.recordOffset(first)) == month.size();
        QElapsedTimer timer;
        timer.start();
        ::fsync(j);
        // Syncing a file does not by itself make its name in the folder durable; for that the
        // folder is opened and synced too.
        const int d = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(d);
        ::fsync(table);
        // Stops the count here, so that closing and removing the journal is left out; the fsync of
        // the folder after the removal is added separately.
        qint64 ns = timer.nsecsElapsed();
        ::close(j);
        ::unlink(journal.constData());
        timer.restart();
        ::fsync(d);
        ns += timer.nsecsElapsed();
        ::close(d);
        if (!written) state.SkipWithError("write");
        seconds = double(ns) / 1e9;
        // Hands over the measured time in seconds; the library uses it because the benchmark is
        // registered with UseManualTime.
        state.SetIterationTime(seconds);
    }
    ::close(table);
}

// Memory held for an uncommitted UPDATE of one month and of ten months.
void writeMemory(benchmark::State& state) {
    sql::Table* t = g->db->engine()->find(QStringLiteral("Cereri"));
    for (auto _ : state) {
        for (int months : {1, 10}) {
            sqlite3_exec(handle(), "BEGIN", nullptr, nullptr, nullptr);
            // BETWEEN includes both ends: one month gives 24264 to 24264, ten months give 24264 to
            // 24273, which is 20,000 rows.
            runSql("UPDATE Cereri SET STATUT = 'INCETAT' WHERE LUNACRT BETWEEN " +
                   std::to_string(kFirstMonth) + " AND " + std::to_string(kFirstMonth + months - 1));
            // Read between the UPDATE and the ROLLBACK, while the changes are still pending. The
            // rollback then lets the ten-month update start with nothing held over from the first.
            state.counters[months == 1 ? "KiB_1month" : "KiB_10months"] = double(t->pendingBytes()) / 1024;
            sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // The size of the whole table, to set the held memory against.
    state.counters["KiB_file"] = double(t->file->size()) / 1024;
}

// Prints every result as usual and remembers the times for the ratio table.

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g = &setup;
    QElapsedTimer timer;
    timer.start();
    setup.cereriPath = setup.dir.filePath(QStringLiteral("Cereri.dbf"));
    QString made;
    if (!WriteDbfRows(setup.cereriPath, kCereriColumns, kRows, cereriValue, &made) ||
        !WriteDbfRows(setup.dir.filePath(QStringLiteral("Oameni.dbf")), kOameniColumns, 2 * kRows, MemberCell,
                      &made)) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        return 1;
    }
    // Opened only after both files are complete in the folder.
    setup.db = std::make_unique<sql::Database>();
    QString err;
    if (!setup.db->open(setup.dir.path(), &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    // Native copies of the same rows, with B-tree indexes for the filtered and joined columns.
    runSql("CREATE TABLE main.NCereri AS SELECT * FROM Cereri");
    runSql("CREATE TABLE main.NOameni AS SELECT * FROM Oameni");
    // The indexes are made after the copies are filled. They serve the month filter and the join,
    // so the dBASE side is measured against native tables that need no full scan for either.
    runSql("CREATE INDEX main.NCereriLuna ON NCereri(LUNACRT)");
    runSql("CREATE INDEX main.NOameniNr ON NOameni(NRCRT)");
    std::printf("Generated %d applications (%.0f MiB) and %d members, native copies in %.1f s\n", kRows,
                double(setup.db->engine()->find(QStringLiteral("Cereri"))->file->size()) / (1 << 20),
                2 * kRows, double(timer.elapsed()) / 1000);

    using benchmark::RegisterBenchmark;
    // Each statement runs on both sides one after the other, so a change in the machine's load
    // touches both; the two that have targets are repeated and their medians compared.
    constexpr int kRepetitions = 5;
    // The lambda copies native, since it runs long after this loop variable is gone.
    for (bool native : {false, true})
        RegisterBenchmark(("FullScanAggregate/" + std::string(native ? "native" : "dbf")).c_str(),
                          [=](benchmark::State& s) { query(s, kFullScan, native); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    for (bool native : {false, true})
        RegisterBenchmark(("MonthFilter/" + std::string(native ? "native" : "dbf")).c_str(),
                          [=](benchmark::State& s) { query(s, kMonth, native); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    // Repeated runs are reported as aggregates, and the targets at the end compare their medians.
    for (bool native : {false, true})
        RegisterBenchmark(("JoinMonth/" + std::string(native ? "native" : "dbf")).c_str(),
                          [=](benchmark::State& s) { query(s, kJoin, native); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    // The number of iterations is fixed, not left to the library, because each one changes and
    // commits data; both sides so do the same updates. BENCH_UPDATE_ITERATIONS replaces the 50.
    for (bool native : {false, true})
        RegisterBenchmark(("UpdateMonth/" + std::string(native ? "native" : "dbf")).c_str(),
                          [=](benchmark::State& s) { updateMonth(s, native); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(std::getenv("BENCH_UPDATE_ITERATIONS")
                             ? std::atoi(std::getenv("BENCH_UPDATE_ITERATIONS"))
                             : 50)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    // Registered after the filter, the join and the update, so in the usual order these run before
    // 30,000 more rows are added on each side.
    for (bool native : {false, true})
        RegisterBenchmark(("Insert10k/" + std::string(native ? "native" : "dbf")).c_str(),
                          [=](benchmark::State& s) { insertRows(s, native); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // Real time is needed because the work happens in another process, whose CPU time is not
    // counted for this one.
    RegisterBenchmark("FullScanAggregate/dbfread", dbfreadScan)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    RegisterBenchmark("DurableFsyncs", durableFsyncs)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50)
        ->UseManualTime();
    RegisterBenchmark("WriteMemory", writeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-20s %12s %12s %10s %12s\n", "statement", "dbf ms", "native ms", "dbf/native",
                "dbfread/dbf");
    for (const char* b : {"FullScanAggregate", "MonthFilter", "JoinMonth", "UpdateMonth", "Insert10k"}) {
        const double d = reporter.ms[std::string(b) + "/dbf"], n = reporter.ms[std::string(b) + "/native"];
        const double r =
            reporter.ms.count(std::string(b) + "/dbfread") ? reporter.ms[std::string(b) + "/dbfread"] : 0;
        // A benchmark that a command-line filter left out has no time; its row is skipped, which
        // also avoids dividing by zero.
        if (d <= 0 || n <= 0) continue;
        // Above 1, the dBASE side is the slower one: 6 ms against 2 ms prints 3.00.
        std::printf("%-20s %12.2f %12.2f %10.2f", b, d, n, d / n);
        // Only the full scan has a dbfread run, so the last column stays empty for the other
        // statements.
        if (r > 0) std::printf(" %12.1f", r / d);
        std::printf("\n");
    }
    // The targets: an update of one month within 3x native plus the fsyncs a durable commit
    // needs on this disk (as the update's own commits spent on them; the probe times the same
    // fsyncs alone, for comparison); the month joined with its members within 1.5x native.
    const double probeMs = reporter.ms["DurableFsyncs"];
    // The time measured inside the update's own commits comes first; the probe stands in only when
    // that is 0, for instance when UpdateMonth was not run.
    const double fsyncMs = updateFsyncMs > 0 ? updateFsyncMs : probeMs;
    const double upd = reporter.ms["UpdateMonth/dbf"], updNative = reporter.ms["UpdateMonth/native"];
    const double join = reporter.ms["JoinMonth/dbf"], joinNative = reporter.ms["JoinMonth/native"];
    if (fsyncMs > 0)
        std::printf("\nfsyncs of a durable commit (journal, folder, table, folder): %.2f ms in the update's "
                    "commits, %.2f ms timed alone\n",
                    updateFsyncMs, probeMs);
    // With 2 ms native and 5 ms of fsync, 3 x 2 + 5 = 11 ms are allowed: an update of 10 ms meets
    // the target and is (10 - 5) / 2 = 2.50x native without the fsyncs.
    if (upd > 0 && updNative > 0 && fsyncMs > 0)
        std::printf("UpdateMonth: %.2f ms against 3 x %.2f + %.2f = %.2f ms allowed (%s); without the fsyncs "
                    "%.2fx native\n",
                    upd, updNative, fsyncMs, 3 * updNative + fsyncMs,
                    upd <= 3 * updNative + fsyncMs ? "met" : "NOT met", (upd - fsyncMs) / updNative);
    // The limit itself still passes: 3 ms against 2 ms is 1.50x and counts as met. A missed target
    // is only printed; the program still returns 0.
    if (join > 0 && joinNative > 0)
        std::printf("JoinMonth: %.2fx native, 1.5x allowed (%s)\n", join / joinNative,
                    join <= 1.5 * joinNative ? "met" : "NOT met");
    benchmark::Shutdown();
    return 0;
}
