// A benchmark whose every iteration is one run of a program in a process of its own: the run's
// wall time is the iteration's time, its peak resident set and processor time are counters
// (peak_MiB, cpu_s); a run that fails ends the benchmark with its exit status.
#pragma once

#include "bench/support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace qz::bench {

inline void MeasureChildRuns(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        const ChildRun run = RunChild(command);
        if (run.exitCode != 0) {
            state.SkipWithError(("exit " + std::to_string(run.exitCode) + ": " + command[0]).c_str());
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        state.counters["peak_MiB"] = run.peakMiB;
        state.counters["cpu_s"] = run.cpuSeconds;
    }
}

} // namespace qz::bench
