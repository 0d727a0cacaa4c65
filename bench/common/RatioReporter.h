// A console reporter of Google Benchmark that also keeps each benchmark's time, so a benchmark
// program can print ratios against a reference measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Adjusted real time by function name; for a repeated benchmark, the median of its repetitions.
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
};
