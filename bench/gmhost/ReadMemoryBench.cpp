// Peak memory of listing a layer: `gmhost read <file> parcels --format csv` beside GDAL's
// `ogr2ogr -f CSV /vsistdout/ <file> parcels -lco GEOMETRY=AS_WKT` (the same text), on the
// same GeoPackage of 10,000, 100,000 and 1,000,000 polygons. Each run is a process of its own
// with its output thrown away; what is measured is the kernel's count of its peak resident
// set (wait4), with the time beside it. At the end each size's median peaks and their ratio
// (goal: within 1.3x of GDAL's at every size, so that memory does not grow with the layer).
#include "bench/gmhost/RegisteredDataServer.h"
#include "bench/support/MeasuredChild.h"
#include "bench/support/PolygonGrid.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {10000, 100000, 1000000};
constexpr double kGoal = 1.3;

void BM_ReadCsv_GDO(benchmark::State& state) {
    const std::string file = qz::bench::PolygonGrid(static_cast<int>(state.range(0)));
    qz::bench::MeasureChildRuns(state, {QZ_GMHOST, "read", file, "parcels", "--format", "csv"});
}

void BM_ReadCsv_GDAL(benchmark::State& state) {
    const std::string file = qz::bench::PolygonGrid(static_cast<int>(state.range(0)));
    qz::bench::MeasureChildRuns(
        state, {"/usr/bin/ogr2ogr", "-f", "CSV", "/vsistdout/", file, "parcels", "-lco", "GEOMETRY=AS_WKT"});
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int features : kSizes) b->Arg(features);
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReadCsv_GDO)->Apply(Sizes);
BENCHMARK(BM_ReadCsv_GDAL)->Apply(Sizes);

class PeakTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) {
                const int size = std::stoi(r.run_name.args);
                if (const auto it = r.counters.find("peak_MiB"); it != r.counters.end())
                    peak_[r.run_name.function_name][size] = it->second.value;
                wall_[r.run_name.function_name][size] = r.GetAdjustedRealTime();
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nPeak memory of listing the layer as CSV (medians of five runs; goal within %.1fx of GDAL)\n",
            kGoal);
        std::printf("%-10s %14s %14s %7s %12s %12s\n", "records", "gmhost read", "ogr2ogr", "ratio",
                    "gmhost time", "ogr2ogr time");
        for (int size : kSizes) {
            const double ours = peak_["BM_ReadCsv_GDO"][size], gdal = peak_["BM_ReadCsv_GDAL"][size];
            if (ours <= 0 || gdal <= 0) continue;
            std::printf("%-10d %10.1f MiB %10.1f MiB %6.2fx %9.0f ms %9.0f ms\n", size, ours, gdal,
                        ours / gdal, wall_["BM_ReadCsv_GDO"][size], wall_["BM_ReadCsv_GDAL"][size]);
        }
    }

private:
    std::map<std::string, std::map<int, double>> peak_, wall_;
};

} // namespace

int main(int argc, char** argv) {
    PeakTable reporter;
    return qz::bench::RunWithRegisteredDataServer(argc, argv, "qz_read_memory_bench", QZGDO_LIBRARY,
                                                  reporter);
}
