/*
 * Checks how TWKBLoaderStruktur turns WKB into the test stores. Geladen attaches a loader to fresh
 * stores, and the tests feed it bytes built with Wkb in either byte order. They then check the
 * oriented points, polylines, areas and vertices that land in the stores, the Z, M and SRID state
 * the loader reports, and the exception text it raises, which Fehler turns into a string for
 * comparing with the error constants.
 */
#include "foundation/io/WKBLoaderStruktur.h"

#include "TestStores.h"
#include "WkbBytes.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz {
namespace {

using test::TestStores;
using test::wkb::Wkb;

// Fresh stores at tolerance 1e-9 with a loader that is attached in the constructor, before any
// Lade call.
struct Geladen {
    TestStores s{1e-9};
    TWKBLoaderStruktur loader;
    // canHole goes to SetCanHole; with false, the polygon test shows holes are read over and only
    // outer rings are stored.
    explicit Geladen(bool canHole = true) {
        loader.Attach(s.Speicher);
        loader.SetCanHole(canHole);
    }
    // Always reads from offset 0; each oriented point, line or area gets userFlag.
    void Lade(const std::string& wkb, int32_t userFlag = 1) { loader.LoadPGeomBuffer(wkb, 0, userFlag); }
    // i is 1-based into OrientedPoints; its PunktIndex then picks the vertex in the point store.
    TPunktArrayPunkt OrientedPoint(int32_t i) const {
        return s.Punkte.GetPunkt(s.OrientedPoints.Item<TOrientedPointEintrag>(i).PunktIndex);
    }
};

// Returns the message of a thrown Exception, or "(kein Fehler)" when the load succeeds; exceptions
// of other types pass through.
std::string Fehler(Geladen& g, const std::string& wkb) {
    try {
        g.Lade(wkb);
    } catch (const Exception& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

TEST(WKBLoaderStruktur, Point2DInEitherByteOrder) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        Geladen g;
        g.Lade(test::wkb::Point2D(3.5, -4, big), 6);
        // The expectation equals big, so it holds on a little-endian host: only the big-endian
        // input needs its bytes swapped.
        EXPECT_EQ(g.loader.ChangeByteOrder(), big);
        ASSERT_EQ(g.s.OrientedPoints.NumItems(), 1);
        const auto o = g.s.OrientedPoints.Item<TOrientedPointEintrag>(1);
        EXPECT_EQ(o.Rotation, 0.0);
        EXPECT_EQ(o.UserFlag, 6);
        const TPunktArrayPunkt p = g.OrientedPoint(1);
        // Nothing gave Z or M, so Z is 0 and M is the cKeinM marker.
        EXPECT_EQ((std::array{p.Rechts, p.Hoch, p.Z, p.M}), (std::array{3.5, -4.0, 0.0, cKeinM}));
    }
}

TEST(WKBLoaderStruktur, TypeWordGivesDimensionsAndSrid) {
    struct Fall {
        const char* name;
        uint32_t typ;
        bool z, m, srid;
    };
    // ISO codes add 1000 for Z, 2000 for M and 3000 for ZM to the point code 1; the extended flags
    // are 0x80000000 for Z, 0x40000000 for M and 0x20000000 for SRID. The last case is 0x80000000
    // | 1001 (0x3E9), which must still give Z only.
    const Fall faelle[] = {
        {"ISO Z", 1001, true, false, false},
        {"ISO M", 2001, false, true, false},
        {"ISO ZM", 3001, true, true, false},
        {"Z flag", 0x80000001u, true, false, false},
        {"M flag", 0x40000001u, false, true, false},
        {"Z and M flags", 0xC0000001u, true, true, false},
        {"Z and SRID flags", 0xA0000001u, true, false, true},
        {"SRID flag alone", 0x20000001u, false, false, true},
        {"Z flag on an ISO Z code", 0x800003E9u, true, false, false},
    };
    for (bool big : {false, true}) {
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(f.name) + (big ? ", big-endian" : ""));
            Wkb w{big};
            w.Header(f.typ);
            // With the SRID flag, the SRID comes right after the type word and before the
            // coordinates.
            if (f.srid) w.U32(31256);
            w.Coords({1, 2});
            if (f.z) w.F64(3);
            if (f.m) w.F64(4);
            // A second point is appended so that a loader reading too far would show up as a
            // second stored point or a wrong offset.
            w.Raw(test::wkb::Point2D(9, 9)); // must not be read
            Geladen g;
            g.Lade(w.s);
            EXPECT_EQ(g.loader.HasZ(), f.z);
            EXPECT_EQ(g.loader.HasM(), f.m);
            EXPECT_EQ(g.loader.HasSRID(), f.srid);
            if (f.srid) {
                EXPECT_EQ(g.loader.SRID(), 31256);
            }
            ASSERT_EQ(g.s.Punkte.ArrayGr(), 1);
            const TPunktArrayPunkt p = g.OrientedPoint(1);
            EXPECT_EQ((std::array{p.Rechts, p.Hoch, p.Z, p.M}),
                      (std::array{1.0, 2.0, f.z ? 3.0 : 0.0, f.m ? 4.0 : cKeinM}));
            // A 2D point is 1 + 4 + 2 * 8 = 21 bytes, so Offset must stop exactly at the end of
            // the first point whatever the dimensions were.
            EXPECT_EQ(g.loader.Offset(), w.s.size() - 21);
        }
    }
}

