// The one writer of well-known text: GeoMedia blobs through the geometry stores and the WKB
// writer to the ISO WKT of GDAL's OGR, for every kind of geometry a blob holds. Z comes
// through for every kind, so a Z missing from `gmhost read` is missing from the blob.
#include "host/geometry/GeometryText.h"
#include "tests/host/SampleGeometries.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>
#include <ogr_api.h>

#include <array>
#include <cmath>
#include <cpl_conv.h>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz::host {
namespace {

using ole::Variant;

// Point blob at (x, y, z), with Z defaulting to 0.
BlobGeometry Pt(double x, double y, double z = 0) {
    return {PointBody{{x, y, z}}};
}

// Turns a braced list of XYZ into a vector, so vertex lists can be written inline inside the
// nested initialisers of the bodies.
std::vector<XYZ> Vertices(std::initializer_list<XYZ> v) {
    return v;
}

// A blob, the shape of the column it is read as, and the text every path of GeometryText must give
// for it.
struct WktCase {
    const char* name;
    BlobGeometry geometry;
    GeometryShape shape;
    const char* wkt;
};

void PrintTo(const WktCase& c, std::ostream* os) {
    *os << c.name;
}

// Column shapes without Z or M; the second and third fields add the Z and M words, as the PointZ
// case and the ZM empty case show.
constexpr GeometryShape kPoint{GDOGeometryType::Point, false, false};
constexpr GeometryShape kLine{GDOGeometryType::Linear, false, false};
constexpr GeometryShape kArea{GDOGeometryType::Areal, false, false};
constexpr GeometryShape kAny{GDOGeometryType::AnySpatial, false, false};

// Cases by kind; the expected text shows where the writer changes the blob: ring orientation,
// dropped Z, and arcs given a middle point.
std::vector<WktCase> Cases() {
    const TextPointBody text = SampleTextPoint();
    const RectangleBody rect = SampleRectangle();
    const ArcBody arc = QuarterArc();
    // A half circle from (1, 0) to (-1, 0) with radius -1; the expected CompositePolygon text
    // passes through (0, 1).
    ArcBody halfRound;
    halfRound.Anfang = {1, 0, 0};
    halfRound.Ende = {-1, 0, 0};
    halfRound.Radius = -1;
    BoundaryBody boundary; // the hole given counter-clockwise, as the exterior
    boundary.Aussen.push_back({PolygonBody{Vertices({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}})}});
    // The hole (1,1),(2,1),(2,2) turns counter-clockwise; the expected text lists it as 1 1,2 2,2
    // 1, clockwise, while the exterior stays as given.
    boundary.Loecher.push_back({PolygonBody{Vertices({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}})}});
    CompositePolylineBody composite;
    composite.Glieder.push_back({PolylineBody{Vertices({{-1, 0, 0}, {1, 0, 0}})}});
    composite.Glieder.push_back({arc});
    // Arc from (1, 0) over (0, 1) to (-1, 0), then a line from (-1, 0) back to (1, 0), closing the
    // half disc.
    CompositePolygonBody halfDisc;
    halfDisc.Glieder.push_back({halfRound});
    halfDisc.Glieder.push_back({LineBody{{-1, 0, 0}, {1, 0, 0}, std::nullopt}});
    // Reused as a lone polygon and as the only member of a collection, which becomes a
    // MULTIPOLYGON of one.
    const BlobGeometry triangle{PolygonBody{Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}})}};
    // Worked through: the clockwise triangle (0,0),(0,1),(1,1) is written reversed as 0 0,1 1,0 1;
    // a 2D area column drops the Z values 1, 2, 3; the quarter arc's middle 0.707106781186548 is
    // the cosine and sine of 45 degrees; an empty collection read as an areal Z column becomes
    // POLYGON Z EMPTY.
    return {
        // points
        {"Point", Pt(1.5, -2.25), kPoint, "POINT (1.5 -2.25)"},
        {"PointZ", Pt(1, 2, 3), {GDOGeometryType::Point, true, false}, "POINT Z (1 2 3)"},
        {"OrientedPoint", {OrientedPointBody{{7, 8, 0}, {0, 1, 0}}}, kPoint, "POINT (7 8)"},
        {"TextPoint", {text}, {GDOGeometryType::GraphicsText, false, false}, "POINT (5 6)"},
        // lines
        {"Line", {LineBody{{0, 0, 0}, {3, 4, 0}, std::nullopt}}, kLine, "LINESTRING (0 0,3 4)"},
        {"Polyline",
         {PolylineBody{Vertices({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})}},
         kLine,
         "LINESTRING (0 0,1 1,2 0)"},
        {"PolylineZ",
         {PolylineBody{Vertices({{0, 0, 5}, {10, 10, 6}, {20, 0, 7}})}},
         {GDOGeometryType::Linear, true, false},
         "LINESTRING Z (0 0 5,10 10 6,20 0 7)"},
        // areas: exteriors counter-clockwise and holes clockwise, as the stores keep them
        {"Polygon", triangle, kArea, "POLYGON ((0 0,1 0,1 1,0 0))"},
        {"PolygonClockwise",
         {PolygonBody{Vertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}})}},
         kArea,
         "POLYGON ((0 0,1 1,0 1,0 0))"},
        {"PolygonZ",
         {PolygonBody{Vertices({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}})}},
         {GDOGeometryType::Areal, true, false},
         "POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1))"},
        {"Polygon2DDropsZ",
         {PolygonBody{Vertices({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 0, 1}})}},
         kArea,
         "POLYGON ((0 0,10 0,10 10,0 0))"},
        {"BoundaryWithHole", {boundary}, kArea, "POLYGON ((0 0,10 0,10 10,0 0),(1 1,2 2,2 1,1 1))"},
        {"Rectangle", {rect}, kArea, "POLYGON ((10 20,14 20,14 22,10 22,10 20))"},
        // collections: of one kind the multi kind, of several a geometry collection
        {"CollectionOfPoints", {CollectionBody{{Pt(1, 2), Pt(3, 4)}}}, kAny, "MULTIPOINT ((1 2),(3 4))"},
        {"CollectionOfOneArea", {CollectionBody{{triangle}}}, kAny, "MULTIPOLYGON (((0 0,1 0,1 1,0 0)))"},
        {"CollectionOfKinds",
         {CollectionBody{{Pt(1, 2), {PolylineBody{Vertices({{0, 0, 0}, {1, 1, 0}})}}}}},
         kAny,
         "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1))"},
        {"EmptyCollection", {CollectionBody{}}, kAny, "GEOMETRYCOLLECTION EMPTY"},
        {"EmptyCollectionOfAreas",
         {CollectionBody{}},
         {GDOGeometryType::Areal, true, false},
         "POLYGON Z EMPTY"},
        // arcs through their middle
        {"Arc", {arc}, kLine, "CIRCULARSTRING (1 0,0.707106781186548 0.707106781186548,0 1)"},
        {"CompositePolyline",
         {composite},
         kLine,
         "COMPOUNDCURVE ((-1 0,1 0),CIRCULARSTRING (1 0,0.707106781186548 0.707106781186548,0 1))"},
        {"CompositePolygon",
         {halfDisc},
         kArea,
         "CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (1 0,0 1,-1 0),(-1 0,1 0)))"},
    };
}

