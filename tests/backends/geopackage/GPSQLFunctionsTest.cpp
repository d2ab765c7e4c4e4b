// The SQL functions of a GeoPackage connection on values built here, on a connection set
// up as the database sets up its own (guarded, ours registered after): what the trigger
// functions answer for good, empty and hostile values, the R-tree triggers kept by them, the
// relations of the spatial query beside SpatiaLite's on values both read, and a file's schema
// calling them.
#include "backends/geopackage/GPSQLFunctions.h"

#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPWindow.h"
#include "backends/geopackage/geometry/GPLoaderStruktur.h"
#include "platform/rtl/StopRequest.h"
#include "tests/backends/geopackage/GPValues.h"
#include "tests/backends/geopackage/SqliteRows.h"
#include "tests/support/Hex.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <cmath>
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
    // As the database makes its own; with SpatiaLite alone instead, as an oracle.
    explicit Connection(bool SpatiaLite = false) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        if (SpatiaLite) {
            sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
            if (sqlite3_load_extension(db_, "mod_spatialite", nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error("mod_spatialite");
            sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
            return;
        }
        GuardConnection(db_);
        RegisterGPSQLFunctions(db_);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The rows of the statement, columns joined by "|", "!" and SQLite's message on failure;
    // ?1 is Value as a blob, ?2 Second.
    std::string Rows(const std::string& sql, const std::string* value = nullptr,
                     const std::string* second = nullptr) {
        return test::SqliteRows(db_, sql, value, second);
    }
    std::string Rows(const std::string& sql, const std::string& value) { return Rows(sql, &value); }
    std::string Rows(const std::string& sql, const std::string& value, const std::string& second) {
        return Rows(sql, &value, &second);
    }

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
                "GeomFromGPB(7), ST_Intersects(7, NULL), MbrIntersects('GP', 'GP')"),
        "1|NULL|NULL|0|NULL|-1|-1\n");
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

const char* const kRelations[] = {"ST_Intersects", "ST_Within",   "ST_Contains",
                                  "ST_Crosses",    "ST_Disjoint", "ST_Equals",
                                  "ST_Overlaps",   "ST_Touches",  "MbrIntersects"};

// The relations answer as SpatiaLite's (GEOS behind both) for every pair of values both read:
// apart, touching, overlapping, inside one another, equal, crossing; points, lines, areas with
// holes and a multi-polygon. GeomFromGPB in front changes nothing.
TEST(GPSQLFunctionsTest, RelationsAnswerAsSpatiaLitesOnValuesBothRead) {
    Connection ours, spatiaLite(true);
    const std::vector<std::pair<const char*, std::string>> values = {
        {"square", Gpb(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}).wkb)},
        {"square_with_hole",
         Gpb(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}}})
                 .wkb)},
        {"inner_square", Gpb(Polygon({{{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}}).wkb)},
        {"neighbour", Gpb(Polygon({{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}}}).wkb)},
        {"overlapping", Gpb(Polygon({{{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}}}).wkb)},
        {"far_away", Gpb(Polygon({{{100, 100}, {110, 100}, {110, 110}, {100, 100}}}).wkb)},
        {"diagonal", Gpb(Line({{-5, -5}, {15, 15}}).wkb)},
        {"edge_line", Gpb(Line({{0, 0}, {10, 0}}).wkb)},
        {"corner_point", Gpb(Point(10, 10).wkb)},
        {"inner_point", Gpb(Point(5, 5).wkb)},
        {"two_squares", Gpb(test::Multi(6, {Polygon({{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}),
                                            Polygon({{{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}})})
                                .wkb)},
    };
    for (const auto& [aName, a] : values)
        for (const auto& [bName, b] : values)
            for (const char* relation : kRelations) {
                const std::string direct = std::string("SELECT ") + relation + "(?1, ?2)";
                const std::string gated =
                    std::string("SELECT ") + relation + "(GeomFromGPB(?1), GeomFromGPB(?2))";
                const std::string expected = spatiaLite.Rows(gated, a, b);
                ASSERT_THAT(expected, ::testing::AnyOf("0\n", "1\n"))
                    << relation << " " << aName << " " << bName;
                EXPECT_EQ(ours.Rows(direct, a, b), expected)
                    << relation << "(" << aName << ", " << bName << ")";
                EXPECT_EQ(ours.Rows(gated, a, b), expected)
                    << relation << "(" << aName << ", " << bName << ")";
            }
}

