// SDO_GEOMETRY values read as GeoMedia blobs: Oracle's published examples and the system's
// own elements byte by byte, the documented forms, vertices by dimension and measure, arcs
// against the circle through their points, and values that fail.
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "fuzz/oracle/SdoFuzzEingabe.h"
#include "tests/backends/oracle/geometry/GeosHilfe.h"
#include "tests/backends/oracle/geometry/SdoWert.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace qz {
namespace {

using test::Hex;
using test::kNull;
using test::SdoWert;
using test::Zahlen;
namespace b = test::blob;

std::string Lies(const SdoWert& w) {
    return test::SdoZuBlob(w);
}

// The ordinates of a text element: rotation, normal (0, 0, 1), the four format bytes as one
// integer, the byte length, the bytes four to an integer (lowest first).
Zahlen TextOrdinaten(double drehung, std::array<uint8_t, 4> format, std::string_view bytes) {
    Zahlen z{drehung, 0.0, 0.0, 1.0};
    z.emplace_back(double(uint32_t(format[0]) | uint32_t(format[1]) << 8 | uint32_t(format[2]) << 16 |
                          uint32_t(format[3]) << 24));
    z.emplace_back(double(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
            v |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
        z.emplace_back(double(v));
    }
    return z;
}

Zahlen Verbinde(std::initializer_list<Zahlen> teile) {
    Zahlen z;
    for (const Zahlen& t : teile) z.insert(z.end(), t.begin(), t.end());
    return z;
}

struct Fall {
    const char* name;
    SdoWert wert;
    std::string blob; // empty: no blob (Null)
};

void PruefeFaelle(std::initializer_list<Fall> faelle) {
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        std::string blob;
        ASSERT_NO_THROW(blob = Lies(f.wert));
        EXPECT_EQ(Hex(blob), Hex(f.blob));
        if (!blob.empty()) {
            EXPECT_NO_THROW(DecodeGeometryBlob(blob));
        }
    }
}

// ---- Oracle's examples ----

TEST(SpatialToBlobTest, OraclesPublishedExamples) {
    const std::string aussen =
        b::Polygon({{2, 4}, {4, 3}, {10, 3}, {13, 5}, {13, 9}, {11, 13}, {5, 13}, {2, 11}, {2, 4}});
    const std::string loch = b::Polygon({{7, 5}, {7, 10}, {10, 10}, {10, 5}, {7, 5}});
    PruefeFaelle({
        {"rectangle",
         {2003, {}, Zahlen{1, 1003, 3}, Zahlen{1, 1, 5, 7}},
         b::Polygon({{1, 1}, {5, 1}, {5, 7}, {1, 7}, {1, 1}})},
        {"polygon with a hole",
         {2003, {}, Zahlen{1, 1003, 1, 19, 2003, 1}, Zahlen{2,  4,  4,  3,  10, 3,  13, 5, 13, 9,
                                                            11, 13, 5,  13, 2,  11, 2,  4, 7,  5,
                                                            7,  10, 10, 10, 10, 5,  7,  5}},
         b::Boundary(aussen, {loch})},
        {"compound line string",
         {2002, {}, Zahlen{1, 4, 2, 1, 2, 1, 3, 2, 2}, Zahlen{10, 10, 10, 14, 6, 10, 14, 10}},
         b::CompositePolyline({b::Polyline({{10, 10}, {10, 14}}), b::Arc({10, 14}, {14, 10}, 1, 4)})},
        {"compound polygon",
         {2003, {}, Zahlen{1, 1005, 2, 1, 2, 1, 5, 2, 2}, Zahlen{6, 10, 10, 1, 14, 10, 10, 14, 6, 10}},
         b::CompositePolygon({b::Polyline({{6, 10}, {10, 1}, {14, 10}}), b::Arc({14, 10}, {6, 10}, 1, -4)})},
        {"oriented point",
         {2001, {}, Zahlen{1, 1, 1, 3, 1, 0}, Zahlen{12, 14, 0.3, 0.2}},
         b::OrientedPoint({12, 14}, {0.3, 0.2, 0})},
        {"circle", {2003, {}, Zahlen{1, 1003, 4}, Zahlen{8, 7, 10, 9, 8, 11}}, ""},
        {"point cluster",
         {2005, {}, Zahlen{1, 1, 3}, Zahlen{50, 5, 55, 7, 60, 5}},
         b::Collection({b::OrientedPoint({50, 5}, {1, 0, 0}), b::OrientedPoint({55, 7}, {1, 0, 0}),
                        b::OrientedPoint({60, 5}, {1, 0, 0})})},
        {"point in SDO_POINT", {2001, Zahlen{12, 14, kNull}}, b::OrientedPoint({12, 14}, {1, 0, 0})},
    });
}

TEST(SpatialToBlobTest, PolygonWithHoleHasOraclesArea) {
    const SdoWert w{2003, {}, Zahlen{1, 1003, 1, 19, 2003, 1}, Zahlen{2,  4,  4,  3,  10, 3,  13, 5, 13, 9,
                                                                      11, 13, 5,  13, 2,  11, 2,  4, 7,  5,
                                                                      7,  10, 10, 10, 10, 5,  7,  5}};
    test::Geos geos;
    const auto g = geos.Lies(DecodeGeometryBlob(Lies(w)));
    EXPECT_TRUE(geos.IstGueltig(g.get()));
    EXPECT_DOUBLE_EQ(geos.Flaeche(g.get()), 84.0);
}

// ---- the system's own elements ----

TEST(SpatialToBlobTest, SystemElements) {
    const std::string utf16("T\0\xE4\0x\0y\0z\0", 10);
    PruefeFaelle({
        {"orientation after the point of a single point",
         {2001, {}, Zahlen{1, 1, 1, 3, 0, 6000}, Zahlen{10, 20, 0.6, 0.8, 0}},
         b::OrientedPoint({10, 20}, {0.6, 0.8, 0})},
        {"orientation as written",
         {2001, Zahlen{10, 20, kNull}, Zahlen{1, 0, 6000, 4, 1, 1}, Zahlen{0.6, 0.8, 0, 10, 20}},
         b::OrientedPoint({10, 20}, {0.6, 0.8, 0})},
        {"orientation of the point in SDO_POINT",
         {2001, Zahlen{10, 20, 0}, Zahlen{1, 0, 6000}, Zahlen{0, 1, 0}},
         b::OrientedPoint({10, 20, 0}, {0, 1, 0})},
        {"8-bit text",
         {2001,
          {},
          Zahlen{1, 0, 6001, 9, 1, 1},
          Verbinde({TextOrdinaten(30, {1, 2, 1, 4}, "Hallo"), {7, 8}})},
         b::TextPoint({7, 8}, 30, {1, 2, 1, 4}, b::I32(5) + "Hallo")},
        {"UTF-16 text of ten bytes",
         {2001, {}, Zahlen{1, 0, 6001, 10, 1, 1}, Verbinde({TextOrdinaten(0, {0, 0, 2, 0}, utf16), {7, 8}})},
         b::TextPoint({7, 8}, 0, {0, 0, 2, 0}, b::I32(10) + utf16)},
        {"UTF-16 text of an odd length",
         {2001,
          {},
          Zahlen{1, 0, 6001, 9, 1, 1},
          Verbinde({TextOrdinaten(0, {0, 0, 2, 0}, utf16.substr(0, 5)), {7, 8}})},
         b::TextPoint({7, 8}, 0, {0, 0, 2, 0}, b::I32(4) + utf16.substr(0, 4))},
        {"texts in a multipoint",
         {2005,
          {},
          Zahlen{1, 0, 6001, 8, 1, 1, 10, 0, 6001, 17, 1, 1},
          Verbinde(
              {TextOrdinaten(0, {0, 0, 1, 0}, "A"), {1, 2}, TextOrdinaten(90, {0, 0, 1, 0}, "B"), {3, 4}})},
         b::Collection({b::TextPoint({1, 2}, 0, {0, 0, 1, 0}, b::I32(1) + "A"),
                        b::TextPoint({3, 4}, 90, {0, 0, 1, 0}, b::I32(1) + "B")})},
    });
}

TEST(SpatialToBlobTest, RasterAndItsCorners) {
    // The name "a.tif" in UTF-16, four bytes to a number.
    const std::string name("a\0.\0t\0i\0f\0", 10);
    Zahlen ordinaten{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5};
    for (std::size_t i = 0; i < name.size(); i += 4) {
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4 && i + k < name.size(); ++k)
            v |= uint32_t(uint8_t(name[i + k])) << (8 * k);
        ordinaten.emplace_back(double(v));
    }
    const Zahlen ring{0, 0, 4, 0, 4, 3, 0, 3, 0, 0};
    const auto ecken = static_cast<double>(ordinaten.size() + 1);
    ordinaten.insert(ordinaten.end(), ring.begin(), ring.end());
    PruefeFaelle({{"raster",
                   {2003, {}, Zahlen{1, 0, 6002, ecken, 1003, 1}, ordinaten},
                   b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"a.tif")}});
}

