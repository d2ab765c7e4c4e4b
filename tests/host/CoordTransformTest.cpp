// Coordinates moved between EPSG systems, checked against PROJ's own command-line tool
// (cs2cs, which takes and gives the register's axis order: northing first for the Austrian
// systems here), on decoded blobs and on the host's geometry objects.
#include "host/geometry/CoordTransform.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <sstream>

namespace qz::host {
namespace {

using ::testing::HasSubstr;

// (x east, y north) moved by cs2cs between two northing-first systems.
XYZ Cs2cs(int from, int to, double x, double y) {
    // The point is written northing first, as cs2cs takes these systems, then piped through the
    // shell; the output is read back north then east and swapped into XYZ with Z 0, and unreadable
    // output leaves zeros that fail the comparisons.
    char line[128];
    std::snprintf(line, sizeof line, "%.9f %.9f", y, x);
    const test::CommandResult r =
        test::RunCommand("echo " + test::ShellQuote(line) + " | cs2cs -f %.9f EPSG:" + std::to_string(from) +
                         " EPSG:" + std::to_string(to));
    std::istringstream in(r.output);
    double north = 0, east = 0;
    in >> north >> east;
    return {east, north, 0.0};
}

// One parameterised point: EPSG codes from and to, and the point as x east, y north.
struct PointCase {
    const char* name;
    int from, to;
    double x, y;
};

// PrintTo makes gtest show the case's name instead of its raw bytes.
void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.name;
}

class CoordTransformPointTest : public ::testing::TestWithParam<PointCase> {};

// Moves the point forward and compares with cs2cs to within 1e-6, then the reverse transform must
// bring it back to the start within the same tolerance.
TEST_P(CoordTransformPointTest, MovesAPointAsCs2csDoes) {
    const PointCase& c = GetParam();
    const CoordTransform t(c.from, c.to);
    XYZ p{c.x, c.y, 0.0};
    t.Apply(p);
    const XYZ expected = Cs2cs(c.from, c.to, c.x, c.y);
    EXPECT_NEAR(p.X, expected.X, 1e-6);
    EXPECT_NEAR(p.Y, expected.Y, 1e-6);
    // and back again to where it came from
    const CoordTransform back(c.to, c.from);
    back.Apply(p);
    EXPECT_NEAR(p.X, c.x, 1e-6);
    EXPECT_NEAR(p.Y, c.y, 1e-6);
}

// The cases include a negative easting and a GK Central point whose y is written as 5260000 -
// 5000000, that is 260000; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Systems, CoordTransformPointTest,
    ::testing::Values(PointCase{"GkEastToLambert", 31256, 31287, 10000.0, 340000.0},
                      PointCase{"GkEastNegativeEastingToLambert", 31256, 31287, -35000.25, 337123.5},
                      PointCase{"GkCentralToGkEast", 31255, 31256, -60000.0, 5260000.0 - 5000000.0},
                      PointCase{"LambertToGkWest", 31287, 31254, 400000.0, 480000.0}),
    [](const auto& param) { return std::string(param.param.name); });

// The same code on both sides or a missing code on either side gives an identity transform, and
// Apply must leave the point exactly equal, Z included.
TEST(CoordTransformTest, EqualOrMissingSystemsChangeNothing) {
    const XYZ original{1234.5678901234, -98765.4321, 7.0};
    for (const auto& [from, to] : {std::pair<std::optional<int>, std::optional<int>>{31256, 31256},
                                   {std::nullopt, 31287},
                                   {31256, std::nullopt},
                                   {std::nullopt, std::nullopt}}) {
        const CoordTransform t(from, to);
        EXPECT_TRUE(t.IsIdentity());
        XYZ p = original;
        t.Apply(p);
        EXPECT_EQ(p, original);
    }
}

// An unknown target code throws at construction; a NaN or infinite x throws from Apply instead of
// giving back a non-finite point.
TEST(CoordTransformTest, RefusesWhatPROJCannotMove) {
    EXPECT_THROW(CoordTransform(31256, 999999), Exception);
    const CoordTransform t(31256, 31287);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        XYZ p{bad, 340000.0, 0.0};
        EXPECT_THROW(t.Apply(p), Exception);
    }
}

