// The SQL functions of a GeoPackage connection on values built here, on a connection set
// up as the database sets up its own (SpatiaLite loaded, ours registered after it): what the trigger
// functions answer for good, empty and hostile values, the R-tree triggers kept by them, and SpatiaLite
// reached only through the gate.
#include "backends/geopackage/GPSQLFunctions.h"

#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPStatementGuard.h"
#include "backends/geopackage/GPWindow.h"
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "tests/backends/geopackage/GPValues.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

using test::Gpb;
using test::kNaN;
using test::Line;
using test::Point;
using test::Polygon;

class Connection {
public:
    Connection() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        if (sqlite3_load_extension(db_, "mod_spatialite", nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("mod_spatialite");
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        RegisterGPSQLFunctions(db_);
        GuardStatements(db_);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The rows of the statement, columns joined by "|", "!" and SQLite's message on failure;
    // ?1 is Value as a blob.
    std::string Rows(const std::string& sql, const std::string* value = nullptr) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("!") + sqlite3_errmsg(db_);
        if (value) sqlite3_bind_blob(st, 1, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        std::string out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = sqlite3_column_text(st, i);
                out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out += "\n";
        }
        if (rc != SQLITE_DONE) out += std::string("!") + sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return out;
    }
    std::string Rows(const std::string& sql, const std::string& value) { return Rows(sql, &value); }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

const char* const kTriggerFunctions =
    "SELECT ST_IsEmpty(?1), ST_MinX(?1), ST_MaxX(?1), ST_MinY(?1), ST_MaxY(?1), ST_GeometryType(?1), "
    "ST_SRID(?1)";

struct ValueCase {
    const char* name;
    std::string value;
    const char* answers; // of kTriggerFunctions
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ValueCase> ValueCases() {
    const double lying[4] = {0, 10, 0, 10};
    std::vector<ValueCase> cases = {
        {"polygon", Gpb(Polygon({{{1, 2}, {5, 2}, {5, 7}, {1, 2}}}).wkb),
         "0|1.0|5.0|2.0|7.0|POLYGON|31256\n"},
        {"envelope_in_the_header_lies", Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying),
         "0|1000.0|1010.0|340000.0|340005.0|LINESTRING|31256\n"},
        {"collection", Gpb(test::Multi(7, {Point(3, 4), Line({{-1, 0}, {2, 9}})}).wkb),
         "0|-1.0|3.0|0.0|9.0|GEOMETRYCOLLECTION|31256\n"},
        {"empty_flag", Gpb(Point(kNaN, kNaN).wkb, nullptr, true), "1|NULL|NULL|NULL|NULL|POINT|31256\n"},
        {"point_empty_without_the_flag", Gpb(Point(kNaN, kNaN).wkb), "1|NULL|NULL|NULL|NULL|POINT|31256\n"},
        {"empty_flag_without_wkb", Gpb("", nullptr, true), "1|NULL|NULL|NULL|NULL|NULL|31256\n"},
        {"multipolygon_of_no_members", Gpb(test::Multi(6, {}).wkb),
         "1|NULL|NULL|NULL|NULL|MULTIPOLYGON|31256\n"},
    };
    for (test::HostileValue& h : test::HostileValues())
        cases.push_back({h.name, std::move(h.bytes), "1|NULL|NULL|NULL|NULL|NULL|NULL\n"});
    return cases;
}

class GPTriggerFunctionsTest : public ::testing::TestWithParam<ValueCase> {};

// A value the decoder refuses is empty and has no extent, type or SRS; any other answers
// from its coordinates.
TEST_P(GPTriggerFunctionsTest, AnswerFromTheCheckedValue) {
    const ValueCase& c = GetParam();
    Connection db;
    EXPECT_EQ(db.Rows(kTriggerFunctions, c.value), c.answers);
    EXPECT_EQ(db.Rows(std::string("SELECT ") + cGPWindowFunction + "(?1, 3, -1e9, -1e9, 1e9, 1e9)", c.value),
              std::string(c.answers).starts_with("0") ? "1\n" : "0\n");
}

INSTANTIATE_TEST_SUITE_P(Values, GPTriggerFunctionsTest, ::testing::ValuesIn(ValueCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GPSQLFunctionsTest, NullAndValuesThatAreNoBlobs) {
    Connection db;
    EXPECT_EQ(db.Rows("SELECT ST_IsEmpty(NULL), ST_MinX(NULL), ST_GeometryType(NULL), ST_SRID(NULL)"),
              "NULL|NULL|NULL|NULL\n");
    EXPECT_EQ(
        db.Rows("SELECT ST_IsEmpty('GP'), ST_MaxY(42), ST_SRID('x'), qz_gpkg_window('GP', 3, 0, 0, 1, 1), "
                "qz_gpkg_checked(7)"),
        "1|NULL|NULL|0|NULL\n");
}

// Whether a kind may stand where another is named: itself or one of its special cases.
TEST(GPSQLFunctionsTest, IsAssignableFollowsTheKindsOfGeometry) {
    Connection db;
    const struct {
        const char* expected;
        const char* actual;
        const char* answer;
    } cases[] = {
        {"POINT", "POINT", "1"},
        {"GEOMETRY", "MULTIPOLYGON", "1"},
        {"geometry", "Point", "1"},
        {"MULTIPOLYGON", "POLYGON", "0"},
        {"POLYGON", "MULTIPOLYGON", "0"},
        {"GEOMETRYCOLLECTION", "MULTILINESTRING", "1"},
        {"MULTICURVE", "MULTILINESTRING", "1"},
        {"CURVE", "LINESTRING", "1"},
        {"SURFACE", "POLYGON", "1"},
        {"CURVEPOLYGON", "TRIANGLE", "1"},
        {"LINESTRING", "POINT", "0"},
        {"POINT", "GEOMETRY", "0"},
        {"POINT", "POINTS", "0"},
        {"NOTHING", "NOTHING", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.Rows(std::string("SELECT GPKG_IsAssignable('") + c.expected + "', '" + c.actual + "')"),
                  std::string(c.answer) + "\n")
            << c.expected << " from " << c.actual;
    EXPECT_EQ(db.Rows("SELECT GPKG_IsAssignable('POINT', NULL), GPKG_IsAssignable(NULL, 'POINT')"),
              "NULL|NULL\n");
}

// SpatiaLite reads a stored value only after the gate let it through: a refused value is
// NULL to it, so it relates to nothing, and nothing is read past its end.
TEST(GPSQLFunctionsTest, SpatiaLiteSeesOnlyValuesTheGateLetThrough) {
    Connection db;
    // As our spatial query writes it: each side through the gate.
    const std::string gated = std::string("GeomFromGPB(") + cGPCheckedFunction + "(?1))";
    const std::string query = "SELECT ST_Intersects(" + gated + ", " + gated + ")";
    EXPECT_EQ(db.Rows(query, Gpb(Polygon({{{1, 2}, {5, 2}, {5, 7}, {1, 2}}}).wkb)), "1\n");
    EXPECT_EQ(db.Rows(query, Gpb(Point(kNaN, kNaN).wkb, nullptr, true)), "-1\n");
    for (const test::HostileValue& h : test::HostileValues())
        EXPECT_EQ(db.Rows(query, h.bytes), "-1\n") << h.name;
}

// The window function answers as the window test on the value loaded into the stores, whether
// the box of a plain value decides it or the loader must: inside, apart, across an edge, on a
// point, for a window that is no rectangle, and for values the loader alone reads or refuses.
TEST(GPSQLFunctionsTest, WindowFunctionAnswersAsTheLoadedValue) {
    Connection db;
    const double lying[4] = {0, 10, 0, 10};
    std::vector<std::pair<std::string, std::string>> values = {
        {"square", Gpb(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}).wkb)},
        {"diagonal_line", Gpb(Line({{0, 0}, {10, 10}}).wkb)},
        {"header_lies", Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying)},
        {"multipoint", Gpb(test::Multi(4, {Point(1, 1), Point(9, 9)}).wkb)},
        {"circular_string", Gpb(test::WkbHeader(8) + test::U32(3) + test::F64(0) + test::F64(0) +
                                test::F64(5) + test::F64(5) + test::F64(10) + test::F64(0))},
        {"point_empty", Gpb(Point(kNaN, kNaN).wkb)},
    };
    for (test::HostileValue& h : test::HostileValues()) values.emplace_back(h.name, std::move(h.bytes));
    const GPBox windows[] = {{-1, -1, 11, 11},
                             {20, 20, 30, 30},
                             {5, -1, 6, 11},
                             {2, 8, 3, 9},
                             {5, 5, 5, 5},
                             {0, 0, 10, 10},
                             {11, 11, 9, 9},
                             {999, 339999, 1011, 340006},
                             {1005, 340001, 1006, 340002}};
    TGeometrieSpeicher stores;
    TGPLoaderStruktur loader;
    loader.Attach(stores);
    loader.SetCheckDrehung(false);
    for (const auto& [name, value] : values) {
        stores.Clear();
        std::optional<TGPWindowGeometry> loaded;
        try {
            loader.LoadPGeomBuffer(value, 0, 1);
            if (!loader.IstLeer()) loaded.emplace(stores);
        } catch (const std::exception&) {
        }
        for (const GPBox& w : windows)
            for (const int32_t op : {cGPWindowWithin, cGPWindowIntersects, 2}) {
                const bool expected = loaded && loaded->Meets(op, w);
                char call[200];
                std::snprintf(call, sizeof call, "SELECT %s(?1, %d, %.17g, %.17g, %.17g, %.17g)",
                              cGPWindowFunction, op, w.XMin, w.YMin, w.XMax, w.YMax);
                EXPECT_EQ(db.Rows(call, value), expected ? "1\n" : "0\n") << name << ": " << call;
            }
    }
}

// The window test and the gate serve our own statements: a file's view that calls them fails.
TEST(GPSQLFunctionsTest, AFilesSchemaCannotCallTheWindowTestOrTheGate) {
    Connection db;
    db.Exec("CREATE TABLE t (fid INTEGER PRIMARY KEY, geom BLOB)");
    db.Exec("INSERT INTO t VALUES (1, X'00')");
    for (const std::string& call : {std::string(cGPWindowFunction) + "(geom, 3, 0, 0, 1, 1)",
                                    std::string(cGPCheckedFunction) + "(geom)"}) {
        db.Exec("DROP VIEW IF EXISTS v");
        db.Exec("CREATE VIEW v AS SELECT " + call + " FROM t");
        EXPECT_THAT(db.Rows("SELECT * FROM v"), ::testing::HasSubstr("!unsafe use of")) << call;
    }
}

// A file's own trigger or view that calls SpatiaLite would hand it stored bytes unchecked
// whenever we write or read the table: it is refused before anything runs, while SQLite's
// own functions and our trigger functions stay callable there, and our own statements may
// still call the SpatiaLite functions of our spatial query, and no other.
TEST(GPSQLFunctionsTest, AFilesSchemaCannotCallSpatiaLite) {
    Connection db;
    db.Exec("CREATE TABLE t (fid INTEGER PRIMARY KEY, geom BLOB, note TEXT)");
    db.Exec("CREATE TABLE log (what TEXT)");
    const std::string good = Gpb(Polygon({{{1, 2}, {5, 2}, {5, 7}, {1, 2}}}).wkb);
    db.Exec("CREATE TRIGGER t_spatialite AFTER INSERT ON t BEGIN INSERT INTO log "
            "VALUES (ST_Area(GeomFromGPB(NEW.geom))); END");
    for (const test::HostileValue& h : test::HostileValues())
        EXPECT_EQ(db.Rows("INSERT INTO t (geom) VALUES (?1)", h.bytes),
                  "!not authorized to use function: ST_Area")
            << h.name;
    db.Exec("DROP TRIGGER t_spatialite");
    db.Exec("CREATE TRIGGER t_ours AFTER INSERT ON t BEGIN INSERT INTO log VALUES (upper(NEW.note) || "
            "ST_MinX(NEW.geom) || ST_GeometryType(NEW.geom)); END");
    EXPECT_EQ(db.Rows("INSERT INTO t (geom, note) VALUES (?1, 'x')", good), "");
    EXPECT_EQ(db.Rows("SELECT what FROM log"), "X1.0POLYGON\n");
    db.Exec("CREATE VIEW v AS SELECT fid, ST_Buffer(GeomFromGPB(geom), 1) AS geom FROM t");
    EXPECT_EQ(db.Rows("SELECT * FROM v"), "!not authorized to use function: ST_Buffer");
    EXPECT_EQ(db.Rows("SELECT ST_Equals(GeomFromGPB(?1), GeomFromGPB(?1))", good), "1\n");
    EXPECT_EQ(db.Rows("SELECT ST_Area(GeomFromGPB(?1))", good), "!not authorized to use function: ST_Area");
}

// With SPATIALITE_SECURITY=relaxed SpatiaLite registers its file functions; none of them, nor
// any other function that reads or writes files or loads code, runs in any statement: our own
// (an operator's condition), a view's or a trigger's. Each is refused before anything runs.
TEST(GPSQLFunctionsTest, FileFunctionsAreRefusedInEveryStatement) {
    ::setenv("SPATIALITE_SECURITY", "relaxed", 1);
    Connection db;
    ::unsetenv("SPATIALITE_SECURITY");
    char folder[] = "/tmp/qz_filefunctions_XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/written";
    const std::string q = "'" + target + "'";
    db.Exec("CREATE TABLE t (fid INTEGER PRIMARY KEY, geom BLOB)");
    db.Exec("INSERT INTO t VALUES (1, X'0102')");
    const struct {
        const char* function;
        std::string call;
    } calls[] = {
        {"BlobToFile", "BlobToFile(geom, " + q + ")"},
        {"BlobFromFile", "BlobFromFile(" + q + ")"},
        {"ExportGeoJSON2", "ExportGeoJSON2('t', 'geom', " + q + ")"},
        {"ExportSHP", "ExportSHP('t', 'geom', " + q + ", 'UTF-8')"},
        {"ExportDBF", "ExportDBF('t', " + q + ", 'UTF-8')"},
        {"ExportKML", "ExportKML('t', 'geom', " + q + ")"},
        {"ImportDXF", "ImportDXF(" + q + ")"},
        {"ImportSHP", "ImportSHP(" + q + ", 'imported', 'UTF-8')"},
        {"ImportGeoJSON", "ImportGeoJSON(" + q + ", 'imported')"},
        {"XB_StoreXML", "XB_StoreXML(geom, " + q + ")"},
        {"Zipfile_NumSHP", "Zipfile_NumSHP(" + q + ")"},
        {"load_extension", "load_extension(" + q + ")"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        const std::string refused = std::string("!not authorized to use function: ");
        EXPECT_THAT(db.Rows("SELECT " + c.call + " FROM t"), ::testing::StartsWith(refused));
        EXPECT_THAT(db.Rows("SELECT fid FROM t WHERE " + c.call + " IS NOT NULL"),
                    ::testing::StartsWith(refused));
        db.Exec("DROP VIEW IF EXISTS v");
        db.Exec("CREATE VIEW v AS SELECT " + c.call + " AS x FROM t");
        EXPECT_THAT(db.Rows("SELECT * FROM v"), ::testing::StartsWith("!"));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // The names are refused whatever their case.
    EXPECT_THAT(db.Rows("SELECT blobtofile(geom, " + q + ") FROM t"),
                ::testing::StartsWith("!not authorized to use function"));
    std::filesystem::remove_all(folder);
}

// The R-tree triggers of a feature table, as GDAL and our schema changes write them, run on
// the functions above: a refused value takes no R-tree row (and loses the one it had), a
// good one gets the box of its coordinates, whatever its header claims; no write aborts.
TEST(GPSQLFunctionsTest, RTreeTriggersIndexWhatTheDecoderReads) {
    Connection db;
    db.Exec("CREATE TABLE t (fid INTEGER PRIMARY KEY, geom BLOB)");
    db.Exec(ExpandTemplate(GPTemplate::RTreeTable, "t", "fid", "geom"));
    for (const char* trigger : GPTemplate::RTreeTriggers())
        db.Exec(ExpandTemplate(trigger, "t", "fid", "geom"));
    const double lying[4] = {0, 10, 0, 10};
    const std::string good = Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying);
    const std::vector<test::HostileValue> hostile = test::HostileValues();
    sqlite3_int64 fid = 0;
    for (const test::HostileValue& h : hostile) {
        EXPECT_EQ(db.Rows("INSERT INTO t (fid, geom) VALUES (" + std::to_string(++fid) + ", ?1)", h.bytes),
                  "")
            << h.name;
        EXPECT_EQ(db.Rows("INSERT INTO t (fid, geom) VALUES (" + std::to_string(++fid) + ", ?1)", good), "");
    }
    const std::string goodRows = [&] {
        std::string rows;
        for (sqlite3_int64 id = 2; id <= fid; id += 2)
            rows += std::to_string(id) + "|1000.0|1010.0|340000.0|340005.0\n";
        return rows;
    }();
    const char* const index = "SELECT id, minx, maxx, miny, maxy FROM rtree_t_geom ORDER BY id";
    EXPECT_EQ(db.Rows(index), goodRows);
    // A good value replaced by a hostile one leaves the index; keys changed over stored
    // hostile values and over good ones move only the good ones' rows.
    EXPECT_EQ(db.Rows("UPDATE t SET geom = ?1 WHERE fid = 2", hostile[0].bytes), "");
    EXPECT_EQ(db.Rows("UPDATE t SET geom = geom, fid = fid + 1000"), "");
    std::string moved;
    for (sqlite3_int64 id = 4; id <= fid; id += 2)
        moved += std::to_string(id + 1000) + "|1000.0|1010.0|340000.0|340005.0\n";
    EXPECT_EQ(db.Rows(index), moved);
    // An index built again from the stored values takes the good ones alone.
    db.Exec("DELETE FROM rtree_t_geom");
    db.Exec(ExpandTemplate(GPTemplate::FillRTree, "t", "fid", "geom"));
    EXPECT_EQ(db.Rows(index), moved);
    EXPECT_EQ(db.Rows("SELECT count(*) FROM t"), std::to_string(fid) + "\n");
}

} // namespace
} // namespace qz
