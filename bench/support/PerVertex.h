// The counter the geometry benches report their time in: seconds per vertex of the data.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace qz::bench {

inline void PerVertex(benchmark::State& state, int64_t vertices) {
    // Seconds per vertex, shown in ns by the rate's inverse.
    state.counters["per_vertex"] = benchmark::Counter(
        double(vertices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Three runs of half a second at least, only their aggregates shown: the medians the
// ratios at the end are taken from.
inline void ThreeRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->ReportAggregatesOnly(true);
}

} // namespace qz::bench
