// Peak memory of reading a view: `gmhost read <file> parcels_view --format csv` over a view of
// all 1,000,000 polygons of the layer `parcels`, beside `gmhost read` of the table itself and
// GDAL's `ogr2ogr -f CSV /vsistdout/ <file> parcels_view -lco GEOMETRY=AS_WKT` of the same
// view; and `gmhost read --limit 2` of an endless view (a recursive common table expression
// counting without end), which must end at once. Each run is a process of its own with its
// output thrown away; what is measured is the kernel's count of its peak resident set
// (PeakMemory.h). Goals: the view within 1.2x of the table, and no more than GDAL.
//
// The views are added to a copy of the kept layer in a scratch folder of this process
// (mkdtemp), so that two runs at once never share a file.
#include "bench/gmhost/RegisteredDataServer.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/MeasuredChild.h"
#include "bench/support/PolygonGrid.h"
#include "bench/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFeatures = 1000000;
constexpr double kTableGoal = 1.2;

// The view of the whole layer and the endless one, registered as classes as other writers
// register views; the endless one shows the parcels' key first, so the data server reads it.
constexpr const char* kViews =
    "CREATE VIEW parcels_view AS SELECT * FROM parcels; "
    "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
    "SELECT 'parcels_view', data_type, 'parcels_view', srs_id FROM gpkg_contents WHERE table_name = "
    "'parcels'; "
    "INSERT INTO gpkg_geometry_columns SELECT 'parcels_view', column_name, geometry_type_name, srs_id, z, m "
    "FROM gpkg_geometry_columns WHERE table_name = 'parcels'; "
    "CREATE VIEW counting AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
    "SELECT parcels.fid AS fid, parcels.name AS name, n.i AS i FROM n CROSS JOIN parcels; "
    "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('counting', 'attributes', "
    "'counting');";

// The file with the views, made once per process in its own scratch folder.
class ViewFile {
public:
    static const std::string& Path() {
        static ViewFile file;
        return file.path_;
    }
    ~ViewFile() { std::filesystem::remove_all(folder_); }

private:
    ViewFile() : folder_(qz::bench::TemporaryFolder("qz-view-bench")) {
        path_ = folder_ + "/views.gpkg";
        std::filesystem::copy_file(qz::bench::PolygonGrid(kFeatures), path_);
        qz::bench::Run("sqlite3 '" + path_ + "' \"" + kViews + "\"");
    }
    std::string folder_, path_;
};

void BM_ViewRead_GmhostTable(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {QZ_GMHOST, "read", ViewFile::Path(), "parcels", "--format", "csv"});
}

void BM_ViewRead_GmhostView(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state,
                                {QZ_GMHOST, "read", ViewFile::Path(), "parcels_view", "--format", "csv"});
}

void BM_ViewRead_Ogr2OgrView(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {"/usr/bin/ogr2ogr", "-f", "CSV", "/vsistdout/", ViewFile::Path(),
                                        "parcels_view", "-lco", "GEOMETRY=AS_WKT"});
}

// The time limit only keeps a read that does not end from holding up the bench.
void BM_ViewRead_GmhostEndlessLimit2(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {QZ_GMHOST, "read", ViewFile::Path(), "counting", "--limit", "2",
                                        "--format", "csv", "--timeout", "60"});
}

void FiveRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ViewRead_GmhostTable)->Apply(FiveRuns);
BENCHMARK(BM_ViewRead_GmhostView)->Apply(FiveRuns);
BENCHMARK(BM_ViewRead_Ogr2OgrView)->Apply(FiveRuns);
BENCHMARK(BM_ViewRead_GmhostEndlessLimit2)->Apply(FiveRuns);

class PeakTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) {
                if (const auto it = r.counters.find("peak_MiB"); it != r.counters.end())
                    peak_[r.run_name.function_name] = it->second.value;
                wall_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nPeak memory of reading %d rows as CSV (medians of five runs)\n", kFeatures);
        std::printf("%-34s %12s %12s\n", "run", "peak", "time");
        for (const auto& [name, peak] : peak_)
            std::printf("%-34s %8.1f MiB %9.0f ms\n", name.c_str(), peak, wall_[name]);
        const double table = peak_["BM_ViewRead_GmhostTable"], view = peak_["BM_ViewRead_GmhostView"],
                     gdal = peak_["BM_ViewRead_Ogr2OgrView"];
        if (table > 0 && view > 0)
            std::printf("view / table: %.2fx (goal within %.1fx)\n", view / table, kTableGoal);
        if (gdal > 0 && view > 0)
            std::printf("view / ogr2ogr of the view: %.2fx (goal 1.0x or less)\n", view / gdal);
        if (const auto it = wall_.find("BM_ViewRead_GmhostEndlessLimit2"); it != wall_.end())
            std::printf("--limit 2 of the endless view: %.0f ms, %.1f MiB\n", it->second,
                        peak_["BM_ViewRead_GmhostEndlessLimit2"]);
    }

private:
    std::map<std::string, double> peak_, wall_;
};

} // namespace

int main(int argc, char** argv) {
    PeakTable reporter;
    return qz::bench::RunWithRegisteredDataServer(argc, argv, "qz_view_memory_bench", QZGDO_LIBRARY,
                                                  reporter);
}
