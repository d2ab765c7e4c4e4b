// The main job end to end: the data-server library registered into a fresh registry,
// GeoPackage files written by ogr2ogr from the text fixtures, and `gmhost info`/`read`
// run as a user runs them. GDAL is the oracle: `read --format csv` must equal what
// `ogr2ogr -f CSV -lco GEOMETRY=AS_WKT` writes for the same layer, line by line.
#include "tests/e2e/support/DataServerSuite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;
using qz::test::ReadAll;

// Every test here shares the one folder made in SetUpTestSuite, and the file helpers below reuse a
// file once it is in that folder, so a GeoPackage built by one test serves the later ones.
class MainJob : public qz::test::DataServerSuite<MainJob> {
protected:
    // ASSERT_NO_FATAL_FAILURE stops the suite's set-up at a fatal failure inside MakeFolder,
    // rather than going on as if the folder existed.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(MakeFolder("qzmainjob")); }

    // Standard output and standard error come back apart, so tests can require an empty err while
    // checking out.
    static Result Run(const std::vector<std::string>& args) { return qz::test::RunApart(args); }

    // ogr2ogr writing `file` from the fixture files `inputs` (a copy of what it wrote before from
    // the same arguments and files); what it said in err.
    static Result Ogr2Ogr(const std::string& file, const std::vector<std::string>& args,
                          const std::vector<std::string>& inputs) {
        // The fixture files are passed along with the arguments, so a file ogr2ogr already wrote
        // from the same arguments and inputs can be copied instead of written again.
        qz::test::ProcessResult r = qz::test::WriteWithOgr2Ogr(file, args, inputs);
        // What ogr2ogr printed goes into err and out stays empty, so a failed EXPECT that prints
        // r.err shows ogr2ogr's own message.
        return {r.exitCode, {}, std::move(r.output)};
    }

    // Fixtures are read from the source tree through QZ_SOURCE_DIR, not from the build folder.
    static std::string Fixture(const std::string& name) {
        return std::string(QZ_SOURCE_DIR) + "/tests/fixtures/mainjob/" + name;
    }

    // A GeoPackage (made once per suite) holding the fixture as a layer, written by ogr2ogr.
    static std::string LayerFile(const std::string& csv, const std::string& layer,
                                 const std::string& geometryType) {
        // The file name joins the CSV's name with a hash of the layer name, so "polygons",
        // "my.parcels" and "my.parcels x" from the one fixture become three files, and no dot or
        // blank from a layer name lands in a path.
        const std::string file =
            dir_ + "/" + csv + "-" + std::to_string(std::hash<std::string>{}(layer)) + ".gpkg";
        // Only the CSV and the layer name make up the key, so the first call for them decides the
        // geometry type every later call gets.
        if (fs::exists(file)) return file;
        // EPSG:31256 gives the layer its coordinate system; the two -oo options take the geometry
        // from the WKT column and drop that column as an attribute; GEOMETRY_NAME=geom names the
        // field that info reports as "(field geom)".
        std::vector<std::string> args = {"-f",     "GPKG",
                                         file,     Fixture(csv + ".csv"),
                                         "-nln",   layer,
                                         "-a_srs", "EPSG:31256",
                                         "-oo",    "GEOM_POSSIBLE_NAMES=WKT",
                                         "-oo",    "KEEP_GEOM_COLUMNS=NO",
                                         "-lco",   "GEOMETRY_NAME=geom"};
        // With an empty type, -nlt is left out and ogr2ogr picks the geometry type itself, as the
        // attribute-only fixtures need.
        if (!geometryType.empty()) {
            args.push_back("-nlt");
            args.push_back(geometryType);
        }
        const Result r = Ogr2Ogr(file, args, {Fixture(csv + ".csv")});
        // This is EXPECT, not ASSERT, because the function returns a value; a failed write still
        // returns the path, and the test fails again later when it opens the file.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return file;
    }

    // A GeoPackage with the table of types.sql beside a layer of points.
    static std::string TypesFile() {
        // Made once, like LayerFile: a later call finds the file and skips the copy, which would
        // otherwise fail on an existing target.
        const std::string file = dir_ + "/types.gpkg";
        if (fs::exists(file)) return file;
        // The point layer is copied, not written into, so the cached points file stays as it was
        // for other cases.
        fs::copy_file(LayerFile("points", "points", "POINT"), file);
        // types.sql is run on the copy, adding tables such as codes, types_float and types_blob
        // beside the points.
        qz::test::ExecSql(file, ReadAll(Fixture("types.sql")));
        return file;
    }
};

