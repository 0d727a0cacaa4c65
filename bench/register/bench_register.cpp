// A month of 10,000 applications: the recalculation row by row against the same update as one
// statement, and the decision numbering against a one-statement list operation (dating a range).
#include "../common/BenchContext.h"
#include "AppContext.h"
#include "ApplicationsList.h"
#include "Database.h"
#include "Entitlement.h"
#include "Numbering.h"
#include "Recalculation.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

// The month that is recalculated and numbered. fill also stores kMonth - 1, so the timed
// statements have to pick their rows out of a table twice the size.
constexpr int kMonth = 24264;
constexpr int kRows = 10000;

// Owns the folder and the context for the whole run. Members are destroyed in reverse order, so
// the context goes before the folder that holds its files; the destructor body clears the shared
// instance before either.
struct Register {
    QTemporaryDir dir;
    AppContext ctx;

    Register() {
        // The station folder lies inside the temporary one and is created first, because
        // OpenBenchContext is handed its path.
        const QString station = dir.path() + QStringLiteral("/station");
        QDir().mkpath(station);
        QString error;
        if (!OpenBenchContext(ctx, dir.path(), &error, station) || !fill(&error)) {
            std::fprintf(stderr, "bench set-up failed: %s\n", qPrintable(error));
            std::exit(1);
        }
    }
    ~Register() { AppContext::setInstance(nullptr); }

    // kRows applications of the month and as many of the month before, of every kind.
    bool fill(QString* error) {
        sql::Database& db = ctx.db();
        if (!db.begin(error)) return false;
        // The seed is fixed and the standard defines the sequence of mt19937, so every run builds
        // the same register. Adding, removing or moving a draw changes all the values after it.
        std::mt19937 rng(42);
        const char* const statuses[] = {"APROBAT", "APROBAT", "APROBAT", "MODIFICAT", "RESPINS", "INCETAT"};
        // CUAJUT, CUANTUM and TOTAL start empty or at 0; they are results that the recalculation
        // has to fill in.
        sql::Query q(db, QStringLiteral(
                             "INSERT INTO Cereri (NRCRT, LUNACRT, STATUT, NR_MEMBRI, TVENIT, NR_LUNI, "
                             "SUMAL, SUMAG, SUMAT, SUMAE, CUAJUT, CUANTUM, TOTAL, SUBSEMN, CODCLG, NR_CERE) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, '', 0, 0, ?11, ?12, ?13)"));
        for (int i = 0; i < 2 * kRows; ++i) {
            q.bind(1, i + 1);
            q.bind(2, i < kRows ? kMonth : kMonth - 1);
            q.bind(3, statuses[rng() % 6]);
            // Runs from 0 to 5. The 0 is deliberate input for the income per member, where a
            // division by the member count has to be avoided.
            const int members = int(rng() % 6);
            q.bind(4, members);
            // Incomes from 0.00 to 4999.99, in steps of one hundredth.
            q.bind(5, double(rng() % 500000) / 100.0);
            q.bind(6, int(rng() % 6));
            q.bind(7, rng() % 4 == 0 ? 20 : 0);
            q.bind(8, rng() % 3 == 0 ? 10 : 0);
            q.bind(9, rng() % 5 == 0 ? 10 : 0);
            // About half the rows get 0, a quarter 30 and a quarter 70. The second draw happens
            // only when the first is even, so the number of draws per row varies.
            q.bind(10, rng() % 2 == 0 ? (rng() % 2 ? 30 : 70) : 0);
            q.bind(11, QStringLiteral("SOLICITANT %1").arg(i));
            // Most homes have a gas contract; the others were saved without the heating aid.
            q.bind(12, rng() % 5 ? QStringLiteral("CLG%1").arg(i) : QString());
            // Restarts at 1 for the second month: i = 9999 gives 10000 and i = 10000 gives 1. The
            // numbering and dating benchmarks address the month as the range 1 to kRows.
            q.bind(13, i % kRows + 1);
            if (!q.exec(error)) return false;
        }
        return db.commit(error);
    }
};

