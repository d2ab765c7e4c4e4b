// SQL Server geometry values as well-known binary for the stand-in's spatial methods: the
// published layouts come out as the same shapes (read back by GEOS), arcs as their chords,
// and what the view refuses is refused.
#include "backends/sqlserver/geometry/SQLGeometryWkb.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "tests/support/Hex.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz::test {
namespace {

// GEOS's text of the WKB, or "unreadable".
std::string Wkt(const std::string& wkb) {
    // Each call opens and closes its own GEOS context, so no reader state is carried from one case
    // to the next.
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSWKBReader* r = GEOSWKBReader_create_r(c);
    GEOSGeometry* g =
        GEOSWKBReader_read_r(c, r, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
    // If the WKB cannot be parsed, GEOS returns null and this marker string is returned instead.
    // No expected WKT equals it, so bad WKB fails the comparison rather than crashing the test.
    std::string text = "unreadable";
    if (g) {
        GEOSWKTWriter* w = GEOSWKTWriter_create_r(c);
        // Trimming drops trailing zeros, so a coordinate prints as "5" and matches the compact
        // expected strings.
        GEOSWKTWriter_setTrim_r(c, w, 1);
        char* t = GEOSWKTWriter_write_r(c, w, g);
        // The text is copied into the std::string before GEOSFree_r releases the buffer GEOS
        // allocated.
        text = t;
        GEOSFree_r(c, t);
        GEOSWKTWriter_destroy_r(c, w);
        GEOSGeom_destroy_r(c, g);
    }
    GEOSWKBReader_destroy_r(c, r);
    GEOS_finish_r(c);
    return text;
}

// Each case holds one published value: the hex of its SQL Server bytes, the SRID it must report,
// and the WKT that GEOS must read back from the produced WKB.
struct WkbCase {
    const char* name;
    const char* hex;
    int32_t srid;
    const char* wkt;
};
// With this PrintTo, gtest prints the case name in failure messages instead of dumping the raw
// struct bytes.
void PrintTo(const WkbCase& c, std::ostream* os) {
    *os << c.name;
}

class SQLGeometryWkbTest : public ::testing::TestWithParam<WkbCase> {};

TEST_P(SQLGeometryWkbTest, GivesTheSameShape) {
    const WkbCase& c = GetParam();
    const std::string value = FromHex(c.hex);
    // The srid starts at -1 so that every case, including those expecting 0, proves the function
    // actually wrote the SRID.
    int32_t srid = -1;
    const std::string wkb = SQLGeometryAlsWkb(reinterpret_cast<const uint8_t*>(value.data()),
                                              static_cast<uint32_t>(value.size()), srid);
    EXPECT_EQ(srid, c.srid);
    // The WKB is compared through GEOS's WKT rather than byte for byte. Any valid encoding of the
    // same shape therefore passes.
    EXPECT_EQ(Wkt(wkb), c.wkt);
}

// Test names come from each case's name, through the lambda passed last. LineStringWithZDropsZ
// expects a two-dimensional WKT, and CurvePolygonAsItsChords expects the arc's stored points
// joined by straight lines.
INSTANTIATE_TEST_SUITE_P(
    Published, SQLGeometryWkbTest,
    ::testing::Values(
        WkbCase{"PointWithSrid4326", "E6100000 01 0C 0000000000001440 0000000000002440", 4326,
                "POINT (5 10)"},
        WkbCase{"EmptyPoint", "E6100000 01 04 00000000 00000000 01000000 FFFFFFFF FFFFFFFF 01", 4326,
                "POINT EMPTY"},
        WkbCase{"SingleSegment",
                "00000000 01 14 0000000000000840 0000000000001040 0000000000001C40 0000000000002040", 0,
                "LINESTRING (3 4, 7 8)"},
        WkbCase{"LineStringWithZDropsZ",
                "00000000 01 05 03000000"
                "0000000000000000 000000000000F03F 0000000000000840 0000000000000040"
                "0000000000001040 0000000000001440"
                "000000000000F03F 0000000000000040 0000000000000840"
                "01000000 01 00000000 01000000 FFFFFFFF 00000000 02",
                0, "LINESTRING (0 1, 3 2, 4 5)"},
        WkbCase{"CollectionOfPointLineAndPolygonWithHole",
                "00000000 01 04 0C000000"
                "0000000000001040 0000000000000000 0000000000001040 0000000000000040"
                "0000000000001440 0000000000000840 0000000000000000 0000000000000000"
                "0000000000000840 0000000000000000 0000000000000840 0000000000000840"
                "0000000000000000 0000000000000840 0000000000000000 0000000000000000"
                "000000000000F03F 000000000000F03F 000000000000F03F 0000000000000040"
                "0000000000000040 000000000000F03F 000000000000F03F 000000000000F03F"
                "04000000 01 00000000 01 01000000 02 03000000 00 08000000"
                "04000000 FFFFFFFF 00000000 07 00000000 00000000 01 00000000 01000000 02"
                "00000000 02000000 03",
                0,
                "GEOMETRYCOLLECTION (POINT (4 0), LINESTRING (4 2, 5 3), POLYGON ((0 0, 3 0, 3 3, 0 3, 0 0), "
                "(1 1, 1 2, 2 1, 1 1)))"},
        WkbCase{"MultiPolygonOfTwo",
                "7A7A0000 01 04 08000000"
                "0000000000000000 0000000000000000 000000000000F03F 0000000000000000"
                "000000000000F03F 000000000000F03F 0000000000000000 0000000000000000"
                "0000000000001440 0000000000001440 0000000000001840 0000000000001440"
                "0000000000001840 0000000000001840 0000000000001440 0000000000001440"
                "02000000 02 00000000 02 04000000"
                "03000000 FFFFFFFF 00000000 06 00000000 00000000 03 00000000 01000000 03",
                31354, "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"},
        WkbCase{"CurvePolygonAsItsChords",
                "00000000 02 04 06000000"
                "0000000000000000 0000000000000000 0000000000001040 0000000000000000"
                "0000000000001840 0000000000000040 0000000000001040 0000000000001040"
                "0000000000000000 0000000000001040 0000000000000000 0000000000000000"
                "01000000 03 00000000 01000000 FFFFFFFF 00000000 0A 04000000 02 03 02 00",
                0, "POLYGON ((0 0, 4 0, 6 2, 4 4, 0 4, 0 0))"}),
    [](const ::testing::TestParamInfo<WkbCase>& i) { return std::string(i.param.name); });

// These values must throw ESQLGeometry rather than return partial WKB.
TEST(SQLGeometryWkb, WhatTheViewRefusesIsRefused) {
    const struct {
        const char* name;
        const char* hex;
    } cases[] = {
        {"truncated point", "E6100000 01 0C 0000000000001440 00000000"},
        {"shorter than its header", "E610"},
        {"full globe", "E6100000 02 04 00000000 01000000 02 00000000 01000000 FFFFFFFF 00000000 0B 00000000"},
        {"shape pointing past the figures",
         "00000000 01 04 01000000 0000000000000000 0000000000000000 01000000 01 00000000 01000000 FFFFFFFF "
         "05000000 01"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the case name, because all cases share one loop.
        SCOPED_TRACE(c.name);
        const std::string value = FromHex(c.hex);
        // Here srid is only an output argument; its starting value plays no part.
        int32_t srid = 0;
        EXPECT_THROW(SQLGeometryAlsWkb(reinterpret_cast<const uint8_t*>(value.data()),
                                       static_cast<uint32_t>(value.size()), srid),
                     ESQLGeometry);
    }
}

} // namespace
} // namespace qz::test
