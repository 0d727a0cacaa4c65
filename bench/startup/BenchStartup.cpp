// Benchmark: start-up to the visible main window on a 50,000-application register, against the engine opening
// the same tables.
#include "AppContext.h"
#include "Database.h"
#include "Seams.h"
#include "Settings.h"
#include "Tables.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kApplications = 50000;
constexpr int kMembersPerApplication = 2;

QTemporaryDir* g_dir = nullptr;

QString programFolder() {
    return g_dir->filePath(QStringLiteral("prog"));
}

// A program folder whose data folder holds the register; this week's pack already done.
bool buildRegister() {
    auto start = std::make_unique<TForm1>();
    auto main = std::make_unique<TForm3>();
    start->setProgramFolder(programFolder());
    start->setMainWindow(main.get());
    start->setQuitAtEnd(false);
    if (!start->PrepareRun()) return false;
    sql::Database& db = start->context()->db();
    QString error;
    sql::Transaction t(db);
    sql::Query app(
        db, QStringLiteral(
                "INSERT INTO Cereri (NRCRT, LUNADEC, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, "
                "CUAJUT, CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, STATUT) "
                "VALUES (?1, 24264, ?2, ?3, ?4, 'TERMIVA', ?5, 2, 'X', 250, 5, 1250, ?1, ?6, 'APROBAT')"));
    sql::Query member(db, QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                         "VALUES (?1, ?2, ?3, ?4, 800, ?5)"));
    for (int i = 1; i <= kApplications; ++i) {
        app.bind(1, i);
        app.bind(2, 24264 + i % 6);
        app.bind(3, QStringLiteral("POPESCU ION %1").arg(i));
        app.bind(4, QStringLiteral("1%1").arg(i, 12, 10, QLatin1Char('0')));
        app.bind(5, QStringLiteral("STR. PRINCIPALA NR. %1").arg(i));
        app.bind(6, QDate(2022, 1, 1 + i % 28));
        if (!app.exec(&error)) return std::fprintf(stderr, "insert: %s\n", qPrintable(error)), false;
        for (int m = 0; m < kMembersPerApplication; ++m) {
            member.bind(1, (i - 1) * kMembersPerApplication + m + 1);
            member.bind(2, i);
            member.bind(3, QStringLiteral("POPESCU MEMBRU %1").arg(m));
            member.bind(4, QStringLiteral("2%1").arg(i, 12, 10, QLatin1Char('0')));
            member.bind(5, m == 0 ? QStringLiteral("beneficiar") : QStringLiteral("copil"));
            if (!member.exec(&error)) return std::fprintf(stderr, "insert: %s\n", qPrintable(error)), false;
        }
    }
    if (!t.commit(&error)) return std::fprintf(stderr, "commit: %s\n", qPrintable(error)), false;
    if (!settings::WorkingMonth.write(start->context()->settingsFiles(), QStringLiteral("01.2022")))
        qFatal("cannot write the working month");
    start->FinishRun();
    return true;
}

// The start-up routine until the main window stands painted (the weekly pack was done this week).
void BM_StartupToMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto main = std::make_unique<TForm3>();
        auto start = std::make_unique<TForm1>();
        start->setProgramFolder(programFolder());
        start->setMainWindow(main.get());
        start->setQuitAtEnd(false);
        QElapsedTimer clock;
        double seconds = -1;
        TForm3* m = main.get();
        // The first pass of the main window's own event loop: it is shown; paint it and stop.
        QTimer::singleShot(0, m, [m, &clock, &seconds] {
            if (m->isVisible()) {
                m->repaint();
                seconds = clock.nsecsElapsed() / 1e9;
            }
            m->close();
        });
        clock.start();
        if (!start->PrepareRun()) {
            state.SkipWithError("start-up failed");
            break;
        }
        start->ShowMainWindow(); // returns once the shown window closes
        start->FinishRun();
        if (seconds < 0) {
            state.SkipWithError("main window not shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// Reference: the engine opens the data folder and reads each table once (the row maxima).
void BM_EngineOpensTables(benchmark::State& state) {
    const QString data = QDir(programFolder()).filePath(QStringLiteral("Data"));
    for (auto _ : state) {
        sql::Database db;
        QString error;
        if (!db.open(data, &error)) {
            state.SkipWithError("open failed");
            break;
        }
        for (const char* q : {"SELECT MAX(NRCRT) FROM Cereri", "SELECT MAX(NROM) FROM Oameni",
                              "SELECT MAX(IDLOG) FROM Log"}) {
            sql::Query query(db, QString::fromLatin1(q));
            if (!query.exec() || !query.next()) {
                state.SkipWithError("query failed");
                break;
            }
            benchmark::DoNotOptimize(query.value(0));
        }
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Seams::setScripted(true);
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("share"))));
    if (!buildRegister()) return 1;

    benchmark::RegisterBenchmark("StartupToMainWindow", BM_StartupToMainWindow)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("EngineOpensTables", BM_EngineOpensTables)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double startup = reporter.times["StartupToMainWindow"];
    const double engine = reporter.times["EngineOpensTables"];
    if (startup > 0 && engine > 0)
        std::printf("start-up / engine alone (medians) = %.2f (target 1.50 or less)\n", startup / engine);
    return 0;
}