Register& Data() {
    // Built on the first call. main makes that call through ReferenceAgrees, after the
    // QCoreApplication exists and before any timing, so the set-up is not measured.
    static Register r;
    return r;
}

// The reference: the recalculation written as one UPDATE over the month.
bool OneStatement(sql::Database& db, const EntitlementTable& t, QString* error) {
    // Builds the amount as one CASE, tested from the top. Status and member count come first, so a
    // row with 0 members never reaches the division, and *1.0 forces a fractional result. Above
    // limit 11 nothing is paid; between limits 10 and 11 a single person gets amount 11 while
    // larger households fall through to 0.
    QString amount =
        QStringLiteral("(CASE WHEN NOT (STATUT='APROBAT' OR STATUT='MODIFICAT') OR NR_MEMBRI<=0 THEN 0 "
                       "WHEN TVENIT*1.0/NR_MEMBRI > ?11 THEN 0 "
                       "WHEN NR_MEMBRI=1 AND TVENIT*1.0/NR_MEMBRI > ?10 THEN ?22 ");
    // Limit i is parameter i and its amount is parameter i + 11, so the first limit not exceeded
    // decides: limit 3 pays ?14.
    for (int i = 1; i <= 10; ++i)
        amount += QStringLiteral("WHEN TVENIT*1.0/NR_MEMBRI <= ?%1 THEN ?%2 ").arg(i).arg(i + 11);
    amount += QStringLiteral("ELSE 0 END)");
    // Aid needs an amount above 1, a month count other than 0, and either an existing X or a
    // contract number that is not blank. A NULL contract makes the comparison NULL, which the CASE
    // treats as no.
    const QString aid =
        QStringLiteral("(%1 > 1 AND NR_LUNI<>0 AND (CUAJUT='X' OR trim(CODCLG)<>''))").arg(amount);
    // All right-hand sides of an UPDATE see the row as it was, so the order of the assignments
    // does not matter. SUMAE equals the sum of the four exactly when the other three add up to 0:
    // 70 alone takes ?27, while 30 beside a SUMAL of 20 compares 30 with 50 and takes ?26.
    const QString text =
        QStringLiteral("UPDATE Cereri SET CUAJUT=CASE WHEN %1 THEN 'X' ELSE '' END, "
                       "CUANTUM=CASE WHEN %1 THEN %2 ELSE 0 END, "
                       "TOTAL=CASE WHEN %1 THEN %2 * NR_LUNI ELSE 0 END, "
                       "SUMAL=CASE WHEN SUMAL>0 THEN ?23 ELSE SUMAL END, "
                       "SUMAG=CASE WHEN SUMAG>0 THEN ?24 ELSE SUMAG END, "
                       "SUMAT=CASE WHEN SUMAT>0 THEN ?25 ELSE SUMAT END, "
                       "SUMAE=CASE WHEN SUMAE>0 THEN CASE WHEN SUMAE=SUMAL+SUMAG+SUMAT+SUMAE "
                       "THEN ?27 ELSE ?26 END ELSE SUMAE END "
                       "WHERE LUNACRT=?28")
            .arg(aid, amount);
    // Bound by position: limits as ?1 to ?11, amounts as ?12 to ?22, supplements from ?23 and the
    // month last. The month is ?28 only while kSupplements is 5.
    QVariantList params;
    for (int i = 1; i <= 11; ++i)
        params << t.limit(i);
    for (int i = 1; i <= 11; ++i)
        params << t.amount(i);
    for (int s = 0; s < EntitlementTable::kSupplements; ++s)
        params << t.supplement(static_cast<EntitlementTable::Supplement>(s));
    params << kMonth;
    return db.exec(text, params, error);
}

// Each run alternates two tables so that every row really changes.
EntitlementTable TableFor(int run) {
    EntitlementTable t = EntitlementTable::defaults();
    // Even runs use the defaults, odd runs a table with one aid amount entry and one supplement
    // changed. Both recalculation benchmarks count their runs from 0 and so alternate in step.
    if (run % 2) {
        t.cu[0] = QStringLiteral("260");
        t.ind[EntitlementTable::IndE2] = QStringLiteral("75");
    }
    return t;
}

