// Times 1,000 decisions of each kind and the collective decision of 10,000 applications, against plain
// template copies.
#include "AppContext.h"
#include "Database.h"
#include "Decisions.h"
#include "Entitlement.h"
#include "FileRoutines.h"
#include "Tables.h"
#include "TemplateStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Fill stores this month in each row and both requests ask for it, so the register and the
// requests must keep the same value or the record counts checked below no longer match.
constexpr int kMonth = 24264;
constexpr int kPerKind = 1000, kCollective = 10000;
AppContext* g = nullptr;
AdminIdentity gId;
QString gOut;

// Writes 4 × 1,000 + 10,000 = 14,000 applications in one transaction, so the inserts share a
// single commit. The first failing insert returns false before the commit, and main then stops
// without timing anything.
bool Fill() {
    sql::Database& db = g->db();
    if (!db.begin()) return false;
    sql::Query q(
        db,
        QStringLiteral(
            "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, CUAJUT, "
            "CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, DATADISP, STATUT, NR_DISP, SUMAG, SUMAE, MOTIVR) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)"));
    const char* statuses[] = {"APROBAT", "MODIFICAT", "INCETAT", "RESPINS"};
    int nrcrt = 0;
    // The counter is captured by reference and runs on through both loops below, which gives each
    // record its own NRCRT from 1 to 14,000 even though i starts again.
    const auto add = [&](const char* status, const QString& nrDisp, int i) {
        ++nrcrt;
        // The order here is the order of ?1 to ?19 in the statement, so a column added there needs
        // its value at the same place here. The total 625 is the aid of 125 times 5 months. The
        // two supplements vary with i: record 10 gets SUMAG 0 and SUMAE 10, record 11 gets 20 and
        // 0.
        const QVariant values[] = {nrcrt,
                                   kMonth,
                                   QString::fromUtf8("ŞTEFĂNESCU ÎOANA %1").arg(i),
                                   i % 2 ? "1700101123456" : "2700101123456",
                                   i % 3 ? "TESTENI" : "DEALU MARE",
                                   QStringLiteral("Str. Mare nr. %1").arg(i % 200),
                                   3,
                                   "X",
                                   125,
                                   5,
                                   625,
                                   i,
                                   QDate(2021, 11, 3),
                                   QDate(2021, 11, 20),
                                   QString::fromLatin1(status),
                                   nrDisp,
                                   i % 2 ? 20 : 0,
                                   i % 5 ? 0 : 10,
                                   "a plecat din localitate"};
        for (int k = 0; k < int(std::size(values)); ++k)
            q.bind(k + 1, values[k]);
        return q.exec();
    };
    // Decision numbers start again at 1 for each status, so the one range 1 to kPerKind picks
    // exactly 1,000 records of whichever kind is asked for. The collective number 5000 lies
    // outside that range and keeps its 10,000 approved records out of the single decisions.
    for (const char* status : statuses)
        for (int i = 1; i <= kPerKind; ++i)
            if (!add(status, QString::number(i), i)) return false;
    // The collective decision: approved applications that all carry number 5000.
    for (int i = 1; i <= kCollective; ++i)
        if (!add("APROBAT", QStringLiteral("5000"), kPerKind + i)) return false;
    return db.commit();
}

// The reference: the template copied once per record into one file, as plainly as possible.
void CopyTemplate(benchmark::State& state, const QString& file, int copies) {
    const QString tpl = g->dataFolder + u'/' + file;
    for (auto _ : state) {
        QFile out(gOut + QStringLiteral("/copy.bin"));
        // Truncating makes each round start from an empty file; otherwise the copies of earlier
        // rounds would pile up and the size written would grow.
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 0; i < copies; ++i) {
            // The template is opened and read anew for each copy, so the reference pays for one
            // open and one read per record.
            QFile again(tpl);
            again.open(QIODevice::ReadOnly);
            out.write(again.readAll());
        }
    }
}

void BM_CopyDecisionTemplateReference(benchmark::State& state) {
    CopyTemplate(state, "Stabilire.rtf", kPerKind);
}
void BM_CopyWorkbookTemplateReference(benchmark::State& state) {
    // One copy is enough here, because the collective decision is timed as a single workbook.
    CopyTemplate(state, "StabilireU.xls", 1);
}

