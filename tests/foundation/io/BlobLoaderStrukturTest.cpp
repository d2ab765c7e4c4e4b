/*
 * Feeds byte blobs built by the test blob helpers into a structure loader attached to a fresh set
 * of test stores, then checks what lands in the point, polygon, line, arc, text, raster and
 * oriented-point stores. Each test builds its own Geladen, so no state passes between loads except
 * within one fixture. The tests cover every geometry type, holes and composites, text decoding,
 * truncated or malformed blobs, and input from a byte SAFEARRAY or from an offset into a buffer.
 */
#include "foundation/io/BlobLoaderStruktur.h"

#include "TestStores.h"
#include "foundation/geom/WinkelDrehen.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "tests/support/BlobBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qz {
namespace {

using test::TestStores;
namespace b = test::blob;

// A store set, built with 0.001, and a loader attached to its point store and vectors; both flags
// are set before any load, and CanLine and CanHole default to true.
struct Geladen {
    TestStores s{0.001};
    TBlobLoaderStruktur loader;
    explicit Geladen(bool canLine = true, bool canHole = true) {
        loader.Attach(s.Speicher, &s.Vektoren);
        loader.SetCanLine(canLine);
        loader.SetCanHole(canHole);
    }
    // Always reads from offset 0; the user flag defaults to 1 unless a test needs to tell loads
    // apart.
    void Lade(const std::string& blob, int32_t userFlag = 1) { loader.LoadPGeomBuffer(blob, 0, userFlag); }
};

// Returns the message of the first Exception thrown, or a marker text when nothing throws, so a
// missing error shows up as a readable mismatch. Other exception types are not caught here.
std::string Fehler(Geladen& g, const std::string& blob) {
    try {
        g.Lade(blob);
    } catch (const Exception& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// Held as std::string so that EXPECT_EQ compares text with what Fehler returns, not pointers.
const std::string kUngueltig = kUngueltigerGeometrietyp;
const std::string kKurz = kBlobUnvollstaendig;

// One point yields one point entry with M 0 and the given user flag, plus an oriented point that
// refers to it with rotation 0.
TEST(BlobLoaderStruktur, PointBecomesAPointAndAnUnrotatedOrientedPoint) {
    Geladen g;
    g.Lade(b::Point(3, 4, 5), 9);
    ASSERT_EQ(g.s.Punkte.ArrayGr(), 1);
    const TPunktArrayPunkt p = g.s.Punkte.GetPunkt(1);
    EXPECT_EQ((std::array{p.Rechts, p.Hoch, p.Z, p.M}), (std::array{3.0, 4.0, 5.0, 0.0}));
    EXPECT_EQ(p.UserFlag, 9);
    ASSERT_EQ(g.s.OrientedPoints.NumItems(), 1);
    const auto o = g.s.OrientedPoints.Item<TOrientedPointEintrag>(1);
    EXPECT_EQ(o.PunktIndex, 1);
    EXPECT_EQ(o.UserFlag, 9);
    EXPECT_EQ(o.Rotation, 0.0);
}

TEST(BlobLoaderStruktur, OrientedPointRotationIsTheDirectionOfItsVector) {
    struct Fall {
        b::P o;
        double rotation;
    };
    // Each case pairs an orientation vector with the expected rotation in degrees; (1, -1, 0)
    // gives 315, not -45.
    for (const Fall f :
         {Fall{{0, 1, 0}, 90}, Fall{{0, 0, 1}, 90}, Fall{{-2, 0, 0}, 180}, Fall{{1, -1, 0}, 315}}) {
        Geladen g;
        g.Lade(b::OrientedPoint({1, 2, 0}, f.o));
        EXPECT_NEAR(g.s.OrientedPoints.Item<TOrientedPointEintrag>(1).Rotation, f.rotation, 1e-12);
    }
}

// Six vertices with one duplicate leave a ring of 5 entries: 4 distinct points plus a closing
// entry that repeats the first point index. The signed area is negative (clockwise), while the
// stored Flaeche is positive.
TEST(BlobLoaderStruktur, PolygonIsOneClosedClockwiseRing) {
    Geladen g;
    // Counter-clockwise, with one vertex repeated.
    g.Lade(b::Polygon({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    ASSERT_EQ(g.s.Flaechen.ArrayGr(), 1);
    const TPolyArrayPoly p = g.s.Flaechen.GetPoly(1);
    EXPECT_EQ(p.Ende - p.Anfang + 1, 5);
    EXPECT_EQ(g.s.Flaechen.GetPunktTab(p.Ende).PunktIndex, g.s.Flaechen.GetPunktTab(p.Anfang).PunktIndex);
    EXPECT_LT(g.s.Flaechen.BerechneFlaecheDrehung(p.Anfang, p.Ende, true), 0.0);
    EXPECT_DOUBLE_EQ(p.Flaeche, 100.0);
    EXPECT_EQ((std::array{p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax}),
              (std::array{0.0, 0.0, 10.0, 10.0}));
    EXPECT_EQ(g.s.Punkte.ArrayGr(), 4);
    EXPECT_EQ(g.s.Vektoren.ArrayGr(), 4);
}

// Outer 100 by 100 with two 10 by 10 holes: with holes, the outer area is 10000 - 200 = 9800, and
// the hole chain runs 1 -> 2 -> -3 -> cLetztesLoch with mother 1. Without holes only the exterior
// is stored, yet the trailing point is still read.
TEST(BlobLoaderStruktur, BoundaryHolesAreReadOrSkippedWithoutLosingStep) {
    const std::string boundary =
        b::Boundary(b::Polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}),
                    {b::Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}),
                     b::Polygon({{30, 30}, {40, 30}, {40, 40}, {30, 40}, {30, 30}})});
    // The point after the boundary shows that the reader continues in step.
    const std::string blob = b::Collection({boundary, b::Point(7, 8)});
    for (bool canHole : {true, false}) {
        SCOPED_TRACE(canHole);
        Geladen g(true, canHole);
        g.Lade(blob);
        ASSERT_EQ(g.s.Flaechen.ArrayGr(), canHole ? 3 : 1);
        const TPolyArrayPoly aussen = g.s.Flaechen.GetPoly(1);
        EXPECT_DOUBLE_EQ(aussen.Flaeche, canHole ? 10000.0 - 200.0 : 10000.0);
        if (canHole) {
            EXPECT_EQ(aussen.LochIndex, 2);
            EXPECT_EQ(g.s.Flaechen.GetPoly(2).LochIndex, -3);
            EXPECT_EQ(g.s.Flaechen.GetPoly(3).LochIndex, cLetztesLoch);
            EXPECT_EQ(g.s.Flaechen.GetPoly(3).MutterIndex, 1);
        }
        ASSERT_EQ(g.s.OrientedPoints.NumItems(), 1);
        const TPunktArrayPunkt p =
            g.s.Punkte.GetPunkt(g.s.OrientedPoints.Item<TOrientedPointEintrag>(1).PunktIndex);
        EXPECT_EQ((std::array{p.Rechts, p.Hoch}), (std::array{7.0, 8.0}));
    }
}

// A boundary whose exterior is a point is refused; the ring loaded before keeps LochIndex 0, so no
// hole was attached to it.
TEST(BlobLoaderStruktur, BoundaryHolesNeedAnExteriorRing) {
    Geladen g;
    g.Lade(b::Polygon({{0, 0}, {0, 9}, {9, 9}, {0, 0}}));
    const std::string ohneAussen =
        b::Boundary(b::Point(1, 1), {b::Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 1}})});
    EXPECT_EQ(Fehler(g, ohneAussen), kUngueltig);
    EXPECT_EQ(g.s.Flaechen.GetPoly(1).LochIndex, 0); // the earlier ring gained no hole
}

