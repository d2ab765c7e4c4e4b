// GeoPackages written by other tools, read whole through `gmhost` as a GIS operator reads
// them: a key of two columns, a view registered as a class, tables without an integer key,
// values another writer put in a column of another type, a class named with 120 characters
// and a BLOB column. `read --format csv` is compared with what `ogr2ogr -f CSV -lco
// GEOMETRY=AS_WKT` writes for the same layer; where GDAL reads otherwise the case says why.
// No run changes a byte of the file.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;

const std::string kLongName = "flurstuecke_der_katastralgemeinde_mit_einem_namen_der_laenger_ist_als_hundert_"
                              "zeichen_und_damit_abgeschnitten_wurde";

constexpr const char* kPoints = "WKT,name,height\n"
                                "\"POINT (1000 340000)\",a,10\n"
                                "\"POINT (1100 340050)\",b,20\n"
                                "\"POINT (1200 340100)\",c,30\n";

// What other writers add beside ogr2ogr's layer "points", each class listed in gpkg_contents.
constexpr const char* kForeignClasses = R"sql(
CREATE TABLE comp (a INTEGER, b TEXT, v TEXT, geom POINT, PRIMARY KEY (a, b));
INSERT INTO comp SELECT 1, 'x', 'first', geom FROM points WHERE fid = 1;
INSERT INTO comp SELECT 1, 'y', 'second', geom FROM points WHERE fid = 2;
CREATE VIEW keyview AS SELECT fid, name, geom FROM points WHERE height > 10;
CREATE VIEW plainview AS SELECT name, geom FROM points;
INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES
  ('comp', 'features', 'comp', 31256), ('keyview', 'features', 'keyview', 31256),
  ('plainview', 'features', 'plainview', 31256);
INSERT INTO gpkg_geometry_columns VALUES ('comp', 'geom', 'POINT', 31256, 0, 0),
  ('keyview', 'geom', 'POINT', 31256, 0, 0), ('plainview', 'geom', 'POINT', 31256, 0, 0);
CREATE TABLE textkey (code TEXT PRIMARY KEY, v REAL);
INSERT INTO textkey VALUES ('K1', 1.5), ('K2', 2.5);
CREATE TABLE nokey (name TEXT, n INTEGER);
INSERT INTO nokey VALUES ('p', 1), ('q', 2);
CREATE TABLE bad (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, b BOOLEAN, i INTEGER, r REAL, t TEXT);
INSERT INTO bad (b, i, r, t) VALUES (1, 5, 1.5, 'good'), ('yes', 'x', 'y', 'bad'), (0, 7, 2.5, 'after');
CREATE TABLE blobs (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT, bl BLOB);
INSERT INTO blobs (name, bl) VALUES ('three', x'00FF10'), ('none', NULL);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('textkey', 'attributes', 'textkey'),
  ('nokey', 'attributes', 'nokey'), ('bad', 'attributes', 'bad'), ('blobs', 'attributes', 'blobs');
)sql";

class ForeignGeoPackages : public qz::test::DataServerSuite<ForeignGeoPackages> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qzforeign"));

        file_ = dir_ + "/foreign.gpkg";
        const std::string csv = dir_ + "/points.csv";
        std::ofstream(csv) << kPoints;
        for (const std::string& layer : {std::string("points"), kLongName}) {
            std::vector<std::string> args = {"-f",     "GPKG",
                                             file_,    csv,
                                             "-nln",   layer,
                                             "-nlt",   "POINT",
                                             "-a_srs", "EPSG:31256",
                                             "-oo",    "GEOM_POSSIBLE_NAMES=WKT",
                                             "-oo",    "KEEP_GEOM_COLUMNS=NO",
                                             "-oo",    "AUTODETECT_TYPE=YES",
                                             "-lco",   "GEOMETRY_NAME=geom"};
            if (fs::exists(file_)) args.insert(args.begin(), "-update");
            const qz::test::ProcessResult made = qz::test::WriteWithOgr2Ogr(file_, args, {csv});
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
        qz::test::ExecSql(file_, kForeignClasses);
    }

    static Result Run(const std::vector<std::string>& args) { return qz::test::RunApart(args); }
    // What GDAL writes for the layer as CSV, with the filter options given.
    static std::string GdalCsv(const std::string& layer, const std::vector<std::string>& options = {}) {
        return qz::test::GdalCsv(dir_ + "/gdal.csv", file_, layer, options);
    }
    static std::string Sha256() { return Run({"sha256sum", file_}).out.substr(0, 64); }

    static std::string file_;
};