// A MultiPolygon of a square with two holes and a second square: shows the rings
// that are not wanted are read over.
std::string MultiPolygon(bool big) {
    // The type 6 header counts 2 polygons: the first has 3 rings, a 100 by 100 outer ring and two
    // 10 by 10 holes, and the second has one 10 by 10 ring at x = 200. All rings are
    // counter-clockwise.
    Wkb w{big};
    w.Header(6).U32(2);
    w.Header(3).U32(3);
    test::wkb::Quadrat(w, 0, 0, 100);
    test::wkb::Quadrat(w, 10, 10, 10);
    test::wkb::Quadrat(w, 30, 30, 10);
    w.Header(3).U32(1);
    test::wkb::Quadrat(w, 200, 0, 10);
    return w.s;
}

TEST(WKBLoaderStruktur, PolygonHolesAreChainedOrReadOver) {
    for (bool canHole : {true, false}) {
        SCOPED_TRACE(canHole);
        Geladen g(canHole);
        g.Lade(MultiPolygon(true), 8);
        // With holes, each polygon's outer ring plus the two holes make 4 entries; without holes,
        // only the 2 outer rings are stored.
        ASSERT_EQ(g.s.Flaechen.ArrayGr(), canHole ? 4 : 2);
        const TPolyArrayPoly erstes = g.s.Flaechen.GetPoly(1);
        // With holes, the first area's Flaeche is 10000 - 2 * 100 = 9800, and its LochIndex 2
        // points at the first hole stored after it.
        EXPECT_DOUBLE_EQ(erstes.Flaeche, canHole ? 10000.0 - 200.0 : 10000.0);
        EXPECT_EQ(erstes.LochIndex, canHole ? 2 : 0);
        const TPolyArrayPoly zweites = g.s.Flaechen.GetPoly(g.s.Flaechen.ArrayGr());
        EXPECT_EQ(zweites.LochIndex, 0);
        EXPECT_EQ(zweites.UserFlag, 8);
        EXPECT_EQ(zweites.RechtsMin, 200.0);
        EXPECT_DOUBLE_EQ(zweites.Flaeche, 100.0);
        // Stored clockwise whatever the input's orientation.
        EXPECT_LT(g.s.Flaechen.BerechneFlaecheDrehung(zweites.Anfang, zweites.Ende, true), 0.0);
    }
}

TEST(WKBLoaderStruktur, MembersKeepTheirOwnByteOrderAndDimensions) {
    Wkb w{true};
    // The outer header is big-endian with the SRID flag and SRID 4326, and holds 3 members; each
    // member below has its own byte order and type code.
    w.Header(7 | cWKBFlagSRID).U32(4326).U32(3);
    w.Raw(test::wkb::Point2D(1, 2, false));
    Wkb linie{false};
    linie.Header(1002).U32(2).Coords({0, 0, 5, 10, 10, 6});
    w.Raw(linie.s);
    // A multipoint holding one big-endian ISO M point (code 2001) with x 7, y 8 and M 9.
    w.Header(4).U32(1).Raw(Wkb{true}.Header(2001).Coords({7, 8, 9}).s);
    Geladen g;
    g.Lade(w.s, 3);
    // Two oriented points, one plain and one from the multipoint; the Z linestring goes to the
    // polyline store.
    ASSERT_EQ(g.s.OrientedPoints.NumItems(), 2);
    EXPECT_EQ(g.OrientedPoint(1).Rechts, 1.0);
    EXPECT_EQ(g.OrientedPoint(2).M, 9.0);
    ASSERT_EQ(g.s.Linien.ArrayGr(), 1);
    const TPolylineArrayLinie l = g.s.Linien.GetLinie(1);
    EXPECT_EQ(l.UserFlag, 3);
    EXPECT_EQ(g.s.Punkte.GetPunkt(g.s.Linien.GetPunktTab(l.Ende).PunktIndex).Z, 6.0);
    // The length is the 2D length from (0, 0) to (10, 10), about 14.142, with Z left out.
    EXPECT_DOUBLE_EQ(l.Laenge, std::hypot(10.0, 10.0));
    // The SRID of the outer header stays the geometry's after its members.
    EXPECT_TRUE(g.loader.HasSRID());
    EXPECT_EQ(g.loader.SRID(), 4326);
    EXPECT_TRUE(g.loader.HasM()); // the last member's dimensions
}