// Without CanLine, each linear type inside a collection raises only after the leading point has
// been stored; with CanLine, the same blob yields one line. Type 0xC4 is refused either way.
TEST(BlobLoaderStruktur, LinearTypesNeedCanLineAndUnknownTypesAreRefused) {
    const std::string linear[] = {b::Polyline({{0, 0}, {1, 1}}), b::Line({0, 0}, {1, 1}),
                                  b::Arc({0, 0}, {2, 0}, 1, -1),
                                  b::CompositePolyline({b::Line({0, 0}, {1, 1})})};
    for (const std::string& blob : linear) {
        Geladen g(false);
        EXPECT_EQ(Fehler(g, b::Collection({b::Point(1, 2), blob})), kUngueltig);
        EXPECT_EQ(g.s.Punkte.ArrayGr(), 1); // what came before stays
        Geladen mitLinien(true);
        EXPECT_NO_THROW(mitLinien.Lade(blob));
        EXPECT_EQ(mitLinien.s.Linien.ArrayGr(), 1);
    }
    Geladen g;
    EXPECT_EQ(Fehler(g, b::Guid(0xC4) + b::Xyz(0, 0)), kUngueltig);
}

// Chord 6 and radius 5 give a half chord of 3 and a centre sqrt(25 - 9) = 4 below the chord, at
// (3, -4). The traced points then all lie at Hoch >= 0.
TEST(BlobLoaderStruktur, ArcRecordsRadiusCentreAndDirection) {
    Geladen g;
    // Clockwise, at most a half circle, radius 5, from (0, 0) to (6, 0): the centre lies
    // below the chord.
    g.Lade(b::Arc({0, 0}, {6, 0}, -1, -5));
    ASSERT_EQ(g.s.Boegen.NumItems(), 1);
    const TBogenEintrag bogen = g.s.Boegen.Item<TBogenEintrag>(1);
    EXPECT_EQ(bogen.Radius, 5.0);
    EXPECT_FALSE(bogen.GreaterThanPi);
    EXPECT_EQ(bogen.Richtung, -1);
    EXPECT_NEAR(bogen.Rechts, 3.0, 1e-12);
    EXPECT_NEAR(bogen.Hoch, -4.0, 1e-12);
    const std::vector<Punkt> linie = g.s.Linie(1);
    EXPECT_EQ(linie.front(), (Punkt{0, 0}));
    EXPECT_EQ(linie.back(), (Punkt{6, 0}));
    for (const Punkt& p : linie) EXPECT_GE(p.Hoch, -1e-12); // runs over the top
    EXPECT_TRUE(g.s.Linien.GetLinie(1).HatArc);
}