void BM_RecalculateMonth(benchmark::State& state) {
    sql::Database& db = Data().ctx.db();
    int run = 0;
    for (auto _ : state) {
        const UpdateResult r = RecalculateMonth(db, TableFor(run++), kMonth);
        // A run that succeeds on a different number of rows is rejected too, since its time would
        // describe another amount of work.
        if (!r.ok || r.rows != kRows) {
            const QString why =
                r.ok ? QStringLiteral("%1 rows instead of %2").arg(r.rows).arg(kRows) : r.error;
            state.SkipWithError(qPrintable(why));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OneStatementReference(benchmark::State& state) {
    sql::Database& db = Data().ctx.db();
    int run = 0;
    for (auto _ : state) {
        QString error;
        if (!OneStatement(db, TableFor(run++), &error)) state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The decision numbering of the whole month (every row, one number each, a new date each run).
void BM_NumberDecisions(benchmark::State& state) {
    sql::Database& db = Data().ctx.db();
    int run = 0;
    for (auto _ : state) {
        NumberingRequest req;
        req.monthCode = kMonth;
        req.firstRequest = 1;
        req.lastRequest = kRows;
        // Reads run before the next line increments it. Run 0 numbers 1 to 10,000 dated 1 January
        // and run 1 numbers 10,001 to 20,000 dated 2 January, so consecutive runs never write the
        // same values. The dates repeat after 20 runs.
        req.firstDecision = 1 + (run % 2) * kRows;
        req.date = QDate(2022, 1, 1).addDays(run++ % 20);
        const NumberingResult r = NumberDecisions(db, req);
        if (!r.ok || r.numbered != kRows) {
            state.SkipWithError(qPrintable(r.ok ? QStringLiteral("%1 rows").arg(r.numbered) : r.error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: another operation of the list over the same rows, one UPDATE statement.
void BM_RequestDatesReference(benchmark::State& state) {
    sql::Database& db = Data().ctx.db();
    int run = 0;
    for (auto _ : state) {
        QString error;
        // Success is judged by the number of rows dated, which must be the whole month.
        if (SetRequestDates(db, kMonth, 1, kRows, QDate(2022, 1, 1).addDays(run++ % 20), &error) != kRows)
            state.SkipWithError(qPrintable(error));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// How the numbering was written before: one UPDATE per row, each its own transaction (403 rows
// took 0.8 s). Measured on the first 403 rows of the month.
constexpr int kOldRows = 403;
void BM_NumberingRowByRowBefore(benchmark::State& state) {
    sql::Database& db = Data().ctx.db();
    // The ids are collected before timing starts, and the inner block ends the SELECT before the
    // updates begin.
    QList<qint64> ids;
    {
        sql::Query q(db, QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT=?1 AND NR_CERE<=?2 "
                                        "ORDER BY NR_CERE"));
        q.bind(1, kMonth);
        q.bind(2, kOldRows);
        if (q.exec())
            while (q.next())
                ids << q.value(0).toLongLong();
    }
    int run = 0;
    for (auto _ : state) {
        // No transaction is opened around the loop, so each exec commits by itself; that is the
        // cost this benchmark shows. The prepared statement is reused and reset for every row.
        sql::Query u(db, QStringLiteral("UPDATE Cereri SET NR_DISP=?1, DATADISP=?2 WHERE NRCRT=?3"));
        qint64 n = 1 + (run % 2) * kRows;
        const QDate date = QDate(2022, 1, 1).addDays(run++ % 20);
        for (qint64 id : ids) {
            u.reset();
            u.bind(1, QString::number(n++));
            u.bind(2, date);
            u.bind(3, id);
            QString error;
            if (!u.exec(&error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
    }
    // Counts the ids really found instead of kRows, because this benchmark covers just the first
    // 403 rows.
    state.SetItemsProcessed(state.iterations() * ids.size());
}

// The month's computed columns, to check that the reference does the same update.
QList<QVariantList> Snapshot(sql::Database& db) {
    // Rows come in rowid order, so two snapshots compare position by position. Values are taken as
    // text, so 20 stored as an integer or as a real counts as equal. A failed query gives an empty
    // list, which the caller checks for.
    QList<QVariantList> rows;
    sql::Query q(db, QStringLiteral("SELECT CUAJUT, CUANTUM, TOTAL, SUMAL, SUMAG, SUMAT, SUMAE "
                                    "FROM Cereri WHERE LUNACRT=?1 ORDER BY rowid"));
    q.bind(1, kMonth);
    if (q.exec())
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.value(i).toString();
            rows << row;
        }
    return rows;
}

bool ReferenceAgrees() {
    sql::Database& db = Data().ctx.db();
    const EntitlementTable t = TableFor(1);
    QString error;
    if (!OneStatement(db, t, &error)) return false;
    const QList<QVariantList> reference = Snapshot(db);
    // The month is first recalculated with the other table, so the values move away from those the
    // reference left behind. Without that step, a recalculation that changed nothing would still
    // match the snapshot.
    if (!RecalculateMonth(db, TableFor(0), kMonth).ok || !RecalculateMonth(db, t, kMonth).ok) return false;
    // The size test matters because two failed snapshots would both be empty and compare equal.
    return Snapshot(db) == reference && reference.size() == kRows;
}

// Each benchmark repeats for at least two seconds instead of a fixed count. The library adds the
// setting to the reported name, which is why main compares name prefixes.
BENCHMARK(BM_OneStatementReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecalculateMonth)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RequestDatesReference)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NumberDecisions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NumberingRowByRowBefore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints what the console shows and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base class is called first so the usual table still appears. Times arrive in the unit of
    // the benchmark, so dividing by 1000 gives seconds only while all are registered in
    // milliseconds: 250 becomes 0.25.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1000.0; // ms -> s
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Runs before the benchmarks and also triggers the set-up. The answer is printed but does not
    // stop the run, so read it before trusting the ratios.
    const bool agrees = ReferenceAgrees();
    std::printf("The one-statement reference gives the same rows as the recalculation: %s\n",
                agrees ? "yes" : "NO");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double rowByRow = 0, reference = 0, numbering = 0, dating = 0, before = 0;
    for (const auto& [name, secs] : reporter.seconds) {
        // rfind with position 0 can match only at the start, which makes it a prefix test that
        // ignores whatever suffix the library added.
        if (name.rfind("BM_RecalculateMonth", 0) == 0)
            rowByRow = secs;
        else if (name.rfind("BM_OneStatementReference", 0) == 0)
            reference = secs;
        else if (name.rfind("BM_NumberDecisions", 0) == 0)
            numbering = secs;
        else if (name.rfind("BM_RequestDatesReference", 0) == 0)
            dating = secs;
        else if (name.rfind("BM_NumberingRowByRowBefore", 0) == 0)
            before = secs;
    }
    // A benchmark left out by a command-line filter leaves its time at 0. The section is then
    // skipped, which also avoids dividing by zero.
    if (rowByRow > 0 && reference > 0) {
        std::printf("\nRecalculation of %d applications: %.1f ms (target under 1000 ms)\n", kRows,
                    rowByRow * 1000.0);
        std::printf("Against one UPDATE statement (%.1f ms): %.2fx (target within 3x)\n", reference * 1000.0,
                    rowByRow / reference);
    }
    if (numbering > 0 && dating > 0) {
        std::printf("\nDecision numbering of %d applications: %.1f ms; dating the same rows in one "
                    "statement: %.1f ms; ratio %.2fx (target within 3x)\n",
                    kRows, numbering * 1000.0, dating * 1000.0, numbering / dating);
        // Scales the 403 measured rows up to the month: 806 ms become 806 * 10000 / 403 = 20,000
        // ms. With a numbering time of 100 ms the factor printed is 200.
        if (before > 0)
            std::printf("Row by row as before, %d rows: %.1f ms, that is %.0f ms for %d rows "
                        "(%.0fx the numbering now)\n",
                        kOldRows, before * 1000.0, before * 1000.0 * kRows / kOldRows, kRows,
                        before * kRows / kOldRows / numbering);
    }
    benchmark::Shutdown();
    return 0;
}