// getline adds no empty line for a final newline: "a\nb\n" gives {"a", "b"}, the same as "a\nb".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ExpectSameLines(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> e = Lines(expected), a = Lines(actual);
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        // Line numbers in the message count from 1; the actual value comes first and the expected
        // second, as gtest prints them.
        EXPECT_EQ(i < a.size() ? a[i] : "(no line)", i < e.size() ? e[i] : "(no line)") << "line " << i + 1;
    }
}

// ---- read --format csv equals ogr2ogr -f CSV.

struct CsvCase {
    const char* name;
    // Any value but "types" is the base name of a CSV file; "types" picks TypesFile, and the layer
    // then names one of the tables types.sql made.
    const char* fixture;                 // the CSV under tests/fixtures/mainjob; "types" for types.sql
    const char* layer;                   // its layer name
    // An empty string leaves the type to ogr2ogr.
    const char* geometryType;            // ogr2ogr -nlt
    // These and ogrArgs must state the same filter in each tool's spelling, for example --bbox
    // against -spat.
    std::vector<std::string> gmhostArgs; // filter options for gmhost
    std::vector<std::string> ogrArgs;    // the same filter for ogr2ogr
    // "Points" against the layer "points" checks that gmhost finds a class named in other letter
    // case.
    const char* gmhostClass = nullptr;   // the class as gmhost is told it, when not the layer's name
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobCsv : public MainJob, public ::testing::WithParamInterface<CsvCase> {
protected:
    // Shared by MainJobCsv and MainJobCsvDataServer, so the disabled cases run exactly the same
    // check once enabled.
    void ExpectCsvAsGdalWrites(const CsvCase& c);
};

void MainJobCsv::ExpectCsvAsGdalWrites(const CsvCase& c) {
    const std::string file =
        std::string(c.fixture) == "types" ? TypesFile() : LayerFile(c.fixture, c.layer, c.geometryType);
    // The expected file is named after the case and removed first, so no CSV left from an earlier
    // run can stand in for what ogr2ogr writes now.
    const std::string expectedFile = dir_ + "/" + c.name + ".csv";
    fs::remove(expectedFile);
    // ogr2ogr takes the target before the source; GEOMETRY=AS_WKT writes the geometry as a quoted
    // WKT column first, the form gmhost's CSV must match.
    std::vector<std::string> ogr = {"ogr2ogr",         "-f",         "CSV", "-lco",
                                    "GEOMETRY=AS_WKT", expectedFile, file,  c.layer};
    ogr.insert(ogr.end(), c.ogrArgs.begin(), c.ogrArgs.end());
    const Result oracle = Run(ogr);
    // Without GDAL's file there is nothing to compare against, so the case stops here.
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;

    // gmhost is given the case's gmhostClass when set, and otherwise the same layer ogr2ogr read.
    std::vector<std::string> read = {QZ_GMHOST,  "read", file, c.gmhostClass ? c.gmhostClass : c.layer,
                                     "--format", "csv"};
    read.insert(read.end(), c.gmhostArgs.begin(), c.gmhostArgs.end());
    const Result r = Run(read);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A read that matches but prints a warning still fails.
    EXPECT_EQ(r.err, "");
    // The oracle's text is the expected side; every line is compared, so a difference in quoting
    // or number format shows with its line number.
    ExpectSameLines(ReadAll(expectedFile), r.out);
}

TEST_P(MainJobCsv, ReadAsCsvEqualsWhatGdalWrites) {
    ExpectCsvAsGdalWrites(GetParam());
}

// Cases the data server does not read as GDAL does; each says why.
class MainJobCsvDataServer : public MainJobCsv {};

// gtest skips tests whose names begin with DISABLED_, unless they are asked for with
// --gtest_also_run_disabled_tests.
TEST_P(MainJobCsvDataServer, DISABLED_ReadAsCsvEqualsWhatGdalWrites) {
    ExpectCsvAsGdalWrites(GetParam());
}

// Each case's name becomes its test name and the name of its expected CSV, so names must differ
// from each other.
const CsvCase kCsvCases[] = {
    {"points", "points", "points", "POINT", {}, {}},
    {"texts_quoted_where_gdal_quotes_them", "texts", "texts", "POINT", {}, {}},
    {"lines", "lines", "lines", "LINESTRING", {}, {}},
    {"polygons_with_holes", "polygons", "polygons", "POLYGON", {}, {}},
    {"multipolygons", "multipolygons", "multipolygons", "MULTIPOLYGON", {}, {}},
    {"points_z", "points_z", "points_z", "POINT25D", {}, {}},
    {"lines_z", "lines_z", "lines_z", "LINESTRING25D", {}, {}},
    {"polygons_z", "polygons_z", "polygons_z", "POLYGON25D", {}, {}},
    {"name_with_dot_and_blank", "polygons", "my.parcels x", "POLYGON", {}, {}},
    {"name_with_dot", "polygons", "my.parcels", "POLYGON", {}, {}},
    {"empty_and_null_geometries", "empty_null", "empty_null", "POINT", {}, {}},
    {"every_attribute_type_gdo_has", "types", "types", "", {}, {}},
    {"integers_beyond_32_bits", "integer64", "integer64", "", {}, {}},
    {"single_column_with_null", "types", "codes", "", {}, {}},
    {"class_named_in_other_letter_case", "points", "points", "POINT", {}, {}, "Points"},
    {"attribute_filter",
     "points",
     "points",
     "POINT",
     {"--where", "height > 100"},
     {"-where", "height > 100"}},
    {"bbox_filter",
     "polygons",
     "polygons",
     "POLYGON",
     {"--bbox", "1150", "340000", "1500", "340030"},
     {"-spat", "1150", "340000", "1500", "340030"}},
};

// Run only by the disabled suite; each comment gives the way the data server's read differs from
// GDAL's.
const CsvCase kDataServerCases[] = {
    // The data server's geometry blob holds no M: every M is read as 0 (GDAL reads 10, 20).
    {"lines_m", "lines_m", "lines_m", "LINESTRINGM", {}, {}},
    {"points_zm", "points_zm", "points_zm", "POINTZM", {}, {}},
    // The data server reads FLOAT, which GeoPackage defines as 4-byte, as an 8-byte Double.
    {"float_column", "types", "types_float", "", {}, {}},
    // The data server hands out no field for a BLOB column.
    {"blob_column", "types", "types_blob", "", {}, {}},
};

// gtest takes the case's name as the test name; it must consist of letters, digits and underscores
// only.
INSTANTIATE_TEST_SUITE_P(DataServer, MainJobCsvDataServer, ::testing::ValuesIn(kDataServerCases),
                         [](const ::testing::TestParamInfo<CsvCase>& p) {
                             return std::string(p.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Layers, MainJobCsv, ::testing::ValuesIn(kCsvCases),
                         [](const ::testing::TestParamInfo<CsvCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- Errors.

struct ErrorCase {
    const char* name;
    std::vector<std::string> args; // after gmhost; FILE is replaced by the case's file
    // "layer" and "types" reuse the suite's GeoPackages; "missing" names a path that is never
    // made.
    const char* file;              // made by the case: "missing", "text", "empty", "sqlite", "layer"
    // In the table, 2 marks wrong usage on the command line and 1 a failure with the file or the
    // filter.
    int exitCode;
    // Matched as a substring, so a case can name only the part that matters, such as
    // "gpkg_contents".
    const char* message; // part of standard error
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobErrors : public MainJob, public ::testing::WithParamInterface<ErrorCase> {
protected:
    static std::string CaseFile(const std::string& kind) {
        const std::string file = dir_ + "/" + kind + ".case";
        // Returned before the existence check, since this path must never exist.
        if (kind == "missing") return dir_ + "/no-such-file.gpkg";
        if (kind == "layer") return LayerFile("points", "points", "POINT");
        if (kind == "types") return TypesFile();
        // Files of the other kinds are made once and kept for later cases.
        if (fs::exists(file)) return file;
        // Text shaped like CSV, so the open fails on the format and not on an empty or unreadable
        // file.
        if (kind == "text") std::ofstream(file) << "parcel,owner\n1,Huber\n";
        // A file of zero bytes.
        if (kind == "empty") std::ofstream(file).flush();
        // A valid SQLite database with an ordinary table but no GeoPackage catalogue, so the error
        // has to name gpkg_contents.
        if (kind == "sqlite") {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "CREATE TABLE parcels(id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr,
                         nullptr);
            sqlite3_close(db);
        }
        return file;
    }
};

TEST_P(MainJobErrors, FailsWithAClearMessageAndItsExitCode) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args = {QZ_GMHOST};
    // Every "FILE" is replaced, so info_with_two_files passes the same GeoPackage twice.
    for (const std::string& a : c.args) args.push_back(a == "FILE" ? CaseFile(c.file) : a);
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A crash or a sanitizer report fails the case even when the exit code and message happen to
    // match.
    EXPECT_EQ(r.err.find("Segmentation"), std::string::npos);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

const ErrorCase kErrorCases[] = {
    {"info_missing_file", {"info", "FILE"}, "missing", 1, "No such file"},
    {"read_missing_file", {"read", "FILE", "points"}, "missing", 1, "No such file"},
    {"text_file", {"info", "FILE"}, "text", 1, "is not opened as a GeoPackage"},
    {"empty_file", {"read", "FILE", "points"}, "empty", 1, "is not opened as a GeoPackage"},
    {"sqlite_without_catalogue", {"info", "FILE"}, "sqlite", 1, "gpkg_contents"},
    {"unknown_class", {"read", "FILE", "roads"}, "layer", 1, "has no feature class 'roads'"},
    {"filter_naming_no_column",
     {"read", "FILE", "points", "--where", "no_such_column = 1"},
     "layer",
     1,
     "no_such_column"},
    {"filter_that_is_no_sql", {"read", "FILE", "points", "--where", "height >"}, "layer", 1, "gmhost: "},
    {"bbox_on_a_table_without_geometry",
     {"read", "FILE", "codes", "--bbox", "0", "0", "1", "1"},
     "types",
     1,
     "the feature class 'codes' has no geometry"},
    {"read_without_class", {"read", "FILE"}, "layer", 2, "takes a file and a feature class"},
    {"unknown_format",
     {"read", "FILE", "points", "--format", "xml"},
     "layer",
     2,
     "--format takes text or csv"},
    {"bbox_short", {"read", "FILE", "points", "--bbox", "1", "2", "3"}, "layer", 2, "--bbox takes"},
    {"bbox_not_a_number", {"read", "FILE", "points", "--bbox", "1", "2", "x", "4"}, "layer", 2, "no number"},
    {"unknown_option", {"read", "FILE", "points", "--sql", "3"}, "layer", 2, "unknown option '--sql'"},
    {"info_with_two_files", {"info", "FILE", "FILE"}, "layer", 2, "'info' takes"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MainJobErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- Read-only.

struct FileState {
    std::string sha256;
    // Zero-initialised, so a failed stat leaves both states equal only if it fails both times.
    struct timespec mtime {};
    bool operator==(const FileState& o) const {
        // Both the content hash and the nanosecond modification time must match: a write that
        // restores the same bytes still changes the time.
        return sha256 == o.sha256 && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

TEST_F(MainJob, InfoAndReadChangeNoByteOfTheFile) {
    const std::string file = dir_ + "/readonly.gpkg";
    // Overwriting gives each run a fresh copy, so nothing from an earlier run counts as a change.
    fs::copy_file(LayerFile("polygons", "polygons", "POLYGON"), file, fs::copy_options::overwrite_existing);
    const auto state = [&] {
        FileState s;
        // sha256sum prints the 64-character hex digest before the file name, so the first 64
        // characters are the hash.
        s.sha256 = Run({"sha256sum", file}).out.substr(0, 64);
        struct stat st {};
        ::stat(file.c_str(), &st);
        // st_mtim keeps nanoseconds, which the 20 ms wait below relies on to show a write.
        s.mtime = st.st_mtim;
        return s;
    };
    const FileState before = state();
    ::usleep(20000); // a write would now show in the modification time
    const std::vector<std::vector<std::string>> runs = {
        {QZ_GMHOST, "info", file},
        {QZ_GMHOST, "read", file, "polygons"},
        {QZ_GMHOST, "read", file, "polygons", "--format", "csv", "--where", "area > 2000"},
        {QZ_GMHOST, "read", file, "polygons", "--bbox", "1000", "340000", "1100", "340100"},
    };
    for (const auto& run : runs) {
        const Result r = Run(run);
        // run[1] is the verb, which tells the failing run apart.
        EXPECT_EQ(r.exitCode, 0) << run[1] << ": " << r.err;
    }
    EXPECT_TRUE(state() == before) << "the file was changed";
    // A reader that opens a journal or the write-ahead log would leave such files beside the
    // GeoPackage.
    for (const char* side : {"-wal", "-journal", "-shm"}) EXPECT_FALSE(fs::exists(file + side)) << side;
}

// An Access warehouse is opened through its own registry entry, chosen by the extension, and
// read by the same verbs without a byte changed.
TEST_F(MainJob, TheAccessSampleIsReadThroughItsOwnEntryAndKeptUnchanged) {
    const std::string file = dir_ + "/kataster.mdb";
    // The test works on a copy, so its hash check cannot touch the sample itself.
    fs::copy_file(QZ_ACCESS_SAMPLE, file, fs::copy_options::overwrite_existing);
    const std::string before = Run({"sha256sum", file}).out.substr(0, 64);
    const Result info = Run({QZ_GMHOST, "info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The extension .mdb sends the file to the Access data server, not the GeoPackage one.
    EXPECT_NE(info.out.find("Data server: QZGDO.Access"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Feature class: Grenzpunkte"), std::string::npos) << info.out;
    const Result csv = Run({QZ_GMHOST, "read", file, "Grenzpunkte", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    // Text attributes are quoted and numbers are not, and each geometry comes first as quoted WKT.
    EXPECT_EQ(csv.out, "WKT,Nummer,Hoehe\n"
                       "\"POINT (15230.5 339810.25)\",\"1203\",182.5\n"
                       "\"POINT (15242.0 339822.75)\",\"1204\",183.25\n"
                       "\"POINT (15260.125 339801.0)\",\"1205\",181\n");
    EXPECT_EQ(Run({"sha256sum", file}).out.substr(0, 64), before);
    const std::string text = dir_ + "/notes.mdb";
    // A text file with the .mdb extension still goes to the Access entry, so its error must name
    // an Access warehouse, not a GeoPackage.
    std::ofstream(text) << "no database\n";
    const Result notAWarehouse = Run({QZ_GMHOST, "info", text});
    EXPECT_EQ(notAWarehouse.exitCode, 1);
    EXPECT_NE(notAWarehouse.err.find("is not opened as an Access warehouse"), std::string::npos)
        << notAWarehouse.err;
}

// ---- info.

TEST_F(MainJob, InfoListsEveryFeatureClassWithGeometryCoordinateSystemKeyCountAndFields) {
    const std::string file = dir_ + "/info.gpkg";
    fs::remove(file);
    fs::copy_file(LayerFile("polygons", "polygons", "POLYGON"), file);
    // -update adds points_z to the copied file, so info has two classes to list.
    Ogr2Ogr(file,
            {"-update", "-f", "GPKG", file, Fixture("points_z.csv"), "-nln", "points_z", "-nlt", "POINT25D",
             "-a_srs", "EPSG:31256", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-lco",
             "GEOMETRY_NAME=geom"},
            {Fixture("points_z.csv")});
    const Result r = Run({QZ_GMHOST, "info", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    const std::size_t polygons = out.find("Feature class: polygons\n");
    const std::size_t points = out.find("Feature class: points_z\n");
    ASSERT_NE(polygons, std::string::npos) << out;
    ASSERT_NE(points, std::string::npos) << out;
    // Each block runs from its class's header to the other's when the other comes after it, and to
    // the end when it does not: with polygons at 0 and points_z at 400, the polygon block is
    // characters 0 to 399 and the point block runs from 400 to the end.
    const std::string polygonBlock =
        out.substr(polygons, points > polygons ? points - polygons : std::string::npos);
    const std::string pointBlock =
        out.substr(points, polygons > points ? polygons - points : std::string::npos);
    EXPECT_NE(polygonBlock.find("Geometry: Areal (field geom)"), std::string::npos) << polygonBlock;
    EXPECT_NE(polygonBlock.find("Key field: fid"), std::string::npos) << polygonBlock;
    EXPECT_NE(polygonBlock.find("Record count: 3"), std::string::npos) << polygonBlock;
    EXPECT_NE(polygonBlock.find("parcel: Memo"), std::string::npos) << polygonBlock;
    EXPECT_NE(polygonBlock.find("area: Long"), std::string::npos) << polygonBlock;
    EXPECT_NE(polygonBlock.find("Coordinate system: MGI / Austria GK East, SRID 31256\n"), std::string::npos)
        << polygonBlock;
    EXPECT_NE(pointBlock.find("Geometry: Point Z (field geom)"), std::string::npos) << pointBlock;
    EXPECT_NE(pointBlock.find("Record count: 2"), std::string::npos) << pointBlock;
}

// A coordinate system the host cannot read costs its own class the system and nothing else:
// the file opens, the warning names the row (never a temporary file), both classes read.
TEST_F(MainJob, AnUnreadableCoordinateSystemRowIsAWarningAndCostsOnlyItsClass) {
    const std::string file = dir_ + "/badsrs.gpkg";
    fs::copy_file(LayerFile("polygons", "polygons", "POLYGON"), file, fs::copy_options::overwrite_existing);
    // EPSG:31287 gives points_z a coordinate system of its own, so breaking that one row leaves
    // polygons' 31256 alone.
    Ogr2Ogr(file,
            {"-update", "-f", "GPKG", file, Fixture("points_z.csv"), "-nln", "points_z", "-nlt", "POINT25D",
             "-a_srs", "EPSG:31287", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-lco",
             "GEOMETRY_NAME=geom"},
            {Fixture("points_z.csv")});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The definition is replaced by text the host cannot read, and srs_name is changed to the name
    // the warning must show.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE gpkg_spatial_ref_sys SET srs_name = 'Kaputt', definition = 'undefined' "
                           "WHERE srs_id = 31287",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const Result info = Run({QZ_GMHOST, "info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.err.find("gmhost: warning: Koordinatensystem srs_id 31287 (\"Kaputt\")"),
              std::string::npos)
        << info.err;
    // A warning that names a temporary .prj file would show the host's own workings instead of the
    // file's row.
    EXPECT_EQ(info.err.find(".prj"), std::string::npos) << info.err;
    EXPECT_NE(info.out.find("Coordinate system: MGI / Austria GK East, SRID 31256\n"), std::string::npos)
        << info.out;
    // The class keeps its SRID without a name; the other class keeps its full coordinate system.
    EXPECT_NE(info.out.find("Coordinate system: SRID 31287\n"), std::string::npos) << info.out;
    const Result points = Run({QZ_GMHOST, "read", file, "points_z", "--format", "csv"});
    EXPECT_EQ(points.exitCode, 0) << points.err;
    // The header and the two records of points_z give three lines.
    EXPECT_EQ(std::count(points.out.begin(), points.out.end(), '\n'), 3) << points.out;
}

// ---- read as text.

TEST_F(MainJob, ReadAsTextShowsEveryFieldAndTheGeometryPerRecord) {
    const Result r = Run({QZ_GMHOST, "read", LayerFile("points", "points", "POINT"), "points"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The field types are Long and Memo, and a quote inside a text value is shown as it stands.
    EXPECT_NE(r.out.find("Record 2\n  fid (Long) = 2\n  name (Memo) = Mark \"A\", north\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  geom = POINT (1050 340075)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 record(s)\n"), std::string::npos) << r.out;
}

// ---- The demo's edit.

TEST_F(MainJob, TheDemoEditIsLoggedAndGdalReadsWhatItWrote) {
    const std::string file = dir_ + "/demo.gpkg";
    // The helper returns an error text; anything in it stops the test before the edit runs.
    ASSERT_EQ(qz::test::WriteDemoEditLayers(file), "");
    const Result edit = Run({QZ_DEMO_EDIT, file});
    ASSERT_EQ(edit.exitCode, 0) << edit.out << edit.err;
    // One log row per edit, in the order made: two updates, then the insert.
    const std::size_t parcel = edit.out.find("2 update  parcels         2\n");
    const std::size_t moved = edit.out.find("2 update  survey_points   4\n");
    const std::size_t added = edit.out.find("1 insert  survey_points   5\n");
    EXPECT_NE(parcel, std::string::npos) << edit.out;
    EXPECT_NE(moved, std::string::npos) << edit.out;
    EXPECT_NE(added, std::string::npos) << edit.out;
    // Comparing the positions of the three lines checks the order in the log, not just that each
    // line is there.
    EXPECT_TRUE(parcel < moved && moved < added) << edit.out;

    // /vsistdout/ makes ogr2ogr write the CSV to standard output, so GDAL, not gmhost, reads what
    // the edit wrote.
    const Result points =
        Run({"ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_WKT", "/vsistdout/", file, "survey_points"});
    EXPECT_NE(points.out.find("\"POINT Z (1320.5 340000.25 178.95)\",GP-4,"), std::string::npos)
        << points.out;
    EXPECT_NE(points.out.find("\"POINT Z (1260 340050 180.5)\",GP-5,2024/03/13,0.01"), std::string::npos)
        << points.out;
    const Result parcels =
        Run({"ogr2ogr", "-f", "CSV", "/vsistdout/", file, "parcels", "-where", "parcel_no = '101/2'"});
    EXPECT_NE(parcels.out.find(",Wohngebiet"), std::string::npos) << parcels.out;
}

} // namespace