std::string ForeignGeoPackages::file_;

// ---- classes GDAL reads as we do.

struct CsvCase {
    const char* name;
    std::string layer;
    std::vector<std::string> gmhostArgs; // filter options for gmhost
    std::vector<std::string> ogrArgs;    // the same filter for ogr2ogr
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class ForeignGeoPackagesCsv : public ForeignGeoPackages, public ::testing::WithParamInterface<CsvCase> {};

TEST_P(ForeignGeoPackagesCsv, ReadAsCsvEqualsWhatGdalWrites) {
    const CsvCase& c = GetParam();
    std::vector<std::string> read = {QZ_GMHOST, "read", file_, c.layer, "--format", "csv"};
    read.insert(read.end(), c.gmhostArgs.begin(), c.gmhostArgs.end());
    const Result r = Run(read);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GdalCsv(c.layer, c.ogrArgs));
}

// Each class's columns all read, none taken for GDAL's feature id but the key GDAL takes.
const CsvCase kCsvCases[] = {
    {"composite_key", "comp", {}, {}},
    {"view_showing_its_tables_key", "keyview", {}, {}},
    {"view_without_key", "plainview", {}, {}},
    {"text_key", "textkey", {}, {}},
    {"no_key", "nokey", {}, {}},
    {"name_of_120_characters", kLongName, {}, {}},
    {"name_of_120_characters_bbox",
     kLongName,
     {"--bbox", "1050", "340000", "1250", "340200"},
     {"-spat", "1050", "340000", "1250", "340200"}},
};

