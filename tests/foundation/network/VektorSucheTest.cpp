// Searches of the segment network: segments at a point, range search, filters.
#include "tests/foundation/network/VektorNetz.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qz {
namespace {

using test::VektorNetz;
using Liste = std::vector<int32_t>;

// Tolerance for every network in this file; the segment ends built below lie at least 1 apart, far
// more than this.
constexpr double T = 0.01;

// A star around (0,0): segments 1..4 leave the centre, 5 and 6 arrive there.
struct Stern : VektorNetz {
    // Point 1 is the centre (0,0), the first point stored; point 2 is (1,0), the far end of
    // segment 1.
    Stern() : VektorNetz(T) {
        const double enden[6][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {2, 2}, {-2, -2}};
        for (int i = 0; i < 6; ++i) {
            // Set before each build, so segment k carries user flag k; the Filter test's expected
            // lists come from these values.
            netz.SetUserFlag(i + 1);
            if (i < 4)
                netz.VektorEinbauenRechtsHoch(0, 0, enden[i][0], enden[i][1], 0, cArtVerschmelzen);
            else
                netz.VektorEinbauenRechtsHoch(enden[i][0], enden[i][1], 0, 0, 0, cArtVerschmelzen);
        }
    }
};

// SucheOder lists the segments starting at the point, then those ending there. Point 2 ends only
// segment 1, and an index with no point gives an empty list.
TEST(SucheOder, StartingSegmentsComeFirst) {
    Stern s;
    s.netz.SucheOder(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2, 3, 4, 5, 6}));
    s.netz.SucheOder(2);
    EXPECT_EQ(s.Ergebnis(), (Liste{1}));
    s.netz.SucheOder(99);
    EXPECT_TRUE(s.Ergebnis().empty());

    // Marking segment 2 removed takes it out of SucheOderStruktur's list while the others keep
    // their order.
    TVektorArrayVektor v = s.V(2);
    v.StrukturFlag = cVektorEntfernt;
    s.netz.SetItem(v, 2);
    s.netz.SucheOderStruktur(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 3, 4, 5, 6}));
}

// SetItem must reindex the ends. With Pkt1 and Pkt2 swapped, segment 1 now arrives at the centre,
// so it moves behind the starting segments.
TEST(SucheOder, FollowsEndsChangedBySetItem) {
    Stern s;
    TVektorArrayVektor v = s.V(1); // 1 -> 2 becomes 2 -> 1
    std::swap(v.Pkt1, v.Pkt2);
    s.netz.SetItem(v, 1);
    s.netz.SucheOder(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{2, 3, 4, 5, 6, 1}));
    s.netz.SucheOder(2);
    EXPECT_EQ(s.Ergebnis(), (Liste{1}));
    // SucheUnd(from, to) matches only the stored direction, so the swapped segment is found from 2
    // to 1 but not from 1 to 2.
    EXPECT_EQ(s.netz.SucheUnd(2, 1), 1);
    EXPECT_EQ(s.netz.SucheUnd(1, 2), -1);
}

TEST(SucheUnd, OneDirectionOnly) {
    Stern s;
    // Segment 5 runs from its outer point to the centre, so SucheUnd finds it from the outer end
    // only; the same point twice or a negative index gives -1.
    const int32_t aussen = s.V(5).Pkt1; // (2,2) -> centre
    EXPECT_EQ(s.netz.SucheUnd(aussen, 1), 5);
    EXPECT_EQ(s.netz.SucheUnd(1, aussen), -1);
    EXPECT_EQ(s.netz.SucheUnd(1, 1), -1);
    EXPECT_EQ(s.netz.SucheUnd(-3, 1), -1);
}

TEST(Filter, RemovesByUserFlagAndKeepsTheListUsable) {
    Stern s;
    s.netz.SucheOder(1);
    // Kleiner(3) keeps flags below 3, leaving segments 1 and 2; Groesser(4) keeps flags above 4,
    // leaving 5 and 6.
    s.netz.FilterErgebnisMengeUserFlagKleiner(3);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2}));
    s.netz.SucheOder(1);
    s.netz.FilterErgebnisMengeUserFlagGroesser(4);
    EXPECT_EQ(s.Ergebnis(), (Liste{5, 6}));
    // A later, longer result list grows past the lowered high-water mark.
    s.netz.SucheOder(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2, 3, 4, 5, 6}));
    // A position past the result count reads as -1.
    EXPECT_EQ(s.netz.GetErgebnisItem(7), -1);
}

