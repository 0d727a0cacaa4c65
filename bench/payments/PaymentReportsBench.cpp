// The payment statement of a 10,000-application month and the treasury report of 5,000 supplements.
// Each is measured against the workbook engine filling the same rows into the same template, in the same run.
#include "AppContext.h"
#include "Database.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "PaymentReports.h"
#include "Resources.h"
#include "Tables.h"
#include "TemplateStore.h"
#include "TreasuryReport.h"

#include "../common/BenchContext.h"
#include "../common/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Generate stores every application under this month and both report requests ask for it.
constexpr int kMonth = 24263;
constexpr int kApplications = 10000; // every second one with a solid-fuel supplement: 5,000
AppContext* g = nullptr;
// Paths of the statement template, the annex template and the treasury output folder. main sets
// them before a benchmark runs.
QString gStat, gAnnex2, gOut;

// Work files under the run's temporary folder.
TExpXLSOLE::WorkFileNameFn WorkFiles() {
    // The lambda captures nothing and reads g when a name is requested, so g must be set by the
    // time a workbook asks for its work file.
    return [](const QString& stem, const QString& ext) { return WorkFileName(g->tempFolder, stem, ext); };
}

// A setup step failed: the figures would mean nothing.
[[noreturn]] void Stop(const QString& why) {
    // Used where the reference rows cannot be read. Going on would time a fill of too few rows and
    // make the ratio meaningless.
    std::fprintf(stderr, "bench setup failed: %s\n", qPrintable(why));
    std::exit(1);
}

