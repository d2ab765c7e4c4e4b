// The wall time of listing a layer as CSV: `gmhost read <file> <layer> --format csv` beside
// `ogr2ogr -f CSV /vsistdout/ <file> <layer> -lco GEOMETRY=AS_WKT`, each a process of its own
// with its output going to /dev/null, the two taking turns (each repetition runs both, the
// one first that went second before), on 1,000,000 points with a name and a height and on
// 200,000 polygons with a hole each. Before it times them it runs both into files and skips
// with an error unless they hold the same bytes; the polygons' rings are laid out as the
// geometry stores keep them (exterior counter-clockwise, holes clockwise), so that the two
// texts can be the same. At the end each layer's median times, their ratio and its spread
// (goal: gmhost within 0.8x of ogr2ogr's time).
#include "bench/gmhost/RegisteredDataServer.h"
#include "bench/support/ChildOutput.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/PeakMemory.h"
#include "bench/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 0.8;
constexpr int kPoints = 1000000;
constexpr int kPolygons = 200000;
constexpr int kColumns = 500;

// Points on a grid of 0.731 by 0.587 from (100000.125, 340000.5): coordinates whose
// decimals need most of a double's digits, as surveyed ones do.
std::string PointsFile() {
    return qz::bench::KeptGeoPackage(
        "csvpoints" + std::to_string(kPoints), "points", "POINT", [](std::ostream& out) {
            out << std::setprecision(15) << "WKT,name,height\n";
            for (int k = 0; k < kPoints; ++k) {
                const double x = 100000.125 + (k % 1000) * 0.731, y = 340000.5 + (k / 1000) * 0.587;
                out << "\"POINT (" << x << ' ' << y << ")\",point " << k << ',' << 200.25 + (k % 977) * 0.013
                    << '\n';
            }
        });
}

// Squares 8 wide, 10 apart, each with a square hole 4 wide; the exterior ring counter-clockwise
// and the hole clockwise.
std::string PolygonsFile() {
    return qz::bench::KeptGeoPackage(
        "csvholes" + std::to_string(kPolygons), "parcels", "POLYGON", [](std::ostream& out) {
            out << std::setprecision(15) << "WKT,name,n,area\n";
            for (int k = 0; k < kPolygons; ++k) {
                const double x = 1000.37 + (k % kColumns) * 10.0, y = 5000.21 + (k / kColumns) * 10.0;
                const auto p = [&](double dx, double dy) {
                    std::ostringstream s;
                    s << std::setprecision(15) << x + dx << ' ' << y + dy;
                    return s.str();
                };
                out << "\"POLYGON ((" << p(0, 0) << ',' << p(8, 0) << ',' << p(8, 8) << ',' << p(0, 8) << ','
                    << p(0, 0) << "),(" << p(2, 2) << ',' << p(2, 6) << ',' << p(6, 6) << ',' << p(6, 2)
                    << ',' << p(2, 2) << "))\",parcel " << k << ',' << k << ',' << 48.0 + k / 1000.0 << '\n';
            }
        });
}

struct Layer {
    std::string file, name;
};

const Layer& LayerOf(int which) {
    static const std::map<int, Layer> layers = [] {
        return std::map<int, Layer>{{0, {PointsFile(), "points"}}, {1, {PolygonsFile(), "parcels"}}};
    }();
    return layers.at(which);
}

std::vector<std::string> Ours(const Layer& l) {
    return {QZ_GMHOST, "read", l.file, l.name, "--format", "csv"};
}
std::vector<std::string> Gdal(const Layer& l) {
    return {"/usr/bin/ogr2ogr", "-f", "CSV", "/vsistdout/", l.file, l.name, "-lco", "GEOMETRY=AS_WKT"};
}

// "" when both write the same bytes for the layer; else why not. Checked once per layer.
const std::string& Difference(int which) {
    static std::map<int, std::string> checked;
    if (const auto it = checked.find(which); it != checked.end()) return it->second;
    const Layer& layer = LayerOf(which);
    const std::string dir = qz::bench::TemporaryFolder("qz_csv_bench");
    const std::string ours = dir + "/gmhost.csv", gdal = dir + "/ogr2ogr.csv";
    std::string why;
    if (const int code = qz::bench::RunChildInto(Ours(layer), ours); code != 0)
        why = "gmhost read exited with " + std::to_string(code);
    else if (const int gdalCode = qz::bench::RunChildInto(Gdal(layer), gdal); gdalCode != 0)
        why = "ogr2ogr exited with " + std::to_string(gdalCode);
    else if (const std::string d = qz::bench::FirstDifference(ours, gdal); !d.empty())
        why = "the outputs differ: " + d;
    std::filesystem::remove_all(dir);
    return checked[which] = why;
}

void BM_ReadCsv(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string& why = Difference(which);
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const Layer& layer = LayerOf(which);
    static int turn = 0;
    for (auto _ : state) {
        const bool oursFirst = turn++ % 2 == 0;
        qz::bench::ChildRun ours, gdal;
        if (oursFirst) ours = qz::bench::RunChild(Ours(layer));
        gdal = qz::bench::RunChild(Gdal(layer));
        if (!oursFirst) ours = qz::bench::RunChild(Ours(layer));
        if (ours.exitCode != 0 || gdal.exitCode != 0) {
            state.SkipWithError(ours.exitCode != 0 ? "gmhost read failed" : "ogr2ogr failed");
            break;
        }
        state.SetIterationTime(ours.wallSeconds);
        state.counters["ogr2ogr_ms"] = gdal.wallSeconds * 1000.0;
        state.counters["ratio"] = ours.wallSeconds / gdal.wallSeconds;
        state.counters["cpu_ratio"] = ours.cpuSeconds / gdal.cpuSeconds;
    }
}

BENCHMARK(BM_ReadCsv)
    ->ArgName("layer") // 0: points, 1: polygons with holes
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

// Each layer's repetitions: gmhost's time, ogr2ogr's and their ratio.
class RatioTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            Times& t = times_[r.run_name.args];
            t.ours.push_back(r.GetAdjustedRealTime());
            t.gdal.push_back(r.counters.at("ogr2ogr_ms").value);
            t.ratio.push_back(r.counters.at("ratio").value);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nListing a layer as CSV, wall time (median of the runs, min-max; goal gmhost within %.1fx "
            "of ogr2ogr)\n",
            kGoal);
        std::printf("%-10s %5s %22s %22s %22s\n", "layer", "runs", "gmhost read ms", "ogr2ogr ms", "ratio");
        for (auto& [args, t] : times_) {
            const std::string name = args == "layer:0" ? "points" : "polygons";
            std::printf("%-10s %5zu %22s %22s %22s\n", name.c_str(), t.ours.size(),
                        Spread(t.ours, "%.0f").c_str(), Spread(t.gdal, "%.0f").c_str(),
                        Spread(t.ratio, "%.2f").c_str());
        }
    }

private:
    struct Times {
        std::vector<double> ours, gdal, ratio;
    };
    static std::string Spread(std::vector<double> v, const char* format) {
        std::sort(v.begin(), v.end());
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        char a[32], b[32], c[32];
        std::snprintf(a, sizeof a, format, median);
        std::snprintf(b, sizeof b, format, v.front());
        std::snprintf(c, sizeof c, format, v.back());
        return std::string(a) + " (" + b + "-" + c + ")";
    }
    std::map<std::string, Times> times_;
};

} // namespace

int main(int argc, char** argv) {
    RatioTable reporter;
    return qz::bench::RunWithRegisteredDataServer(argc, argv, "qz_csv_bench", QZGDO_LIBRARY, reporter);
}