class GeometryTextCases : public ::testing::TestWithParam<WktCase> {};

// Three ways in must agree: BlobText on the bytes as a string, Text on a byte variant, and Wkb
// followed by WktFromWkb.
TEST_P(GeometryTextCases, BlobBecomesTheIsoWktGdalWrites) {
    const WktCase& c = GetParam();
    const std::string blob = EncodeGeometryBlob(c.geometry);
    GeometryText text;
    EXPECT_EQ(text.BlobText(blob, c.shape), c.wkt);
    const Variant value = Variant::FromBytes(blob.data(), blob.size());
    EXPECT_EQ(text.Text(value, c.shape), c.wkt);
    // The WKB a client gets is what the text is written from; a blob without a part has none.
    const std::string wkb(text.Wkb(value, c.shape));
    // An empty WKB, as for an empty collection, stands for the column's empty geometry, so
    // EmptyText of the shape is compared instead; EmptyCollection under kAny gives
    // GEOMETRYCOLLECTION EMPTY.
    EXPECT_EQ(wkb.empty() ? GeometryText::EmptyText(c.shape) : GeometryText::WktFromWkb(wkb), c.wkt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeometryTextCases, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Null gives the empty string, while an empty variant gives the empty geometry of the column's
// shape, with the Z and M words taken from the shape.
TEST(GeometryTextValues, NullIsNoTextAndEmptyIsTheEmptyGeometryOfTheColumn) {
    GeometryText text;
    EXPECT_EQ(text.Text(Variant::Null(), {GDOGeometryType::Point, true, false}), "");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Point, false, false}), "POINT EMPTY");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Linear, true, false}), "LINESTRING Z EMPTY");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Areal, true, true}), "POLYGON ZM EMPTY");
}

