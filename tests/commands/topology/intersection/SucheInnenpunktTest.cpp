/*
 * Tests three steps of area intersection on small hand-built geometry: layer bits on the segments
 * of a vector net, the inner-point search on a polygon too thin for the coarse distances, and
 * where a merged frame's face takes its attribute point. Netz owns a point array and a vector
 * array that is wired to it, so segments added by Rechteck store their endpoints in punkte.
 * Segment finds an edge again by its exact coordinates. The attribute test runs BildeFlaechen over
 * three nested rectangles and then queries its pre-faces, merged list and result faces by point.
 */
#include "commands/topology/intersection/SucheInnenpunkt.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "commands/topology/intersection/SetzeLayerBits.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Pkt = std::pair<double, double>;

struct Netz {
    Netz() : punkte(48, 100, 0.01), netz(64, 100, 0.01, true) { netz.SetPunktArray(&punkte); }
    // The user flag is set before the edges go in so all four carry it; the five points close the
    // ring (x0,y0), (x0,y1), (x1,y1), (x1,y0), back to (x0,y0), and each loop pass inserts the
    // edge from p[i-1] to p[i].
    void Rechteck(double x0, double y0, double x1, double y1, int32_t userFlag = 0) {
        netz.SetUserFlag(userFlag);
        const Pkt p[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        for (int i = 1; i < 5; ++i)
            netz.VektorEinbauenRechtsHoch(p[i - 1].first, p[i - 1].second, p[i].first, p[i].second, 0,
                                          cArtLinieZuPunkt);
    }
    // The segment between two points, either way.
    TVektorArrayVektor Segment(Pkt a, Pkt b) const {
        // Scans indices 1 to ArrayGr, matching endpoints with exact ==, so only coordinates given
        // exactly as inserted are found; the first matching edge in either direction wins.
        for (int32_t i = 1; i <= netz.ArrayGr(); ++i) {
            const TVektorArrayVektor v = netz.GetVektor(i);
            const TPunktArrayPunkt p = punkte.GetPunkt(v.Pkt1), q = punkte.GetPunkt(v.Pkt2);
            const Pkt pp{p.Rechts, p.Hoch}, qq{q.Rechts, q.Hoch};
            if ((pp == a && qq == b) || (pp == b && qq == a)) return v;
        }
        // ADD_FAILURE fails the test without returning, so a default-constructed vector goes back
        // and the caller's expectations still run against it.
        ADD_FAILURE() << "no segment";
        return {};
    }
    TPunktArray punkte;
    TVektorArray netz;
};

TEST(LayerBits, SegmentsCarryTheBitsOfEveryLayerThatTouchedThem) {
    Netz n;
    n.Rechteck(0, 0, 10, 10, 7); // a record number while loading: dropped
    SetzeLayerBits(n.netz, 1);
    // This rectangle shares the edge x = 10 with the first one, which is why that edge is expected
    // to carry both layers.
    n.Rechteck(10, 0, 20, 10, 3);
    SetzeLayerBits(n.netz, 2);
    // The values are the negated sums of the layer bits: layer 1 alone gives -(1 << 1) = -2, layer
    // 2 alone -(1 << 2) = -4, and the shared edge -(2 + 4) = -6; the load flag 7 leaves no trace.
    EXPECT_EQ(n.Segment({0, 0}, {0, 10}).UserFlag, -2);
    EXPECT_EQ(n.Segment({20, 0}, {20, 10}).UserFlag, -4);
    EXPECT_EQ(n.Segment({10, 0}, {10, 10}).UserFlag, -6);
    EXPECT_TRUE(HatLayerBit(n.Segment({10, 0}, {10, 10}), 1));
    EXPECT_FALSE(HatLayerBit(n.Segment({20, 0}, {20, 10}), 1));
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) EXPECT_EQ(n.netz.GetVektor(i).Zaehler, 0);
    // Layer 20 is the last whose bit fits.
    EXPECT_EQ(LayerBit(20), 1 << 20);
    // Together with LayerBit(0) throwing, this bounds the usable layers to 1 through 20.
    EXPECT_THROW(LayerBit(21), std::out_of_range);
    EXPECT_THROW(LayerBit(0), std::out_of_range);
}

