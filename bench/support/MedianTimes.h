// A console reporter that keeps each benchmark's median CPU and wall time, for the ratios a
// bench prints at the end of its run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qz::bench {

class MedianTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) {
                cpu_[r.run_name.function_name] = r.GetAdjustedCPUTime();
                wall_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
    }

protected:
    // By the benchmark's function name, in the benchmark's unit; absent for a benchmark that
    // was skipped with an error.
    std::map<std::string, double> cpu_, wall_;
};

// The benchmarks of this program run and reported through the given reporter.
template <class Reporter> int RunWith(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace qz::bench
