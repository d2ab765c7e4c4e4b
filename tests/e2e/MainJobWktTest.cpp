// The main job's geometry text: GeoMedia blobs as the data server hands them out, through
// the geometry stores and the WKB writer to the ISO WKT of GDAL's OGR. Z comes through for
// every kind of geometry, so a Z missing from `gmhost read` is missing from the blob.
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/geom/GeometryUtilities.h"
#include "tools/gmhost/GeometryWkt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qz::BlobGeometryType;
using qz::GeometryBlobWriter;
using qz::gmhost::GeometryShape;
using qz::gmhost::GeometryWkt;
namespace GDOGeometryType = qz::GDOGeometryType;

struct Xyz {
    double x, y, z;
};

// Writes the type, then a count except for a point, then X, Y and Z for every point, so each blob
// carries Z and only the shape decides whether the text keeps it.
qz::ole::Variant Blob(BlobGeometryType type, const std::vector<Xyz>& points) {
    GeometryBlobWriter w;
    w.WriteType(type);
    if (type != BlobGeometryType::Point) w.WriteCount(points.size());
    for (const Xyz& p : points) w.WriteXYZ(p.x, p.y, p.z);
    return qz::ole::Variant::FromBytes(w.Bytes().data(), w.Size());
}

// `shape` is the column's kind with its Z and M flags, as the empty case {Areal, true, true}
// giving "POLYGON ZM EMPTY" shows.
struct WktCase {
    const char* name;
    BlobGeometryType type;
    std::vector<Xyz> points;
    GeometryShape shape;
    const char* wkt;
};

// Lets gtest name a failing case by `name` instead of dumping its fields.
void PrintTo(const WktCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobWkt : public ::testing::TestWithParam<WktCase> {};

// The whole text must match, so a different number format or spacing fails as surely as a lost
// coordinate.
TEST_P(MainJobWkt, BlobBecomesTheIsoWktGdalWrites) {
    const WktCase& c = GetParam();
    GeometryWkt wkt;
    EXPECT_EQ(wkt.Text(Blob(c.type, c.points), c.shape), c.wkt);
}

// The last case writes Z values 1 and 2 into the blob, but its shape has no Z, so the expected
// text holds only X and Y.
const WktCase kWktCases[] = {
    {"point",
     BlobGeometryType::Point,
     {{1.5, -2.25, 0}},
     {GDOGeometryType::Point, false, false},
     "POINT (1.5 -2.25)"},
    {"point_z",
     BlobGeometryType::Point,
     {{1, 2, 3}},
     {GDOGeometryType::Point, true, false},
     "POINT Z (1 2 3)"},
    {"line_z",
     BlobGeometryType::Polyline,
     {{0, 0, 5}, {10, 10, 6}, {20, 0, 7}},
     {GDOGeometryType::Linear, true, false},
     "LINESTRING Z (0 0 5,10 10 6,20 0 7)"},
    {"polygon_z",
     BlobGeometryType::Polygon,
     {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {0, 0, 1}},
     {GDOGeometryType::Areal, true, false},
     "POLYGON Z ((0 0 1,10 0 2,10 10 3,0 10 4,0 0 1))"},
    {"polygon_2d_drops_z",
     BlobGeometryType::Polygon,
     {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 0, 1}},
     {GDOGeometryType::Areal, false, false},
     "POLYGON ((0 0,10 0,10 10,0 0))"},
};

// gtest needs these names to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Blobs, MainJobWkt, ::testing::ValuesIn(kWktCases),
                         [](const ::testing::TestParamInfo<WktCase>& p) {
                             return std::string(p.param.name);
                         });

// A null value gives no text at all, while an empty value gives the empty geometry of the column's
// shape, with Z or ZM taken from its flags.
TEST(MainJobWktValues, NullIsNoTextAndEmptyIsTheEmptyGeometryOfTheColumn) {
    GeometryWkt wkt;
    EXPECT_EQ(wkt.Text(qz::ole::Variant::Null(), {GDOGeometryType::Point, true, false}), "");
    EXPECT_EQ(wkt.Text(qz::ole::Variant(), {GDOGeometryType::Point, false, false}), "POINT EMPTY");
    EXPECT_EQ(wkt.Text(qz::ole::Variant(), {GDOGeometryType::Linear, true, false}), "LINESTRING Z EMPTY");
    EXPECT_EQ(wkt.Text(qz::ole::Variant(), {GDOGeometryType::Areal, true, true}), "POLYGON ZM EMPTY");
}

// The count promises 1000 points but only one follows, so reading runs past the end; a text value
// instead of bytes must also raise.
TEST(MainJobWktValues, AMalformedBlobRaisesInsteadOfPrintingAGeometry) {
    GeometryWkt wkt;
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polyline);
    w.WriteCount(1000); // far more points than follow
    w.WriteXYZ(1, 2, 3);
    const auto blob = qz::ole::Variant::FromBytes(w.Bytes().data(), w.Size());
    EXPECT_ANY_THROW(wkt.Text(blob, {GDOGeometryType::Linear, false, false}));
    EXPECT_ANY_THROW(
        wkt.Text(qz::ole::Variant::FromString("POINT (1 2)"), {GDOGeometryType::Point, false, false}));
}

} // namespace