// Writes one month of applications in a single transaction, with values derived from the index, so
// every run reports on the same data.
bool Generate() {
    // Some names begin with or contain Romanian letters outside ASCII, which is why they go
    // through QString::fromUtf8 below.
    const char* last[] = {"POPESCU", "IONESCU", "ŞERBAN", "ŢARAN", "CĂLIN", "STAN", "MATEI", "ÎNCEU"};
    const char* first[] = {"ION", "MARIA", "ANA", "VASILE", "ELENA", "DAN"};
    sql::Database& db = g->db();
    if (!db.begin()) return false;
    for (int i = 1; i <= kApplications; ++i) {
        // Even numbers get a positive SUMAL and odd ones 0. The treasury benchmarks depend on this
        // split: they expect exactly kApplications / 2 payments.
        const bool wood = i % 2 == 0;
        // Spreads the amounts between 50 and 449. i = 1 gives 50 + 37 = 87, and i = 11 gives 50 +
        // 407 % 400 = 57.
        const int cuantum = 50 + (i * 37) % 400;
        QString error;
        // ?7 fills both CUANTUM and TOTAL, which agree because NR_LUNI is 1. SUMAL cycles through
        // 20, 30 and 40 for even numbers: i = 2 gives 40, i = 4 gives 30 and i = 6 gives 20.
        if (!db.exec("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, CUAJUT, "
                     "CUANTUM, "
                     "NR_LUNI, TOTAL, SUMAL, SUMAG, SUMAE, NR_DISP, DATADISP, STATUT, NR_CERE, BANCA, CONT) "
                     "VALUES "
                     "(?1, ?2, ?3, ?4, 'SAT', ?5, ?6, 'X', ?7, 1, ?7, ?8, ?9, ?10, ?11, '2021-12-10', ?12, "
                     "?1, ?13, ?14)",
                     {i, kMonth, QString::fromUtf8("%1 %2").arg(QString::fromUtf8(last[i % 8]), first[i % 6]),
                      QString::number(1550315000000LL + i), QStringLiteral("Str. Mare nr. %1").arg(i % 200),
                      1 + i % 5, cuantum, wood ? 20 + i % 3 * 10 : 0, i % 3 == 0 ? 20 : 0,
                      i % 7 == 0 ? 15 : 0, QString::number(i), i % 10 == 0 ? "MODIFICAT" : "APROBAT",
                      wood ? "BRD" : "", "RO49AAAA1B31007593840000"},
                     &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    return db.commit();
}

reports::ReportIdentity Identity() {
    // Fixed details of the issuing office, passed to both report builders so that neither has to
    // read them from settings.
    reports::ReportIdentity id;
    id.uat = "Comuna";
    id.localit = "Sancraiu";
    id.codFiscal = "4321";
    id.judet = "MURES";
    id.codJud = "26";
    id.countyAbbreviation = "MS";
    id.localityType = "COMUNA";
    id.primar = "ION PRIMARU";
    return id;
}

// The rows of the statement as the report reads them, for the engine-only reference.
TVectorRows StatementRows() {
    using K = TRowSource::Kind;
    // Declares name and kind of each column. Values are later appended by position, so this list
    // and the SELECT below must keep the same order; the names differ in places, as with TITULAR,
    // which is filled from SUBSEMN.
    TVectorRows rows({{"NR_CERE", K::Number},
                      {"TITULAR", K::Text},
                      {"CNP", K::Text},
                      {"NRDISP", K::Text},
                      {"DATADISP", K::Date},
                      {"ADRESA", K::Text},
                      {"LOCALIT", K::Text},
                      {"CUANTUM", K::Number},
                      {"NR_LUNI", K::Number},
                      {"TOTAL", K::Number},
                      {"SUMAL", K::Number},
                      {"SUMAG", K::Number},
                      {"SUMAT", K::Number},
                      {"SUMAE", K::Number}});
    // No month filter is needed, because Generate stores just one month. The slash is joined to
    // the number in SQL, so 17 arrives as the text 17/.
    sql::Query q(g->db(),
                 "SELECT NR_CERE, SUBSEMN, CNP, NR_DISP || '/', DATADISP, ADRESA, LOCALIT, CUANTUM, NR_LUNI, "
                 "TOTAL, SUMAL, SUMAG, SUMAT, SUMAE FROM Cereri ORDER BY SUBSEMN");
    if (!q.exec()) Stop(q.lastError());
    while (q.next()) {
        QVariantList r;
        // 14 is the number of columns in both lists above and has to change with them.
        for (int i = 0; i < 14; ++i)
            r << q.value(i);
        rows.append(r);
    }
    return rows;
}

void Statement(benchmark::State& state) {
    reports::StatementRequest r;
    r.monthCode = kMonth;
    r.period = "Decembrie 2021";
    for (auto _ : state) {
        // A new workbook object per iteration, so opening the template and finishing the file are
        // part of the measured time, as in the reference.
        TExpXLSOLE xls(WorkFiles());
        reports::WorkbookOutcome out;
        QString error;
        if (!reports::BuildPaymentStatement(g->db(), xls, gStat, Identity(), r, false, &out, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        // Keeps finished workbooks from piling up in the temporary folder. The reference removes
        // its file inside the timed loop too, so both sides carry this cost.
        QFile::remove(out.file);
    }
}

void StatementFillAlone(benchmark::State& state) {
    // Read before the loop, so the timed part contains no SQL. The difference from
    // Statement/report is then what the report does beyond filling the template.
    TVectorRows rows = StatementRows();
    for (auto _ : state) {
        TExpXLSOLE xls(WorkFiles());
        bool ok = xls.OpenTemplate(gStat, false);
        // The same 10,000 rows go into sheets 1 to 3, which makes 30,000 rows per iteration. The
        // ok test in the condition stops at the first sheet that fails.
        for (int s = 1; ok && s <= 3; ++s) {
            xls.SelectSheet(s);
            ok = xls.FillRows(rows);
        }
        if (!ok || !xls.FinishWorkbook(false)) {
            state.SkipWithError(qPrintable(xls.lastError()));
            return;
        }
        QFile::remove(xls.workFile());
    }
}

void Treasury(benchmark::State& state) {
    reports::TreasuryRequest r;
    r.monthCode = kMonth;
    r.transferDate = QDate(2021, 12, 5);
    for (auto _ : state) {
        QString error;
        reports::TreasuryResult result;
        // Success alone is not enough: a report with a number of payments other than 5,000 is
        // counted as failed, since its time would not be comparable.
        if (!reports::BuildTreasuryReport(g->db(), Identity(), r, gOut, QDate(2021, 12, 6), &result,
                                          &error) ||
            result.payments != kApplications / 2) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
}

void TreasuryFillAlone(benchmark::State& state) {
    using K = TRowSource::Kind;
    TVectorRows rows({{"NUMEPREN", K::Text}, {"NRPERS", K::Number}, {"CNP", K::Text}, {"SUMA", K::Number}});
    // SUMAL>0 picks the even-numbered applications, 5,000 rows. The four selected columns follow
    // the order of the names declared above, because they are appended by position.
    sql::Query q(g->db(), "SELECT SUBSEMN, NR_MEMBRI, CNP, SUMAL FROM Cereri WHERE SUMAL>0 ORDER BY SUBSEMN");
    if (!q.exec()) Stop(q.lastError());
    while (q.next())
        rows.append({q.value(0), q.value(1), q.value(2), q.value(3)});
    for (auto _ : state) {
        TExpXLSOLE xls(WorkFiles());
        // Opening, filling and finishing are chained, so the first failing step ends the benchmark
        // with the workbook's own error text.
        if (!xls.OpenTemplate(gAnnex2, false) || !xls.FillRows(rows) || !xls.FinishWorkbook(false)) {
            state.SkipWithError(qPrintable(xls.lastError()));
            return;
        }
        QFile::remove(xls.workFile());
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared before the context so that it outlives it; the templates, work files and output
    // below it vanish when main returns.
    QTemporaryDir dir;
    AppContext ctx;
    QString error;
    if (!OpenBenchContext(ctx, dir.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The benchmarks, Generate and the work file names all reach the context through this pointer,
    // so it is set before any of them is used.
    g = &ctx;
    InitTemplateResources();
    gStat = QDir(ctx.dataFolder).filePath("Stat.xls");
    gAnnex2 = QDir(dir.path()).filePath("TrezAnx2.xls");
    gOut = QDir(dir.path()).filePath("out");
    // Writes both templates to disk before generating data. The workbook engine opens them by
    // path, so a missing file would otherwise surface only inside a benchmark.
    if (!WriteResourceFile("STAT", "MODEL", gStat) || !WriteResourceFile("TREZANX2", "MODEL", gAnnex2) ||
        !Generate())
        return 1;
    std::printf("Generated %d applications, %d with a solid-fuel supplement\n", kApplications,
                kApplications / 2);

    // The fixed count of 5 iterations applies to the report and its reference alike. The names
    // serve as keys into reporter.ms further down.
    benchmark::RegisterBenchmark("Statement/report", Statement)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Statement/engine-fill", StatementFillAlone)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Treasury/report", Treasury)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("Treasury/engine-fill", TreasuryFillAlone)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratio is report time over plain fill time: 300 ms against 200 ms prints 1.50, meaning
    // the report spends half as much again on top of the fill. A missing reference prints 0.
    const double s = reporter.ms["Statement/report"], sf = reporter.ms["Statement/engine-fill"];
    const double t = reporter.ms["Treasury/report"], tf = reporter.ms["Treasury/engine-fill"];
    std::printf(
        "\npayment statement of %d applications: report %.0f ms, engine fill alone %.0f ms, ratio %.2f "
        "(target: under 500 ms)\n",
        kApplications, s, sf, sf > 0 ? s / sf : 0);
    std::printf("treasury report of %d supplements: report %.0f ms, engine fill alone %.0f ms, ratio %.2f "
                "(target: under 500 ms)\n",
                kApplications / 2, t, tf, tf > 0 ? t / tf : 0);
    // Clears the shared instance while ctx still exists, since ctx is destroyed when main returns.
    AppContext::setInstance(nullptr);
    return 0;
}
