#pragma once
// What the topology benchmarks that set the core beside GEOS share: the two jittered parcel
// grids they run on, the sizes and repetitions, the whole command run through the host over
// both grids, and a reporter that keeps the medians for the ratios printed at the end.
#ifndef GEOS_USE_ONLY_R_API
#define GEOS_USE_ONLY_R_API
#endif
#include "bench/topology/HostRun.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz::bench {

inline constexpr double kZelle = 10.0;

// A closed ring: the last point repeats the first.
using Ring = std::vector<std::pair<double, double>>;

// Which way the parcels' rings run.
enum class Umlauf { GegenUhrzeiger, MitUhrzeiger };

// The n x n parcels of kZelle of one grid, row by row, each as its closed ring. The grid starts
// at (versatz, versatz); its inner nodes are jittered by up to a fifth of a cell (drawn from
// saat), its border nodes stay on the grid.
inline std::vector<Ring> Parzellen(int n, double versatz, unsigned saat, Umlauf umlauf) {
    std::mt19937 rng(saat);
    std::uniform_real_distribution<double> zitter(-kZelle / 5, kZelle / 5);
    std::vector<std::pair<double, double>> knoten;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool rand = i == 0 || j == 0 || i == n || j == n;
            knoten.emplace_back(versatz + kZelle * i + (rand ? 0.0 : zitter(rng)),
                                versatz + kZelle * j + (rand ? 0.0 : zitter(rng)));
        }
    const auto k = [&](int i, int j) { return knoten[std::size_t(j * (n + 1) + i)]; };
    std::vector<Ring> ringe;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (umlauf == Umlauf::GegenUhrzeiger)
                ringe.push_back({k(i, j), k(i + 1, j), k(i + 1, j + 1), k(i, j + 1), k(i, j)});
            else
                ringe.push_back({k(i, j), k(i, j + 1), k(i + 1, j + 1), k(i + 1, j), k(i, j)});
    return ringe;
}

// A GEOS context whose errors go to stderr.
inline GEOSContextHandle_t NeuerGeosKontext() {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setErrorMessageHandler_r(
        h, [](const char* text, void*) { std::fprintf(stderr, "GEOS: %s\n", text); }, nullptr);
    return h;
}

inline constexpr int kSeiten[] = {100, 300};

// The core and GEOS: every size, medians of three repetitions.
inline void Argumente(benchmark::internal::Benchmark* b) {
    for (int n : kSeiten) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3)->ReportAggregatesOnly(true);
}

// The whole command, timed run by run, through gmhost over a GeoPackage with the grids as
// area classes "a" and "b" (WKT) of connection "Daten", its forms filled in by skript. The
// records of the class it wrote, -1 when they could not be counted; none when a run failed
// (the benchmark skipped with the host's transcript).
inline std::optional<int64_t> BefehlDurchHost(benchmark::State& state, const std::vector<std::string>& a,
                                              const std::vector<std::string>& b, const std::string& progId,
                                              const std::string& skript, const std::string& klasse) {
    HostRun host;
    host.AddLayer("a", a);
    host.AddLayer("b", b);
    for (auto _ : state) {
        const std::string fehler = host.Run(progId, skript);
        if (!fehler.empty()) {
            state.SkipWithError(fehler.c_str());
            return std::nullopt;
        }
    }
    const std::string anzahl = host.Sql("SELECT COUNT(*) AS n FROM " + klasse);
    const std::size_t at = anzahl.find("n (Integer) = ");
    return at == std::string::npos ? -1 : std::atoll(anzahl.c_str() + at + 14);
}

// The console report, keeping the CPU-time medians of the core and GEOS per benchmark and n, and
// the wall time of BM_CommandThroughHost.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred)
                zeiten_[r.run_name.function_name][std::stoi(r.run_name.args)] = r.GetAdjustedCPUTime();
            else if (r.run_name.function_name == "BM_CommandThroughHost" && !r.error_occurred)
                befehl_ = r.GetAdjustedRealTime();
    }

protected:
    std::map<std::string, std::map<int, double>> zeiten_;
    double befehl_ = std::nan("");
};

} // namespace qz::bench