// Builds a boundary with one closed polygon ring as its outer part and a composite of one arc as
// its hole; Apply must reach into both.
TEST(CoordTransformTest, MovesEveryCoordinateOfABlobAndScalesAnArcsRadius) {
    const CoordTransform t(31256, 31287);
    BlobGeometry ring{PolygonBody{{{0, 340000, 0}, {100, 340000, 0}, {100, 340100, 0}, {0, 340000, 0}}}};
    // Radius -50 over a chord of 100 is -0.5 times the chord, a half circle with its sign kept.
    BlobGeometry arc{ArcBody{{0, 340000, 0}, {100, 340000, 0}, {0, 0, 1}, -50.0}};
    BlobGeometry boundary{BoundaryBody{{ring}, {BlobGeometry{CompositePolygonBody{{arc}}}}}};
    BlobGeometry moved = boundary;
    t.Apply(moved);

    const auto& b = std::get<BoundaryBody>(moved.Body);
    const auto& outer = std::get<PolygonBody>(b.Aussen[0].Body).Punkte;
    // The third ring point, (100, 340100), is the one checked against cs2cs.
    const XYZ expected = Cs2cs(31256, 31287, 100, 340100);
    EXPECT_NEAR(outer[2].X, expected.X, 1e-6);
    EXPECT_NEAR(outer[2].Y, expected.Y, 1e-6);
    EXPECT_EQ(outer.front(), outer.back()) << "the ring stays closed";

    const auto& a = std::get<ArcBody>(std::get<CompositePolygonBody>(b.Loecher[0].Body).Glieder[0].Body);
    const double chord = std::hypot(a.Ende.X - a.Anfang.X, a.Ende.Y - a.Anfang.Y);
    // The radius is scaled with the chord, so the ratio stays -0.5, and the normal (0, 0, 1) is
    // left as it was.
    EXPECT_NEAR(a.Radius / chord, -0.5, 1e-12) << "a half circle stays a half circle";
    EXPECT_EQ(a.Normale, (XYZ{0, 0, 1}));

    BlobGeometry raster{RasterBody{}};
    // A raster body cannot be moved and throws, while the identity transform returns without
    // looking at the body.
    EXPECT_THROW(t.Apply(raster), Exception);
    CoordTransform(31256, 31256).Apply(raster); // nothing to do, nothing refused
}

// ApplyInPlace rewrites the points of the COM polyline object itself; X and Y are checked against
// cs2cs and Z must stay 6.0.
TEST(CoordTransformTest, MovesTheHostsGeometryObjectsInPlace) {
    auto line = ole::MakeComObject<TPolylineGeometry>();
    line->Points().Append(10000.0, 340000.0, 5.0);
    line->Points().Append(10050.0, 340025.0, 6.0);
    CoordTransform(31256, 31287).ApplyInPlace(static_cast<gmapi::DGMPolylineGeometry*>(line.get()));
    const auto& points = line->Points().Items();
    ASSERT_EQ(points.size(), 2u);
    const XYZ second = Cs2cs(31256, 31287, 10050.0, 340025.0);
    EXPECT_NEAR(points[1]->X(), second.X, 1e-6);
    EXPECT_NEAR(points[1]->Y(), second.Y, 1e-6);
    EXPECT_DOUBLE_EQ(points[1]->Z(), 6.0);
}

struct GuidCase {
    const char* name;
    std::string guid;
    std::optional<int> code;
};

void PrintTo(const GuidCase& c, std::ostream* os) {
    *os << c.name;
}

class EpsgGuidTest : public ::testing::TestWithParam<GuidCase> {};

// EpsgCodeOfGuid gives a code only for the form EpsgCoordSystemGuid makes; a zero code, another
// guid, a tail that is not decimal, a number too large for int, missing braces, and an empty
// string all give nullopt.
TEST_P(EpsgGuidTest, ReadsTheCodeOnlyFromTheHostsEpsgForm) {
    EXPECT_EQ(EpsgCodeOfGuid(GetParam().guid), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EpsgGuidTest,
    ::testing::Values(GuidCase{"HostForm", EpsgCoordSystemGuid(31256), 31256},
                      GuidCase{"SmallCode", EpsgCoordSystemGuid(4326), 4326},
                      GuidCase{"ZeroCode", EpsgCoordSystemGuid(0), std::nullopt},
                      GuidCase{"OtherGuid", "{0FD2FFC0-8CBC-11CF-ABDE-08003601B769}", std::nullopt},
                      GuidCase{"NotDigits", "{E9560000-0000-4000-8000-00000003125A}", std::nullopt},
                      GuidCase{"TooLargeForInt", "{E9560000-0000-4000-8000-999999999999}", std::nullopt},
                      GuidCase{"NoBrace", "E9560000-0000-4000-8000-000000031256", std::nullopt},
                      GuidCase{"Empty", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace qz::host