TEST(SuchePolyVektoren, ListsSegmentsWithTheAreaOnEitherSide) {
    Stern s;
    for (int32_t i = 1; i <= 6; ++i) {
        TVektorArrayVektor v = s.V(i);
        // Links is 7 on the odd segments 1, 3 and 5, and Rechts only on 4. Segment 5 is marked
        // removed, so the expected list is 1, 3, 4.
        v.Links = i % 2 ? 7 : 0;
        v.Rechts = i == 4 ? 7 : 1;
        v.StrukturFlag = i == 5 ? cVektorEntfernt : cKeineSeiteOffen;
        s.netz.SetItem(v, i);
    }
    s.netz.SuchePolyVektoren(7);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 3, 4}));
}

TEST(SucheBereich, OrdersByRechtsMinThenIndexAndAddsSectionsWhileOpen) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(5, 0, 6, 0, 0, cArtVerschmelzen);    // 1
    n.netz.VektorEinbauenRechtsHoch(3, 1, 9, 1, 0, cArtVerschmelzen);    // 2
    n.netz.VektorEinbauenRechtsHoch(3, 2, 3, 5, 0, cArtVerschmelzen);    // 3
    n.netz.VektorEinbauenRechtsHoch(0, 9, 1, 9, 0, cArtVerschmelzen);    // 4: outside
    n.netz.VektorEinbauenRechtsHoch(-50, 3, 50, 3, 0, cArtVerschmelzen); // 5: long
    // The window is r 2..7, h -1..4. By RechtsMin the matches run 5 (-50), 2 (3), 3 (3), 1 (5); 2
    // comes before 3 on the tie because of its lower index. Segment 4 lies at h 9.
    n.netz.SucheBereich(2, 7, -1, 4);
    EXPECT_EQ(n.Bereich(), (Liste{5, 2, 3, 1}));
    // Unlike GetErgebnisItem, a position past the range results reads as 0.
    EXPECT_EQ(n.netz.GetErgebnisItemSucheBereich(5), 0);

    // Closed bounds: a box that only touches the window is listed.
    n.netz.SucheBereich(6, 7, -1, 0);
    EXPECT_EQ(n.Bereich(), (Liste{1}));

    // While the search is open, new segments meeting its window join the results.
    n.netz.VektorEinbauenRechtsHoch(6.5, -0.5, 6.5, 0.5, 0, cArtVerschmelzen);
    n.netz.VektorEinbauenRechtsHoch(20, 20, 21, 21, 0, cArtVerschmelzen);
    // Bereich is read again without a new SucheBereich call. Segment 6 crosses r 6.5 inside the
    // window, while segment 7 at (20,20) stays out.
    EXPECT_EQ(n.Bereich(), (Liste{1, 6}));

    // A NaN bound makes SucheBereich throw.
    EXPECT_THROW(n.netz.SucheBereich(std::nan(""), 1, 0, 1), Exception);
}