// The Z in the WKB follows the shape, not the blob: the point (1, 2, 3) is POINT Z under a Z
// column and POINT (1 2) under kPoint. A string variant is no blob and throws.
TEST(GeometryTextValues, NullAndEmptyHaveNoWkbAndZIsTheShapesWord) {
    GeometryText text;
    EXPECT_EQ(text.Wkb(Variant::Null(), {GDOGeometryType::Point, true, false}), "");
    EXPECT_EQ(text.Wkb(Variant(), {GDOGeometryType::Point, true, false}), "");
    const std::string blob = EncodeGeometryBlob(Pt(1, 2, 3));
    const Variant value = Variant::FromBytes(blob.data(), blob.size());
    EXPECT_EQ(GeometryText::WktFromWkb(text.Wkb(value, {GDOGeometryType::Point, true, false})),
              "POINT Z (1 2 3)");
    EXPECT_EQ(GeometryText::WktFromWkb(text.Wkb(value, kPoint)), "POINT (1 2)");
    EXPECT_THROW(text.Wkb(Variant::FromString("POINT (1 2)"), kPoint), std::runtime_error);
}

// A count that promises more points than the bytes hold must throw rather than print a partial
// line.
TEST(GeometryTextValues, AMalformedBlobRaisesInsteadOfPrintingAGeometry) {
    GeometryText text;
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polyline);
    w.WriteCount(1000); // far more points than follow
    w.WriteXYZ(1, 2, 3);
    EXPECT_ANY_THROW(text.Text(Variant::FromBytes(w.Bytes().data(), w.Size()), kLine));
    EXPECT_ANY_THROW(text.Text(Variant::FromString("POINT (1 2)"), kPoint));
    // The writer reads the next value afresh after one it refused.
    EXPECT_EQ(text.BlobText(EncodeGeometryBlob(Pt(1, 2)), kPoint), "POINT (1 2)");
}

// WktOf drops Z, as the point (1, 2, 3) printed as POINT (1 2) shows.
TEST(GeometryTextValues, TheTranscriptShowsXAndY) {
    EXPECT_EQ(WktOf(Pt(1, 2, 3)), "POINT (1 2)");
    EXPECT_EQ(WktOf({CollectionBody{}}), "GEOMETRYCOLLECTION EMPTY");
}

// What OGR writes for g, the expected side of the comparisons below: its ISO WKB (little-endian)
// and ISO WKT, with OGR's answer to each export for the test that holds OGR to them.
struct WrittenByOgr {
    std::string wkb, wkt;
    OGRErr wkbError, wktError;
};
// Sizes the buffer with OGR_G_WkbSize, exports little-endian ISO WKB into it, then exports ISO
// WKT; the text OGR allocates is freed with CPLFree, and a null text becomes the empty string.
WrittenByOgr OgrWrites(OGRGeometryH g) {
    WrittenByOgr w;
    w.wkb.assign(static_cast<std::size_t>(OGR_G_WkbSize(g)), '\0');
    w.wkbError = OGR_G_ExportToIsoWkb(g, wkbNDR, reinterpret_cast<unsigned char*>(w.wkb.data()));
    char* text = nullptr;
    w.wktError = OGR_G_ExportToIsoWkt(g, &text);
    w.wkt = text ? text : "";
    CPLFree(text);
    return w;
}

