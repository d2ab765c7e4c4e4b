// Blob -> stores -> blob for every geometry type, nested collections included: the
// builders give back the geometry that was read (in the stores' normal form), and a
// second pass changes nothing more.
#include "foundation/io/BlobLoaderStruktur.h"
#include "foundation/io/GMGeometrie.h"

#include "TestStores.h"
#include "tests/support/BlobBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

using test::TestStores;
namespace b = test::blob;

// What a back end builds from the stores after reading one geometry: texts, points or
// oriented points, polylines, areas, each group as one part; several parts make a
// collection.
std::string StoresZuBlob(const TestStores& s) {
    // Each text record becomes its own part, in store order.
    std::vector<std::string> teile;
    for (int32_t i = 1; i <= s.Texte.NumItems(); ++i) {
        TTextEintrag t;
        std::string text;
        s.Texte.GetItem(&t, text, i);
        teile.push_back(TextPointBlob(t.Format[0], t.Format[1], t.Format[2], text, t.Format[3], t.Rotation,
                                      t.Rechts, t.Hoch));
    }
    std::string punkte;
    int32_t anzahlPunkte = s.OrientedPoints.NumItems();
    for (int32_t i = 1; i <= anzahlPunkte; ++i) {
        const auto o = s.OrientedPoints.Item<TOrientedPointEintrag>(i);
        // An oriented point whose rotation is exactly 0 is written as a plain point, so plain
        // points survive the trip as points.
        HaengeGeometrieAn(punkte, o.Rotation == 0.0 ? PunktZuBlob(s.Punkte, o.PunktIndex)
                                                    : OrientedPointZuBlob(s.OrientedPoints, s.Punkte, i));
    }
    // A single point is taken without the 4 bytes HaengeGeometrieAn put in front of it, so it is a
    // plain geometry rather than a collection member.
    if (anzahlPunkte == 1) teile.push_back(punkte.substr(4));
    if (anzahlPunkte > 1) teile.push_back(BildeCollectionBlob(punkte, anzahlPunkte));
    // Only the line group and the area group that start at record 1 are written. One geometry read
    // this way is expected to fill each store with a single group.
    int32_t last = 0;
    if (s.Linien.ArrayGr() > 0) teile.push_back(PolylineGruppeZuBlob(s.Linien, 1, last));
    if (s.Flaechen.ArrayGr() > 0) teile.push_back(PolyGruppeZuBlob(s.Flaechen, 1, last));
    // A lone part is returned bare. Otherwise the parts are always ordered as texts, points, lines
    // and then areas, whatever order the input blob had.
    if (teile.size() == 1) return teile.front();
    std::string body;
    for (const std::string& t : teile) HaengeGeometrieAn(body, t);
    return BildeCollectionBlob(body, static_cast<int32_t>(teile.size()));
}

std::string RundReise(const std::string& blob) {
    // Each trip gets fresh stores, so a second trip sees only what the first one wrote.
    TestStores s(0.001);
    TBlobLoaderStruktur loader;
    loader.Attach(s.Speicher, &s.Vektoren);
    loader.SetCanLine(true);
    loader.LoadPGeomBuffer(blob, 0, 1);
    return StoresZuBlob(s);
}

const std::string kQuadratCw = b::Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
const std::string kQuadratCcw = b::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
const std::string kLoch1 = b::Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}});
// kLoch2 is a triangle, so holes with a different vertex count from their ring are covered too.
const std::string kLoch2 = b::Polygon({{5, 5}, {6, 5}, {6, 6}, {5, 5}});
const std::string kDreieck = b::Polygon({{20, 0}, {20, 5}, {25, 0}, {20, 0}});
// The polyline ends at (-5,0), where the arc starts, and the arc ends at the polyline's first
// point, closing the ring.
const std::string kKreisbogenRing =
    b::CompositePolygon({b::Polyline({{5, 0}, {5, -5}, {-5, -5}, {-5, 0}}), b::Arc({-5, 0}, {5, 0}, -1, -5)});

