// The carry-over of a month of 10,000 applications with 30,000 members, against native SQLite tables.
#include "AppContext.h"
#include "CarryOver.h"
#include "CereriU.h"
#include "Counters.h"
#include "Database.h"
#include "Tables.h"

#include "../common/BenchContext.h"
#include "../common/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

namespace {

// The month read and the month written by the carry-over, as stored in LUNACRT. The native SQL
// further down spells the same two codes out as the literals 24263 and 24264, so changing a
// constant means changing those strings too.
constexpr int kSource = 24263, kTarget = 24264;
// Generate loops over both values, but NR_MEMBRI is the literal 3 in its INSERT text and has to
// follow kMembersEach.
constexpr int kApplications = 10000, kMembersEach = 3;

// Points at the local context in main. It is set before Generate runs, and the benchmarks run
// inside main, so it stays valid for as long as they use it.
AppContext* g = nullptr;
// Its main database is in memory, while nat is a file in the run's temporary folder, so the timed
// native writes go to a file as well.
sqlite3* gNative = nullptr; // a plain SQLite connection holding the native copies as nat.*

// Runs the text on the native connection and prints both the statement and SQLite's message on
// failure. The bool result lets callers chain steps with &&, so the first failure stops the rest.
// No row callback is given: a SELECT passed here is stepped to its end and its rows are dropped.
bool RunN(const char* sqlText) {
    char* err = nullptr;
    if (sqlite3_exec(gNative, sqlText, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n%s\n", sqlText, err ? err : "");
        // SQLite allocated the message, so it must be released with sqlite3_free and not with free
        // or delete.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Copies every row of an engine table into a native table of the same columns.
bool CopyToNative(const char* from, const char* to) {
    // The reader belongs to the engine's connection and the writer to gNative. The two connections
    // do not see each other's tables, so rows are carried over value by value instead of with one
    // INSERT ... SELECT.
    sqlite3_stmt* in = nullptr;
    if (sqlite3_prepare_v2(g->db().handle(), (std::string("SELECT * FROM ") + from).c_str(), -1, &in,
                           nullptr) != SQLITE_OK)
        return false;
    const int n = sqlite3_column_count(in);
    // The table definition is built from the result columns: name plus declared type, so the
    // native copy keeps the same column affinities. A column without a declared type gives a null
    // pointer, which becomes an empty type.
    std::string create = std::string("CREATE TABLE nat.") + to + " (";
    std::string marks;
    for (int i = 0; i < n; ++i) {
        create += std::string(i ? ", " : "") + sqlite3_column_name(in, i) + " " +
                  (sqlite3_column_decltype(in, i) ? sqlite3_column_decltype(in, i) : "");
        // One placeholder per column, with a comma before each but the first: three columns give
        // "?,?,?".
        marks += i ? ",?" : "?";
    }
    create += ")";
    sqlite3_stmt* out = nullptr;
    // The table has to exist before the INSERT can be prepared. BEGIN puts the whole copy into one
    // transaction; without it each inserted row would be committed separately. If a step fails,
    // out stays null and the sqlite3_finalize below accepts that.
    bool ok = RunN(create.c_str()) && RunN("BEGIN") &&
              sqlite3_prepare_v2(gNative,
                                 (std::string("INSERT INTO nat.") + to + " VALUES (" + marks + ")").c_str(),
                                 -1, &out, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(in) == SQLITE_ROW) {
        // Result columns count from 0 and parameters from 1, hence i + 1. Binding the value object
        // keeps its storage type, so numbers stay numbers and NULL stays NULL.
        for (int i = 0; i < n; ++i)
            sqlite3_bind_value(out, i + 1, sqlite3_column_value(in, i));
        // An INSERT returns no rows, so SQLITE_DONE is its success code. The reset that follows is
        // needed before the statement can be bound and stepped again.
        ok = sqlite3_step(out) == SQLITE_DONE;
        sqlite3_reset(out);
    }
    sqlite3_finalize(in);
    sqlite3_finalize(out);
    return ok && RunN("COMMIT");
}

// Fills the source month in one transaction. The result is fully determined by the loop index, so
// two runs measure the same data.
bool Generate() {
    sql::Database& db = g->db();
    if (!db.begin()) return false;
    // Numbered parameters are used more than once: ?1 is both NRCRT and NR_CERE, ?2 both LUNACRT
    // and LUNADEC, and ?3 both SUBSEMN and TITG.
    sql::Query a(db,
                 "INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, "
                 "TVENIT, VENITM, CUAJUT, CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, STATUT, TITG, FURNG, "
                 "CODCLG, PODG, SUMAE) VALUES (?1, ?2, ?2, ?3, ?4, 'Comuna Noua', ?5, 3, 1500, 500, 'X', "
                 "?6, ?7, ?8, ?1, '2021-12-03', ?9, ?3, 'Gaz Furnizare SA', ?10, ?11, 30)");
    sql::Query m(
        db,
        "INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?1, ?2, ?3, ?4, 500, ?5)");
    // One application in eight is MODIFICAT and the rest are APROBAT. Neither INCETAT nor RESPINS
    // occurs, so the native selection takes all 10,000 rows.
    const char* statut[] = {"APROBAT", "APROBAT", "MODIFICAT", "APROBAT",
                            "APROBAT", "APROBAT", "APROBAT",   "APROBAT"};
    // Runs on across applications instead of restarting, so members get 1 to 30,000. main sets the
    // NROM counter to the number after that.
    qint64 nrom = 0;
    for (int i = 1; i <= kApplications; ++i) {
        a.reset();
        a.bind(1, i);
        a.bind(2, kSource);
        a.bind(3, QString("POPESCU ION %1").arg(i));
        a.bind(4, QString::number(1800101000000LL + i));
        a.bind(5, QString("Str. Unirii nr. %1").arg(i % 200));
        a.bind(6, 100 + i % 50);
        // NR_LUNI runs from 1 to 5 and TOTAL is CUANTUM times NR_LUNI. For i = 7 that is 107 * 3 =
        // 321. Every fifth application has one month left, which exercises the case where the
        // carried-over count drops to 0.
        a.bind(7, 1 + i % 5);
        a.bind(8, (100 + i % 50) * (1 + i % 5));
        a.bind(9, statut[i % 8]);
        a.bind(10, QString("CL%1").arg(i));
        a.bind(11, QString("DEG%1").arg(i));
        if (!a.exec()) return false;
        for (int k = 0; k < kMembersEach; ++k) {
            m.reset();
            m.bind(1, ++nrom);
            m.bind(2, i);
            m.bind(3, QString("MEMBRU %1 %2").arg(i).arg(k));
            // Members start from a different base than the applicants above, so no member shares a
            // CNP with an applicant.
            m.bind(4, QString::number(2900101000000LL + nrom));
            m.bind(5, k == 0 ? "beneficiar" : "copil");
            if (!m.exec()) return false;
        }
    }
    return db.commit();
}

// Removes the copied month again (not timed) so every iteration starts from the same tables;
// false when it could not.
bool Undo() {
    // Members are deleted first because the subquery finds them through the month's applications.
    // The other way round it would match nothing and the copied members would stay behind. The
    // tables are packed only after both deletes succeeded.
    sql::Database& db = g->db();
    return db.exec("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT=?1)",
                   {kTarget}) &&
           db.exec("DELETE FROM Cereri WHERE LUNACRT=?1", {kTarget}) &&
           PackTable(db, db.tablePath("Cereri")) && PackTable(db, db.tablePath("Oameni"));
}

void CarryOverDbf(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Filled by the callback given to CarryOverMonth, with the milliseconds since the call
        // began. The figures are cumulative: 100 followed by 250 means the second stage took 150
        // ms.
        QList<qint64> at;
        const CarryOverResult r =
            CarryOverMonth(g->db(), g->settingsFiles(), kSource, kTarget, [&] { at << t.elapsed(); });
        if (qEnvironmentVariableIsSet("BENCH_STAGES")) {
            at << t.elapsed();
            for (qint64 v : at)
                std::printf(" %lld", v);
            std::printf(" ms at the stages\n");
        }
        // Checking the result and removing the copied month are kept out of the measured time.
        // ResumeTiming at the end of the body has to match this call before the next iteration
        // starts.
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        // Overwritten in every iteration, so the report shows the counts of the last one.
        state.counters["applications"] = double(r.applications);
        state.counters["members"] = double(r.members);
        if (!Undo()) {
            state.SkipWithError("the copied month could not be removed again");
            break;
        }
        state.ResumeTiming();
    }
}

// The same statements on native tables, identifiers handed out the same way.
void CarryOverNative(benchmark::State& state) {
    // Follows the steps of a carry-over in plain SQL: copy the chosen applications to TempA under
    // new numbers, copy their members to TempM, look for applicants already in the target month,
    // then append both tables in one transaction.
    for (auto _ : state) {
        // Column lists as the carry-over writes them.
        static const QString cols = [] {
            // WHERE 0 yields the column names without reading a row. The list is static, so it is
            // put together in the first iteration and reused afterwards.
            QStringList c;
            sql::Query q(g->db(), "SELECT * FROM Cereri WHERE 0");
            (void)q
                .exec(); // an unreadable table gives no columns, and the statements then fail with the reason
            for (int i = 0; i < q.columnCount(); ++i)
                c << q.columnName(i);
            return c.join(',');
        }();
        // Turns the column list into the matching SELECT list, so both keep the same order. The
        // search is plain text including the comma, so a replaced column must not be the last one.
        // The inserted text says NR_LUNI-1, which the later NR_LUNI, replacement does not match. A
        // row with 3 months at 107 becomes 2 months and 214; with 1 month left it becomes 0
        // months, an empty CUAJUT and a total of 0.
        static const QString values =
            QString(cols)
                .replace("NRCRT,", "%1+ROW_NUMBER() OVER (ORDER BY rowid)-1,")
                .replace("LUNACRT,", "24264,")
                .replace("CUAJUT,", "CASE WHEN MAX(NR_LUNI-1,0)=0 THEN '' ELSE CUAJUT END,")
                .replace("NR_LUNI,", "MAX(NR_LUNI-1,0),")
                .replace("TOTAL,", "ROUND(MAX(NR_LUNI-1,0)*CUANTUM,2),");
        // Shared by the count and the INSERT, so the size of the reserved block equals the number
        // of rows numbered. The leading space matters, because the text is appended straight after
        // COUNT(*) and NRCRT.
        const char* chosen = " FROM nat.NCereri WHERE LUNACRT=24263 AND STATUT NOT IN ('INCETAT','RESPINS')";
        // SELECT ... WHERE 0 creates empty tables with the columns of the originals. NRCRTOLD is
        // added to keep the old number beside the new one; it is the link by which the members are
        // found later.
        bool ok = RunN("CREATE TABLE nat.TempA AS SELECT * FROM nat.NCereri WHERE 0") &&
                  RunN("CREATE TABLE nat.TempM AS SELECT * FROM nat.NOameni WHERE 0") &&
                  RunN("ALTER TABLE nat.TempA ADD NRCRTOLD INTEGER");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(gNative, (std::string("SELECT COUNT(*)") + chosen).c_str(), -1, &st, nullptr);
        sqlite3_step(st);
        const qint64 rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        // The row count must be known before the block is requested. ROW_NUMBER starts at 1, hence
        // the -1 in the values: with first at 500, the third row gets 500 + 3 - 1 = 502.
        const qint64 first = NextCounterBlock(g->settingsFiles(), settings::Counter{"NRCRT_NATIVE"}, rows);
        ok = ok && RunN(QString("INSERT INTO nat.TempA (%1, NRCRTOLD) SELECT %2, NRCRT%3 ORDER BY rowid")
                            .arg(cols, values.arg(first), chosen)
                            .toUtf8()
                            .constData());
        // Counts members through the old application numbers, so it has to run after TempA is
        // filled.
        sqlite3_prepare_v2(gNative,
                           "SELECT COUNT(*) FROM nat.TempA B JOIN nat.NOameni A ON A.NRCRT=B.NRCRTOLD", -1,
                           &st, nullptr);
        sqlite3_step(st);
        const qint64 members = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const qint64 firstOm =
            NextCounterBlock(g->settingsFiles(), settings::Counter{"NROM_NATIVE"}, members);
        // The window and the outer ORDER BY use the same order, so member numbers rise with the
        // application and then with the member's place in the source. The CNP lookup runs before
        // the append, while the target month does not yet hold the new rows; its result is dropped
        // and just its cost counts. TempM has the column layout of NOameni, which is what makes
        // the SELECT * append valid.
        ok = ok &&
             RunN(QString(
                      "INSERT INTO nat.TempM (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                      "SELECT %1+ROW_NUMBER() OVER (ORDER BY B.rowid, A.rowid)-1, B.NRCRT, A.TITULAR, "
                      "A.CNP, A.VENIT, A.CALITATE FROM nat.TempA B JOIN nat.NOameni A ON A.NRCRT=B.NRCRTOLD "
                      "ORDER BY B.rowid, A.rowid")
                      .arg(firstOm)
                      .toUtf8()
                      .constData()) &&
             RunN("SELECT SUBSEMN, CNP FROM nat.TempA WHERE CNP IN (SELECT CNP FROM nat.NCereri WHERE "
                  "LUNACRT=24264)") &&
             RunN("BEGIN") &&
             RunN(QString("INSERT INTO nat.NCereri (%1) SELECT %1 FROM nat.TempA")
                      .arg(cols)
                      .toUtf8()
                      .constData()) &&
             RunN("INSERT INTO nat.NOameni SELECT * FROM nat.TempM") && RunN("COMMIT") &&
             RunN("DROP TABLE nat.TempA") && RunN("DROP TABLE nat.TempM");
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError("native carry-over failed");
            break;
        }
        RunN("DELETE FROM nat.NOameni WHERE NRCRT IN (SELECT NRCRT FROM nat.NCereri WHERE LUNACRT=24264)");
        RunN("DELETE FROM nat.NCereri WHERE LUNACRT=24264");
        state.ResumeTiming();
    }
}

// Opening the list on the month: the query read into the grid's model.
void OpenList(benchmark::State& state) {
    // One model serves all iterations, so its construction is not part of the measured time.
    ApplicationsModel model;
    for (auto _ : state) {
        QString error;
        if (!model.load(g->db(), kSource, "SUBSEMN", &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // Shown beside the timing, so a load that brought fewer rows than the month holds is
        // visible in the report.
        state.counters["rows"] = model.rowCount();
    }
}

// The same rows read from the native copy into values, as the reference.
void OpenListNative(benchmark::State& state) {
    for (auto _ : state) {
        // Month and sort column are the same as in OpenList, with the month written out as a
        // literal.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(gNative, "SELECT * FROM nat.NCereri WHERE LUNACRT=24263 ORDER BY SUBSEMN", -1, &st,
                           nullptr);
        QList<QVariantList> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList r;
            // Every column is read as text, so SQLite converts numbers on the way. For NULL the
            // pointer is null and QString::fromUtf8 returns a null string.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << r;
        }
        sqlite3_finalize(st);
        // Keeps the compiler from discarding rows that nothing else reads.
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared before the context, so it is destroyed after it: the folder is removed once the
    // context has gone.
    QTemporaryDir dir;
    AppContext ctx;
    QString error;
    if (!OpenBenchContext(ctx, dir.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Must be set before Generate, which reaches the database through it.
    g = &ctx;
    // Generate wrote the numbers 1 to 10,000 and 1 to 30,000 itself, so the counters are moved to
    // 10,001 and 30,001. Otherwise the carry-over could hand out numbers already in use.
    if (!Generate() || !SetCounter(ctx.settingsFiles(), settings::Nrcrt, kApplications + 1, &error) ||
        !SetCounter(ctx.settingsFiles(), settings::Nrom, kApplications * kMembersEach + 1, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QByteArray native = "ATTACH '" + QDir(dir.path()).filePath("native.db").toUtf8() + "' AS nat";
    sqlite3_open(":memory:", &gNative);
    // The copies are taken after Generate has committed, and the indexes are built once the rows
    // are in. They serve the month filter and the join from applications to members.
    if (!RunN(native.constData()) || !CopyToNative("Cereri", "NCereri") ||
        !CopyToNative("Oameni", "NOameni") || !RunN("CREATE INDEX nat.CereriLuna ON NCereri(LUNACRT)") ||
        !RunN("CREATE INDEX nat.OameniNr ON NOameni(NRCRT)"))
        return 1;
    std::printf("Generated %d applications and %d members\n", kApplications, kApplications * kMembersEach);

    // The names are used again as keys into reporter.ms below, so a renamed benchmark must be
    // renamed there too.
    benchmark::RegisterBenchmark("CarryOver/dbf", CarryOverDbf)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("CarryOver/native", CarryOverNative)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("OpenList/dbf", OpenList)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("OpenList/native", OpenListNative)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio is dbf time over native time: 600 ms against 300 ms prints 2.00. Without a native
    // time it prints 0 instead of dividing by zero.
    const double d = reporter.ms["CarryOver/dbf"], n = reporter.ms["CarryOver/native"];
    std::printf("\ncarry-over of %d applications: dbf %.0f ms, native %.0f ms, dbf/native %.2f "
                "(targets: under 1000 ms, ratio under 3)\n",
                kApplications, d, n, n > 0 ? d / n : 0);
    const double ld = reporter.ms["OpenList/dbf"], ln = reporter.ms["OpenList/native"];
    std::printf("opening the list on %d rows: dbf %.0f ms, native %.0f ms, dbf/native %.2f\n", kApplications,
                ld, ln, ln > 0 ? ld / ln : 0);
    // Closed before main returns, since the attached file lies in the temporary folder that is
    // removed on return.
    sqlite3_close(gNative);
    // ctx is a local of main, so the shared instance is cleared before the object goes out of
    // scope.
    AppContext::setInstance(nullptr);
    return 0;
}