// Bytes the decoder refuses reach no parser: GeomFromGPB gives NULL and every relation -1,
// whichever side they stand on, crafted to crash SpatiaLite's parsers or not.
TEST(GPSQLFunctionsTest, RefusedValuesRelateToNothing) {
    Connection db;
    const std::string good = Gpb(Polygon({{{1, 2}, {5, 2}, {5, 7}, {1, 2}}}).wkb);
    std::vector<test::HostileValue> refused = test::HostileValues();
    // A polygon ring claiming 2^30 points, the header asking for no envelope.
    refused.push_back(
        {"ring_of_2_30_points_in_21_bytes", test::FromHex("47500001187A000001030000000100000000000040")});
    // SpatiaLite's own blob layout (start, byte order, SRID, box, class), a polygon of 2^30 rings.
    refused.push_back({"spatialite_blob_of_2_30_rings",
                       test::FromHex("0001187A0000") + test::F64(0) + test::F64(0) + test::F64(1) +
                           test::F64(1) + "\x7C" + test::U32(3) + test::U32(1u << 30) + "\xFE"});
    refused.push_back({"empty_value", Gpb(Point(kNaN, kNaN).wkb, nullptr, true)});
    for (const test::HostileValue& h : refused) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(db.Rows("SELECT GeomFromGPB(?1) IS NULL", h.bytes), "1\n");
        for (const char* relation : kRelations) {
            const std::string call = std::string("SELECT ") + relation + "(?1, ?2)";
            EXPECT_EQ(db.Rows(call, h.bytes, good), "-1\n") << relation;
            EXPECT_EQ(db.Rows(call, good, h.bytes), "-1\n") << relation;
            EXPECT_EQ(db.Rows(call, h.bytes, h.bytes), "-1\n") << relation;
        }
    }
}

// A relation GEOS takes long over (a ring crossing itself thousands of times) ends on the stop
// request: the statement is interrupted, as any other statement the stop reaches.
TEST(GPSQLFunctionsTest, ALongRelationEndsOnTheStopRequest) {
    Connection db;
    test::Vertices star;
    const int points = 20001;
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * 3.14159265358979 * 7919 * i / (points - 1);
        star.push_back({1000 * std::cos(angle), 1000 * std::sin(angle)});
    }
    star.back() = star.front();
    const std::string crossing = Gpb(Polygon({star}).wkb);
    const std::string square = Gpb(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}).wkb);
    rtl::RequestStop(rtl::StopReason::Signal, 2);
    const std::string answer = db.Rows("SELECT ST_Overlaps(?1, ?2)", crossing, square);
    rtl::ClearStopRequest();
    EXPECT_EQ(answer, "!interrupted");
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

// A file's schema may call every function of the connection: a view, a trigger, a CHECK and
// a generated column calling ours (and SQLite's JSON functions) read and write. A function
// SQLite refuses in a schema (direct-only) would make it refuse the whole file at load.
TEST(GPSQLFunctionsTest, AFilesSchemaMayCallTheConnectionsFunctions) {
    Connection db;
    const std::string good = Gpb(Polygon({{{1, 2}, {5, 2}, {5, 7}, {1, 2}}}).wkb);
    db.Exec("CREATE TABLE t (fid INTEGER PRIMARY KEY, geom BLOB, "
            "inside INTEGER AS (qz_gpkg_window(geom, 3, 0, 0, 2, 3)), "
            "self INTEGER AS (ST_Equals(GeomFromGPB(geom), geom) + MbrIntersects(geom, geom)), "
            "j TEXT AS (json_extract('{\"a\":1}', '$.a')), CHECK (ST_IsEmpty(geom) = 0))");
    db.Exec("CREATE TABLE log (what TEXT)");
    db.Exec(
        "CREATE TRIGGER t_log AFTER INSERT ON t BEGIN INSERT INTO log VALUES (ST_GeometryType(NEW.geom) || "
        "ST_Intersects(NEW.geom, NEW.geom)); END");
    db.Exec("CREATE VIEW v AS SELECT fid, inside, self, j, ST_MinX(geom) AS x FROM t");
    EXPECT_EQ(db.Rows("INSERT INTO t (geom) VALUES (?1)", good), "");
    EXPECT_EQ(db.Rows("SELECT * FROM v"), "1|1|2|1|1.0\n");
    EXPECT_EQ(db.Rows("SELECT what FROM log"), "POLYGON1\n");
    EXPECT_THAT(db.Rows("INSERT INTO t (geom) VALUES (x'00')"),
                ::testing::HasSubstr("CHECK constraint failed"));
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
