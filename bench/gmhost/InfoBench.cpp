// `gmhost info` over GeoPackages of 1,000 to 16,000 feature classes (files made once and kept
// in the build folder: one point layer written by GDAL, the others copies of its table with
// their catalogue rows), run in this process through the registered data server as the host
// runs it, its output going to /dev/null; beside it GDAL reading what `ogrinfo -so` prints of
// every layer (fields, geometry type, coordinate system, feature count). At the end each
// size's median time per class, wall and CPU, and how it compares with the smallest size's:
// the listing is linear when the ratio stays near 1.
#include "bench/gmhost/RegisteredDataServer.h"
#include "bench/support/KeptFiles.h"
#include "bench/support/MedianTimes.h"
#include "tools/gmhost/commands/InfoCommand.h"

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <fcntl.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSizes[] = {1000, 2000, 4000, 8000, 16000};
// GDAL's time per layer grows with the number of layers: past these it takes minutes.
constexpr int kGdalSizes[] = {1000, 2000, 4000};

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(message + " in " + sql);
    }
}

// A GeoPackage of Classes point layers c00000 ... of one feature each, as GDAL lays them out
// (feature table, gpkg_contents, gpkg_geometry_columns and gpkg_ogr_contents rows).
const std::string& ClassesFile(int classes) {
    static std::map<int, std::string> files;
    std::string& file = files[classes];
    if (!file.empty()) return file;
    file = qz::bench::KeptFile("classes" + std::to_string(classes) + ".gpkg", [&](const std::string& tmp) {
        CPLPushErrorHandler(CPLQuietErrorHandler); // the name under which it is made is no .gpkg
        GDALDriverH driver = GDALGetDriverByName("GPKG");
        GDALDatasetH ds = GDALCreate(driver, tmp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, 31256);
        const char* options[] = {"SPATIAL_INDEX=NO", nullptr};
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "c00000", srs, wkbPoint, const_cast<char**>(options));
        OGRFieldDefnH name = OGR_Fld_Create("name", OFTString);
        OGR_L_CreateField(layer, name, 1);
        OGR_Fld_Destroy(name);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, "x");
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, 1000, 340000);
        OGR_F_SetGeometryDirectly(feature, point);
        const OGRErr created = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (created != OGRERR_NONE) throw std::runtime_error("GDAL cannot write the first layer");
        OSRDestroySpatialReference(srs);
        GDALClose(ds);
        CPLPopErrorHandler();

        sqlite3* db = nullptr;
        if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + tmp);
        Exec(db, "BEGIN");
        for (int i = 1; i < classes; ++i) {
            char t[16];
            std::snprintf(t, sizeof t, "c%05d", i);
            const std::string table = t;
            Exec(db, "CREATE TABLE \"" + table +
                         "\" (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom POINT, name TEXT)");
            Exec(db, "INSERT INTO \"" + table + "\" (geom, name) SELECT geom, name FROM c00000");
            Exec(db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('" +
                         table + "', 'features', '" + table + "', 31256)");
            Exec(db,
                 "INSERT INTO gpkg_geometry_columns VALUES ('" + table + "', 'geom', 'POINT', 31256, 0, 0)");
            Exec(db, "INSERT INTO gpkg_ogr_contents VALUES ('" + table + "', 1)");
        }
        Exec(db, "COMMIT");
        sqlite3_close(db);
    });
    return file;
}

// Standard output goes to /dev/null while it lives.
class Silenced {
public:
    Silenced() : saved_(::dup(1)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~Silenced() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

void BM_Info_GDO(benchmark::State& state) {
    const std::string& file = ClassesFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int exitCode = 0;
        {
            Silenced quiet;
            exitCode = qz::gmhost::RunInfo({file});
        }
        if (exitCode != 0) state.SkipWithError("gmhost info failed");
    }
}

void BM_Info_GDAL(benchmark::State& state) {
    const std::string& file = ClassesFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GDALDatasetH ds =
            GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds) {
            state.SkipWithError("GDAL cannot open the file");
            break;
        }
        int64_t features = 0;
        for (int i = 0; i < GDALDatasetGetLayerCount(ds); ++i) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, i);
            OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
            for (int f = 0; f < OGR_FD_GetFieldCount(defn); ++f)
                benchmark::DoNotOptimize(OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, f)));
            benchmark::DoNotOptimize(OGR_L_GetGeomType(layer));
            benchmark::DoNotOptimize(OGR_L_GetSpatialRef(layer));
            features += OGR_L_GetFeatureCount(layer, 1);
        }
        benchmark::DoNotOptimize(features);
        GDALClose(ds);
    }
}

void Runs(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int classes : kSizes) b->Arg(classes);
    Runs(b);
}
void GdalSizes(benchmark::internal::Benchmark* b) {
    for (int classes : kGdalSizes) b->Arg(classes);
    Runs(b);
}

BENCHMARK(BM_Info_GDO)->Apply(Sizes);
BENCHMARK(BM_Info_GDAL)->Apply(GdalSizes);

class PerClass : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) {
                wall_[r.run_name.function_name][std::stoi(r.run_name.args)] = r.GetAdjustedRealTime();
                cpu_[r.run_name.function_name][std::stoi(r.run_name.args)] = r.GetAdjustedCPUTime();
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // On a shared machine the wall time carries other processes' load; the CPU time of this
        // process is given beside it.
        std::printf("\nMedian time per class (five runs), wall and CPU, and over that of %d classes:\n",
                    kSizes[0]);
        for (const auto& [name, bySize] : wall_) {
            const auto first = bySize.find(kSizes[0]);
            if (first == bySize.end()) continue;
            const double wallBase = first->second / kSizes[0], cpuBase = cpu_[name][kSizes[0]] / kSizes[0];
            for (const auto& [classes, ms] : bySize) {
                const double cpu = cpu_[name][classes];
                std::printf("%-14s %6d classes  wall %7.1f us %5.2fx  cpu %7.1f us %5.2fx\n", name.c_str(),
                            classes, 1000.0 * ms / classes, ms / classes / wallBase, 1000.0 * cpu / classes,
                            cpu / classes / cpuBase);
            }
        }
    }

private:
    // By benchmark and number of classes: milliseconds.
    std::map<std::string, std::map<int, double>> wall_, cpu_;
};

} // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    PerClass reporter;
    return qz::bench::RunWithRegisteredDataServer(argc, argv, "qz_info_bench", QZGDO_LIBRARY, reporter);
}