// ---- the forms Oracle documents, each as it is meant ----

TEST(SpatialToBlobTest, DocumentedForms) {
    const std::string quadrat = b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const std::string loch = b::Polygon({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
    PruefeFaelle({
        {"Oracle orientation after its point",
         {2001, {}, Zahlen{1, 1, 1, 3, 1, 0}, Zahlen{12, 14, 0, 1}},
         b::OrientedPoint({12, 14}, {0, 1, 0})},
        {"oriented points in a multipoint",
         {2005, {}, Zahlen{1, 1, 1, 3, 1, 0, 5, 1, 1}, Zahlen{1, 2, 1, 1, 5, 6}},
         b::Collection({b::OrientedPoint({1, 2}, {1, 1, 0}), b::OrientedPoint({5, 6}, {1, 0, 0})})},
        // Two half circles: a clockwise one counts as more than half, a counter-clockwise one
        // not, as the sides of the chord are told with the centre on it.
        {"arc string of two arcs",
         {2002, {}, Zahlen{1, 2, 2}, Zahlen{0, 0, 1, 1, 2, 0, 3, -1, 4, 0}},
         b::CompositePolyline({b::Arc({0, 0}, {2, 0}, -1, 1), b::Arc({2, 0}, {4, 0}, 1, -1)})},
        {"arc string in a compound line",
         {2002, {}, Zahlen{1, 4, 2, 1, 2, 2, 9, 2, 1}, Zahlen{0, 0, 1, 1, 2, 0, 3, -1, 4, 0, 6, 0}},
         b::CompositePolyline(
             {b::Arc({0, 0}, {2, 0}, -1, 1), b::Arc({2, 0}, {4, 0}, 1, -1), b::Polyline({{4, 0}, {6, 0}})})},
        {"rectangle hole, clockwise",
         {2003, {}, Zahlen{1, 1003, 1, 11, 2003, 3}, Zahlen{0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 4, 4}},
         b::Boundary(quadrat, {loch})},
        {"holes after a compound exterior stay in their polygon",
         {2007,
          {},
          Zahlen{1, 1005, 3, 1, 2, 1, 5, 2, 2, 9, 2, 1, 13, 2003, 1, 23, 1003, 1},
          Zahlen{0,  0, 10, 0, 10, 10, 5,  15, 0, 10, 0, 0, // compound exterior
                 2,  2, 2,  4, 4,  4,  4,  2,  2, 2,        // its hole
                 20, 0, 21, 0, 21, 1,  20, 0}},             // a second polygon
         b::Collection({b::Boundary(b::CompositePolygon({b::Polyline({{0, 0}, {10, 0}, {10, 10}}),
                                                         b::Arc({10, 10}, {0, 10}, 1, -5),
                                                         b::Polyline({{0, 10}, {0, 0}})}),
                                    {loch}),
                        b::Polygon({{20, 0}, {21, 0}, {21, 1}, {20, 0}})})},
        {"polygon whose exterior gives nothing, with its hole",
         {2007, {}, Zahlen{1, 1003, 4, 7, 2003, 1, 17, 1003, 1}, Zahlen{0,  0, 10, 10, 0,  20, 2,  2,
                                                                        2,  4, 4,  4,  4,  2,  2,  2,
                                                                        20, 0, 21, 0,  21, 1,  20, 0}},
         b::Collection({b::Polygon({{20, 0}, {21, 0}, {21, 1}, {20, 0}})})},
        {"polygon of a circle with a hole",
         {2003,
          {},
          Zahlen{1, 1003, 4, 7, 2003, 1},
          Zahlen{0, 0, 10, 10, 0, 20, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2}},
         ""},
        {"arc ring", {2003, {}, Zahlen{1, 1003, 2}, Zahlen{0, 0, 1, 1, 2, 0, 1, -1, 0, 0}}, ""},
        {"two line strings in a line",
         {2002, {}, Zahlen{1, 2, 1, 5, 2, 1}, Zahlen{0, 0, 1, 1, 5, 5, 6, 6}},
         b::Collection({b::Polyline({{0, 0}, {1, 1}}), b::Polyline({{5, 5}, {6, 6}})})},
        {"multiline of one",
         {2006, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 1, 1}},
         b::Collection({b::Polyline({{0, 0}, {1, 1}})})},
        {"elements of another kind passed over",
         {2002, {}, Zahlen{1, 1, 1, 3, 2, 1}, Zahlen{9, 9, 0, 0, 1, 1}},
         b::Polyline({{0, 0}, {1, 1}})},
        {"a kind not read", {2004, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 1, 1}}, ""},
    });
}