// Boxes stored as given, of every size; each window must list exactly the boxes
// it meets, whatever cell or list of the index they went to.
TEST(SucheBereich, FindsBoxesOfEverySize) {
    const double nan = std::nan("");
    struct Kasten {
        double r0, h0, r1, h1;
    };
    const std::vector<Kasten> kaesten = {
        {5, 5, 5, 5},                          // a point
        {5, 5, 5 + 1e-19, 5},                  // far below any tolerance
        {5, 5, 5 + 0x1.8p-63, 5 + 0x1p-64},    // just above the finest cell
        {0x1p-65, 0, 0x1p-65 + 0x1.fcp-64, 0}, // just below it
        {4.5, 4.5, 5.5, 5.5},                  // ordinary
        {-1e6, 5, 1e6, 5},                     // long
        {-1e300, -1e300, 1e300, 1e300},        // beyond every cell
        {6, 6, 4, 4},                          // inverted, as stored by hand
        {nan, 5, 5, 5},                        // not a box at all
        {-0.0, 0.0, 0.0, 0.0},                 // signed zero
        {1e15, 1e15, 1e15 + 0.125, 1e15},      // far out, small
    };
    VektorNetz n(T);
    // These two points exist only so that Pkt1 and Pkt2 are valid. Each box is set by hand and not
    // derived from the points.
    n.punkte.InsertRechtsHoch(0, 0);
    n.punkte.InsertRechtsHoch(1, 1);
    for (const Kasten& k : kaesten) {
        TVektorArrayVektor v;
        v.Pkt1 = 1;
        v.Pkt2 = 2;
        v.RechtsMin = k.r0;
        v.HochMin = k.h0;
        v.RechtsMax = k.r1;
        v.HochMax = k.h1;
        n.netz.InsertItem(v);
    }
    const std::vector<Kasten> fenster = {
        {5, 5, 5, 5},
        {5 + 1e-18, 5, 6, 6},
        {4, 4, 4.9, 4.9},
        {0, 0, 0, 0},
        {-3, 4.9, -2, 5.1},
        {1e15, 1e15, 1e15, 1e15},
        {5 + 0x1p-62, 5, 5 + 0x1p-62, 5},
        {0x1p-65 + 0x1.fcp-64, 0, 0x1p-65 + 0x1.fcp-64, 0},
    };
    for (const Kasten& w : fenster) {
        Liste erwartet;
        for (std::size_t i = 0; i < kaesten.size(); ++i) {
            const Kasten& k = kaesten[i];
            // Closed overlap test. An inverted box or one with NaN fails it for these windows, so
            // it is never expected.
            if (k.r0 <= w.r1 && k.r1 >= w.r0 && k.h0 <= w.h1 && k.h1 >= w.h0)
                erwartet.push_back(int32_t(i + 1));
        }
        // stable_sort keeps ties on r0 in index order, matching the search's order of RechtsMin
        // then index.
        std::stable_sort(erwartet.begin(), erwartet.end(), [&](int32_t a, int32_t b) {
            return kaesten[std::size_t(a - 1)].r0 < kaesten[std::size_t(b - 1)].r0;
        });
        n.netz.SucheBereich(w.r0, w.r1, w.h0, w.h1);
        EXPECT_EQ(n.Bereich(), erwartet) << "window " << w.r0 << " " << w.h0 << " " << w.r1 << " " << w.h1;
    }
}

TEST(SucheBereich, EmptyAfterClearAndWithoutCutting) {
    VektorNetz n(T);
    // The arc build adds segments and one entry to BogenTab; Clear must empty both.
    n.netz.VektorEinbauenGMOracleBogen(1, 0, -1, 0, 1, false, 1, cArtLinieZuPunkt);
    ASSERT_GT(n.netz.ArrayGr(), 0);
    ASSERT_EQ(n.netz.BogenTab().NumItems(), 1);
    n.netz.Clear();
    EXPECT_EQ(n.netz.ArrayGr(), 0);
    EXPECT_EQ(n.netz.BogenTab().NumItems(), 0);
    n.netz.SucheBereich(-10, 10, -10, 10);
    EXPECT_TRUE(n.Bereich().empty());
    n.netz.SucheOder(1);
    EXPECT_TRUE(n.Ergebnis().empty());

    // Filled again after Clear, the indexes start afresh.
    n.netz.VektorEinbauenPkt(1, 2, 0, cArtLinieZuPunkt);
    n.netz.SucheBereich(-10, 10, -10, 10);
    EXPECT_EQ(n.Bereich(), (Liste{1}));
    n.netz.SucheOder(1);
    EXPECT_EQ(n.Ergebnis(), (Liste{1}));
}

TEST(SetzeMBR, BoxesFollowMovedPoints) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 1, 1, 0, cArtVerschmelzen);
    TPunktArrayPunkt p = n.P(2);
    p.Rechts = 40;
    p.Hoch = -3;
    // Moving the point in the store leaves the segment's stored box on the old end (1,1) until
    // SetzeMBR recomputes it from the points.
    n.punkte.SetItem(p, 2);
    n.netz.SucheBereich(30, 50, -5, 5);
    EXPECT_TRUE(n.Bereich().empty()) << "the stored box still holds the old end";
    n.netz.SetzeMBR();
    EXPECT_EQ(n.V(1).RechtsMax, 40);
    EXPECT_EQ(n.V(1).HochMin, -3);
    n.netz.SucheBereich(30, 50, -5, 5);
    EXPECT_EQ(n.Bereich(), (Liste{1}));
}

TEST(Laenge, IsTheDistanceOfTheEnds) {
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(1, 1, 4, 5, 0, cArtVerschmelzen);
    // From (1,1) to (4,5) the ends differ by 3 and 4, so the length is 5. An index with no segment
    // throws.
    EXPECT_DOUBLE_EQ(n.netz.Laenge(1), 5.0);
    EXPECT_THROW(n.netz.Laenge(2), Exception);
}

} // namespace
} // namespace qz
