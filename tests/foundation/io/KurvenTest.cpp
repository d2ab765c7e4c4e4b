// Curves, collections and multi-geometries through the stores: what GDAL writes as WKB
// (ISO, either byte order) our reader keeps as arcs and structure, and our writer gives
// back what GDAL reads as the same geometry. GDAL's OGR is the oracle for both the WKB
// and its text.
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/Kreisbogen.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/io/WKBWriterStruktur.h"

#include "TestStores.h"
#include "WkbBytes.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/GdalWkb.h"

#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace b = test::blob;
using test::GdalWkb;
using test::GdalWkt;

// Converter stores: points appended as they come.
struct Stores {
    TGeometrieSpeicher s;
    TWKBLoaderStruktur wkb;
    TBlobLoaderStruktur blob;
    TStrukturToWKB writer;
    Stores() {
        for (TLoaderStruktur* l :
             {static_cast<TLoaderStruktur*>(&wkb), static_cast<TLoaderStruktur*>(&blob)}) {
            l->Attach(s);
            l->SetCanLine(true);
        }
        writer.Attach(s);
    }
    // The value read and written back, with the dimensions it was read with.
    std::string ZurueckAusWkb(const std::string& value) {
        s.Clear();
        wkb.LoadPGeomBuffer(value, 0, 1);
        writer.SetWriteZ(wkb.WertHatZ());
        writer.SetWriteM(wkb.WertHatM());
        writer.WriteStrukturGeometrie(1);
        return writer.GetBufAsString();
    }
    std::vector<TGliedEintrag> Struktur() const {
        std::vector<TGliedEintrag> out;
        for (int32_t i = 1; i <= s.GliedTab.NumItems(); ++i) out.push_back(s.GliedTab.Item<TGliedEintrag>(i));
        return out;
    }
};

struct WktCase {
    const char* name;
    std::string wkt;
};

const std::string kArc = "CIRCULARSTRING (1000 2000,1005 2005,1010 2000)";
const std::string kCircle = "CIRCULARSTRING (1000 2000,1010 2000,1000 2000)";

const WktCase kWkt[] = {
    {"arc_clockwise", kArc},
    {"arc_counter_clockwise", "CIRCULARSTRING (1010 2000,1005 2005,1000 2000)"},
    {"arc_beyond_a_half_circle", "CIRCULARSTRING (0 -1,1 0,0 1)"},
    {"arc_of_three_quarters", "CIRCULARSTRING (3 4,-5 0,3 -4)"},
    {"arc_nearly_straight", "CIRCULARSTRING (0 0,1000 0.0001,2000 0)"},
    {"arcs_two", "CIRCULARSTRING (1000 2000,1005 2005,1010 2000,1015 1995,1020 2000)"},
    {"full_circle", kCircle},
    {"three_points_on_a_line", "CIRCULARSTRING (0 0,1 1,2 2)"},
    {"compound_curve", "COMPOUNDCURVE ((990 2000,1000 2000)," + kArc + ",(1010 2000,1020 2010))"},
    {"compound_curve_of_a_line", "COMPOUNDCURVE ((0 0,1 1,2 0))"},
    {"curve_polygon_circle", "CURVEPOLYGON (" + kCircle + ")"},
    {"curve_polygon_of_lines", "CURVEPOLYGON ((0 0,10 0,10 10,0 0))"},
    {"curve_polygon_with_a_hole",
     "CURVEPOLYGON (COMPOUNDCURVE ((1010 2000,1005 2005,1000 2000),CIRCULARSTRING (1000 2000,1005 1995,1010 "
     "2000)),(1004 2001,1005 2002,1006 2001,1004 2001))"},
    {"curve_polygon_with_a_circle_hole",
     "CURVEPOLYGON ((0 0,20 0,20 20,0 20,0 0),CIRCULARSTRING (5 10,15 10,5 10))"},
    {"multi_curve", "MULTICURVE ((990 2000,1000 2010)," + kArc + ")"},
    {"multi_surface",
     "MULTISURFACE (((990 1990,999 1990,999 1999,990 1990)),CURVEPOLYGON (" + kCircle + "))"},
    {"multi_point_of_one", "MULTIPOINT ((1 2))"},
    {"multi_line_of_one", "MULTILINESTRING ((0 0,1 1))"},
    {"multi_polygon_of_one", "MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2)))"},
    {"collection_mixed",
     "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1),POLYGON ((0 0,10 0,10 10,0 0)))"},
    {"collection_area_first", "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 0)),POINT (5 5))"},
    {"collection_nested",
     "GEOMETRYCOLLECTION (MULTIPOLYGON (((0 0,10 0,10 10,0 0))),GEOMETRYCOLLECTION (POINT (5 5))," + kArc +
         ")"},
    {"arc_z", "CIRCULARSTRING Z (1000 2000 5,1005 2005 6,1010 2000 7)"},
    {"arc_zm", "CIRCULARSTRING ZM (0 0 1 10,1 1 2 20,2 0 3 30)"},
    {"curve_polygon_m", "CURVEPOLYGON M (CIRCULARSTRING M (1000 2000 1,1010 2000 2,1000 2000 1))"},
};