// Under a character size other than 2 the stored text is 8-bit; the blob carries it in the
// encoding its size names for blobs: UTF-16 by characters under 9, bytes otherwise.
TEST(SpatialToBlobTest, CharacterSizesOtherThanTwoAre8Bit) {
    PruefeFaelle({
        {"size 0",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, Verbinde({TextOrdinaten(0, {0, 0, 0, 0}, "\xE4x"), {1, 2}})},
         b::TextPoint({1, 2}, 0, {0, 0, 0, 0}, b::I32(2) + "\xE4x")},
        {"size 5",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, Verbinde({TextOrdinaten(0, {0, 0, 5, 0}, "\xE4x"), {1, 2}})},
         b::TextPoint({1, 2}, 0, {0, 0, 5, 0}, b::I32(2) + "\xE4x")},
        {"size 9",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, Verbinde({TextOrdinaten(0, {0, 0, 9, 0}, "\x80x"), {1, 2}})},
         b::TextPoint({1, 2}, 0, {0, 0, 9, 0}, b::I32(2) + std::string("\xAC\x20x\0", 4))},
    });
}

// ---- vertices ----

TEST(SpatialToBlobTest, VerticesByDimensionAndMeasure) {
    const double keinZ = -1e40;
    PruefeFaelle({
        {"2D line: Z 0",
         {2002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4}},
         b::Polyline({{1, 2, 0}, {3, 4, 0}})},
        {"3D line with a NULL Z",
         {3002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 5, 3, 4, kNull}},
         b::Polyline({{1, 2, 5}, {3, 4, keinZ}})},
        {"measure without Z (3302)",
         {3302, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 7, 3, 4, 8}},
         b::Polyline({{1, 2}, {3, 4}})},
        {"Z, then measure (4402)",
         {4402, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 5, 7, 3, 4, 6, 8}},
         b::Polyline({{1, 2, 5}, {3, 4, 6}})},
        {"measure, then Z (4302)",
         {4302, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 7, 5, 3, 4, 8, 6}},
         b::Polyline({{1, 2, 5}, {3, 4, 6}})},
        {"3D point of SDO_POINT without Z",
         {3001, Zahlen{10, 20, kNull}},
         b::OrientedPoint({10, 20, keinZ}, {1, 0, 0})},
        {"point of SDO_POINT (10, 20, 0)",
         {2001, Zahlen{10, 20, 0}},
         b::OrientedPoint({10, 20, 0}, {1, 0, 0})},
        {"3D polygon",
         {3003, {}, Zahlen{1, 1003, 1}, Zahlen{0, 0, 1, 4, 0, 2, 4, 4, 3, 0, 0, 1}},
         b::Polygon({{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 0, 1}})},
    });
}

