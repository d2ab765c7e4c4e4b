// The get-selection command's data-window path beside SQLite on the same GeoPackage: 100,000
// points (a file ogr2ogr writes once and keeps in the build folder), 20,000 values from the
// temporal application. Ours: the command run as the host runs it, the user choosing the
// fields in its dialog, the values fetched, the data window's recordset read through the data
// server and the matching rows selected. SQLite's: the values put into a temporary table and
// joined with the layer, the matching rows read. At the end the ratio of the wall times.
#include "backends/geopackage/GeoPackage.h"
#include "bench/support/KeptFiles.h"
#include "commands/orvada/holeauswahl/OVGM_HoleAuswahl.h"
#include "core/settings/ServerSettings.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/application/Windows.h"
#include "host/outside/OutsideApplication.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::ole::ComPtr;
using qz::ole::Variant;

constexpr int kFeatures = 100000;
constexpr int kValues = 20000;

// 100,000 points with the link field n = 0 .. 99,999.
const std::string& Points() {
    static const std::string gpkg =
        qz::bench::KeptGeoPackage("points100k", "points", "POINT", [](std::ostream& out) {
            out << "WKT,n,name\n";
            for (int k = 0; k < kFeatures; ++k)
                out << "\"POINT(" << 1000 + k % 317 << ' ' << 5000 + k / 317 << ")\"," << k << ",point " << k
                    << '\n';
        });
    return gpkg;
}

// Every fifth point's n.
std::vector<std::string> Values() {
    std::vector<std::string> v;
    for (int i = 0; i < kValues; ++i) v.push_back(std::to_string(i * 5 + 3));
    return v;
}

void Check(benchmark::State& state, std::size_t rows) {
    if (rows != kValues) state.SkipWithError(("matched " + std::to_string(rows) + " rows").c_str());
}

void BM_DataWindow_Command(benchmark::State& state) {
    qz::ServerSettings().DoDummyCS = false;
    ComPtr<qz::TGeoPackage> db = qz::ole::MakeComObject<qz::TGeoPackage>();
    db->OpenDatabase(Points(), Variant(), Variant::FromBool(true), Variant(), Variant());
    auto app = qz::ole::MakeComObject<qz::host::TGMApplication>();
    app->OpenDocument();
    qz::host::OutsideScript outside;
    outside.tables = {"GST"};
    outside.fields["GST"] = {"NR"};
    outside.values[{"GST", "NR"}] = Values();
    qz::host::InstallOutsideApplication(outside, app->Journal());
    auto command = qz::ole::MakeComObject<qz::TOVGM_HoleAuswahl>();
    command->Initialize(static_cast<qz::gmapi::DGMApplication*>(app.get()), nullptr);
    qz::vcl::UIResponder& ui = qz::vcl::UIResponder::Instance();
    for (auto _ : state) {
        // The data window shows the layer read afresh.
        auto rs = db->OpenRecordset("points", Variant(), Variant(), Variant(), Variant(), Variant());
        auto window = app->OpenDataWindow("points", rs);
        ui.Reset();
        ui.QueueModalHandler([](qz::vcl::TCustomForm& form) {
            qz::vcl::FormDriver d(form);
            d.Click("pgSelectTable", "SelectSet");
            d.Pick("cbFieldGM", "n");
            d.Pick("cbTableOV", "GST");
            d.Pick("cbFieldOV", "NR");
            d.Click("btOK");
        });
        command->Activate();
        Check(state, window->View().SelectedRows().size());
        app->Journal()->Clear();
    }
    command->Terminate();
    db->Close();
}

void SqliteCheck(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void BM_DataWindow_SQLite(benchmark::State& state) {
    const std::vector<std::string> values = Values();
    sqlite3* db = nullptr;
    SqliteCheck(db, sqlite3_open_v2(Points().c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    for (auto _ : state) {
        SqliteCheck(db, sqlite3_exec(db, "CREATE TEMP TABLE wanted (v INTEGER)", nullptr, nullptr, nullptr));
        SqliteCheck(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt* insert = nullptr;
        SqliteCheck(db, sqlite3_prepare_v2(db, "INSERT INTO temp.wanted VALUES (?)", -1, &insert, nullptr));
        for (const std::string& v : values) {
            sqlite3_bind_text(insert, 1, v.c_str(), static_cast<int>(v.size()), SQLITE_STATIC);
            SqliteCheck(db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        SqliteCheck(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_stmt* select = nullptr;
        SqliteCheck(db, sqlite3_prepare_v2(db,
                                           "SELECT p.fid, p.n, p.name, p.geom FROM points p "
                                           "JOIN temp.wanted w ON p.n = w.v ORDER BY p.fid",
                                           -1, &select, nullptr));
        std::vector<int64_t> rows;
        while (sqlite3_step(select) == SQLITE_ROW) {
            rows.push_back(sqlite3_column_int64(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
            benchmark::DoNotOptimize(sqlite3_column_blob(select, 3));
        }
        sqlite3_finalize(select);
        SqliteCheck(db, sqlite3_exec(db, "DROP TABLE temp.wanted", nullptr, nullptr, nullptr));
        Check(state, rows.size());
    }
    sqlite3_close(db);
}

void Once(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_DataWindow_Command)->Apply(Once);
BENCHMARK(BM_DataWindow_SQLite)->Apply(Once);

class Ratio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if ((r.aggregate_name == "median" || r.aggregate_name == "min") && !r.error_occurred) {
                wall_[r.aggregate_name][r.run_name.function_name] = r.GetAdjustedRealTime();
                cpu_[r.aggregate_name][r.run_name.function_name] = r.GetAdjustedCPUTime();
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSelecting 100,000 features by 20,000 values, command over SQLite (goal 3.0x):\n");
        for (const char* aggregate : {"min", "median"}) {
            auto& wall = wall_[aggregate];
            auto& cpu = cpu_[aggregate];
            const double ours = wall["BM_DataWindow_Command"], sqlite = wall["BM_DataWindow_SQLite"];
            if (ours <= 0 || sqlite <= 0) continue;
            std::printf("  %-6s of five runs: wall %.2fx  cpu %.2fx\n", aggregate, ours / sqlite,
                        cpu["BM_DataWindow_Command"] / cpu["BM_DataWindow_SQLite"]);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> wall_, cpu_; // by aggregate, then benchmark
};

} // namespace

int main(int argc, char** argv) {
    char registry[] = "/tmp/qz_holeauswahl_bench_XXXXXX";
    if (!::mkdtemp(registry)) return 1;
    ::setenv("QZ_REGISTRY_DIR", registry, 1);
    qz::host::RegisterHostClasses();
    benchmark::Initialize(&argc, argv);
    Ratio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(registry);
    return 0;
}