// A radius of 2 is shorter than the half chord of 5, so no arc is recorded and the line is the
// plain chord.
TEST(BlobLoaderStruktur, ArcWithoutACircleThroughItsEndsIsItsChord) {
    Geladen g;
    g.Lade(b::Arc({0, 0}, {10, 0}, 1, 2)); // radius 2 cannot span 10
    EXPECT_EQ(g.s.Boegen.NumItems(), 0);
    EXPECT_EQ(g.s.Linie(1), (std::vector<Punkt>{{0, 0}, {10, 0}}));
}

// A seventh double after the line body must be skipped by the byte count, otherwise the following
// point at (9, 9) would be misread.
TEST(BlobLoaderStruktur, LineBodyOfSixOrSevenDoubles) {
    const std::string sechs = b::Line({0, 0}, {5, 5});
    const std::string sieben = sechs + b::F64(123.0);
    for (const std::string& linie : {sechs, sieben}) {
        Geladen g;
        g.Lade(b::Collection({linie, b::Point(9, 9)}));
        EXPECT_EQ(g.s.Linie(1), (std::vector<Punkt>{{0, 0}, {5, 5}}));
        EXPECT_EQ(g.s.Punkte.GetPunkt(g.s.OrientedPoints.Item<TOrientedPointEintrag>(1).PunktIndex).Rechts,
                  9.0);
        // Inside a composite the member's byte count bounds it just the same.
        Geladen c;
        c.Lade(b::CompositePolyline({linie, b::Polyline({{5, 5}, {10, 0}})}));
        EXPECT_EQ(c.s.Linie(1), (std::vector<Punkt>{{0, 0}, {5, 5}, {10, 0}}));
    }
}