// The text of ISO WKB is OGR's to the byte, whatever numbers it holds: each kind the WKB writer
// makes, flat, with Z, M or both, over whole numbers, numbers below 1 that OGR rounds, numbers
// past 1e15 and the digits of surveyed coordinates. OGR itself writes the expected text.
class WktLikeOgr : public ::testing::Test {
protected:
    // Draws one of ten kinds evenly; kinds 8 and 9 both fall to the default, so millimetre values
    // come twice as often. Case 7 lies within 1e7 of 3e9, above the largest 32-bit int; case 5
    // reaches about 1e19 in size; cases 3 and 4 sit 1e-10 to either side of a whole number.
    double Number() {
        const int kind = std::uniform_int_distribution<int>(0, 9)(random_);
        std::uniform_real_distribution<double> any(-1e7, 1e7);
        switch (kind) {
        case 0: return std::floor(any(random_));                                     // whole
        case 1: return std::floor(any(random_)) + 0.5;                               // a half
        case 2: return std::uniform_real_distribution<double>(-1, 1)(random_);       // below 1
        case 3: return std::floor(any(random_)) + 0.9999999999;                      // rounds up
        case 4: return std::floor(any(random_)) + 1e-10;                             // rounds down
        case 5: return any(random_) * 1e12;                                          // past 1e15
        case 6: return std::uniform_real_distribution<double>(-1e-3, 1e-3)(random_); // tiny
        case 7: return 3e9 + std::floor(any(random_));                               // whole, past int
        default: return std::round(any(random_) * 1000) / 1000;                      // millimetres
        }
    }
    // Every point gets X, Y, Z and M; which of Z and M reach the export is decided afterwards by
    // the test's Set3D and SetMeasured.
    OGRGeometryH Line(OGRwkbGeometryType type, int points) {
        OGRGeometryH g = OGR_G_CreateGeometry(type);
        for (int i = 0; i < points; ++i) OGR_G_AddPointZM(g, Number(), Number(), Number(), Number());
        return g;
    }
    // One ring, or two for a hole, each of four random points and not closed; AddGeometryDirectly
    // hands each ring over to the polygon.
    OGRGeometryH Polygon(bool hole) {
        OGRGeometryH p = OGR_G_CreateGeometry(wkbPolygon);
        for (int r = 0; r < (hole ? 2 : 1); ++r) OGR_G_AddGeometryDirectly(p, Line(wkbLinearRing, 4));
        return p;
    }
    // Kind 0 is a point, 1 a line of three points, 2 a polygon with a hole, 3 a multi-line of two
    // lines, and any other value a multi-polygon of one plain polygon and one with a hole.
    OGRGeometryH Make(int kind) {
        switch (kind) {
        case 0: {
            OGRGeometryH p = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPointZM(p, 0, Number(), Number(), Number(), Number());
            return p;
        }
        case 1: return Line(wkbLineString, 3);
        case 2: return Polygon(true);
        case 3: {
            OGRGeometryH m = OGR_G_CreateGeometry(wkbMultiLineString);
            OGR_G_AddGeometryDirectly(m, Line(wkbLineString, 2));
            OGR_G_AddGeometryDirectly(m, Line(wkbLineString, 2));
            return m;
        }
        default: {
            OGRGeometryH m = OGR_G_CreateGeometry(wkbMultiPolygon);
            OGR_G_AddGeometryDirectly(m, Polygon(false));
            OGR_G_AddGeometryDirectly(m, Polygon(true));
            return m;
        }
        }
    }
    // A fixed seed draws the same numbers on each run, so the index in a failure message finds the
    // geometry again.
    std::mt19937_64 random_{20261215};
};

// Four shapes times 4000 geometries, with i % 5 cycling the kinds, gives 800 of each kind per
// shape.
TEST_F(WktLikeOgr, EveryKindAndNumberIsWrittenAsOgrWritesIt) {
    const struct {
        const char* name;
        bool z, m;
    } shapes[] = {{"XY", false, false}, {"Z", true, false}, {"M", false, true}, {"ZM", true, true}};
    for (const auto& shape : shapes) {
        for (int i = 0; i < 4000; ++i) {
            OGRGeometryH g = Make(i % 5);
            OGR_G_Set3D(g, shape.z);
            OGR_G_SetMeasured(g, shape.m);
            const WrittenByOgr ogr = OgrWrites(g);
            ASSERT_EQ(ogr.wkbError, OGRERR_NONE);
            ASSERT_EQ(ogr.wktError, OGRERR_NONE);
            // Destroyed before the assertion, since a failing ASSERT_EQ returns from the test and
            // would leak it.
            OGR_G_DestroyGeometry(g);
            ASSERT_EQ(GeometryText::WktFromWkb(ogr.wkb), ogr.wkt) << shape.name << ", value " << i;
        }
    }
}

