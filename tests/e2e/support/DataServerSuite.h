#pragma once
// The suites that run gmhost over GeoPackage files of their own, as a user runs it from a shell:
// the data server registered once per suite into a fresh folder that also holds the files, each
// run's standard output and error read apart, the files written by ogr2ogr and changed with
// SQLite as another writer would change them. QZ_GMHOST and QZGDO_LIBRARY name the built host
// and data server.
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {

// A run's exit status as a shell reports it (128 + the signal that ended it), its standard
// output and error apart.
struct RunResult {
    int exitCode = -1;
    std::string out, err;
    double seconds = 0;     // from the start to the end
    double afterSignal = 0; // from the signal to the end
};

inline RunResult Apart(ProcessResult r) {
    return {r.ShellStatus(), std::move(r.output), std::move(r.error), r.seconds, r.afterSignal};
}

// Runs the program with its arguments, standard output and error apart.
inline RunResult RunApart(const std::vector<std::string>& args, ProcessOptions options = {}) {
    options.mergeErrors = false;
    return Apart(RunProcess(args, options));
}

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the SQL on the SQLite file, as a writer other than GDAL changes a GeoPackage.
inline void ExecSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A GeoPackage of two points (layer "points", a name each) that ogr2ogr writes from `csv`,
// which is written first.
inline void WriteTwoPoints(const std::string& file, const std::string& csv) {
    std::ofstream(csv) << "WKT,name\n\"POINT (1050 340075)\",a\n\"POINT (1100 340100)\",b\n";
    EXPECT_EQ(WriteWithOgr2Ogr(file,
                               {"-f", "GPKG", file, csv, "-nln", "points", "-a_srs", "EPSG:31256", "-oo",
                                "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"},
                               {csv})
                  .exitCode,
              0);
}

// The demo's parcels and survey points (samples/geopackage) as ogr2ogr writes them into `file`,
// which is replaced: what the demo's editor edits. ogr2ogr's failure, empty when it wrote both.
inline std::string WriteDemoEditLayers(const std::string& file) {
    std::filesystem::remove(file);
    const std::string samples = std::string(QZ_SOURCE_DIR) + "/samples/geopackage/";
    for (const char* layer : {"parcels", "survey_points"}) {
        std::vector<std::string> args = {"-f",     "GPKG",
                                         file,     samples + layer + ".csv",
                                         "-nln",   layer,
                                         "-nlt",   std::string(layer) == "parcels" ? "POLYGON" : "POINT25D",
                                         "-a_srs", "EPSG:31256",
                                         "-oo",    "GEOM_POSSIBLE_NAMES=WKT",
                                         "-oo",    "KEEP_GEOM_COLUMNS=NO",
                                         "-lco",   "GEOMETRY_NAME=geom"};
        if (std::filesystem::exists(file)) args.push_back("-update");
        const ProcessResult r = WriteWithOgr2Ogr(file, args, {samples + layer + ".csv"});
        if (r.exitCode != 0) return r.output;
    }
    return {};
}

// What ogr2ogr writes as CSV, the geometry as WKT, for `layer` of `file` with the filter
// `options`: GDAL's reading, which `gmhost read --format csv` is held against. `csvFile` is
// where it writes.
inline std::string GdalCsv(const std::string& csvFile, const std::string& file, const std::string& layer,
                           const std::vector<std::string>& options = {}) {
    std::filesystem::remove(csvFile);
    std::vector<std::string> args = {"ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_WKT", csvFile, file, layer};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ReadAll(csvFile);
}

#if defined(QZ_GMHOST) && defined(QZGDO_LIBRARY)
// A suite whose cases share the folder dir_, made when the suite starts (its name from the
// suite's prefix) with the data server registered into it, and removed when the suite ends.
// Each suite (the template's argument) has a folder of its own, also where two suites run in
// one program.
template <class Suite> class DataServerSuite : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE from the suite's SetUpTestSuite.
    static void MakeFolder(const std::string& prefix) {
        std::string failure;
        dir_ = MakeRegisteredFolder(prefix, QZ_GMHOST, {QZGDO_LIBRARY}, failure);
        ASSERT_FALSE(dir_.empty()) << failure;
    }
    static void TearDownTestSuite() { RemoveRegisteredFolder(dir_); }

    static inline std::string dir_;
};
#endif

} // namespace qz::test
