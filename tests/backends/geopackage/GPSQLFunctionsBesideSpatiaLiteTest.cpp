// Where the connection's spatial functions answer otherwise than SpatiaLite's (5, loaded here
// alone as the oracle, its GeoPackage amphibious mode on, so that its functions read stored
// values as ours do): each difference one case, both answers recorded, as
// backends/geopackage/README.md lists them; and the values both read alike.
#include "backends/geopackage/GPConnectionGuard.h"
#include "backends/geopackage/GPSQLFunctions.h"
#include "tests/backends/geopackage/GPValues.h"
#include "tests/backends/geopackage/SqliteRows.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using namespace test;

class Db {
public:
    explicit Db(bool SpatiaLite) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        if (!SpatiaLite) {
            GuardConnection(db_);
            RegisterGPSQLFunctions(db_);
            return;
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        if (sqlite3_load_extension(db_, "mod_spatialite", nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("mod_spatialite");
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        Rows("SELECT EnableGpkgAmphibiousMode()");
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    std::string Rows(const std::string& sql, const std::string* a = nullptr, const std::string* b = nullptr) {
        return SqliteRows(db_, sql, a, b);
    }

private:
    sqlite3* db_ = nullptr;
};

std::string Square() {
    return Gpb(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}).wkb);
}
std::string Collection() {
    return Gpb(Multi(7, {Point(3, 4), Line({{-1, 0}, {2, 9}})}).wkb);
}
std::string CircularString() {
    return Gpb(WkbHeader(8) + U32(3) + F64(0) + F64(0) + F64(5) + F64(5) + F64(10) + F64(0));
}
std::string LineMarkedEmpty() {
    return Gpb(WkbHeader(2) + U32(0), nullptr, true);
}

struct Difference {
    const char* name;
    const char* call; // ?1 and ?2: the values
    std::string first, second;
    const char* ours;
    const char* spatiaLite;
};

void PrintTo(const Difference& d, std::ostream* os) {
    *os << d.name;
}

std::vector<Difference> Differences() {
    const char* const extent = "SELECT ST_MinX(?1), ST_MaxX(?1), ST_MinY(?1), ST_MaxY(?1)";
    const char* const noExtent =
        "1.79769313486232e+308|-1.79769313486232e+308|1.79769313486232e+308|-1.79769313486232e+308\n";
    return {
        // GeomFromGPB checks a stored value and hands it back as it is; SpatiaLite converts it into
        // a blob of its own layout, also an empty one, and reads no curve.
        {"geom_from_gpb_gives_the_stored_value", "SELECT GeomFromGPB(?1) = ?1", Square(), "", "1\n", "0\n"},
        {"geom_from_gpb_of_an_empty_value", "SELECT GeomFromGPB(?1) IS NULL", LineMarkedEmpty(), "", "1\n",
         "0\n"},
        {"geom_from_gpb_of_a_curve", "SELECT GeomFromGPB(?1) IS NULL", CircularString(), "", "0\n", "1\n"},
        // The well-known names (GDAL's), also of the kinds SpatiaLite does not read.
        {"geometry_type_of_a_collection", "SELECT ST_GeometryType(?1)", Collection(), "",
         "GEOMETRYCOLLECTION\n", "GEOMCOLLECTION\n"},
        {"geometry_type_of_a_curve", "SELECT ST_GeometryType(?1)", CircularString(), "", "CIRCULARSTRING\n",
         "NULL\n"},
        {"geometry_type_of_a_multipolygon_of_no_members", "SELECT ST_GeometryType(?1)", Gpb(Multi(6, {}).wkb),
         "", "MULTIPOLYGON\n", "NULL\n"},
        // Empty is what has no coordinate, whether the header's flag says so or not, and what the
        // decoder refuses; NULL stays NULL.
        {"is_empty_of_a_value_marked_empty", "SELECT ST_IsEmpty(?1)", LineMarkedEmpty(), "", "1\n", "16\n"},
        {"is_empty_of_an_empty_point_unmarked", "SELECT ST_IsEmpty(?1)", Gpb(Point(kNaN, kNaN).wkb), "",
         "1\n", "0\n"},
        {"is_empty_of_a_multipolygon_of_no_members", "SELECT ST_IsEmpty(?1)", Gpb(Multi(6, {}).wkb), "",
         "1\n", "0\n"},
        {"is_empty_of_bytes_that_are_no_geometry", "SELECT ST_IsEmpty(?1)", std::string("\x00\x01\x02", 3),
         "", "1\n", "-1\n"},
        {"is_empty_of_null", "SELECT ST_IsEmpty(NULL)", "", "", "NULL\n", "-1\n"},
        // An extent only of coordinates: none for an empty value, the vertices of an arc.
        {"extent_of_an_empty_value", extent, LineMarkedEmpty(), "", "NULL|NULL|NULL|NULL\n", noExtent},
        {"extent_of_a_curve", extent, CircularString(), "", "0.0|10.0|0.0|5.0\n", noExtent},
        // An empty value relates to nothing (-1); an arc relates as the vertices the decoder made.
        {"relations_of_an_empty_value", "SELECT ST_Intersects(?1, ?2), ST_Disjoint(?1, ?2)",
         Gpb(Point(kNaN, kNaN).wkb, nullptr, true), Square(), "-1|-1\n", "0|1\n"},
        {"relations_of_a_curve", "SELECT ST_Intersects(?1, ?2), ST_Crosses(?1, ?2)", CircularString(),
         Square(), "1|0\n", "-1|-1\n"},
        // SpatiaLite's box test reads only its own blobs (GeomFromGPB first); ours stored values.
        {"mbr_intersects_of_stored_values", "SELECT MbrIntersects(?1, ?2)", Square(), Collection(), "1\n",
         "-1\n"},
        // The standard's kinds of geometry, each assignable to the kinds it is a special case of;
        // SpatiaLite's: the same name, GEOMETRY, or a multi kind for its single kind.
        {"is_assignable_of_a_single_kind_to_its_multi_kind",
         "SELECT GPKG_IsAssignable('MULTIPOLYGON', 'POLYGON')", "", "", "0\n", "1\n"},
        {"is_assignable_to_the_kinds_above",
         "SELECT GPKG_IsAssignable('GEOMETRYCOLLECTION', 'MULTILINESTRING'), GPKG_IsAssignable('CURVE', "
         "'LINESTRING'), GPKG_IsAssignable('SURFACE', 'POLYGON'), GPKG_IsAssignable('MULTISURFACE', "
         "'MULTIPOLYGON')",
         "", "", "1|1|1|1\n", "0|0|0|0\n"},
        {"is_assignable_of_an_unknown_name", "SELECT GPKG_IsAssignable('NOTHING', 'NOTHING')", "", "", "0\n",
         "1\n"},
        {"is_assignable_of_null", "SELECT GPKG_IsAssignable('POINT', NULL)", "", "", "NULL\n", "0\n"},
    };
}

class GPFunctionsBesideSpatiaLiteTest : public ::testing::TestWithParam<Difference> {};

TEST_P(GPFunctionsBesideSpatiaLiteTest, AnswerAsListed) {
    const Difference& d = GetParam();
    Db ours(false), spatiaLite(true);
    const std::string* a = d.first.empty() ? nullptr : &d.first;
    const std::string* b = d.second.empty() ? nullptr : &d.second;
    EXPECT_EQ(ours.Rows(d.call, a, b), d.ours);
    EXPECT_EQ(spatiaLite.Rows(d.call, a, b), d.spatiaLite);
}

INSTANTIATE_TEST_SUITE_P(Differences, GPFunctionsBesideSpatiaLiteTest, ::testing::ValuesIn(Differences()),
                         [](const auto& p) { return std::string(p.param.name); });

// Every other answer of the trigger functions on the values both read is SpatiaLite's:
// points, lines, polygons with Z, M or both, a multipoint, a collection's extent and SRS,
// big-endian bytes and a header whose envelope lies.
TEST(GPFunctionsBesideSpatiaLite, AnswerAsSpatiaLiteOnTheValuesBothRead) {
    Db ours(false), spatiaLite(true);
    const double lying[4] = {0, 10, 0, 10};
    const std::vector<std::pair<const char*, std::string>> values = {
        {"square", Square()},
        {"line", Gpb(Line({{0, 0}, {3, 4}}).wkb)},
        {"point", Gpb(Point(3, 4).wkb)},
        {"multipoint", Gpb(Multi(4, {Point(1, 1), Point(9, 9)}).wkb)},
        {"point_z", Gpb(WkbHeader(1001) + F64(1) + F64(2) + F64(3))},
        {"line_m", Gpb(WkbHeader(2002) + U32(2) + F64(0) + F64(0) + F64(7) + F64(3) + F64(4) + F64(8))},
        {"polygon_zm",
         Gpb(WkbHeader(3003) + U32(1) + U32(4) + F64(0) + F64(0) + F64(1) + F64(2) + F64(4) + F64(0) +
             F64(1) + F64(2) + F64(0) + F64(4) + F64(1) + F64(2) + F64(0) + F64(0) + F64(1) + F64(2))},
        {"big_endian", Gpb(std::string("\x00\x00\x00\x00\x01\x40\x08", 7) + std::string(6, '\0') +
                           "\x40\x10" + std::string(6, '\0'))},
        {"header_lies", Gpb(Line({{1000, 340000}, {1010, 340005}}).wkb, lying)},
    };
    const char* const calls =
        "SELECT ST_IsEmpty(?1), ST_MinX(?1), ST_MaxX(?1), ST_MinY(?1), ST_MaxY(?1), ST_GeometryType(?1), "
        "ST_SRID(?1), ST_Intersects(?1, ?2), ST_Disjoint(?1, ?2), MbrIntersects(GeomFromGPB(?1), "
        "GeomFromGPB(?2))";
    const std::string square = Square();
    for (const auto& [name, value] : values) {
        const std::string expected = spatiaLite.Rows(calls, &value, &square);
        ASSERT_THAT(expected, ::testing::Not(::testing::HasSubstr("NULL"))) << name;
        EXPECT_EQ(ours.Rows(calls, &value, &square), expected) << name;
    }
    // Beside the collection's kind, its extent and SRS are SpatiaLite's.
    const std::string collection = Collection();
    const char* const extent = "SELECT ST_MinX(?1), ST_MaxX(?1), ST_MinY(?1), ST_MaxY(?1), ST_SRID(?1)";
    EXPECT_EQ(ours.Rows(extent, &collection), spatiaLite.Rows(extent, &collection));
}

} // namespace
} // namespace qz
