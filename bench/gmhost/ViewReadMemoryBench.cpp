// Peak memory of reading a view: `gmhost read <file> parcels_view --format csv` over a view of
// all 1,000,000 polygons of the layer `parcels`, beside `gmhost read` of the table itself and
// GDAL's `ogr2ogr -f CSV /vsistdout/ <file> parcels_view -lco GEOMETRY=AS_WKT` of the same
// view; and `gmhost read --limit 2` of an endless view (a recursive common table expression
// counting without end), which must end at once. Each run is a process of its own with its
// output thrown away; what is measured is the kernel's count of its peak resident set
// (PeakMemory.h). Goals: the view within 1.2x of the table, and no more than GDAL.
//
//
// Beside it, a walk over a view of 200,000 polygons in this process, through the registered
// data server's recordset as a client walks one: every field of each row read, forward from
// the first row to the last, then backward to the first again. Reported in steps per second
// each way and the ratio of their times, with how much the resident set grew over each walk;
// goal: backward within 2x of forward, the memory flat.
//
// The views are added to a copy of the kept layer in a scratch folder of this process
// (mkdtemp), so that two runs at once never share a file.
#include "bench/gmhost/RegisteredDataServer.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/MeasuredChild.h"
#include "bench/support/PolygonGrid.h"
#include "bench/support/TemporaryFolder.h"
#include "tools/gmhost/job/DataFileConnection.h"
#include "tools/gmhost/job/GdoReading.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFeatures = 1000000;
constexpr double kTableGoal = 1.2;
constexpr int kWalkFeatures = 200000;
constexpr double kWalkGoal = 2.0;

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

// A copy of the kept layer of `features` polygons with the views, made once per process and
// size in its own scratch folder.
template <int features> class ViewFile {
public:
    static const std::string& Path() {
        static ViewFile file;
        return file.path_;
    }
    ~ViewFile() { std::filesystem::remove_all(folder_); }

private:
    ViewFile() : folder_(qz::bench::TemporaryFolder("qz-view-bench")) {
        path_ = folder_ + "/views.gpkg";
        std::filesystem::copy_file(qz::bench::PolygonGrid(features), path_);
        qz::bench::Run("sqlite3 '" + path_ + "' \"" + kViews + "\"");
    }
    std::string folder_, path_;
};

using ReadFile = ViewFile<kFeatures>;
using WalkFile = ViewFile<kWalkFeatures>;

void BM_ViewRead_GmhostTable(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {QZ_GMHOST, "read", ReadFile::Path(), "parcels", "--format", "csv"});
}

void BM_ViewRead_GmhostView(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state,
                                {QZ_GMHOST, "read", ReadFile::Path(), "parcels_view", "--format", "csv"});
}

void BM_ViewRead_Ogr2OgrView(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {"/usr/bin/ogr2ogr", "-f", "CSV", "/vsistdout/", ReadFile::Path(),
                                        "parcels_view", "-lco", "GEOMETRY=AS_WKT"});
}

// The time limit only keeps a read that does not end from holding up the bench.
void BM_ViewRead_GmhostEndlessLimit2(benchmark::State& state) {
    qz::bench::MeasureChildRuns(state, {QZ_GMHOST, "read", ReadFile::Path(), "counting", "--limit", "2",
                                        "--format", "csv", "--timeout", "60"});
}

// The view of the walk opened as a client opens it: the file's database, a recordset over the
// view, its fields.
struct ViewWalk {
    qz::ole::ComPtr<qz::gdo::GDatabase> db;
    qz::ole::ComPtr<qz::gdo::GRecordset> rs;
    std::vector<qz::gmhost::FieldInfo> fields;

    ViewWalk() : db(qz::gmhost::OpenDataFile(WalkFile::Path(), true)) {
        rs = qz::gmhost::OpenRecordset(*db, "SELECT * FROM parcels_view");
        qz::ole::ComPtr<qz::gdo::GFields> gfields;
        qz::gmhost::CheckGdo(rs->get_GFields(gfields.out()), "GRecordset.GFields");
        fields = qz::gmhost::ReadFields(*gfields);
    }
    // Every field of the current row, as a grid showing it reads them; the first one's value
    // (the key) as text, so that a walk can tell where it stands.
    std::string ReadRow() {
        std::string key;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            qz::ole::Variant v = qz::gmhost::FieldValue(*fields[i].field);
            if (i == 0) key = qz::gmhost::TextValue(v);
            benchmark::DoNotOptimize(v);
        }
        return key;
    }
    void Step(HRESULT (qz::gdo::GRecordset::*move)(), const char* what) {
        qz::gmhost::CheckGdo(((*rs).*move)(), what);
    }
};

