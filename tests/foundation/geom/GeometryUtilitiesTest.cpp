/*
 * Checks four geometry-type helpers against tables of cases: a type name to a numeric code, a code
 * to a GDO type with multi, M and Z flags, a GDO type with Z and M flags to a multi-type name, and
 * an SDO gtype to a GDO type. Each test walks its own vector of cases and tags any failure with
 * the input that caused it.
 */
#include "foundation/geom/GeometryUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

// The expected codes add 1000 for a Z suffix, 2000 for M and 3000 for ZM to the base code, so
// POINTZM gives 1 plus 3000. One leading ST_ is dropped, so ST_ST_POINT is unknown. A bare suffix
// such as Z still yields 1000 on a base of 0.
TEST(GeometryUtilities, GetGeometryTypeCode) {
    struct Fall {
        std::string name;
        int32_t code;
    };
    const std::vector<Fall> faelle = {
        {"POINTZM", 3001},
        {"ST_LINESTRING", 2},
        {"MULTIPOLYGONM", 2006},
        {"POLYHEDRALSURFACE", 15},
        {"POINTz", 0},      // a small z is no suffix, and POINTZ is no name
        {"polygonZ", 1003}, // the base name is upper-cased, the suffix not
        {"st_MultiPointZ", 1004},
        {"GEOMCOLLECTION", 7},
        {"GEOMETRYCOLLECTIONZM", 3007},
        {"GEOMETRY", 0},
        {"CURVEM", 2013},
        {"SURFACE", 14},
        {"CIRCLE", 0},
        {"", 0},
        {"Z", 1000},
        {"ZM", 3000},
        {"ST_", 0},
        {"ST_ST_POINT", 0},
    };
    for (const Fall& f : faelle) EXPECT_EQ(GetGeometryTypeCode(f.name), f.code) << f.name;
}

// The thousands digit sets the flags, so 3006 has M and Z and 2002 has only M. In these cases a
// RASTER coverage turns codes 3 and 6 into Coverage but leaves 2 Linear, and LABEL text turns 1
// into GraphicsText.
TEST(GeometryUtilities, GeometryTypeCodeToGDO) {
    struct Fall {
        int32_t code;
        const char* coverage;
        const char* text;
        int32_t gdo;
        bool multi, m, z;
    };
    const std::vector<Fall> faelle = {
        {3006, "", "", GDOGeometryType::Areal, true, true, true},
        {1, "", "", GDOGeometryType::Point, false, false, false},
        {1004, "", "", GDOGeometryType::Point, true, false, true},
        {2002, "", "", GDOGeometryType::Linear, false, true, false},
        {5, "", "", GDOGeometryType::Linear, true, false, false},
        {0, "", "", GDOGeometryType::AnySpatial, false, false, false},
        {7, "", "", GDOGeometryType::AnySpatial, true, false, false},
        {13, "", "", GDOGeometryType::None, true, false, false},
        {15, "", "", GDOGeometryType::None, true, false, false},
        {42, "", "", GDOGeometryType::AnySpatial, true, false, false},
        {3, "RASTER", "", GDOGeometryType::Coverage, false, false, false},
        {6, "RASTER", "LABEL", GDOGeometryType::Coverage, true, false, false},
        {1, "", "LABEL", GDOGeometryType::GraphicsText, false, false, false},
        {2, "RASTER", "LABEL", GDOGeometryType::Linear, false, false, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.code);
        const GDOTypeInfo info = GeometryTypeCodeToGDO(f.code, f.coverage, f.text);
        EXPECT_EQ(info.GDOType, f.gdo);
        EXPECT_EQ(info.IsMulti, f.multi);
        EXPECT_EQ(info.HasM, f.m);
        EXPECT_EQ(info.HasZ, f.z);
    }
}

// An unknown type such as 99 gives no base name yet keeps the ZM suffix, while -1 without flags
// gives an empty name.
TEST(GeometryUtilities, GetMultiGeometryTypeName) {
    struct Fall {
        int32_t gdo;
        bool z, m;
        std::string name;
    };
    const std::vector<Fall> faelle = {
        {1, false, false, "MULTILINESTRING"},
        {2, true, false, "MULTIPOLYGONZ"},
        {4, false, true, "MULTIPOLYGONM"},
        {3, true, true, "GEOMETRYCOLLECTIONZM"},
        {5, false, false, "MULTIPOINT"},
        {10, true, false, "MULTIPOINTZ"},
        {-1, false, false, ""},
        {99, true, true, "ZM"},
    };
    for (const Fall& f : faelle) EXPECT_EQ(GetMultiGeometryTypeName(f.gdo, f.z, f.m), f.name) << f.gdo;
}

// The cases map by the gtype's last digit alone: 1 or 5 give 10, 2 or 6 give 1, 3 or 7 give 2, and
// 4 or 0 give 3, whatever the leading digits.
TEST(GeometryUtilities, SDOGTypeToGDOType) {
    struct Fall {
        int32_t gtype;
        int32_t gdo;
    };
    const std::vector<Fall> faelle = {
        {2001, 10}, {3005, 10}, {4301, 10}, {2002, 1}, {2006, 1}, {3302, 1},
        {2003, 2},  {2007, 2},  {2004, 3},  {0, 3},    {2303, 3},
    };
    for (const Fall& f : faelle) EXPECT_EQ(SDOGTypeToGDOType(f.gtype), f.gdo) << f.gtype;
}

} // namespace
} // namespace qz