TEST(BlobLoaderStruktur, CompositePolygonJoinsItsMembersIntoOneRing) {
    // CanLine false still accepts the polyline and arc members of a composite, and the flag stays
    // false afterwards.
    Geladen g(false); // composites accept their linear members regardless
    g.Lade(b::CompositePolygon(
        {b::Polyline({{-5, 0}, {-5, -5}, {5, -5}, {5, 0}}), b::Arc({5, 0}, {-5, 0}, 1, -5)}));
    ASSERT_EQ(g.s.Flaechen.ArrayGr(), 1);
    const TPolyArrayPoly p = g.s.Flaechen.GetPoly(1);
    EXPECT_TRUE(p.HatArc);
    EXPECT_FALSE(g.loader.CanLine());
    EXPECT_EQ(g.s.Flaechen.GetPunktTab(p.Anfang).PunktIndex, g.s.Flaechen.GetPunktTab(p.Ende).PunktIndex);
    // Square half plus half circle of radius 5.
    EXPECT_NEAR(p.Flaeche, 50.0 + 3.14159265358979 * 25.0 / 2.0, 1e-6);
    const std::vector<Punkt> ring = g.s.Flaeche(1);
    for (std::size_t i = 1; i < ring.size(); ++i) EXPECT_NE(ring[i], ring[i - 1]);

    Geladen h;
    // A composite polygon accepts neither a point nor a polygon as a member.
    EXPECT_EQ(Fehler(h, b::CompositePolygon({b::Polyline({{0, 0}, {1, 0}}), b::Point(1, 1)})), kUngueltig);
    EXPECT_EQ(Fehler(h, b::CompositePolygon({b::Polygon({{0, 0}, {1, 0}, {0, 1}, {0, 0}})})), kUngueltig);
}

