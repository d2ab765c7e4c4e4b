// The one writer of well-known text: GeoMedia blobs through the geometry stores and the WKB
// writer to the ISO WKT of GDAL's OGR, for every kind of geometry a blob holds. Z comes
// through for every kind, so a Z missing from `gmhost read` is missing from the blob.
#include "host/geometry/GeometryText.h"
#include "tests/host/SampleGeometries.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/ole/Variant.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz::host {
namespace {

using ole::Variant;

BlobGeometry Pt(double x, double y, double z = 0) {
    return {PointBody{{x, y, z}}};
}

std::vector<XYZ> Vertices(std::initializer_list<XYZ> v) {
    return v;
}

struct WktCase {
    const char* name;
    BlobGeometry geometry;
    GeometryShape shape;
    const char* wkt;
};

void PrintTo(const WktCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr GeometryShape kPoint{GDOGeometryType::Point, false, false};
constexpr GeometryShape kLine{GDOGeometryType::Linear, false, false};
constexpr GeometryShape kArea{GDOGeometryType::Areal, false, false};
constexpr GeometryShape kAny{GDOGeometryType::AnySpatial, false, false};

std::vector<WktCase> Cases() {
    const TextPointBody text = SampleTextPoint();
    const RectangleBody rect = SampleRectangle();
    const ArcBody arc = QuarterArc();
    ArcBody halfRound;
    halfRound.Anfang = {1, 0, 0};
    halfRound.Ende = {-1, 0, 0};
    halfRound.Radius = -1;
    BoundaryBody boundary; // the hole given counter-clockwise, as the exterior
    boundary.Aussen.push_back({PolygonBody{Vertices({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}})}});
    boundary.Loecher.push_back({PolygonBody{Vertices({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}})}});
    CompositePolylineBody composite;
    composite.Glieder.push_back({PolylineBody{Vertices({{-1, 0, 0}, {1, 0, 0}})}});
    composite.Glieder.push_back({arc});
    CompositePolygonBody halfDisc;
    halfDisc.Glieder.push_back({halfRound});
    halfDisc.Glieder.push_back({LineBody{{-1, 0, 0}, {1, 0, 0}, std::nullopt}});
    const BlobGeometry triangle{PolygonBody{Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}})}};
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

TEST_P(GeometryTextCases, BlobBecomesTheIsoWktGdalWrites) {
    const WktCase& c = GetParam();
    const std::string blob = EncodeGeometryBlob(c.geometry);
    GeometryText text;
    EXPECT_EQ(text.BlobText(blob, c.shape), c.wkt);
    EXPECT_EQ(text.Text(Variant::FromBytes(blob.data(), blob.size()), c.shape), c.wkt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeometryTextCases, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GeometryTextValues, NullIsNoTextAndEmptyIsTheEmptyGeometryOfTheColumn) {
    GeometryText text;
    EXPECT_EQ(text.Text(Variant::Null(), {GDOGeometryType::Point, true, false}), "");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Point, false, false}), "POINT EMPTY");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Linear, true, false}), "LINESTRING Z EMPTY");
    EXPECT_EQ(text.Text(Variant(), {GDOGeometryType::Areal, true, true}), "POLYGON ZM EMPTY");
}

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

TEST(GeometryTextValues, TheTranscriptShowsXAndY) {
    EXPECT_EQ(WktOf(Pt(1, 2, 3)), "POINT (1 2)");
    EXPECT_EQ(WktOf({CollectionBody{}}), "GEOMETRYCOLLECTION EMPTY");
}

} // namespace
} // namespace qz::host