TEST(WKBLoaderStruktur, EmptyGeometriesAddNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Wkb w;
    w.Header(7).U32(4);
    // A point with NaN coordinates counts as an empty point and is not stored.
    w.Header(1).Coords({nan, nan});
    w.Header(3).U32(0);
    w.Header(6).U32(0);
    w.Header(2).U32(0);
    Geladen g;
    g.Lade(w.s);
    EXPECT_EQ(g.s.Punkte.ArrayGr(), 0);
    EXPECT_EQ(g.s.Flaechen.ArrayGr(), 0);
    EXPECT_EQ(g.s.Linien.ArrayGr(), 1); // an empty polyline part, as every format gives it
}

TEST(WKBLoaderStruktur, MalformedWkbRaisesAndLeavesTheLoaderUsable) {
    const std::string gut = MultiPolygon(false);
    // Every strict prefix of a valid WKB, from 0 bytes to one byte short, must raise EWKBGeometrie
    // rather than read past the end.
    for (std::size_t n = 0; n < gut.size(); ++n) {
        Geladen g;
        EXPECT_THROW(g.Lade(gut.substr(0, n)), EWKBGeometrie) << n;
    }
    struct Fall {
        const char* name;
        std::string wkb;
        std::string fehler;
    };
    // Each case carries the message it must raise. "negative count" is 0xFFFFFFFF read as a signed
    // -1. In "box flag on a curve ring read over", the ring with flag 0x10000000 is a hole that is
    // skipped because canHole is false, and its type is still checked.
    const Fall faelle[] = {
        {"kind 0", Wkb{}.Header(0).s, cWKBUngueltigerTyp},
        {"kind 13, the abstract curve", Wkb{}.Header(13).U32(0).s, cWKBUngueltigerTyp},
        {"kind 18", Wkb{}.Header(18).U32(0).s, cWKBUngueltigerTyp},
        {"code beyond ZM", Wkb{}.Header(4001).Coords({1, 2}).s, cWKBUngueltigerTyp},
        {"box flag", Wkb{}.Header(0x10000001u).Coords({0, 0, 1, 1, 1, 2}).s, cWKBUngueltigerTyp},
        {"box flag on a curve ring read over",
         Wkb{}
             .Header(10)
             .U32(2)
             .Header(2)
             .U32(4)
             .Coords({0, 0, 10, 0, 10, 10, 0, 0})
             .Header(0x10000002u)
             .U32(4)
             .Coords({1, 1, 2, 1, 2, 2, 1, 1})
             .s,
         cWKBUngueltigerTyp},
        {"negative count", Wkb{}.Header(2).U32(0xFFFFFFFFu).s, cWKBUngueltigeAnzahl},
        {"count beyond the bytes", Wkb{}.Header(2).U32(1000).Coords({1, 2, 3, 4}).s, cWKBUnvollstaendig},
        {"members beyond the bytes", Wkb{}.Header(7).U32(0x7FFFFFFF).s, cWKBUnvollstaendig},
        {"skipped hole beyond the bytes", Wkb{}.Header(3).U32(2).U32(1).Coords({0, 0}).U32(100).s,
         cWKBUnvollstaendig},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Geladen g(false);
        EXPECT_EQ(Fehler(g, f.wkb), f.fehler);
    }

    // Wraps a point in 40 nested one-member collections, which must stop with cWKBZuTief instead
    // of recursing on.
    std::string tief = test::wkb::Point2D(1, 1);
    for (int i = 0; i < 40; ++i) tief = Wkb{}.Header(7).U32(1).Raw(tief).s;
    Geladen g;
    EXPECT_EQ(Fehler(g, tief), cWKBZuTief);
    // Failing inside a hole leaves the loader reading outer rings again.
    EXPECT_THROW(g.Lade(gut.substr(0, 200)), EWKBGeometrie);
    // Clearing the stores restarts the indices at 1, so the LochIndex values below can be compared
    // with those of the first polygon test.
    g.s.Clear();
    g.Lade(MultiPolygon(false));
    EXPECT_EQ(g.s.Flaechen.GetPoly(1).LochIndex, 2);
    EXPECT_EQ(g.s.Flaechen.GetPoly(4).LochIndex, 0);
}

TEST(WKBLoaderStruktur, ReadsFromAnOffsetAndFromAByteArray) {
    const std::string wkb = "GP.." + test::wkb::Point2D(5, 6);
    Geladen g;
    // Offset 4 skips the four prefix bytes; offset 100 lies past the end of the string and must
    // throw.
    g.loader.LoadPGeomBuffer(wkb, 4, 1);
    EXPECT_EQ(g.OrientedPoint(1).Rechts, 5.0);
    EXPECT_THROW(g.loader.LoadPGeomBuffer(wkb, 100, 1), EWKBGeometrie);

    // The same point as a byte SAFEARRAY, loaded with user flag 2, becomes the second oriented
    // point; cLocks 0 shows the array was unlocked again after reading.
    const ole::Variant v = ole::Variant::FromBytes(wkb.data() + 4, wkb.size() - 4);
    g.loader.LoadPSafeArray(v.parray, 2);
    EXPECT_EQ(g.s.OrientedPoints.Item<TOrientedPointEintrag>(2).UserFlag, 2);
    EXPECT_EQ(v.parray->cLocks, 0u);
}

} // namespace
} // namespace qz
