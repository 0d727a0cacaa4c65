// Times 1,000 decisions from the shipped decision template against copying the template 1,000 times.
#include "RTFReplace.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The path is fixed when the benchmark is built, so it can run from any working folder.
const QString kTemplate = QStringLiteral(TERMIVA_SOURCE_DIR "/resources/rtf/Stabilire.rtf");
constexpr int kDecisions = 1000;

// Sets the fields of decision i. The numbers and the form of address follow i, so neighbouring
// decisions differ: i = 0 gives number 1, application 100 and "doamnei", i = 1 gives number 2,
// application 101 and "domnului". The other values stay the same throughout.
void addDecisionFields(TRTFReplace& rtf, int i) {
    rtf.AddField(QStringLiteral("[JUDET]"), "Arad");
    rtf.AddField(QStringLiteral("[TIPLOC]"), "COMUNA");
    rtf.AddField(QStringLiteral("[LOC]"), "Sat Nou");
    rtf.AddField(QStringLiteral("[NR]"), QString::number(i + 1));
    rtf.AddField(QStringLiteral("[DATA]"), "15.11.2021");
    rtf.AddField(QStringLiteral("[DATA01]"), "01.12.2021");
    rtf.AddField(QStringLiteral("[DLUI]"), i % 2 ? "domnului" : "doamnei");
    // The Ș puts a letter outside ASCII into every decision; fromUtf8 decodes the bytes of the
    // source text.
    rtf.AddField(QStringLiteral("[NUME]"), QString::fromUtf8("Popescu Ștefania Maria"));
    rtf.AddField(QStringLiteral("[NRCERERE]"), QString::number(100 + i));
    rtf.AddField(QStringLiteral("[DATACERERE]"), "02.11.2021");
    rtf.AddField(QStringLiteral("[NRDATACERE]"), QString::number(100 + i) + "/02.11.2021");
    rtf.AddField(QStringLiteral("[PRIMAR]"), "Ion Ionescu");
    rtf.AddField(QStringLiteral("[LOCART]"), "comunei ");
    rtf.AddField(QStringLiteral("[Domiciliu]"), "Str. Mare nr. 12, Sat Nou");
    rtf.AddField(QStringLiteral("[CNP]"), "2850101020031");
    rtf.AddField(QStringLiteral("[Motiv]"), "");
    rtf.AddField(QStringLiteral("[SECRETAR]"), "Maria Pop");
    rtf.AddField(QStringLiteral("[CONTABIL]"), "Ana Dan");
    rtf.AddField(QStringLiteral("[SUMA]"), "262");
    rtf.AddField(QStringLiteral("[LITERA]"), "a");
    rtf.AddField(QStringLiteral("[PERIOADA]"), "5");
    rtf.AddField(QStringLiteral("[TOTAL]"), "1310");
    rtf.AddField(QStringLiteral("[CUAJUT]"), "X");
    rtf.AddField(QStringLiteral("[SL]"), " ");
    rtf.AddField(QStringLiteral("[SUMAL]"), "0");
    rtf.AddField(QStringLiteral("[SG]"), "X");
    rtf.AddField(QStringLiteral("[SUMAG]"), "20");
    rtf.AddField(QStringLiteral("[SE]"), "X");
    rtf.AddField(QStringLiteral("[SUMAE]"), "10");
    rtf.AddField(QStringLiteral("[ST]"), " ");
    rtf.AddField(QStringLiteral("[SUMAT]"), "0");
}

// One iteration opens, reads and writes the template 1,000 times into one file, the same number of
// bodies as one iteration of BM_ThousandDecisions, so the two times can be divided directly.
void BM_CopyTemplateReference(benchmark::State& state) {
    QTemporaryDir dir;
    QFile in(kTemplate);
    // This first reading only proves that the template is there and gives its size for the
    // counter; the copies in the loop read it again.
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("template missing");
        return;
    }
    const QByteArray bytes = in.readAll();
    for (auto _ : state) {
        // Truncate starts each iteration from an empty file, and out is closed at the iteration's
        // end, so flushing the last bytes is part of the time.
        QFile out(dir.filePath("copy.rtf"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int i = 0; i < kDecisions; ++i) {
            QFile again(kTemplate);
            again.open(QIODevice::ReadOnly);
            out.write(again.readAll());
        }
    }
    state.counters["bytes_per_copy"] = double(bytes.size());
}

// Each iteration writes a whole new document: a destination and BeginDoc, then fields and body for
// every decision, then EndDoc. The rtf object is kept between iterations, so its construction is
// not timed.
void BM_ThousandDecisions(benchmark::State& state) {
    QTemporaryDir dir;
    TRTFReplace rtf;
    rtf.RTFSursa = kTemplate;
    for (auto _ : state) {
        if (!rtf.NumberedDest(dir.filePath("Dispozitie")) || !rtf.BeginDoc()) {
            // SkipWithError only marks the run as failed; the function has to leave the loop
            // itself.
            state.SkipWithError("cannot start the document");
            return;
        }
        bool written = true;
        for (int i = 0; i < kDecisions && written; ++i) {
            addDecisionFields(rtf, i);
            // The page break stands between decisions: for the last one the first half of the "or"
            // is already true, so 1,000 bodies get 999 breaks. A failed write ends the loop
            // through written.
            written = rtf.AppendBody(1) && (i + 1 == kDecisions || rtf.AppendPageBreak());
        }
        if (!written || !rtf.EndDoc()) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_CopyTemplateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandDecisions)->Unit(benchmark::kMillisecond);

// Prints the ratio of the decisions run to the plain copy measured in the same run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Catches the two times on their way to the console. It finds them by a part of the
    // benchmark's name, so renaming either function without changing the text here would lose the
    // ratio.
    class Reporter : public benchmark::ConsoleReporter {
    public:
        double reference = 0, decisions = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                // GetAdjustedRealTime gives the time in the unit the benchmark was registered
                // with. Both use milliseconds, which the last printf relies on.
                const std::string name = run.benchmark_name();
                if (name.find("Reference") != std::string::npos)
                    reference = run.GetAdjustedRealTime();
                else if (name.find("ThousandDecisions") != std::string::npos)
                    decisions = run.GetAdjustedRealTime();
            }
            // The base class still prints the usual table.
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A command-line filter can leave one of the two out; its time then stays 0 and no ratio is
    // printed. For example, 240 ms against 80 ms gives 3.00x.
    if (reporter.reference > 0 && reporter.decisions > 0)
        std::printf("1000 decisions: %.1f ms (target < 300 ms), %.2fx the plain template copy\n",
                    reporter.decisions, reporter.decisions / reporter.reference);
    benchmark::Shutdown();
    return 0;
}