void BM_Decisions(benchmark::State& state) {
    DecisionRequest req;
    // The benchmark's argument is the kind itself, 0 to 3, as registered with DenseRange below.
    req.kind = DecisionKind(state.range(0));
    req.monthCode = kMonth;
    req.first = 1;
    req.last = kPerKind;
    req.aidFrom = QDate(2021, 12, 1);
    for (auto _ : state) {
        const DocumentResult r =
            ListDecisions(g->db(), g->dataFolder, gId, req, gOut + QStringLiteral("/Dispozitie"));
        // A run that reports success but covers fewer or more than 1,000 records is an error too,
        // so a short list cannot pass for a fast one.
        if (!r.ok || r.records != kPerKind) {
            state.SkipWithError(qPrintable(r.message));
            return;
        }
    }
    state.SetLabel(DecisionInfo(req.kind).cliName);
}

void BM_CollectiveDecision(benchmark::State& state) {
    CollectiveRequest req;
    req.monthCode = kMonth;
    req.number = QStringLiteral("5000");
    req.start = QDate(2021, 11, 1);
    req.locality = QLatin1String(kAllLocalities);
    int n = 0;
    for (auto _ : state) {
        // The counter gives each round a new name, so no round meets the workbook of the one
        // before.
        const QString dest = gOut + QStringLiteral("/unica%1.xls").arg(n++);
        const DocumentResult r = ListCollectiveDecision(g->db(), g->dataFolder, gId, req, dest);
        if (!r.ok || r.records != kCollective) {
            state.SkipWithError(qPrintable(r.message));
            return;
        }
        // The clean-up is kept out of the measured time; the file goes at once so that long runs
        // don't fill the temporary folder.
        state.PauseTiming();
        QFile::remove(dest);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CopyDecisionTemplateReference)->Unit(benchmark::kMillisecond);
// The argument becomes part of the reported name, from BM_Decisions/0 to BM_Decisions/3, and main
// looks the times up by those names.
BENCHMARK(BM_Decisions)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWorkbookTemplateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectiveDecision)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared before the context because locals are destroyed in reverse order: the context goes
    // first, and only then is the folder under it deleted.
    QTemporaryDir dir;
    AppContext ctx;
    ctx.setProgramFolder(dir.path());
    ctx.stationFolder = dir.path();
    if (!ctx.createFolders()) return 1;
    AppContext::setInstance(&ctx);
    g = &ctx;
    gOut = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(gOut);
    // The order matters: Fill inserts into tables that EnsureTables has made in the opened
    // database, and the benchmarks read templates from the data folder. The first step to fail
    // skips the rest.
    if (!ctx.openDatabase() || !EnsureTables(ctx) ||
        !ExtractMissingFiles(ctx.programFolder, ctx.dataFolder) || !Fill()) {
        std::fprintf(stderr, "cannot prepare the register\n");
        return 1;
    }
    gId.primaria = QStringLiteral("TESTENI");
    gId.judet = QStringLiteral("VASLUI");
    gId.primar = QStringLiteral("ION IONESCU");
    SetCurrentEntitlementTable(EntitlementTable::defaults());

    class Reporter : public benchmark::ConsoleReporter {
    public:
        std::map<std::string, double> ms;
        void ReportRuns(const std::vector<Run>& runs) override {
            // Keyed by the full name with its argument, so the four kinds keep separate times. The
            // times are in the unit set at registration, milliseconds.
            for (const Run& run : runs)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rtfRef = reporter.ms["BM_CopyDecisionTemplateReference"];
    const double xlsRef = reporter.ms["BM_CopyWorkbookTemplateReference"];
    for (int k = 0; k < 4; ++k) {
        // A benchmark left out by a command-line filter has no entry, and the lookup then gives 0.
        // The test below drops its line instead of dividing by zero.
        const double t = reporter.ms["BM_Decisions/" + std::to_string(k)];
        if (t > 0 && rtfRef > 0)
            std::printf("1000 decisions (%s): %.1f ms (target < 300 ms), %.2fx the plain template copy\n",
                        DecisionInfo(DecisionKind(k)).cliName, t, t / rtfRef);
    }
    const double c = reporter.ms["BM_CollectiveDecision"];
    if (c > 0 && xlsRef > 0)
        std::printf(
            "collective decision of 10000: %.1f ms (target < 300 ms), %.1fx the plain template copy\n", c,
            c / xlsRef);
    benchmark::Shutdown();
    // The context is a local of main, so the global pointer to it is cleared before it is
    // destroyed.
    AppContext::setInstance(nullptr);
    return 0;
}