TEST(BlobRoundTrip, EveryTypeComesBackInTheStoresNormalForm) {
    struct Fall {
        const char* name;
        std::string blob;
        std::string zurueck; // empty: the blob itself
    };
    // A byte count of 6 followed by six bytes of two-byte text.
    const std::string textUtf16 = b::I32(6) + std::string("T\0\xE4\0t\0", 6);
    const Fall faelle[] = {
        {"point with Z", b::Point(1, 2, 3), ""},
        {"oriented point", b::OrientedPoint({1, 2, 3}, {0, 1, 0}), ""},
        {"text, UTF-16", b::TextPoint({4, 5, 0}, 12.5, {1, 2, 2, 3}, textUtf16), ""},
        {"text, UTF-16 by characters",
         b::TextPoint({4, 5, 0}, 0, {0, 0, 9, 0}, b::I32(3) + textUtf16.substr(4)), ""},
        {"text, 8-bit", b::TextPoint({4, 5, 0}, 0, {0, 0, 1, 0}, b::I32(3) + "T\xE4t"), ""},
        {"polyline", b::Polyline({{0, 0}, {3, 4}, {6, 0}}), ""},
        {"line", b::Line({0, 0}, {3, 4}), b::Polyline({{0, 0}, {3, 4}})},
        {"polygon, clockwise", kQuadratCw, ""},
        {"polygon, counter-clockwise", kQuadratCcw, kQuadratCw},
        {"boundary with two holes", b::Boundary(kQuadratCw, {kLoch1, kLoch2}), ""},
        {"rectangle", b::Rectangle({0, 0, 0}, 10, 10, 0), kQuadratCw},
        {"raster", b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"a.tif"),
         b::Polygon({{0, 0}, {0, 3}, {4, 3}, {4, 0}, {0, 0}})},
        {"ring with an arc", kKreisbogenRing, ""},
        {"ring with an arc, counter-clockwise",
         b::CompositePolygon(
             {b::Arc({5, 0}, {-5, 0}, 1, -5), b::Polyline({{-5, 0}, {-5, -5}, {5, -5}, {5, 0}})}),
         kKreisbogenRing},
        {"composite polyline",
         b::CompositePolyline({b::Line({0, 0}, {5, 5}), b::Polyline({{5, 5}, {10, 0}})}),
         b::Polyline({{0, 0}, {5, 5}, {10, 0}})},
        {"collection of areas", b::Collection({kQuadratCw, kDreieck}), ""},
        {"collection of points", b::Collection({b::Point(1, 1), b::Point(2, 2)}), ""},
        {"nested collections",
         b::Collection({b::Collection({kDreieck, b::Boundary(kQuadratCw, {kLoch1})}),
                        b::Collection({b::Collection({b::Point(7, 7)})}), b::Polyline({{0, 0}, {1, 0}})}),
         b::Collection({b::Point(7, 7), b::Polyline({{0, 0}, {1, 0}}),
                        b::Collection({kDreieck, b::Boundary(kQuadratCw, {kLoch1})})})},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const std::string zurueck = RundReise(f.blob);
        // The first trip must reach the normal form, for example a counter-clockwise square turned
        // clockwise, or a line as a two-point polyline.
        EXPECT_EQ(zurueck, f.zurueck.empty() ? f.blob : f.zurueck);
        // A second trip must leave the normal form unchanged.
        EXPECT_EQ(RundReise(zurueck), zurueck);
    }
}

TEST(BlobRoundTrip, ArcComesBackAsItsDensifiedPolyline) {
    const std::string zurueck = RundReise(b::Arc({0, 0}, {6, 0}, -1, -5));
    // The arc's centre (3,-4) lies at distance 5 from both (0,0) and (6,0). It comes back as a
    // polyline whose ends are exact and whose other vertices all lie on that circle.
    const PolylineBody linie = std::get<PolylineBody>(DecodeGeometryBlob(zurueck).Body);
    ASSERT_GT(linie.Punkte.size(), 10u);
    EXPECT_EQ(linie.Punkte.front(), (XYZ{0, 0, 0}));
    EXPECT_EQ(linie.Punkte.back(), (XYZ{6, 0, 0}));
    for (const XYZ& p : linie.Punkte) EXPECT_NEAR(std::hypot(p.X - 3.0, p.Y + 4.0), 5.0, 1e-9);
    EXPECT_EQ(RundReise(zurueck), zurueck);
}

} // namespace
} // namespace qz
