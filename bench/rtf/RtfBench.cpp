// Times 1,000 decisions from the shipped decision template against copying the template 1,000 times.
#include "RTFReplace.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kTemplate = QStringLiteral(TERMIVA_SOURCE_DIR "/resources/rtf/Stabilire.rtf");
constexpr int kDecisions = 1000;

void addDecisionFields(TRTFReplace& rtf, int i)
{
    rtf.AddField("[JUDET]", "Arad");
    rtf.AddField("[TIPLOC]", "COMUNA");
    rtf.AddField("[LOC]", "Sat Nou");
    rtf.AddField("[NR]", QString::number(i + 1));
    rtf.AddField("[DATA]", "15.11.2021");
    rtf.AddField("[DATA01]", "01.12.2021");
    rtf.AddField("[DLUI]", i % 2 ? "domnului" : "doamnei");
    rtf.AddField("[NUME]", QString::fromUtf8("Popescu Ștefania Maria"));
    rtf.AddField("[NRCERERE]", QString::number(100 + i));
    rtf.AddField("[DATACERERE]", "02.11.2021");
    rtf.AddField("[NRDATACERE]", QString::number(100 + i) + "/02.11.2021");
    rtf.AddField("[PRIMAR]", "Ion Ionescu");
    rtf.AddField("[LOCART]", "comunei ");
    rtf.AddField("[Domiciliu]", "Str. Mare nr. 12, Sat Nou");
    rtf.AddField("[CNP]", "2850101020031");
    rtf.AddField("[Motiv]", "");
    rtf.AddField("[SECRETAR]", "Maria Pop");
    rtf.AddField("[CONTABIL]", "Ana Dan");
    rtf.AddField("[SUMA]", "262");
    rtf.AddField("[LITERA]", "douasutesaizecisidoi");
    rtf.AddField("[PERIOADA]", "5");
    rtf.AddField("[TOTAL]", "1310");
    rtf.AddField("[CUAJUT]", "X");
    rtf.AddField("[SL]", " ");
    rtf.AddField("[SUMAL]", "0");
    rtf.AddField("[SG]", "X");
    rtf.AddField("[SUMAG]", "20");
    rtf.AddField("[SE]", "X");
    rtf.AddField("[SUMAE]", "10");
    rtf.AddField("[ST]", " ");
    rtf.AddField("[SUMAT]", "0");
}

void BM_CopyTemplateReference(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile in(kTemplate);
    if (!in.open(QIODevice::ReadOnly)) {
        state.SkipWithError("template missing");
        return;
    }
    const QByteArray bytes = in.readAll();
    for (auto _ : state) {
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

void BM_ThousandDecisions(benchmark::State& state)
{
    QTemporaryDir dir;
    TRTFReplace rtf;
    rtf.RTFSursa = kTemplate;
    for (auto _ : state) {
        if (!rtf.NumberedDest(dir.filePath("Dispozitie")) || !rtf.BeginDoc()) {
            state.SkipWithError("cannot start the document");
            return;
        }
        for (int i = 0; i < kDecisions; ++i) {
            addDecisionFields(rtf, i);
            rtf.AppendBody(1);
            if (i + 1 < kDecisions)
                rtf.AppendPageBreak();
        }
        rtf.EndDoc();
    }
}

}  // namespace

BENCHMARK(BM_CopyTemplateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandDecisions)->Unit(benchmark::kMillisecond);

// Prints the ratio of the decisions run to the plain copy measured in the same run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    class Reporter : public benchmark::ConsoleReporter {
    public:
        double reference = 0, decisions = 0;
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs) {
                const std::string name = run.benchmark_name();
                if (name.find("Reference") != std::string::npos)
                    reference = run.GetAdjustedRealTime();
                else if (name.find("ThousandDecisions") != std::string::npos)
                    decisions = run.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.reference > 0 && reporter.decisions > 0)
        std::printf("1000 decisions: %.1f ms (target < 300 ms), %.2fx the plain template copy\n",
                    reporter.decisions, reporter.decisions / reporter.reference);
    benchmark::Shutdown();
    return 0;
}