TEST(Innenpunkt, FallsBackToFinerDistancesForThinAreas) {
    TPunktArray punkte(48, 10, 0.001);
    TPolyArray store(64, 10);
    store.SetPunktArray(&punkte);
    store.SetZentrumSuche(TZentrumSuche::Raster);
    // 10 x 0.05: no point 3, 2 or 1 x Grob = 0.1 from the edges, but one at Fein / 10.
    TPolyArrayPoly p;
    // Anfang = 1 relies on PunktTab being empty, so the ring occupies entries 1 to Ende, with the
    // closing point stored twice.
    p.Anfang = 1;
    for (const Pkt& q : std::vector<Pkt>{{0, 0}, {0, 0.05}, {10, 0.05}, {10, 0}, {0, 0}}) {
        // The point index goes into the table as an absolute value, whatever sign InsertRechtsHoch
        // returns.
        const TPunktTabEintrag e{std::abs(punkte.InsertRechtsHoch(q.first, q.second)), 0, 0.0};
        store.PunktTab().Insert(&e);
    }
    p.Ende = store.PunktTab().NumItems();
    // MBR and area are computed from the ring entries before the polygon is stored.
    store.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    p.Flaeche = store.BerechneFlaeche(p.Anfang, p.Ende, false);
    store.InsertItem(p);
    double x = 0, y = 0;
    // The half width is 0.025: 0.3, 0.2 and 0.1 from the edges all exceed it, while 0.1 / 10 =
    // 0.01 fits, so a point exists only at the finest step.
    ASSERT_TRUE(SucheInnenpunkt(store, 1, x, y, 0.1, 0.1));
    EXPECT_EQ(store.Innerhalb(x, y, 0.0, 1, false), cInnerhalb);
    // FindeZentrum with the coarse distance alone finds nothing, so the point above can only come
    // from the finer fallback.
    EXPECT_FALSE(store.FindeZentrum(1, 0.1, x, y));
}

// A frame S = [10,20]^2 around an island I = [12,18]^2, inside A = [0,30]^2. S is thin
// (ratio 64 / 40^2 = 0.04) and merges into A; I is not small. A's result face covers S
// and takes its attribute point inside A's own ring; I's point stays in I, although it
// lies within S's bounds, because S's hole holds it.
TEST(AttributPunkt, MergedFrameSendsItsFaceToTheReceiverButNotTheIslandInItsHole) {
    // The frame's area is 100 - 36 = 64 and its perimeter 40, giving 64 / 40^2 = 0.04, below
    // GrenzeFlUmf 0.05; the island's ratio is 36 / 24^2 = 0.0625.
    Netz n;
    n.Rechteck(0, 0, 30, 30);
    n.Rechteck(10, 10, 20, 20);
    n.Rechteck(12, 12, 18, 18);
    TFlaechenStrukturen s;
    BildeFlaechen(
        n.netz, true,
        {.Aktiv = true, .Mode = 1, .Faktor = 1, .GrenzeFlAbs = 0, .GrenzeFl = 70, .GrenzeFlUmf = 0.05}, s);
    ASSERT_EQ(s.Verschmolzen->ArrayGr(), 1);
    // The spatial index is built before Suche queries the pre-faces by point.
    s.Vorflaechen->BuildSpatialIndex();
    const int32_t a = s.Vorflaechen->Suche(5, 5, false);
    // (11, 11) lies in the frame between its outer ring and its hole, while (5, 5) lies in A
    // outside the frame.
    const int32_t rahmen = s.Vorflaechen->Suche(11, 11, false);
    EXPECT_EQ(s.Verschmolzen->GetPoly(1).UserFlag, rahmen);
    EXPECT_EQ(s.Verschmolzen->GetPoly(1).MutterIndex, a);
    EXPECT_GT(s.Vorflaechen->GetPoly(rahmen).LochIndex, 0) << "the frame keeps its hole";

    s.Flaechen->BuildSpatialIndex();
    const int32_t insel = s.Flaechen->Suche(15, 15, false);
    const int32_t gross = s.Flaechen->Suche(11, 11, false);
    ASSERT_GT(insel, 0);
    ASSERT_GT(gross, 0);
    EXPECT_EQ(s.Flaechen->Suche(5, 5, false), gross);
    // The big face is A's 900 less the island's 36, so the frame's 64 is now part of it.
    EXPECT_NEAR(s.Flaechen->GetPoly(gross).Flaeche, 900.0 - 36.0, 1e-9);

    double x = 0, y = 0;
    ASSERT_TRUE(SucheAttributPunkt(s, insel, x, y, 0.01, 0.01));
    EXPECT_GT(x, 12.0);
    EXPECT_LT(x, 18.0);
    EXPECT_GT(y, 12.0);
    EXPECT_LT(y, 18.0);
    ASSERT_TRUE(SucheAttributPunkt(s, gross, x, y, 0.01, 0.01));
    EXPECT_EQ(s.Vorflaechen->Innerhalb(x, y, 0.0, a, false), cInnerhalb);
}

} // namespace
} // namespace qz