INSTANTIATE_TEST_SUITE_P(Classes, ForeignGeoPackagesCsv, ::testing::ValuesIn(kCsvCases),
                         [](const ::testing::TestParamInfo<CsvCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- classes GDAL reads otherwise.

// GDAL reads 'yes' in a BOOLEAN, 'x' in an INTEGER and 'y' in a REAL column as 0, a number the
// file does not hold. The values read as Null, each with a warning naming record and field,
// and the record's other fields and the records after it read as stored.
TEST_F(ForeignGeoPackages, AValueThatIsNoneOfItsColumnsTypeIsNullWithAWarningNotZero) {
    const std::string warnings =
        "gmhost: warning: record 2, field b: Der Wert 'yes' in Spalte b ist kein Wahrheitswert; read as "
        "Null\n"
        "gmhost: warning: record 2, field i: Der Wert 'x' in Spalte i ist keine Zahl; read as Null\n"
        "gmhost: warning: record 2, field r: Der Wert 'y' in Spalte r ist keine Zahl; read as Null\n";
    const std::string gdal = GdalCsv("bad");
    EXPECT_NE(gdal.find("\"0\",\"0\",0,bad\n"), std::string::npos) << gdal;

    const Result csv = Run({QZ_GMHOST, "read", file_, "bad", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "b,i,r,t\n"
                       "\"1\",\"5\",1.5,good\n"
                       ",,,bad\n"
                       "\"0\",\"7\",2.5,after\n");
    EXPECT_EQ(csv.err, warnings);

    const Result text = Run({QZ_GMHOST, "read", file_, "bad"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Record 2\n"
                            "  fid (Long) = 2\n"
                            "  b (Boolean) = (null)\n"
                            "  i (Double) = (null)\n"
                            "  r (Double) = (null)\n"
                            "  t (Memo) = bad\n"
                            "Record 3\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.err, warnings);
}

// The data server serves no field for a BLOB attribute column: `info` names it, and `read`
// writes GDAL's columns with the BLOB column's cells empty, where GDAL writes the bytes in hex.
TEST_F(ForeignGeoPackages, ABlobColumnIsNamedAsNotServed) {
    const Result info = Run({QZ_GMHOST, "info", file_});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::size_t blobs = info.out.find("Feature class: blobs\n");
    ASSERT_NE(blobs, std::string::npos) << info.out;
    EXPECT_EQ(info.out.substr(blobs), "Feature class: blobs\n"
                                      "Geometry: None\n"
                                      "Key field: fid\n"
                                      "Record count: 2\n"
                                      "fid: Long, auto-increment\n"
                                      "name: Memo\n"
                                      "bl: not served (BLOB)\n");
    EXPECT_EQ(GdalCsv("blobs"), "name,bl\nthree,00FF10\nnone,\n");
    const Result csv = Run({QZ_GMHOST, "read", file_, "blobs", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "name,bl\nthree,\nnone,\n");
}

// A class another tool named in Latin-1, bytes that are not UTF-8: `info` lists it with those
// bytes escaped, and the name's own bytes open it, as GDAL opens it; the rows are GDAL's.
TEST_F(ForeignGeoPackages, AClassNamedInBytesThatAreNotUtf8OpensByItsName) {
    const std::string file = dir_ + "/latin1.gpkg";
    fs::copy_file(file_, file, fs::copy_options::overwrite_existing);
    const std::string name = "Stra\xDF"
                             "en_caf\xE9";
    qz::test::ExecSql(
        file, "CREATE TABLE \"" + name +
                  "\" (fid INTEGER PRIMARY KEY, name TEXT, geom POINT); "
                  "INSERT INTO \"" +
                  name +
                  "\" SELECT fid, name, geom FROM points; "
                  "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('" +
                  name + "', 'features', 'latin1', 31256); INSERT INTO gpkg_geometry_columns VALUES ('" +
                  name + "', 'geom', 'POINT', 31256, 0, 0);");
    const Result info = Run({QZ_GMHOST, "info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Feature class: Stra\\xdfen_caf\\xe9\nGeometry: Point (field geom)\n"),
              std::string::npos)
        << info.out;
    const Result csv = Run({QZ_GMHOST, "read", file, name, "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, qz::test::GdalCsv(dir_ + "/gdal.csv", file, name));
    EXPECT_EQ(csv.out,
              "WKT,name\n\"POINT (1000 340000)\",a\n\"POINT (1100 340050)\",b\n\"POINT (1200 340100)\",c\n");
}

// `info` names the key each class is read by: the row id of a table without an integer key,
// not the first column of its key as an auto-increment field; a view's key is its table's.
TEST_F(ForeignGeoPackages, InfoNamesTheKeyEachClassIsReadBy) {
    const Result info = Run({QZ_GMHOST, "info", file_});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.err, "");
    const auto block = [&](const std::string& name) {
        const std::size_t at = info.out.find("Feature class: " + name + "\n");
        if (at == std::string::npos) return std::string("(no class " + name + ")");
        return info.out.substr(at, info.out.find("\nFeature class: ", at + 1) - at);
    };
    EXPECT_EQ(block("comp"), "Feature class: comp\n"
                             "Geometry: Point (field geom)\n"
                             "Coordinate system: MGI / Austria GK East, SRID 31256\n"
                             "Key field: rowid\n"
                             "Record count: 2\n"
                             "rowid: Long, auto-increment\n"
                             "a: Double\n"
                             "b: Memo\n"
                             "v: Memo\n"
                             "geom: SpatialGeometry (Point)\n");
    EXPECT_NE(block("keyview").find("Key field: fid\n"), std::string::npos) << block("keyview");
    EXPECT_NE(block("plainview").find("Key field: (none)\n"), std::string::npos) << block("plainview");
    EXPECT_NE(block("nokey").find("Key field: rowid\n"), std::string::npos) << block("nokey");
    EXPECT_NE(block(kLongName).find("Geometry: Point (field geom)\nCoordinate system: MGI / Austria GK East, "
                                    "SRID 31256\nKey field: fid\n"),
              std::string::npos)
        << block(kLongName);
}

// ---- the file.

TEST_F(ForeignGeoPackages, ReadingEveryClassChangesNoByteOfTheFile) {
    const std::string before = Sha256();
    ::usleep(20000);
    std::vector<std::vector<std::string>> runs = {{QZ_GMHOST, "info", file_, "--count-views"}};
    for (const char* layer : {"comp", "keyview", "plainview", "textkey", "nokey", "bad", "blobs"}) {
        runs.push_back({QZ_GMHOST, "read", file_, layer});
        runs.push_back({QZ_GMHOST, "read", file_, layer, "--format", "csv"});
    }
    runs.push_back({QZ_GMHOST, "read", file_, kLongName, "--bbox", "0", "0", "2000", "400000"});
    for (const auto& run : runs) {
        const Result r = Run(run);
        EXPECT_EQ(r.exitCode, 0) << run[3] << ": " << r.err;
    }
    EXPECT_EQ(Sha256(), before);
    for (const char* side : {"-wal", "-journal", "-shm"}) EXPECT_FALSE(fs::exists(file_ + side)) << side;
}

} // namespace