// Each case is a line of the points given plus (10, 20, 30), so every line has at least two
// points; a 2D line drops the Z given.
TEST_F(WktLikeOgr, EmptyPartsAndNumbersWithoutDigitsAreWrittenAsOgrWritesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<std::array<double, 3>> points;
        bool z;
    } cases[] = {
        {"negative zero", {{-0.0, 5.5, -0.0}}, true},
        {"negative whole beside a fraction", {{-5, 2.25, 1}}, true},
        {"NaN Z", {{1.5, 2.5, nan}}, true},
        {"infinite X", {{inf, 2.5, 0}}, false},
        {"Z past 1e15", {{1.5, 2.5, 2e15}}, true},
        {"Z below 1e-4", {{1.5, 2.5, 5e-5}}, true},
        {"X just below 1e15", {{999999999999999.9, 2.5, 0}}, false},
    };
    for (const auto& c : cases) {
        OGRGeometryH g = OGR_G_CreateGeometry(c.z ? wkbLineString25D : wkbLineString);
        for (const auto& p : c.points) OGR_G_AddPoint(g, p[0], p[1], p[2]);
        OGR_G_AddPoint(g, 10, 20, 30);
        const WrittenByOgr ogr = OgrWrites(g);
        OGR_G_DestroyGeometry(g);
        EXPECT_EQ(GeometryText::WktFromWkb(ogr.wkb), ogr.wkt) << c.name;
    }
    // A polygon with an empty ring, and a multi-polygon with an empty part.
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGR_G_AddGeometryDirectly(polygon, Line(wkbLinearRing, 4));
    OGR_G_AddGeometryDirectly(polygon, OGR_G_CreateGeometry(wkbLinearRing));
    // OGR_G_AddGeometry adds a copy of the polygon, so polygon and multi each own their parts and
    // both are destroyed below.
    OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiPolygon);
    OGR_G_AddGeometry(multi, polygon);
    OGR_G_AddGeometryDirectly(multi, OGR_G_CreateGeometry(wkbPolygon));
    for (OGRGeometryH g : {polygon, multi}) {
        const WrittenByOgr ogr = OgrWrites(g);
        EXPECT_EQ(GeometryText::WktFromWkb(ogr.wkb), ogr.wkt) << OGR_G_GetGeometryName(g);
        OGR_G_DestroyGeometry(g);
    }
}

// The full WKB reads back as the polygon, and every shorter prefix, down to no bytes at all, must
// throw runtime_error instead of giving text.
TEST(GeometryTextValues, TruncatedWkbIsRefusedAtEveryLength) {
    OGRGeometryH g = OGR_G_CreateGeometry(wkbPolygon);
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const auto& [x, y] : {std::pair{1.5, 2.5}, {3.5, 2.5}, {3.5, 4.5}, {1.5, 2.5}})
        OGR_G_AddPoint_2D(ring, x, y);
    OGR_G_AddGeometryDirectly(g, ring);
    std::string wkb(static_cast<std::size_t>(OGR_G_WkbSize(g)), '\0');
    OGR_G_ExportToIsoWkb(g, wkbNDR, reinterpret_cast<unsigned char*>(wkb.data()));
    OGR_G_DestroyGeometry(g);
    EXPECT_EQ(GeometryText::WktFromWkb(wkb), "POLYGON ((1.5 2.5,3.5 2.5,3.5 4.5,1.5 2.5))");
    for (std::size_t n = 0; n < wkb.size(); ++n)
        EXPECT_THROW(GeometryText::WktFromWkb(std::string_view(wkb).substr(0, n)), std::runtime_error) << n;
}

} // namespace
} // namespace qz::host
