// `gmhost read --format csv` beside `ogr2ogr -f CSV -lco GEOMETRY=AS_WKT` on layers GDAL wrote
// with a BLOB column, with empty geometries, with date-times, with curves and a collection of
// points, and with texts holding a NUL byte: equal, but for the differences the README names,
// each applied here to GDAL's text and nothing else.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The cells of one CSV line (no line breaks inside cells), quotes kept as written.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            cells.emplace_back();
            continue;
        }
        cells.back() += c;
    }
    return cells;
}

// The CSV text with every cell of the named column emptied, the header kept.
std::string WithColumnEmptied(const std::string& csv, const std::string& column) {
    std::istringstream in(csv);
    std::string out, line;
    std::getline(in, line);
    const std::vector<std::string> header = Cells(line);
    std::size_t at = header.size();
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == column) at = i;
    EXPECT_LT(at, header.size()) << "GDAL wrote no column " << column;
    out += line + "\n";
    while (std::getline(in, line)) {
        std::vector<std::string> cells = Cells(line);
        if (at < cells.size()) cells[at].clear();
        std::string joined;
        for (std::size_t i = 0; i < cells.size(); ++i) joined += (i ? "," : "") + cells[i];
        out += joined + "\n";
    }
    return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class GmHostCsv : public qz::test::DataServerSuite<GmHostCsv> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qzgmhostcsv"));
        file_ = dir_ + "/gaps.gpkg";
        const struct {
            const char* layer;
            const char* type;
            const char* rows;
        } layers[] = {
            {"points", "POINT", "\"POINT (1000 340000)\",present\n\"POINT EMPTY\",empty\n,null\n"},
            {"polygons", "POLYGON",
             "\"POLYGON ((1000 340000,1100 340000,1100 340100,1000 340000))\",present\n\"POLYGON "
             "EMPTY\",empty\n,"
             "null\n"},
            {"multipolygons", "MULTIPOLYGON",
             "\"MULTIPOLYGON (((1000 340000,1100 340000,1100 340100,1000 340000)))\",present\n"
             "\"MULTIPOLYGON EMPTY\",empty\n"},
            {"points_z", "POINT25D", "\"POINT Z (1000 340000 12.5)\",present\n\"POINT Z EMPTY\",empty\n"},
        };
        for (const auto& l : layers) {
            const std::string csv = dir_ + "/" + l.layer + ".csv";
            std::ofstream(csv) << "WKT,name\n" << l.rows;
            Ogr2Ogr({"-f", "GPKG", file_, csv, "-nln", l.layer, "-nlt", l.type, "-a_srs", "EPSG:31256", "-oo",
                     "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"},
                    {csv});
        }
        // Date-times as GDAL writes them: in UTC, with an offset (this one moves the day), with
        // no zone, with a fraction of a second, none; at midnight; and a DATE column.
        const struct {
            const char* layer;
            const char* rows;
        } dates[] = {
            {"dates", "\"POINT (1000 340000)\",2024-05-01T10:00:00Z,utc\n"
                      "\"POINT (1010 340000)\",2024-05-01T01:30:00+02:00,offset\n"
                      "\"POINT (1020 340000)\",2024-05-01T12:00:00,no zone\n"
                      "\"POINT (1030 340000)\",2024-05-01T13:00:00.250Z,fraction\n"
                      "\"POINT (1040 340000)\",,null\n"},
            {"dates_at_midnight", "\"POINT (1000 340000)\",2024-05-02T00:00:00Z,midnight\n"},
            {"days", "\"POINT (1000 340000)\",2024-05-02,day\n\"POINT (1010 340000)\",,null\n"},
        };
        for (const auto& d : dates) {
            const std::string csv = dir_ + "/" + d.layer + ".csv";
            std::ofstream(csv) << "WKT,zeit,name\n" << d.rows;
            Ogr2Ogr({"-f", "GPKG", file_, csv, "-nln", d.layer, "-nlt", "POINT", "-a_srs", "EPSG:31256",
                     "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                     "AUTODETECT_TYPE=YES"},
                    {csv});
        }
        // BLOB columns GDAL writes from binary values: beside a geometry, and as the second
        // of two attribute columns.
        Ogr2Ogr(
            {"-f", "GPKG", file_, file_, "-dialect", "SQLite", "-sql",
             "SELECT geom, name, CASE WHEN name = 'present' THEN X'00FF10' ELSE NULL END AS bl FROM points",
             "-nln", "blobs", "-nlt", "POINT"},
            {});
        Ogr2Ogr({"-f", "GPKG", file_, file_, "-dialect", "SQLite", "-sql",
                 "SELECT name, X'CAFE' AS bl FROM points", "-nln", "blob_attributes", "-nlt", "NONE"},
                {});
        // Curves and a collection of points in a GEOMETRY column, as GDAL writes them.
        {
            const std::string csv = dir_ + "/shapes.csv";
            std::ofstream(csv)
                << "WKT,name\n"
                   "\"GEOMETRYCOLLECTION (POINT (1000 340000),POINT (1010 340010))\",points\n"
                   "\"COMPOUNDCURVE (CIRCULARSTRING (1000 340000,1010 340010,1020 340000))\",one arc\n"
                   "\"CIRCULARSTRING (1000 340000,1003 340009,1020 340000)\",arc\n";
            Ogr2Ogr({"-f", "GPKG", file_, csv, "-nln", "shapes", "-nlt", "GEOMETRY", "-a_srs", "EPSG:31256",
                     "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"},
                    {csv});
        }
        // Texts holding a NUL byte, as another writer leaves them: a BLOB in the TEXT column,
        // a text cast from one, and a text that GDAL quotes for what comes before its NUL.
        qz::test::ExecSql(
            file_, "CREATE TABLE nul_texts (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT);"
                   "INSERT INTO nul_texts (name) VALUES (X'610062'), (CAST(X'610062' AS TEXT)), "
                   "('x,' || CAST(X'0062' AS TEXT)), ('plain');"
                   "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                   "('nul_texts', 'attributes', 'nul_texts');");
        // A GEOMETRY column holding GDAL's empty point, polygon, line and multi-line.
        qz::test::ExecSql(
            file_, "CREATE TABLE mixed (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom GEOMETRY, "
                   "name TEXT);"
                   "INSERT INTO mixed (geom, name) SELECT geom, name FROM points WHERE fid <= 2;"
                   "INSERT INTO mixed (geom, name) SELECT geom, 'polygon ' || name FROM polygons "
                   "WHERE fid = 2;"
                   "INSERT INTO mixed (geom, name) VALUES "
                   "(X'47500011187A0000010200000000000000', 'line empty'), "
                   "(X'47500011187A0000010500000000000000', 'multi-line empty');"
                   "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES "
                   "('mixed', 'features', 'mixed', 31256);"
                   "INSERT INTO gpkg_geometry_columns VALUES ('mixed', 'geom', 'GEOMETRY', 31256, 0, 0);");
    }

    static void Ogr2Ogr(std::vector<std::string> args, const std::vector<std::string>& inputs) {
        if (fs::exists(file_)) args.insert(args.begin(), "-update");
        const qz::test::ProcessResult made = qz::test::WriteWithOgr2Ogr(file_, args, inputs);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    static std::string GdalCsv(const std::string& layer) {
        return qz::test::GdalCsv(dir_ + "/" + layer + ".gdal.csv", file_, layer);
    }

    static std::string file_;
};

std::string GmHostCsv::file_;

struct GapCase {
    const char* name;
    const char* layer;
    const char* emptiedColumn;                                 // a BLOB column: not served
    std::vector<std::pair<std::string, std::string>> replaced; // in GDAL's text, as the README names
    const char* gdalHolds = nullptr;                           // GDAL's text holds this (the case is real)
};

void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostCsvGaps : public GmHostCsv, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GmHostCsvGaps, ReadAsCsvEqualsWhatGdalWritesButForTheNamedDifferences) {
    const GapCase& c = GetParam();
    std::string expected = GdalCsv(c.layer);
    if (c.gdalHolds) {
        EXPECT_NE(expected.find(c.gdalHolds), std::string::npos) << expected;
    }
    if (c.emptiedColumn) expected = WithColumnEmptied(expected, c.emptiedColumn);
    for (const auto& [from, to] : c.replaced) expected = Replaced(expected, from, to);
    qz::test::ProcessOptions apart;
    apart.mergeErrors = false;
    // A busy machine may make a step take long: the host's report of it is no difference.
    apart.environment = {"QZ_GMHOST_PATIENCE_MS=600000"};
    const qz::test::ProcessResult r =
        qz::test::RunProcess({QZ_GMHOST, "read", file_, c.layer, "--format", "csv"}, apart);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, expected);
}

