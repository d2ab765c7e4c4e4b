#include "foundation/stores/PolyArray.h"

#include "foundation/stores/StrukturEintraege.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace qz {
namespace {

struct P2 {
    double x, y;
    int32_t bogen = 0; // arc index carried by this vertex
};

// An area store over its own point store and arc table.
class Flaechen : public ::testing::Test {
protected:
    Flaechen() {
        store.SetPunktArray(&punkte);
        store.SetBogenTab(&boegen);
    }

    // Appends a ring through the given points (the closing vertex is added) and
    // returns its part index.
    int32_t Ring(const std::vector<P2>& pts, int32_t loch = 0, int32_t userFlag = -1) {
        TPolyArrayPoly poly;
        poly.Anfang = store.PunktTab().NumItems() + 1;
        for (const P2& p : pts) {
            const TPunktTabEintrag v{std::abs(punkte.InsertRechtsHoch(p.x, p.y)), p.bogen, 0.0};
            store.PunktTab().Insert(&v);
        }
        TPunktTabEintrag schluss = store.GetPunktTab(poly.Anfang);
        schluss.BogenIndex = 0;
        store.PunktTab().Insert(&schluss);
        poly.Ende = store.PunktTab().NumItems();
        store.BerechneMBR(poly.Anfang, poly.Ende, poly.RechtsMin, poly.HochMin, poly.RechtsMax, poly.HochMax);
        poly.Flaeche = store.BerechneFlaeche(poly.Anfang, poly.Ende, true);
        poly.LochIndex = loch;
        poly.UserFlag = userFlag;
        store.InsertItem(poly);
        return store.ArrayGr();
    }