// ---- arcs ----

// The circle through three points by its own formula, and how an arc along it from the
// first through the second to the third point turns and how far.
struct Kreisbogen {
    double radius;
    bool gegenUhrzeigersinn;
    bool mehrAlsHalb;
};

Kreisbogen KreisDurch(XYZ a, XYZ m, XYZ e) {
    // Relative to the first point, so that coordinates far from the origin keep their digits.
    const double bx = m.X - a.X, by = m.Y - a.Y, cx0 = e.X - a.X, cy0 = e.Y - a.Y;
    const double d = 2 * (bx * cy0 - by * cx0);
    const double b2 = bx * bx + by * by, c2 = cx0 * cx0 + cy0 * cy0;
    const double ux = (cy0 * b2 - by * c2) / d, uy = (bx * c2 - cx0 * b2) / d;
    const bool ccw = d > 0;
    const auto winkel = [&](XYZ p) { return std::atan2(p.Y - a.Y - uy, p.X - a.X - ux); };
    double sweep = ccw ? winkel(e) - winkel(a) : winkel(a) - winkel(e);
    while (sweep < 0) sweep += 2 * M_PI;
    return {std::hypot(ux, uy), ccw, sweep > M_PI};
}

TEST(SpatialToBlobTest, ArcsLieOnTheCircleThroughTheirPoints) {
    struct Bogen {
        const char* name;
        XYZ a, m, e;
    };
    const Bogen boegen[] = {
        {"quarter, counter-clockwise", {10, 0}, {7.0710678118654755, 7.0710678118654755}, {0, 10}},
        {"quarter, clockwise", {0, 10}, {7.0710678118654755, 7.0710678118654755}, {10, 0}},
        {"three quarters, counter-clockwise", {0, 10}, {-10, 0}, {10, 0}},
        {"three quarters, clockwise", {10, 0}, {-10, 0}, {0, 10}},
        {"small arc far off the origin",
         {500000.25, 5400000.5},
         {500003.5, 5400001.75},
         {500007, 5400000.125}},
        {"half circle", {-3, 0}, {0, 3}, {3, 0}},
    };
    for (const Bogen& bg : boegen) {
        SCOPED_TRACE(bg.name);
        const SdoWert w{2002, {}, Zahlen{1, 2, 2}, Zahlen{bg.a.X, bg.a.Y, bg.m.X, bg.m.Y, bg.e.X, bg.e.Y}};
        const ArcBody arc = std::get<ArcBody>(DecodeGeometryBlob(Lies(w)).Body);
        const Kreisbogen k = KreisDurch(bg.a, bg.m, bg.e);
        EXPECT_EQ(arc.Anfang, (XYZ{bg.a.X, bg.a.Y, 0}));
        EXPECT_EQ(arc.Ende, (XYZ{bg.e.X, bg.e.Y, 0}));
        EXPECT_NEAR(arc.Kreisradius(), k.radius, 1e-9 * k.radius);
        EXPECT_EQ(arc.GegenUhrzeigersinn(), k.gegenUhrzeigersinn);
        if (std::string_view(bg.name) != "half circle") {
            EXPECT_EQ(arc.GroesserAlsHalbkreis(), k.mehrAlsHalb);
        }
        EXPECT_EQ(arc.Normale.X, 0.0);
        EXPECT_EQ(arc.Normale.Y, 0.0);
        EXPECT_EQ(std::fabs(arc.Normale.Z), 1.0);
    }
}

