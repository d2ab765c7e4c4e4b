/*
 * Tests for TPolylineArray, run against a fixture that owns its own point store and arc table and
 * wires the line store to them before any line is added. The Linie helper appends one vertex
 * record per point, then a line record whose extent and length are computed from those records.
 * Tests cover cutting a line at an offset from its start, removing vertices that lie on a straight
 * run, finding lines at a point, summing collections by user flag, and keeping the RechtsMax index
 * in step after delete and transform.
 */
#include "foundation/stores/PolylineArray.h"

#include "foundation/stores/StrukturEintraege.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz {
namespace {

// bogen is the arc index stored on the vertex record; 0 leaves the vertex without an arc.
struct P2 {
    double x, y;
    int32_t bogen = 0;
};

class Linien : public ::testing::Test {
protected:
    // The store reads coordinates and arcs through these pointers, so they must be set before
    // Linie or any query runs.
    Linien() {
        store.SetPunktArray(&punkte);
        store.SetBogenTab(&boegen);
    }

    // Anfang is the next 1-based vertex-record index; the returned ArrayGr() is used as the new
    // line's index.
    int32_t Linie(const std::vector<P2>& pts, int32_t userFlag = -1) {
        TPolylineArrayLinie linie;
        linie.Anfang = store.PunktTab().NumItems() + 1;
        for (const P2& p : pts) {
            // Only the magnitude of InsertRechtsHoch's result is kept as PunktIndex; M starts at
            // 0.
            const TPunktTabEintrag v{std::abs(punkte.InsertRechtsHoch(p.x, p.y)), p.bogen, 0.0};
            store.PunktTab().Insert(&v);
        }
        linie.Ende = store.PunktTab().NumItems();
        store.BerechneMBR(linie.Anfang, linie.Ende, linie.RechtsMin, linie.HochMin, linie.RechtsMax,
                          linie.HochMax);
        // Length and extent are filled in before InsertItem, so the stored record already carries
        // them.
        linie.Laenge = store.BerechneSegmentLaenge(linie.Anfang, linie.Ende);
        linie.UserFlag = userFlag;
        store.InsertItem(linie);
        return store.ArrayGr();
    }

    // Vertex records run from Anfang to Ende inclusive, so the whole shape is compared, both ends
    // included.
    std::vector<std::pair<double, double>> Punkte(int32_t i) const {
        std::vector<std::pair<double, double>> result;
        const TPolylineArrayLinie l = store.GetLinie(i);
        for (int32_t k = l.Anfang; k <= l.Ende; ++k) {
            const TPunktArrayPunkt p = punkte.GetPunkt(store.GetPunktTab(k).PunktIndex);
            result.emplace_back(p.Rechts, p.Hoch);
        }
        return result;
    }

    // ASSERT_GT only leaves this helper, not the calling test, when the point is not found.
    void ZaehlerAuf(double x, double y, int32_t wert) {
        const int32_t i = punkte.Suche(x, y);
        ASSERT_GT(i, 0);
        punkte.ErhoeheZaehler(i, wert);
    }