void PrintTo(const WktCase& c, std::ostream* os) {
    *os << c.name;
}

class WKBKurven : public ::testing::TestWithParam<WktCase> {};

TEST_P(WKBKurven, ReadAndWrittenBackGdalReadsTheSameGeometry) {
    const WktCase& c = GetParam();
    Stores s;
    for (OGRwkbByteOrder order : {wkbNDR, wkbXDR}) {
        const std::string wkb = GdalWkb(c.wkt, order);
        EXPECT_EQ(GdalWkt(s.ZurueckAusWkb(wkb)), GdalWkt(wkb)) << (order == wkbXDR ? "big-endian" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Geometrien, WKBKurven, ::testing::ValuesIn(kWkt),
                         [](const ::testing::TestParamInfo<WktCase>& p) {
                             return std::string(p.param.name);
                         });

// Any point on an arc gives the same arc; the one written is its midpoint, where GDAL keeps
// the point the value was stored with.
TEST(WKBKurvenStruktur, ThePointBetweenIsWrittenAsTheArcsMidpoint) {
    Stores s;
    // (0.2, 0.6) lies on the circle of radius 1 round (1, 0), as (1, 1) does.
    EXPECT_EQ(GdalWkt(s.ZurueckAusWkb(GdalWkb("CIRCULARSTRING (0 0,0.2 0.6,2 0)"))),
              "CIRCULARSTRING (0 0,1 1,2 0)");
}

TEST(WKBKurvenStruktur, ArcsAreKeptAsRecordsWithTheirVerticesOnTheArc) {
    Stores s;
    s.wkb.SetToleranzBogen(0.001);
    s.ZurueckAusWkb(GdalWkb("CIRCULARSTRING (0 0,1 1,2 0,3 -1,4 0)"));
    ASSERT_EQ(s.s.BogenTab.NumItems(), 2);
    const TBogenEintrag erster = s.s.BogenTab.Item<TBogenEintrag>(1);
    const TBogenEintrag zweiter = s.s.BogenTab.Item<TBogenEintrag>(2);
    EXPECT_NEAR(erster.Rechts, 1, 1e-12);
    EXPECT_NEAR(erster.Hoch, 0, 1e-12);
    EXPECT_NEAR(erster.Radius, 1, 1e-12);
    EXPECT_EQ(erster.Richtung, -1); // over the top from left to right: clockwise
    EXPECT_EQ(zweiter.Richtung, 1);
    ASSERT_EQ(s.s.PolylineArray.ArrayGr(), 1);
    const TPolylineArrayLinie l = s.s.PolylineArray.GetLinie(1);
    EXPECT_TRUE(l.HatArc);
    // Densified within half the tolerance of the circle, the vertices of each arc tagged with it.
    int32_t aufErstem = 0;
    for (int32_t k = l.Anfang; k <= l.Ende; ++k) {
        const TPunktTabEintrag v = s.s.PolylineArray.PunktTab().Item<TPunktTabEintrag>(k);
        const TPunktArrayPunkt p = s.s.PunktArray.GetPunkt(v.PunktIndex);
        const TBogenEintrag& bogen = p.Rechts <= 2 ? erster : zweiter;
        EXPECT_NEAR(Abstand({p.Rechts, p.Hoch}, {bogen.Rechts, bogen.Hoch}), 1.0, 0.0005) << k;
        aufErstem += v.BogenIndex == 1;
    }
    // A half circle's step is 4 arcsin(sqrt(0.001 / 4)), 3.62 degrees: 49 vertices between
    // its ends, 50 records of the arc with its start.
    EXPECT_EQ(aufErstem, 50);
    // An arc of a circle larger than any map keeps its record, without vertices between its
    // ends that would reach that far.
    const std::string flach = GdalWkb("CIRCULARSTRING (0 0,1000 0.000000001,2000 0)");
    EXPECT_EQ(GdalWkt(s.ZurueckAusWkb(flach)), GdalWkt(flach));
    EXPECT_GT(s.s.BogenTab.Item<TBogenEintrag>(1).Radius, kGroessterBogenRadius);
    EXPECT_EQ(s.s.PolylineArray.GetLinie(1).Ende - s.s.PolylineArray.GetLinie(1).Anfang, 1);
    // An arc of a radius below the tolerance is an arc all the same.
    s.wkb.SetToleranzBogen(1.0);
    const std::string klein = GdalWkb("CIRCULARSTRING (0 0,0.1 0.1,0.2 0)");
    EXPECT_EQ(GdalWkt(s.ZurueckAusWkb(klein)), GdalWkt(klein));
}

TEST(WKBKurvenStruktur, TheEnvelopeTakesTheWholeArc) {
    Stores s;
    // From -80 to 60 degrees round the origin: the arc passes x = 1 between its points.
    const auto polar = [](double grad) {
        const double r = grad * std::numbers::pi / 180;
        return std::to_string(std::cos(r)) + " " + std::to_string(std::sin(r));
    };
    s.ZurueckAusWkb(GdalWkb("CIRCULARSTRING (" + polar(-80) + "," + polar(-10) + "," + polar(60) + ")"));
    EXPECT_NEAR(s.writer.XmaxE(), 1.0, 1e-6);
    EXPECT_NEAR(s.writer.YminE(), std::sin(-80 * std::numbers::pi / 180), 1e-6);
    s.ZurueckAusWkb(GdalWkb("CURVEPOLYGON (" + kCircle + ")"));
    EXPECT_EQ((std::array{s.writer.XminE(), s.writer.XmaxE(), s.writer.YminE(), s.writer.YmaxE()}),
              (std::array{1000.0, 1010.0, 1995.0, 2005.0}));
}

TEST(WKBKurvenStruktur, BogenAuflWritesTheVerticesInTheLinearKinds) {
    Stores s;
    s.writer.SetBogenAufl(true);
    const std::string wkt = GdalWkt(s.ZurueckAusWkb(GdalWkb("MULTICURVE ((0 0,1 1)," + kArc + ")")));
    EXPECT_TRUE(wkt.starts_with("MULTILINESTRING ((0 0,1 1),(1000 2000,")) << wkt;
    EXPECT_EQ(wkt.substr(wkt.size() - 12), ",1010 2000))");
    EXPECT_GT(std::count(wkt.begin(), wkt.end(), ','), 50);
    EXPECT_EQ(GdalWkt(s.ZurueckAusWkb(GdalWkb("CURVEPOLYGON (" + kCircle + ")"))).substr(0, 9), "POLYGON (");
}

// The structure: a collection before its members, each part with its record.
TEST(WKBKurvenStruktur, TheStructureListsKindsMembersAndParts) {
    Stores s;
    s.ZurueckAusWkb(GdalWkb("GEOMETRYCOLLECTION (MULTIPOLYGON (((0 0,10 0,10 10,0 0))),POINT (5 5)," + kArc +
                            ",COMPOUNDCURVE ((0 0,1 0)))"));
    using namespace GliedArt;
    const std::vector<std::pair<int32_t, int32_t>> erwartet = {
        {GeometryCollection, 4}, {MultiPolygon, 1}, {Polygon, 1}, {Point, 0},
        {CircularString, 1},     {CompoundCurve, 2}};
    const std::vector<TGliedEintrag> struktur = s.Struktur();
    ASSERT_EQ(struktur.size(), erwartet.size());
    for (std::size_t i = 0; i < erwartet.size(); ++i) {
        EXPECT_EQ(struktur[i].Art, erwartet[i].first) << i;
        if (IstSammlung(struktur[i].Art)) {
            EXPECT_EQ(struktur[i].Anzahl, erwartet[i].second) << i;
        } else if (erwartet[i].second > 0) {
            EXPECT_EQ(struktur[i].Index, erwartet[i].second) << i;
        }
    }
    EXPECT_EQ(s.s.PunktArray.GetPunkt(struktur[3].Index).Rechts, 5.0);
}

TEST(WKBKurvenStruktur, ValuesThatCannotBeReadAreRefusedWithTheirReason) {
    using test::wkb::Wkb;
    struct Fall {
        const char* name;
        std::string wkb;
        std::string meldung;
    };
    const Fall faelle[] = {
        {"TIN", GdalWkb("TIN (((0 0,1 0,0 1,0 0)))"), "Geometrietyp TIN wird nicht unterstützt"},
        {"polyhedral surface", GdalWkb("POLYHEDRALSURFACE (((0 0,1 0,0 1,0 0)))"),
         "Geometrietyp POLYHEDRALSURFACE wird nicht unterstützt"},
        {"triangle", GdalWkb("TRIANGLE ((0 0,1 0,0 1,0 0))"), "Geometrietyp TRIANGLE wird nicht unterstützt"},
        {"TIN in a collection", GdalWkb("GEOMETRYCOLLECTION (POINT (1 2),TIN (((0 0,1 0,0 1,0 0))))"),
         "Geometrietyp TIN wird nicht unterstützt"},
        {"circular string of two points", Wkb{}.Header(8).U32(2).Coords({0, 0, 1, 1}).s,
         cWKBUngueltigeAnzahl},
        {"circular string of four points", Wkb{}.Header(8).U32(4).Coords({0, 0, 1, 1, 2, 0, 3, 1}).s,
         cWKBUngueltigeAnzahl},
        {"compound curve with a gap",
         Wkb{}.Header(9).U32(2).Header(2).U32(2).Coords({0, 0, 1, 0}).Header(2).U32(2).Coords({2, 0, 3, 0}).s,
         cWKBNichtZusammenhaengend},
        {"compound curve in a compound curve",
         Wkb{}.Header(9).U32(1).Header(9).U32(1).Header(2).U32(2).Coords({0, 0, 1, 0}).s, cWKBUngueltigerTyp},
        {"polygon as a ring of a curve polygon",
         Wkb{}.Header(10).U32(1).Header(3).U32(1).U32(4).Coords({0, 0, 1, 0, 0, 1, 0, 0}).s,
         cWKBUngueltigerTyp},
        {"line in a multi-point", Wkb{}.Header(4).U32(1).Header(2).U32(2).Coords({0, 0, 1, 0}).s,
         cWKBUngueltigerTyp},
        {"curve polygon in a multi-polygon", Wkb{}.Header(6).U32(1).Header(10).U32(0).s, cWKBUngueltigerTyp},
        {"arc beyond the bytes", Wkb{}.Header(8).U32(3).Coords({0, 0, 1, 1}).s, cWKBUnvollstaendig},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Stores s;
        try {
            s.ZurueckAusWkb(f.wkb);
            ADD_FAILURE() << "read";
        } catch (const EWKBGeometrie& e) {
            EXPECT_EQ(std::string(e.what()), f.meldung);
        }
    }
}

// Holes not wanted are read over, curved ones too: what follows stays in step.
TEST(WKBKurvenStruktur, CurvedHolesNotWantedAreReadOver) {
    Stores s;
    s.wkb.SetCanHole(false);
    const std::string wkt = GdalWkt(s.ZurueckAusWkb(GdalWkb(
        "MULTISURFACE (CURVEPOLYGON ((0 0,20 0,20 20,0 20,0 0),COMPOUNDCURVE (CIRCULARSTRING (5 10,10 15,15 "
        "10),(15 10,5 10))),((30 0,40 0,40 10,30 0)))")));
    EXPECT_EQ(wkt, "MULTISURFACE (CURVEPOLYGON ((0 0,20 0,20 20,0 20,0 0)),((30 0,40 0,40 10,30 0)))");
    EXPECT_EQ(s.s.PolyArray.ArrayGr(), 2);
}

// A blob's kinds as WKB names them: a collection of one kind its multi kind, arcs and
// composites as curves. The blob keeps the heights of its arcs' ends.
TEST(BlobKurvenStruktur, BlobsReadAsTheKindsWkbNamesThem) {
    const std::string polygon = b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    const std::string arc = b::Arc({0, 0, 5}, {2, 0, 7}, -1, -1);
    struct Fall {
        const char* name;
        std::string blob;
        const char* wkt;
    };
    const Fall faelle[] = {
        {"collection of one area", b::Collection({polygon}), "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
        {"collection of a point and a line", b::Collection({b::Point(1, 2), b::Polyline({{0, 0}, {1, 1}})}),
         "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1))"},
        {"collection of a line and an arc", b::Collection({b::Polyline({{0, 0}, {1, 1}}), arc}),
         "MULTICURVE Z ((0 0 0,1 1 0),CIRCULARSTRING Z (0 0 5,1 1 6,2 0 7))"},
        {"collection in a collection", b::Collection({b::Collection({polygon}), b::Point(1, 2)}),
         "GEOMETRYCOLLECTION (MULTIPOLYGON (((0 0,10 0,10 10,0 0))),POINT (1 2))"},
        {"arc", arc, "CIRCULARSTRING Z (0 0 5,1 1 6,2 0 7)"},
        {"composite of arcs", b::CompositePolyline({arc, b::Arc({2, 0, 7}, {4, 0, 7}, 1, -1)}),
         "CIRCULARSTRING Z (0 0 5,1 1 6,2 0 7,3 -1 7,4 0 7)"},
        {"composite of a line and an arc", b::CompositePolyline({b::Polyline({{-1, 0, 5}, {0, 0, 5}}), arc}),
         "COMPOUNDCURVE Z ((-1 0 5,0 0 5),CIRCULARSTRING Z (0 0 5,1 1 6,2 0 7))"},
        {"area of two half circles",
         b::CompositePolygon({b::Arc({0, 0}, {2, 0}, 1, -1), b::Arc({2, 0}, {0, 0}, 1, -1)}),
         "CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Stores s;
        s.s.Clear();
        s.blob.LoadPGeomBuffer(f.blob, 0, 1);
        bool z = false;
        for (int32_t i = 1; i <= s.s.PunktArray.ArrayGr(); ++i) z = z || s.s.PunktArray.GetPunkt(i).Z != 0;
        s.writer.SetWriteZ(z);
        s.writer.WriteStrukturGeometrie(1);
        EXPECT_EQ(GdalWkt(s.writer.GetBufAsString()), f.wkt);
    }
}

// Arcs below the arc tolerance are kept as their chords, and the chords are straight lines
// however the blob named them: as a circular string, those corners would make arcs again
// (here one of radius 1.4 through all three).
TEST(BlobKurvenStruktur, ArcsKeptAsChordsAreWrittenAsStraightLines) {
    struct Fall {
        const char* name;
        std::string blob;
        const char* wkt;
    };
    const Fall faelle[] = {
        {"an arc kept as its chord", b::Arc({0, 0}, {2, 0}, -1, -1), "LINESTRING (0 0,2 0)"},
        {"arcs all kept as chords",
         b::CompositePolyline({b::Arc({0, 0}, {2, 0}, -1, -1), b::Arc({2, 0}, {2, 2}, 1, -1)}),
         "LINESTRING (0 0,2 0,2 2)"},
        {"chords beside an arc kept",
         b::CompositePolyline({b::Arc({0, 0}, {20, 0}, -1, -10), b::Arc({20, 0}, {22, 0}, 1, -1),
                               b::Arc({22, 0}, {22, 2}, 1, -1)}),
         "COMPOUNDCURVE (CIRCULARSTRING (0 0,10 10,20 0),(20 0,22 0,22 2))"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Stores s;
        s.blob.SetToleranzBogen(5);
        s.blob.LoadPGeomBuffer(f.blob, 0, 1);
        s.writer.WriteStrukturGeometrie(1);
        EXPECT_EQ(GdalWkt(s.writer.GetBufAsString()), f.wkt);
    }
}

// Two half circles over one chord are its circle, written as start, opposite point, start,
// also where the radius' last bit puts their centres apart (by 2 sqrt(2 r e), here 5e-7).
TEST(BlobKurvenStruktur, TwoHalfCirclesOverOneChordAreOneCircleWhateverTheRadiusRounding) {
    const double ax = 0.00047679227941176469, ay = 31.247058823529411;
    const double bx = 0.00064840877757352938, by = 0.00047679227941176469;
    const double r = std::nextafter(std::hypot(bx - ax, by - ay) / 2, 100.0);
    Stores s;
    s.blob.LoadPGeomBuffer(
        b::CompositePolyline({b::Arc({ax, ay}, {bx, by}, 1, -r), b::Arc({bx, by}, {ax, ay}, 1, -r)}), 0, 1);
    s.writer.WriteStrukturGeometrie(1);
    const std::string wkt = GdalWkt(s.writer.GetBufAsString());
    EXPECT_TRUE(wkt.starts_with("CIRCULARSTRING (")) << wkt;
    EXPECT_EQ(std::count(wkt.begin(), wkt.end(), ','), 2) << wkt;
}

// An arc whose radius reaches just past half its chord is no half circle: its centre lies
// off the chord, and its middle where the circle puts it.
TEST(BlobKurvenStruktur, AnArcNearAHalfCircleKeepsItsCentre) {
    Stores s;
    const double r = 1.0000143472635381;
    s.blob.LoadPGeomBuffer(b::Arc({0, 0}, {0, 2}, -1, -r), 0, 1);
    const TBogenEintrag bogen = s.s.BogenTab.Item<TBogenEintrag>(1);
    const double q = std::sqrt(r * r - 1);
    EXPECT_NEAR(bogen.Rechts, q, 1e-9);
    EXPECT_NEAR(bogen.Hoch, 1, 1e-12);
    s.writer.WriteStrukturGeometrie(1);
    const std::string wkb = s.writer.GetBufAsString();
    double mitte[2];
    std::memcpy(mitte, wkb.data() + 9 + 16, 16);
    EXPECT_NEAR(mitte[0], -(r - q), 1e-9);
    EXPECT_NEAR(mitte[1], 1, 1e-12);
}

TEST(Kreisbogen, ThreePointsGiveCentreSenseAndSweep) {
    struct Fall {
        const char* name;
        Punkt a, m, e;
        bool kreis;
        Punkt mitte;
        double radius;
        int richtung;
        bool groesser;
    };
    const Fall faelle[] = {
        {"clockwise half circle", {0, 0}, {1, 1}, {2, 0}, true, {1, 0}, 1, -1, false},
        {"counter-clockwise quarter",
         {1, 0},
         {std::cos(0.4), std::sin(0.4)},
         {0, 1},
         true,
         {0, 0},
         1,
         1,
         false},
        {"counter-clockwise three quarters", {1, 0}, {-1, 0}, {0, -1}, true, {0, 0}, 1, 1, true},
        {"clockwise three quarters", {1, 0}, {-1, 0}, {0, 1}, true, {0, 0}, 1, -1, true},
        {"on a line", {0, 0}, {1, 1}, {2, 2}, false, {}, 0, 0, false},
        {"two the same", {0, 0}, {0, 0}, {2, 2}, false, {}, 0, 0, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TBogenEintrag bogen;
        ASSERT_EQ(BogenDurchDreiPunkte(f.a, f.m, f.e, bogen), f.kreis);
        if (!f.kreis) continue;
        EXPECT_NEAR(bogen.Rechts, f.mitte.Rechts, 1e-12);
        EXPECT_NEAR(bogen.Hoch, f.mitte.Hoch, 1e-12);
        EXPECT_NEAR(bogen.Radius, f.radius, 1e-12);
        EXPECT_EQ(bogen.Richtung, f.richtung);
        if (!IstHalbkreis(bogen, f.a, f.e)) {
            EXPECT_EQ(bogen.GreaterThanPi, f.groesser);
        }
        // The midpoint lies on the arc, on the side of the point the arc was given by.
        const Punkt mitte = BogenMitte(bogen, bogen.Richtung, f.a, f.e);
        EXPECT_NEAR(Abstand(mitte, {bogen.Rechts, bogen.Hoch}), bogen.Radius, 1e-12);
        EXPECT_EQ(LiegtRechts(f.a, mitte, f.e), LiegtRechts(f.a, f.m, f.e));
    }
}

} // namespace
} // namespace qz