// ---- values that fail ----

TEST(SpatialToBlobTest, MalformedValuesFailAndAppendNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Zahlen linie{0, 0, 1, 1};
    const struct {
        const char* name;
        SdoWert wert;
    } faelle[] = {
        {"gtype NULL", {std::nullopt, {}, Zahlen{1, 2, 1}, linie}},
        {"gtype below 1000", {2, {}, Zahlen{1, 2, 1}, linie}},
        {"gtype of five dimensions", {5002, {}, Zahlen{1, 2, 1}, linie}},
        {"measure at position 1", {3102, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 0, 1, 1, 1}}},
        {"measure beyond the dimension", {3402, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 0, 1, 1, 1}}},
        {"gtype not an integer", {2002.5, {}, Zahlen{1, 2, 1}, linie}},
        {"element info not in triples", {2002, {}, Zahlen{1, 2, 1, 3}, linie}},
        {"element info item NULL", {2002, {}, Zahlen{1, 2, kNull}, linie}},
        {"element info item not an integer", {2002, {}, Zahlen{1, 2, 1.5}, linie}},
        {"element info item beyond 32 bits", {2002, {}, Zahlen{1, 2, 4294967297.0}, linie}},
        {"offset 0", {2002, {}, Zahlen{0, 2, 1}, linie}},
        {"offset beyond the ordinates", {2002, {}, Zahlen{5, 2, 1}, linie}},
        {"offsets falling", {2006, {}, Zahlen{3, 2, 1, 1, 2, 1}, linie}},
        {"elements without ordinates", {2002, {}, Zahlen{1, 2, 1}, std::nullopt}},
        {"line of one vertex", {2002, {}, Zahlen{1, 2, 1}, Zahlen{0, 0}}},
        {"vertices not filling their element", {2002, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 1, 1, 2}}},
        {"arc string of four vertices", {2002, {}, Zahlen{1, 2, 2}, Zahlen{0, 0, 1, 1, 2, 0, 3, 1}}},
        {"arc through three points on a line", {2002, {}, Zahlen{1, 2, 2}, Zahlen{0, 0, 1, 1, 2, 2}}},
        {"compound of more pieces than follow", {2002, {}, Zahlen{1, 4, 2, 1, 2, 1}, linie}},
        {"compound of no pieces", {2002, {}, Zahlen{1, 4, 0, 1, 2, 1}, linie}},
        {"compound with a piece that is no line",
         {2002, {}, Zahlen{1, 4, 2, 1, 2, 1, 3, 1003, 1}, Zahlen{0, 0, 1, 1, 2, 2, 3, 3}}},
        {"compound piece sharing a vertex beyond the end",
         {2002, {}, Zahlen{1, 4, 2, 1, 2, 1, 5, 2, 1}, Zahlen{0, 0, 1, 1, 2}}},
        {"X NULL", {2002, {}, Zahlen{1, 2, 1}, Zahlen{kNull, 0, 1, 1}}},
        {"Y not a number", {2002, {}, Zahlen{1, 2, 1}, Zahlen{0, nan, 1, 1}}},
        {"X infinite", {2002, {}, Zahlen{1, 2, 1}, Zahlen{inf, 0, 1, 1}}},
        {"Z infinite", {3002, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, inf, 1, 1, 0}}},
        {"SDO_POINT without Y", {2001, Zahlen{1, kNull, kNull}}},
        {"hole without exterior", {2003, {}, Zahlen{1, 2003, 1}, Zahlen{0, 0, 1, 0, 1, 1, 0, 0}}},
        {"Oracle orientation without its point", {2001, {}, Zahlen{1, 1, 0}, Zahlen{0, 1}}},
        {"orientation element short", {2005, {}, Zahlen{1, 0, 6000, 3, 1, 1}, Zahlen{1, 0, 5, 6}}},
        {"orientation without its point", {2005, {}, Zahlen{1, 0, 6000}, Zahlen{1, 0, 0}}},
        {"text length beyond its element",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, Zahlen{0, 0, 0, 1, 65536, 9, 1, 5, 6}}},
        {"text length negative",
         {2001, {}, Zahlen{1, 0, 6001, 7, 1, 1}, Zahlen{0, 0, 0, 1, 65536, -1, 5, 6}}},
        {"text byte number beyond 32 bits",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, Zahlen{0, 0, 0, 1, 65536, 4, 4294967296.0, 5, 6}}},
        {"raster name beyond its element",
         {2003,
          {},
          Zahlen{1, 0, 6002, 18, 1003, 1},
          Verbinde({Zahlen(16, 0.0), {3}, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}})}},
        {"raster without its ring", {2003, {}, Zahlen{1, 0, 6002}, Verbinde({Zahlen(16, 0.0), {0}})}},
        {"raster with a ring of three vertices",
         {2003, {}, Zahlen{1, 0, 6002, 18, 1003, 1}, Verbinde({Zahlen(16, 0.0), {0}, {0, 0, 1, 0, 0, 0}})}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
        SafeArrayLock(a);
        std::memcpy(a->pvData, "abcd", 4);
        TSpatialToBlob leser;
        leser.SetGeomBuffer(a);
        int32_t offset = 4;
        int32_t groesse = 0;
        EXPECT_THROW(leser.LoadObject(f.wert.Objekt().get(), offset, groesse), ESDOGeometry);
        EXPECT_EQ(offset, 4);
        EXPECT_EQ(std::string(static_cast<const char*>(a->pvData), 4), "abcd");
        SafeArrayUnlock(a);
        SafeArrayDestroy(a);
    }
}