    TPunktArray punkte{48, 100, 0.01};
    TArray boegen{sizeof(TBogenEintrag), 5};
    TPolylineArray store{64, 100};
};

using Verlauf = std::vector<std::pair<double, double>>;

TEST_F(Linien, CutLineShortensAtTheStart) {
    struct Fall {
        double offset;
        bool ergebnis;
        Verlauf rest;
    };
    // The line is 20 long: offset 4 lands on (4, 0), and offset 12 lands 2 up the second segment
    // at (10, 2).
    const Fall faelle[] = {
        {4, true, {{4, 0}, {10, 0}, {10, 10}}},
        {10, true, {{10, 0}, {10, 10}}},    // exactly the first segment: its start goes
        {9.995, true, {{10, 0}, {10, 10}}}, // cut point snaps onto the second vertex
        {12, true, {{10, 2}, {10, 10}}},
        {20, false, {{10, 0}, {10, 10}}}, // would leave one vertex: last stored step kept
        {25, false, {{10, 0}, {10, 10}}},
    };
    for (const Fall& f : faelle) {
        // Clear resets the line store, but punkte keeps its points, so the point count is taken
        // fresh in each case.
        store.Clear();
        const int32_t i = Linie({{0, 0}, {10, 0}, {10, 10}});
        const int32_t vorher = punkte.ArrayGr();
        EXPECT_EQ(store.CutLine(i, f.offset), f.ergebnis) << f.offset;
        EXPECT_EQ(Punkte(i), f.rest) << f.offset;
        // Only offsets 4 and 12 add a new point; the other cases reuse the existing vertex (10,
        // 0).
        EXPECT_EQ(punkte.ArrayGr(), vorher + (f.offset == 4 || f.offset == 12 ? 1 : 0)) << f.offset;
    }
    // A zero-length first segment is dropped and the whole offset cut from the rest.
    store.Clear();
    // A line starting with a repeated vertex, so its first segment has length 0.
    const int32_t i = Linie({{0, 0}, {0, 0}, {10, 0}});
    EXPECT_TRUE(store.CutLine(i, 3));
    EXPECT_EQ(Punkte(i), (Verlauf{{3, 0}, {10, 0}}));
}

// The topology commands keep at least three vertices: a copy whose cut would drop a vertex
// down to two fails, and one that only moves the first vertex still succeeds.
TEST_F(Linien, CutLineWithThreeVerticesAtLeast) {
    // Each cut passes 3 as the third argument, which is the vertex minimum from the comment above.
    struct Fall {
        const char* name;
        std::vector<P2> linie;
        std::vector<double> schnitte;
        std::vector<bool> ergebnisse;
        Verlauf rest;
    };
    // In the second case the first cut moves the start to (10, 0); a further 10 would pass (15, 0)
    // and leave two vertices, so it fails and the line stays as it was.
    const Fall faelle[] = {
        {"two vertices only move", {{0, 0}, {30, 0}}, {10, 10}, {true, true}, {{20, 0}, {30, 0}}},
        {"15 then 10: second cut would drop",
         {{0, 0}, {15, 0}, {15, 20}},
         {10, 10},
         {true, false},
         {{10, 0}, {15, 0}, {15, 20}}},
        {"exact first segment would drop",
         {{0, 0}, {15, 0}, {15, 20}},
         {15},
         {false},
         {{0, 0}, {15, 0}, {15, 20}}},
        {"four vertices may lose one",
         {{0, 0}, {5, 0}, {5, 5}, {5, 10}},
         {7},
         {true},
         {{5, 2}, {5, 5}, {5, 10}}},
    };
    for (const Fall& f : faelle) {
        store.Clear();
        const int32_t i = Linie(f.linie);
        for (std::size_t k = 0; k < f.schnitte.size(); ++k)
            EXPECT_EQ(store.CutLine(i, f.schnitte[k], 3), f.ergebnisse[k]) << f.name << " cut " << k;
        EXPECT_EQ(Punkte(i), f.rest) << f.name;
    }
}

// The moved first vertex is the same vertex record on a new point: arc index and M stay.
TEST_F(Linien, CutLineKeepsArcIndexAndMOfTheMovedVertex) {
    // Arc index 4 is only a marker value here; the arc table holds no entry 4.
    const int32_t i = Linie({{0, 0, 4}, {10, 0}, {10, 10}});
    TPunktTabEintrag erster = store.GetPunktTab(store.GetLinie(i).Anfang);
    erster.M = 7.5;
    store.PunktTab().SetItem(&erster, store.GetLinie(i).Anfang);
    ASSERT_TRUE(store.CutLine(i, 4, 3));
    const TPunktTabEintrag danach = store.GetPunktTab(store.GetLinie(i).Anfang);
    EXPECT_EQ(danach.BogenIndex, 4);
    EXPECT_EQ(danach.M, 7.5);
    EXPECT_NE(danach.PunktIndex, erster.PunktIndex);
}

TEST_F(Linien, ReducePointsKeepsJunctionsArcsAndEnds) {
    struct Fall {
        const char* name;
        int32_t zaehler; // use counter of the middle vertex (1, 0)
        int32_t bogen;   // arc index on the first vertex
        int32_t entfernt;
    };
    // The middle vertex (1, 0) lies about 0.00005 from the chord to (2, 0.0001), well under 0.001,
    // so it goes unless it is a junction or next to an arc.
    const Fall faelle[] = {
        {"straight", 2, 0, 1},
        {"three lines meet", 3, 0, 0},
        {"257 lines meet", 257, 0, 0}, // must not read as 1 line
        {"next to an arc", 0, 1, 0},
    };
    for (const Fall& f : faelle) {
        store.Clear();
        const int32_t i = Linie({{0, 0, f.bogen}, {1, 0}, {2, 0.0001}});
        ZaehlerAuf(1, 0, f.zaehler);
        EXPECT_EQ(store.ReduzierePunkte(0.001), f.entfernt) << f.name;
        EXPECT_EQ(int32_t(Punkte(i).size()), 3 - f.entfernt) << f.name;
        EXPECT_EQ(store.GetLinie(i).GeomMod, f.entfernt > 0) << f.name;
    }
    store.Clear();
    // Five collinear points: the three inner ones go and only the ends remain.
    const int32_t lang = Linie({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    EXPECT_EQ(store.DoReduzierePunkte(lang, 0.001), 3);
    EXPECT_EQ(Punkte(lang), (Verlauf{{0, 0}, {4, 0}}));
}

TEST_F(Linien, PointOnLineAndSearchByOffset) {
    // pkt encodes the hit: -(index of segment start) for a segment, or the positive vertex-record
    // index for a vertex.
    const int32_t l = Linie({{0, 1}, {4, 1}, {10, 10}, {10, 0}});
    int32_t pkt = 0;
    EXPECT_TRUE(store.IstAufLinie(8, 1, 0.001, l, pkt)); // on the extension of the first segment
    EXPECT_EQ(pkt, -(store.GetLinie(l).Anfang + 1));
    EXPECT_TRUE(store.IstAufLinie(4, 1, 0.001, l, pkt));
    EXPECT_EQ(pkt, store.GetLinie(l).Anfang + 1);
    EXPECT_EQ(store.Suche(8, 1, 0.001, 1), l);

    store.Clear();
    // Two diagonals crossing at (5, 5) with equal RechtsMax; Suche's last argument picks which hit
    // to return, taken in RechtsIndex order.
    Linie({{0, 0}, {10, 10}});
    Linie({{0, 10}, {10, 0}});
    const auto index = store.RechtsIndex();
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(store.Suche(5, 5, 0.01, 1), index[0].Index);
    EXPECT_EQ(store.Suche(5, 5, 0.01, 0), index[0].Index);
    EXPECT_EQ(store.Suche(5, 5, 0.01, 2), index[1].Index);
    EXPECT_EQ(store.Suche(5, 5, 0.01, 3), -1);
    double x, y;
    store.PunktAufLinie(1, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(5.0, 5.0));
}

TEST_F(Linien, CollectionsAndCounts) {
    Linie({{0, 0}, {3, 0}}, 4);
    Linie({{0, 5}, {0, 9}, {1, 9}}, 4);
    Linie({{20, 20}, {21, 20}}, 9);
    EXPECT_EQ(store.Anzahl_ElementeUserFlag(1), 2);
    EXPECT_EQ(store.Anzahl_PunkteUserFlag(1), 3);
    store.BereinigeCollection();
    EXPECT_DOUBLE_EQ(store.GetLinie(1).Laenge, 8.0);
    EXPECT_EQ(store.GetLinie(1).HochMax, 9.0);
    EXPECT_DOUBLE_EQ(store.GetLinie(2).Laenge, 0.0);
    EXPECT_DOUBLE_EQ(store.GetLinie(3).Laenge, 1.0);
}

TEST_F(Linien, IndexFollowsDeleteAndTransform) {
    // (k*3)%5 gives offsets 0, 3, 1, 4, 2, so lines are inserted out of RechtsMax order and the
    // index must sort them.
    for (int k = 0; k < 5; ++k)
        Linie({{440000.0 + 700 * ((k * 3) % 5), 260000}, {440100.0 + 700 * ((k * 3) % 5), 260300}});
    store.DeleteItem(3);
    store.Transform(131, 134, 3, false);
    const auto index = store.RechtsIndex();
    ASSERT_EQ(int32_t(index.size()), store.ArrayGr());
    for (std::size_t k = 0; k < index.size(); ++k) {
        EXPECT_EQ(index[k].Key, store.GetLinie(index[k].Index).RechtsMax);
        if (k > 0) {
            EXPECT_LE(index[k - 1].Key, index[k].Key);
        }
    }
    const TPolylineArrayLinie l = store.GetLinie(2);
    double r0, h0, r1, h1;
    store.BerechneMBR(l.Anfang, l.Ende, r0, h0, r1, h1);
    EXPECT_EQ(l.RechtsMin, r0);
    EXPECT_EQ(l.HochMax, h1);
}

} // namespace
} // namespace qz