TEST(BlobLoaderStruktur, TextIsDecodedByItsCharacterSizeAndKeepsStep) {
    // The explicit length of 10 keeps the embedded zero bytes, which a plain char* constructor
    // would stop at.
    const std::string utf16 = std::string("G\0r\0\xFC\0\xDF\0e\0", 10);
    struct Fall {
        const char* name;
        uint8_t groesse;
        std::string laengeUndText;
        std::string text;
    };
    // Format[2] chooses the decoding: 2 reads the length as bytes (10 bytes, 5 characters), 9
    // reads it as characters (5), and any other size reads 8-bit text.
    const Fall faelle[] = {
        {"UTF-16 with a byte count", 2, b::I32(10) + utf16, "Grüße"},
        {"UTF-16 with a character count", 9, b::I32(5) + utf16, "Grüße"},
        {"8-bit", 1,
         b::I32(5) + "Gr\xFC\xDF"
                     "e",
         "Grüße"},
        {"8-bit, size 0", 0,
         b::I32(3) + "\x80"
                     "ab",
         "€ab"},
        {"another size is 8-bit too", 5, b::I32(2) + "ok", "ok"},
        {"empty", 2, b::I32(0), ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Geladen g;
        g.Lade(b::Collection(
            {b::TextPoint({1, 2, 0}, 30, {7, 8, f.groesse, 9}, f.laengeUndText), b::Point(5, 6)}));
        ASSERT_EQ(g.s.Texte.NumItems(), 1);
        TTextEintrag e;
        std::string text;
        g.s.Texte.GetItem(&e, text, 1);
        EXPECT_EQ(text, f.text);
        EXPECT_EQ((std::array{e.Format[0], e.Format[1], e.Format[2], e.Format[3]}),
                  (std::array<uint8_t, 4>{7, 8, f.groesse, 9}));
        EXPECT_EQ(e.Rotation, 30.0);
        EXPECT_EQ((std::array{e.Rechts, e.Hoch}), (std::array{1.0, 2.0}));
        // The point after the text is found, so the reader consumed exactly the declared length.
        EXPECT_EQ(g.s.OrientedPoints.NumItems(), 1); // the point after the text
    }
    // A producer that wrote no length at all: an empty text.
    Geladen g;
    g.Lade(b::TextPoint({1, 2, 0}, 0, {0, 0, 7, 0}, ""));
    EXPECT_EQ(g.s.Texte.NumItems(), 1);
}

// The earlier point keeps the raster's footprint as polygon 1, and the record carries user flag 3
// from this load rather than the default of 1. Each footprint corner is stored with a Zaehler of
// 1, and the matrix starts and ends with 1.
TEST(BlobLoaderStruktur, RasterIsAClosedFootprintAndARecord) {
    Geladen g;
    g.Lade(b::Point(100, 100));
    g.Lade(b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"bild\u00e4.tif"), 3);
    ASSERT_EQ(g.s.Flaechen.ArrayGr(), 1);
    const TPolyArrayPoly p = g.s.Flaechen.GetPoly(1);
    EXPECT_EQ(p.Ende - p.Anfang + 1, 5);
    EXPECT_DOUBLE_EQ(p.Flaeche, 12.0);
    for (const Punkt& e : std::vector<Punkt>{{0, 0}, {4, 0}, {4, 3}, {0, 3}})
        EXPECT_EQ(g.s.Punkte.GetPunkt(g.s.Punkte.Suche(e.Rechts, e.Hoch)).Zaehler, 1u);
    ASSERT_EQ(g.s.Raster.NumItems(), 1);
    TRasterEintrag r;
    std::string datei;
    g.s.Raster.GetItem(&r, datei, 1);
    EXPECT_EQ(r.PolyIndex, 1);
    EXPECT_EQ(r.UserFlag, 3);
    EXPECT_EQ(r.Matrix[0], 1.0);
    EXPECT_EQ(r.Matrix[15], 1.0);
    EXPECT_EQ(datei, "bildä.tif");
}

// The relative corners (0,0), (4,0), (4,2), (0,2), rotated 90 degrees about the origin, become
// (0,0), (0,4), (-2,4), (-2,0). Shifted by (10, 20) and reversed for clockwise order, they give
// the ring expected here.
TEST(BlobLoaderStruktur, RectangleCornersAreRotatedAboutTheOrigin) {
    Geladen g;
    g.Lade(b::Rectangle({10, 20, 0}, 4, 2, 90));
    std::vector<Punkt> ring = g.s.Flaeche(1);
    ASSERT_EQ(ring.size(), 5u);
    // Stored clockwise: the given order (counter-clockwise) reversed.
    EXPECT_EQ(ring, (std::vector<Punkt>{{10, 20}, {8, 20}, {8, 24}, {10, 24}, {10, 20}}));
}