const GapCase kGaps[] = {
    {"empty_point", "points", nullptr, {}, "\"POINT EMPTY\",empty"},
    {"empty_polygon", "polygons", nullptr, {}, "\"POLYGON EMPTY\",empty"},
    // The column's GDO geometry type is Areal, which a MULTIPOLYGON column shares with POLYGON.
    {"empty_multipolygon", "multipolygons", nullptr, {{"MULTIPOLYGON EMPTY", "POLYGON EMPTY"}}},
    {"empty_point_of_a_z_column", "points_z", nullptr, {}, "\"POINT Z EMPTY\",empty"},
    // A blob holds an empty line or area, not an empty point, nor an empty multi-line apart
    // from a line: in a GEOMETRY column the empty point takes the column's type.
    {"empties_of_a_geometry_column",
     "mixed",
     nullptr,
     {{"POINT EMPTY", "GEOMETRYCOLLECTION EMPTY"}, {"MULTILINESTRING EMPTY", "LINESTRING EMPTY"}},
     "\"POLYGON EMPTY\",polygon empty\n\"LINESTRING EMPTY\",line empty\n\"MULTILINESTRING EMPTY\",multi-line "
     "empty"},
    // The data server serves no field for a BLOB column: its cells stay empty.
    {"blob_beside_a_geometry", "blobs", "bl", {}, "00FF10"},
    {"blob_as_the_second_of_two_columns", "blob_attributes", "bl", {}, "name,bl\n"},
    // A GDO date holds no zone: each is written in UTC.
    {"date_times_in_utc_with_an_offset_and_without_a_zone",
     "dates",
     nullptr,
     {{"2024/05/01 01:30:00+02", "2024/04/30 23:30:00+00"},
      {"2024/05/01 12:00:00,", "2024/05/01 12:00:00+00,"}},
     "2024/05/01 01:30:00+02,offset"},
    // GDO has one date type: the column's declaration tells a DATETIME's midnight from a DATE.
    {"date_time_at_midnight", "dates_at_midnight", nullptr, {}, "2024/05/02 00:00:00+00,midnight"},
    {"date_column", "days", nullptr, {}, "2024/05/02,day"},
    // A GeoMedia geometry blob holds a collection of points as a multipoint and a compound
    // curve of one arc as that arc, and an arc by its ends and the point halfway along it on
    // the same circle.
    {"collection_of_points_one_arc_compound_curve_and_an_arc",
     "shapes",
     nullptr,
     {{"GEOMETRYCOLLECTION (POINT (1000 340000),POINT (1010 340010))",
       "MULTIPOINT ((1000 340000),(1010 340010))"},
      {"COMPOUNDCURVE (CIRCULARSTRING (1000 340000,1010 340010,1020 340000))",
       "CIRCULARSTRING (1000 340000,1010 340010,1020 340000)"},
      {"CIRCULARSTRING (1000 340000,1003 340009,1020 340000)",
       "CIRCULARSTRING (1000 340000,1010.0 340011.804604217,1020 340000)"}},
     "\"GEOMETRYCOLLECTION (POINT (1000 340000),POINT (1010 340010))\",points\n"},
    // GDAL reads a text up to its first NUL byte, also one stored as a BLOB.
    {"texts_holding_a_nul", "nul_texts", nullptr, {}, "name,\na\na\n\"x,\"\nplain\n"},
};

INSTANTIATE_TEST_SUITE_P(Layers, GmHostCsvGaps, ::testing::ValuesIn(kGaps),
                         [](const ::testing::TestParamInfo<GapCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