TEST(SpatialToBlobTest, BlobsAreAppendedAtTheOffsetAndTheArrayGrows) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 4);
    SafeArrayLock(a);
    TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(1000);
    int32_t offset = 2;
    int32_t groesse = 0;
    const SdoWert linie{2002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4}};
    leser.LoadObject(linie.Objekt().get(), offset, groesse);
    const std::string erwartet = b::Polyline({{1, 2}, {3, 4}});
    EXPECT_EQ(offset, 2 + static_cast<int32_t>(erwartet.size()));
    EXPECT_EQ(groesse, 1004);
    const int32_t zweiter = offset;
    leser.LoadObject(nullptr, offset, groesse);
    EXPECT_EQ(offset, zweiter);
    leser.LoadObject(linie.Objekt().get(), offset, groesse);
    const std::string inhalt(static_cast<const char*>(a->pvData), static_cast<std::size_t>(offset));
    EXPECT_EQ(Hex(inhalt.substr(2)), Hex(erwartet + erwartet));
    SafeArrayUnlock(a);
    SafeArrayDestroy(a);
}

// One reader keeps where the attributes stood in the value before; values laid out
// otherwise (another order, other letter case, an attribute missing) read as a fresh
// reader reads them, one after the other in any order.
TEST(SpatialToBlobTest, OneReaderFollowsValuesOfAnyLayout) {
    const SdoWert linie{2002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4}};
    const SdoWert punkt{3001, Zahlen{5, 6, 7}, {}, {}};
    // The same line, its attributes in reverse order and in lower case, and no SDO_POINT.
    auto umgekehrt = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
    umgekehrt->SetArray("sdo_ordinates", Zahlen{1, 2, 3, 4});
    umgekehrt->SetArray("sdo_elem_info", Zahlen{1, 2, 1});
    umgekehrt->Set("sdo_srid", dac::DbValue());
    umgekehrt->Set("sdo_gtype", dac::DbValue::Int(2002));
    // The same point with Z, Y, X.
    auto zyx = std::make_shared<dac::ObjectValue>(SDOName::PointType);
    zyx->Set("z", dac::DbValue::Float(7));
    zyx->Set("y", dac::DbValue::Float(6));
    zyx->Set("x", dac::DbValue::Float(5));
    auto punktZyx = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
    punktZyx->Set(SDOName::Point, dac::DbValue::Object(zyx));
    punktZyx->Set(SDOName::GType, dac::DbValue::Int(3001));
    const std::string linienBlob = Lies(linie), punktBlob = Lies(punkt);
    ASSERT_FALSE(linienBlob.empty());
    ASSERT_FALSE(punktBlob.empty());

    struct Schritt {
        const char* name;
        std::shared_ptr<dac::ObjectValue> wert;
        const std::string& blob;
    };
    const Schritt folge[] = {
        {"line", linie.Objekt(), linienBlob},       {"reversed line", umgekehrt, linienBlob},
        {"point", punkt.Objekt(), punktBlob},       {"point Z Y X", punktZyx, punktBlob},
        {"line again", linie.Objekt(), linienBlob}, {"reversed again", umgekehrt, linienBlob},
        {"point again", punkt.Objekt(), punktBlob}};
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 16);
    SafeArrayLock(a);
    TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(16);
    int32_t groesse = 0;
    for (const Schritt& s : folge) {
        SCOPED_TRACE(s.name);
        int32_t offset = 0;
        leser.LoadObject(s.wert.get(), offset, groesse);
        EXPECT_EQ(Hex(std::string(static_cast<const char*>(a->pvData), static_cast<std::size_t>(offset))),
                  Hex(s.blob));
    }
    SafeArrayUnlock(a);
    SafeArrayDestroy(a);
}

// The fuzz target starts from these inputs: each is a value the reader takes.
TEST(SpatialToBlobTest, FuzzSeedsAreReadableValues) {
    const std::filesystem::path ordner =
        std::filesystem::path(QZ_SOURCE_DIR) / "fuzz/oracle/corpus/sdo_geometry_fuzz";
    ASSERT_TRUE(std::filesystem::is_directory(ordner));
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) {
        SCOPED_TRACE(eintrag.path().filename().string());
        std::ifstream datei(eintrag.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(datei), {}};
        const auto wert =
            fuzz::SdoLeser(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).Objekt();
        std::string blob;
        ASSERT_NO_THROW(blob = test::SdoZuBlob(wert.get()));
        EXPECT_FALSE(blob.empty());
        EXPECT_NO_THROW(DecodeGeometryBlob(blob));
    }
}

} // namespace
} // namespace qz