// The good blob mixes a holed composite, a text, a raster and a line, so its cuts fall inside
// every kind of reader.
TEST(BlobLoaderStruktur, MalformedBlobsRaiseAndLeaveTheLoaderUsable) {
    const std::string gut =
        b::Collection({b::Boundary(b::CompositePolygon({b::Polyline({{0, 0}, {0, 9}, {9, 9}}),
                                                        b::Arc({9, 9}, {0, 0}, -1, -8)}),
                                   {b::Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 1}})}),
                       b::TextPoint({1, 1, 0}, 0, {0, 0, 2, 0}, b::I32(2) + std::string("a\0", 2)),
                       b::Raster({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, u"x"), b::Line({0, 0}, {1, 0})});
    // Every cut of the blob is refused without reading past its end.
    for (std::size_t n = 0; n < gut.size(); ++n) {
        Geladen g;
        // Every prefix, including the empty one, must raise EGeometryBlob and never another
        // exception type.
        EXPECT_THROW(g.Lade(gut.substr(0, n)), EGeometryBlob) << n;
    }
    struct Fall {
        const char* name;
        std::string blob;
        std::string fehler;
    };
    const Fall faelle[] = {
        {"negative vertex count", b::Guid(0xC3) + b::I32(-1), kBlobUngueltigeAnzahl},
        {"vertex count beyond the bytes", b::Guid(0xC3) + b::I32(1000) + b::Xyz(0, 0), kKurz},
        {"member longer than the blob", b::Guid(0xC6) + b::I32(1) + b::I32(500) + b::Point(0, 0), kKurz},
        {"member count beyond the bytes", b::Guid(0xC6) + b::I32(0x7FFFFFFF), kKurz},
        {"text longer than the blob", b::TextPoint({0, 0, 0}, 0, {0, 0, 1, 0}, b::I32(100) + "abc"), kKurz},
        {"raster name beyond the blob",
         b::Raster({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, u"").substr(0, 16 + 16 * 8 + 96) + b::I32(0x40000000),
         kKurz},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Geladen g;
        EXPECT_EQ(Fehler(g, f.blob), f.fehler);
    }

    // A point nested in 40 collections exceeds the allowed depth and is refused with kBlobZuTief.
    std::string tief = b::Point(1, 1);
    for (int i = 0; i < 40; ++i) tief = b::Collection({tief});
    Geladen g;
    EXPECT_EQ(Fehler(g, tief), kBlobZuTief);

    // After failing inside a composite of holes the flags are the loader's own again.
    Geladen h(false);
    // The cut at 300 fails inside the holed composite. CanLine is still false afterwards, and the
    // next polygon gets neither a hole link nor an arc index, so no per-composite state carries
    // over.
    EXPECT_THROW(h.Lade(gut.substr(0, 300)), EGeometryBlob);
    EXPECT_FALSE(h.loader.CanLine());
    h.s.Clear();
    h.Lade(b::Polygon({{0, 0}, {0, 1}, {1, 1}, {0, 0}}));
    EXPECT_EQ(h.s.Flaechen.GetPoly(1).LochIndex, 0);
    EXPECT_EQ(h.s.Flaechen.GetPunktTab(1).BogenIndex, 0);
}

TEST(BlobLoaderStruktur, ReadsFromAByteArrayAndFromAnOffset) {
    const std::string blob = b::Point(1, 2, 3);
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(blob.size()));
    void* daten = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, &daten), S_OK);
    std::memcpy(daten, blob.data(), blob.size());
    SafeArrayUnaccessData(psa);

    Geladen g;
    g.loader.LoadPSafeArray(psa, 4);
    EXPECT_EQ(g.s.Punkte.GetPunkt(1).UserFlag, 4);
    // cLocks of 0 shows that the loader released its data access after a successful load.
    EXPECT_EQ(psa->cLocks, 0u);

    // A shortened element count makes the read fail, and the lock must still be released.
    psa->rgsabound[0].cElements = 20; // cut short: the array is released all the same
    EXPECT_THROW(g.loader.LoadPSafeArray(psa, 4), EGeometryBlob);
    EXPECT_EQ(psa->cLocks, 0u);
    // The true count is put back before the array is destroyed.
    psa->rgsabound[0].cElements = static_cast<ULONG>(blob.size());
    SafeArrayDestroy(psa);

    // An array of 4-byte integers is not a byte array and is refused with an Exception.
    SAFEARRAY* zahlen = SafeArrayCreateVector(VT_I4, 0, 10);
    EXPECT_THROW(g.loader.LoadPSafeArray(zahlen, 1), Exception);
    SafeArrayDestroy(zahlen);

    Geladen h;
    // Offset 3 skips the leading "xyz"; offset 4 lies past the end of a 3-byte buffer and raises.
    h.loader.LoadPGeomBuffer("xyz" + b::Point(7, 8), 3, 1);
    EXPECT_EQ(h.s.Punkte.GetPunkt(1).Rechts, 7.0);
    EXPECT_THROW(h.loader.LoadPGeomBuffer("xyz", 4, 1), EGeometryBlob);
}

} // namespace
} // namespace qz