using Clock = std::chrono::steady_clock;

// This process's resident set in MiB, as the kernel counts it now.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// From the first row onto the last one, kWalkFeatures - 1 steps: it never steps past the last.
void WalkForward(ViewWalk& w) {
    qz::gmhost::CheckGdo(w.rs->raw_MoveFirst(), "MoveFirst");
    w.ReadRow();
    for (int i = 1; i < kWalkFeatures; ++i) {
        w.Step(&qz::gdo::GRecordset::raw_MoveNext, "MoveNext");
        w.ReadRow();
    }
}

// Runs `walk` on a fresh recordset, after `before` (not timed), and checks that it ended on
// the row with the key `endKey`.
template <class Before, class Walk>
void TimeWalk(benchmark::State& state, Before before, Walk walk, const std::string& endKey) {
    try {
        for (auto _ : state) {
            ViewWalk w;
            before(w);
            const double resident = ResidentMiB();
            const Clock::time_point start = Clock::now();
            walk(w);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            state.counters["grown_MiB"] = ResidentMiB() - resident;
            if (const std::string key = w.ReadRow(); key != endKey) {
                state.SkipWithError(("the walk ended on the row " + key + ", not " + endKey).c_str());
                return;
            }
        }
        state.SetItemsProcessed(state.iterations() * (kWalkFeatures - 1));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_ViewWalk_Forward(benchmark::State& state) {
    TimeWalk(
        state, [](ViewWalk&) {}, WalkForward, std::to_string(kWalkFeatures));
}

// From the last row back onto the first one, after the walk forward.
void BM_ViewWalk_Backward(benchmark::State& state) {
    TimeWalk(
        state, WalkForward,
        [](ViewWalk& w) {
            for (int i = 1; i < kWalkFeatures; ++i) {
                w.Step(&qz::gdo::GRecordset::raw_MovePrevious, "MovePrevious");
                w.ReadRow();
            }
        },
        "1");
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
BENCHMARK(BM_ViewWalk_Forward)->Apply(FiveRuns);
BENCHMARK(BM_ViewWalk_Backward)->Apply(FiveRuns);

class PeakTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) {
                if (const auto it = r.counters.find("peak_MiB"); it != r.counters.end())
                    peak_[r.run_name.function_name] = it->second.value;
                if (const auto it = r.counters.find("grown_MiB"); it != r.counters.end())
                    grown_[r.run_name.function_name] = it->second.value;
                wall_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ReportReads();
        ReportWalk();
    }

private:
    void ReportReads() {
        if (peak_.empty()) return;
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
    void ReportWalk() {
        const auto forward = wall_.find("BM_ViewWalk_Forward"), backward = wall_.find("BM_ViewWalk_Backward");
        if (forward == wall_.end() && backward == wall_.end()) return;
        std::printf("\nWalking a view of %d rows through the recordset, every field read (medians of five "
                    "runs)\n",
                    kWalkFeatures);
        for (const auto& it : {forward, backward})
            if (it != wall_.end())
                std::printf("%-34s %12.0f steps/s %9.0f ms, resident set %+.1f MiB\n", it->first.c_str(),
                            (kWalkFeatures - 1) / (it->second / 1000.0), it->second, grown_[it->first]);
        if (forward != wall_.end() && backward != wall_.end() && forward->second > 0)
            std::printf("backward / forward: %.2fx (goal %.1fx or less)\n",
                        backward->second / forward->second, kWalkGoal);
    }

private:
    std::map<std::string, double> peak_, wall_, grown_;
};

} // namespace

int main(int argc, char** argv) {
    PeakTable reporter;
    return qz::bench::RunWithRegisteredDataServer(argc, argv, "qz_view_memory_bench", QZGDO_LIBRARY,
                                                  reporter);
}