    // A clockwise axis-parallel square.
    int32_t Quadrat(double x0, double y0, double x1, double y1, int32_t loch = 0, int32_t userFlag = -1) {
        return Ring({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, loch, userFlag);
    }

    int32_t Bogen(double radius, double cx, double cy, bool groesserAlsPi, int8_t richtung) {
        TBogenEintrag b;
        b.Radius = radius;
        b.Rechts = cx;
        b.Hoch = cy;
        b.GreaterThanPi = groesserAlsPi;
        b.Richtung = richtung;
        boegen.Insert(&b);
        return boegen.NumItems();
    }

    double Signiert(int32_t i) const {
        const TPolyArrayPoly p = store.GetPoly(i);
        return store.BerechneFlaecheDrehung(p.Anfang, p.Ende, true);
    }

    void ErwarteIndexStimmt() const {
        const auto index = store.RechtsIndex();
        ASSERT_EQ(int32_t(index.size()), store.ArrayGr());
        std::vector<bool> gesehen(std::size_t(store.ArrayGr()) + 1);
        for (std::size_t k = 0; k < index.size(); ++k) {
            ASSERT_GE(index[k].Index, 1);
            ASSERT_LE(index[k].Index, store.ArrayGr());
            EXPECT_FALSE(gesehen[std::size_t(index[k].Index)]);
            gesehen[std::size_t(index[k].Index)] = true;
            EXPECT_EQ(index[k].Key, store.GetPoly(index[k].Index).RechtsMax);
            if (k > 0) {
                EXPECT_LE(index[k - 1].Key, index[k].Key);
            }
        }
    }

    TPunktArray punkte{48, 100, 0.0001};
    TArray boegen{sizeof(TBogenEintrag), 5};
    TPolyArray store{64, 100};
};

TEST_F(Flaechen, OrientationDecidesTheSignAndTurningFixesIt) {
    const int32_t cw = Quadrat(0, 0, 1, 1);
    const int32_t ccw = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_DOUBLE_EQ(Signiert(cw), -1.0);
    EXPECT_DOUBLE_EQ(Signiert(ccw), 1.0);
    const TPolyArrayPoly a = store.GetPoly(cw), b = store.GetPoly(ccw);
    EXPECT_DOUBLE_EQ(store.BerechneFlaeche(b.Anfang, b.Ende, true), 1.0);

    const TPunktTabEintrag vorher = store.GetPunktTab(a.Anfang + 1);
    store.SetzePolyRechtsdrehend(a.Anfang, a.Ende, false);
    store.SetzePolyRechtsdrehend(b.Anfang, b.Ende, false);
    EXPECT_EQ(store.GetPunktTab(a.Anfang + 1).PunktIndex, vorher.PunktIndex); // left alone
    EXPECT_DOUBLE_EQ(Signiert(ccw), -1.0);
    store.SetzePolyLinksdrehend(a.Anfang, a.Ende, false);
    EXPECT_DOUBLE_EQ(Signiert(cw), 1.0);
    EXPECT_DOUBLE_EQ(store.Umfang(cw), 4.0);
}

TEST_F(Flaechen, ArcsAddTheirSegmentsAndKeepThemWhenReversed) {
    // Lower half disc: an arc counter-clockwise from (-1, 0) to (1, 0), then the chord back.
    const int32_t halb = Ring({{-1, 0, Bogen(1, 0, 0, false, 1)}, {1, 0}});
    EXPECT_NEAR(Signiert(halb), std::numbers::pi / 2, 1e-12);
    const TPolyArrayPoly h = store.GetPoly(halb);
    EXPECT_DOUBLE_EQ(store.BerechneFlaecheDrehung(h.Anfang, h.Ende, false), 0.0);

    // Disc less the cap above y = 0.8: the arc runs the long way round.
    const int32_t gross = Ring({{-0.6, 0.8, Bogen(1, 0, 0, true, 1)}, {0.6, 0.8}});
    const double theta = 2 * std::asin(0.6);
    EXPECT_NEAR(Signiert(gross), std::numbers::pi - (theta - std::sin(theta)) / 2, 1e-12);

    // Reversing runs every arc the other way: the same area, the other sign.
    for (int32_t i : {halb, gross}) {
        const double vorher = Signiert(i);
        const TPolyArrayPoly p = store.GetPoly(i);
        store.AendereDrehrichtung(p.Anfang, p.Ende, true);
        EXPECT_NEAR(Signiert(i), -vorher, 1e-12);
        int32_t pkt = 0, boegenAnzahl = 0;
        store.AnalysierePolyStruktur(i, pkt, boegenAnzahl);
        EXPECT_EQ(boegenAnzahl, 1);
    }
}

TEST_F(Flaechen, PointTestOnVerticesEdgesAndHoles) {
    const int32_t aussen = Quadrat(0, 0, 10, 10);
    const int32_t loch = Ring({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, cLetztesLoch);
    TPolyArrayPoly l = store.GetPoly(loch);
    l.MutterIndex = -1;
    store.SetItem(l, loch);
    store.BereinigeHoles();

    struct Fall {
        double x, y;
        bool canTouchHole;
        int32_t erwartet;
    };
    const Fall faelle[] = {
        {2, 2, false, cInnerhalb},  {20, 2, false, cAusserhalb},
        {5, 5, false, cAusserhalb}, // in the hole
        {0, 5, false, cAufRand},    {10, 10, false, cAufRand},
        {1e-8, 5, false, cAufRand}, // MinAbstand 0 is 1e-7
        {4, 5, false, cAufRand},    {4, 5, true, cInnerhalb},
        {6, 6, true, cInnerhalb},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(store.Innerhalb(f.x, f.y, 0.0, aussen, f.canTouchHole), f.erwartet) << f.x << " " << f.y;
    EXPECT_EQ(store.Innerhalb(1e-8, 5, 1e-7, aussen, false), cAufRand);

    int32_t part = 0, pkt = 0;
    EXPECT_TRUE(store.IstAufLinie(0, 5, 0.0, aussen, part, pkt));
    EXPECT_EQ(part, aussen);
    EXPECT_EQ(pkt, -(store.GetPoly(aussen).Anfang + 1)); // on the edge (0, 0) -> (0, 10)
    EXPECT_TRUE(store.IstAufLinie(10, 10, 0.0, aussen, part, pkt));
    EXPECT_GT(pkt, 0);
    EXPECT_FALSE(store.IstAufLinie(4, 5, 0.0, aussen, part, pkt));
    EXPECT_EQ(part, loch); // found on the hole, which counts as inside
}

TEST_F(Flaechen, HoleWhoseTestVerticesLieOnTheShellIsStillLinked) {
    const int32_t aussen = Quadrat(0, 0, 10, 10);
    const int32_t loch = Ring({{10, 2}, {10, 8}, {6, 5}}, cLetztesLoch);
    TPolyArrayPoly l = store.GetPoly(loch);
    l.MutterIndex = -1;
    store.SetItem(l, loch);
    store.BereinigeHoles();
    EXPECT_EQ(store.GetPoly(loch).MutterIndex, aussen);
    EXPECT_EQ(store.GetPoly(aussen).LochIndex, loch);
    EXPECT_DOUBLE_EQ(store.GetPoly(aussen).Flaeche, 100.0 - std::abs(store.GetPoly(loch).Flaeche));
}

TEST_F(Flaechen, HolesChainToTheirOuterRing) {
    const int32_t aussen = Quadrat(0, 0, 10, 10);
    const int32_t anderer = Quadrat(20, 0, 30, 10);
    const int32_t h1 = Quadrat(1, 1, 2, 2, cLetztesLoch);
    const int32_t h2 = Quadrat(7, 7, 8, 8, cLetztesLoch);
    const int32_t h3 = Quadrat(21, 1, 23, 3, cLetztesLoch);
    for (int32_t h : {h1, h2, h3}) {
        TPolyArrayPoly p = store.GetPoly(h);
        p.MutterIndex = -1;
        store.SetItem(p, h);
    }
    store.BereinigeHoles();
    EXPECT_TRUE(store.IstBereinigt());
    EXPECT_EQ(store.GetPoly(aussen).LochIndex, h1);
    EXPECT_EQ(store.GetPoly(h1).LochIndex, -h2);
    EXPECT_EQ(store.GetPoly(h2).LochIndex, cLetztesLoch);
    EXPECT_EQ(store.GetPoly(anderer).LochIndex, h3);
    EXPECT_EQ(store.GetPoly(h1).MutterIndex, aussen);
    EXPECT_EQ(store.GetPoly(h2).MutterIndex, aussen);
    EXPECT_EQ(store.GetPoly(h3).MutterIndex, anderer);
    EXPECT_DOUBLE_EQ(store.GetPoly(aussen).Flaeche, 98.0);
    EXPECT_DOUBLE_EQ(store.GetPoly(anderer).Flaeche, 96.0);
    EXPECT_EQ(store.Anzahl_Elemente(aussen), 3);
    EXPECT_EQ(store.Anzahl_Punkte(aussen), 12);

    EXPECT_EQ(store.Suche(5, 5, false), aussen);
    EXPECT_EQ(store.Suche(1.5, 1.5, false), -1);
    EXPECT_EQ(store.Suche(25, 5, false), anderer);
    EXPECT_EQ(store.Suche(50, 5, false), -1);
    EXPECT_EQ(store.SucheNichtAussen(10, 5), aussen);
    EXPECT_EQ(store.SucheToleranz(10.00001, 5, 0.001), -1);

    store.SetzeFlaeche(true);
    EXPECT_DOUBLE_EQ(store.GetPoly(aussen).Flaeche, 98.0);
    EXPECT_DOUBLE_EQ(store.GetPoly(h1).Flaeche, 1.0);
}

TEST_F(Flaechen, SmallestContainingRingWinsBeforeHolesAreLinked) {
    Quadrat(0, 0, 10, 10);
    const int32_t innen = Quadrat(2, 2, 8, 8);
    Quadrat(3, 3, 20, 20);
    EXPECT_EQ(store.Suche(5, 5, false), innen);
}

TEST_F(Flaechen, SortingByUserFlagCarriesHoleLinks) {
    const int32_t a = Quadrat(0, 0, 10, 10, 0, 5);
    Quadrat(20, 0, 30, 10, 0, 2);
    const int32_t loch = Quadrat(1, 1, 2, 2, cLetztesLoch, 5);
    TPolyArrayPoly pa = store.GetPoly(a);
    pa.LochIndex = loch;
    store.SetItem(pa, a);
    TPolyArrayPoly pl = store.GetPoly(loch);
    pl.MutterIndex = a;
    store.SetItem(pl, loch);

    store.SortiereNachUserFlag();
    EXPECT_EQ(store.GetPoly(1).UserFlag, 2);
    EXPECT_EQ(store.GetPoly(2).UserFlag, 5);
    EXPECT_EQ(store.GetPoly(loch).MutterIndex, 2);
    ErwarteIndexStimmt();
}

TEST_F(Flaechen, CollectionSumsRunsOfOneUserFlag) {
    Quadrat(0, 0, 1, 1, 0, 7);
    Quadrat(5, 5, 7, 7, 0, 7);
    Quadrat(10, 10, 13, 13, 0, 3);
    store.BereinigeCollection();
    EXPECT_DOUBLE_EQ(store.GetPoly(1).Flaeche, 5.0);
    EXPECT_EQ(store.GetPoly(1).RechtsMax, 7.0);
    EXPECT_DOUBLE_EQ(store.GetPoly(2).Flaeche, 0.0);
    EXPECT_DOUBLE_EQ(store.GetPoly(3).Flaeche, 9.0);
    EXPECT_EQ(store.Anzahl_ElementeUserFlag(1), 2);
    EXPECT_EQ(store.Anzahl_PunkteUserFlag(1), 8);
}

TEST_F(Flaechen, StraightVerticesGoButATriangleStays) {
    const int32_t dreieck = Ring({{0, 0}, {0, 10}, {10, 0}});
    EXPECT_EQ(store.EntfernePunkteOhneKnick(dreieck, 1000.0), 0);
    // A square with a point on each edge; the first vertex is one of them.
    const int32_t quadrat = Ring({{0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 5}, {10, 0}, {5, 0}, {0, 0}});
    EXPECT_EQ(store.EntfernePunkteOhneKnick(quadrat, 0.001), 4);
    const TPolyArrayPoly q = store.GetPoly(quadrat);
    EXPECT_EQ(q.Ende - q.Anfang, 4);
    EXPECT_TRUE(q.GeomMod);
    EXPECT_EQ(store.GetPunktTab(q.Ende).PunktIndex, store.GetPunktTab(q.Anfang).PunktIndex); // still closed
    EXPECT_DOUBLE_EQ(store.BerechneFlaeche(q.Anfang, q.Ende, false), 100.0);

    // Marked points go the same way, down to four vertex records.
    const int32_t markiert = Ring({{20, 0}, {20, 5}, {20, 10}, {30, 10}, {30, 0}});
    const TPolyArrayPoly m = store.GetPoly(markiert);
    for (int32_t k = m.Anfang; k < m.Ende; ++k) punkte.SetStrukturBit(store.GetPunktTab(k).PunktIndex, 4);
    EXPECT_EQ(store.EntfernePunkteMitStrukturBit(markiert), 2);
    EXPECT_EQ(store.GetPoly(markiert).Ende - store.GetPoly(markiert).Anfang, 3);
}

TEST_F(Flaechen, RotationKeepsTheRingAndArcsWithoutInnerVertexStraighten) {
    const int32_t q = Quadrat(0, 0, 10, 10);
    const TPunktTabEintrag zweiter = store.GetPunktTab(store.GetPoly(q).Anfang + 1);
    for (int32_t anzahl : {1, 5}) { // 5 turns a ring of 4 points by 1 once more
        store.DrehePoly(q, anzahl);
        const TPolyArrayPoly p = store.GetPoly(q);
        EXPECT_EQ(p.Ende - p.Anfang, 4);
        EXPECT_EQ(store.GetPunktTab(p.Ende).PunktIndex, store.GetPunktTab(p.Anfang).PunktIndex);
        EXPECT_DOUBLE_EQ(Signiert(q), -100.0);
    }
    EXPECT_EQ(store.GetPunktTab(store.GetPoly(q).Anfang).PunktIndex,
              punkte.Suche(10, 10)); // two turns by one: starts at the third corner
    EXPECT_EQ(zweiter.PunktIndex, punkte.Suche(0, 10));

    // An arc that has no vertex between its start and its end is a straight segment.
    const int32_t b = Bogen(1, 0, 0, false, 1);
    const int32_t kahl = Ring({{-1, 0, b}, {1, 0}, {0, -5}});
    TPolyArrayPoly k = store.GetPoly(kahl);
    k.HatArc = true;
    store.SetItem(k, kahl);
    EXPECT_FALSE(store.ReduziereBoegen(kahl));
    EXPECT_EQ(store.GetPunktTab(store.GetPoly(kahl).Anfang).BogenIndex, 0);
    // With an inner vertex it stays an arc.
    const int32_t voll = Ring({{-1, 0, b}, {0, -1, b}, {1, 0}});
    EXPECT_FALSE(store.EntferneLeereBoegen(store.GetPoly(voll).Anfang, store.GetPoly(voll).Ende));
    EXPECT_EQ(store.GetPunktTab(store.GetPoly(voll).Anfang).BogenIndex, b);
}

TEST_F(Flaechen, LabelPointsInsideAndBoundedGridSearch) {
    const int32_t q = Quadrat(0, 0, 10, 10);
    double x = 0, y = 0;
    ASSERT_TRUE(store.FindeZentrum(q, 0.5, x, y));
    EXPECT_EQ(store.Innerhalb(x, y, 0.5, q, false), cInnerhalb);
    ASSERT_TRUE(store.FindeZentrumOptimal(q, 0, 0.5, x, y));
    EXPECT_EQ(store.Innerhalb(x, y, 0.5, q, false), cInnerhalb);

    // A check that moves the answer: only points right of x = 8 are accepted.
    ASSERT_TRUE(store.FindeZentrumOptimal(
        q, 0, 0.5, x, y, [](double px, double) { return px > 8; }, 0.1));
    EXPECT_GT(x, 8.0);

    // An area below six times MinAbstand is refused without a search.
    EXPECT_FALSE(store.FindeZentrumOptimal(q, 0, 20.0, x, y));

    // Nothing is ever accepted: the last attempt must not walk a 10 km box at 1 cm.
    const int32_t gross = Quadrat(0, 0, 10000, 10000);
    long aufrufe = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.FindeZentrumOptimal(
        gross, 0, 0.01, x, y,
        [&](double, double) {
            ++aufrufe;
            return false;
        },
        0.1));
    EXPECT_LT(aufrufe, 2'000'000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The grid revision of FindeZentrum: the box's centre first, then finer grids; a point
// is taken only inside the ring at MinAbstand (a hole counts as outside).
TEST_F(Flaechen, GridLabelPointKeepsItsDistanceFromEveryEdge) {
    store.SetZentrumSuche(TZentrumSuche::Raster);
    double x = 0, y = 0;

    const int32_t q = Quadrat(0, 0, 10, 10);
    ASSERT_TRUE(store.FindeZentrum(q, 0.5, x, y));
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    // The check and offset of the canonical search do not apply.
    ASSERT_TRUE(store.FindeZentrum(
        q, 0.5, x, y, [](double, double) { return false; }, 1.0));
    EXPECT_DOUBLE_EQ(x, 5.0);

    // A U whose box centre lies in the notch: the answer is in an arm, 1 from every edge.
    const int32_t u = Ring({{20, 0}, {20, 10}, {23, 10}, {23, 3}, {27, 3}, {27, 10}, {30, 10}, {30, 0}});
    ASSERT_TRUE(store.FindeZentrum(u, 1.0, x, y));
    EXPECT_EQ(store.Innerhalb(x, y, 1.0, u, false), cInnerhalb);
    EXPECT_FALSE(x > 23.0 && x < 27.0 && y > 3.0);

    // A frame: the centre lies in the hole, so the answer is on the frame.
    const int32_t rahmen = Quadrat(40, 0, 50, 10, 0);
    const int32_t loch = Ring({{42, 2}, {48, 2}, {48, 8}, {42, 8}}, cLetztesLoch);
    TPolyArrayPoly r = store.GetPoly(rahmen);
    r.LochIndex = loch;
    store.SetItem(r, rahmen);
    TPolyArrayPoly l = store.GetPoly(loch);
    l.MutterIndex = rahmen;
    store.SetItem(l, loch);
    ASSERT_TRUE(store.FindeZentrum(rahmen, 0.5, x, y));
    EXPECT_EQ(store.Innerhalb(x, y, 0.5, rahmen, false), cInnerhalb);
    EXPECT_FALSE(x > 42.0 && x < 48.0 && y > 2.0 && y < 8.0);

    // Thinner than twice the distance: no point, after every grid up to 50.
    const int32_t schmal = Quadrat(60, 0, 70, 0.5);
    EXPECT_FALSE(store.FindeZentrum(schmal, 0.3, x, y));
    // A degenerate ring (no width) is refused without a search.
    const int32_t strich = Ring({{80, 0}, {80, 5}, {80, 10}});
    EXPECT_FALSE(store.FindeZentrum(strich, 0.0, x, y));

    // The canonical search is still there when asked for: an edge-side point.
    store.SetZentrumSuche(TZentrumSuche::Kanten);
    ASSERT_TRUE(store.FindeZentrum(q, 0.5, x, y));
    EXPECT_NE(x, 5.0);
}

TEST_F(Flaechen, CrossingsWithTheBoundary) {
    const int32_t q = Quadrat(0, 0, 10, 10);
    double x = 0, y = 0;
    ASSERT_TRUE(store.SucheSchnittpunkt(q, -5, 5, 15, 5, x, y));
    EXPECT_DOUBLE_EQ(x, 0.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    EXPECT_FALSE(store.SucheSchnittpunkt(q, 2, 2, 3, 3, x, y));
    EXPECT_FALSE(store.InnererSchnittpunkt(q, x, y));

    const int32_t schleife = Ring({{20, 0}, {30, 10}, {30, 0}, {20, 10}});
    ASSERT_TRUE(store.InnererSchnittpunkt(schleife, x, y));
    EXPECT_DOUBLE_EQ(x, 25.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
}

TEST_F(Flaechen, IndexFollowsDeleteAndTransform) {
    for (int k = 0; k < 6; ++k)
        Quadrat(440000 + 1000 * ((k * 7) % 6), 260000, 440500 + 1000 * ((k * 7) % 6), 260500);
    ErwarteIndexStimmt();
    store.DeleteItem(2);
    ErwarteIndexStimmt();
    EXPECT_EQ(store.ArrayGr(), 5);

    const double vorher = store.GetPoly(1).RechtsMax;
    store.Transform(131, 134, 3, false);
    EXPECT_NE(store.GetPoly(1).RechtsMax, vorher);
    ErwarteIndexStimmt();
    for (int32_t i = 1; i <= store.ArrayGr(); ++i) {
        const TPolyArrayPoly p = store.GetPoly(i);
        double r0, h0, r1, h1;
        store.BerechneMBR(p.Anfang, p.Ende, r0, h0, r1, h1);
        EXPECT_EQ(p.RechtsMax, r1);
        EXPECT_LE(store.RechtsMin(), r0);
        EXPECT_GE(store.HochMax(), h1);
    }
    const TPolyArrayPoly p = store.GetPoly(3);
    EXPECT_EQ(store.Suche((p.RechtsMin + p.RechtsMax) / 2, (p.HochMin + p.HochMax) / 2, false), 3);
}

} // namespace
} // namespace qz
