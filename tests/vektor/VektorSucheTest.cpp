// Searches of the segment network: segments at a point, range search, filters.
#include "tests/vektor/VektorNetz.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

using test::VektorNetz;
using Liste = std::vector<int32_t>;

// Every net in this file is built with this value.
constexpr double T = 0.01;

// A star around (0,0): segments 1..4 leave the centre, 5 and 6 arrive there.
struct Stern : VektorNetz {
    Stern() : VektorNetz(T)
    {
        // The first four pairs are the far ends of segments leaving the centre, and the last two
        // are the starts of segments arriving there. The searches below show that all six share
        // point 1.
        const double enden[6][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {2, 2}, {-2, -2}};
        for (int i = 0; i < 6; ++i) {
            // Segment i+1 gets user flag i+1, which the filter test relies on.
            netz.SetUserFlag(i + 1);
            if (i < 4)
                netz.VektorEinbauenRechtsHoch(0, 0, enden[i][0], enden[i][1], 0, cArtVerschmelzen);
            else
                netz.VektorEinbauenRechtsHoch(enden[i][0], enden[i][1], 0, 0, 0, cArtVerschmelzen);
        }
    }
};

TEST(SucheOder, StartingSegmentsComeFirst)
{
    Stern s;
    s.netz.SucheOder(1);
    // SucheOder(p) lists the segments at point p, those starting there before those ending there.
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2, 3, 4, 5, 6}));
    s.netz.SucheOder(2);
    // Point 2 is the far end of segment 1 only, and a point that does not exist gives an empty
    // list.
    EXPECT_EQ(s.Ergebnis(), (Liste{1}));
    s.netz.SucheOder(99);
    EXPECT_TRUE(s.Ergebnis().empty());

    TVektorArrayVektor v = s.V(2);
    // A segment marked cVektorEntfernt is passed over by SucheOderStruktur.
    v.StrukturFlag = cVektorEntfernt;
    s.netz.SetItem(v, 2);
    s.netz.SucheOderStruktur(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 3, 4, 5, 6}));
}

TEST(SucheOder, FollowsEndsChangedBySetItem)
{
    Stern s;
    TVektorArrayVektor v = s.V(1); // 1 -> 2 becomes 2 -> 1
    std::swap(v.Pkt1, v.Pkt2);
    s.netz.SetItem(v, 1);
    s.netz.SucheOder(1);
    // Once its ends are swapped, segment 1 arrives at the centre, so it moves behind the segments
    // that start there.
    EXPECT_EQ(s.Ergebnis(), (Liste{2, 3, 4, 5, 6, 1}));
    s.netz.SucheOder(2);
    EXPECT_EQ(s.Ergebnis(), (Liste{1}));
    // SucheUnd(a, b) returns the segment running from a to b, or -1 if none does.
    EXPECT_EQ(s.netz.SucheUnd(2, 1), 1);
    EXPECT_EQ(s.netz.SucheUnd(1, 2), -1);
}

TEST(SucheUnd, OneDirectionOnly)
{
    Stern s;
    const int32_t aussen = s.V(5).Pkt1; // (2,2) -> centre
    EXPECT_EQ(s.netz.SucheUnd(aussen, 1), 5);
    EXPECT_EQ(s.netz.SucheUnd(1, aussen), -1);
    EXPECT_EQ(s.netz.SucheUnd(1, 1), -1);
    // An invalid point index gives -1 rather than an exception.
    EXPECT_EQ(s.netz.SucheUnd(-3, 1), -1);
}

TEST(Filter, RemovesByUserFlagAndKeepsTheListUsable)
{
    Stern s;
    s.netz.SucheOder(1);
    // Kleiner(3) keeps the flags below 3, and Groesser(4) below keeps those above 4.
    s.netz.FilterErgebnisMengeUserFlagKleiner(3);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2}));
    s.netz.SucheOder(1);
    s.netz.FilterErgebnisMengeUserFlagGroesser(4);
    EXPECT_EQ(s.Ergebnis(), (Liste{5, 6}));
    // A later, longer result list grows past the lowered high-water mark.
    s.netz.SucheOder(1);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 2, 3, 4, 5, 6}));
    // Past the end of the list GetErgebnisItem returns -1.
    EXPECT_EQ(s.netz.GetErgebnisItem(7), -1);
}

TEST(SuchePolyVektoren, ListsSegmentsWithTheAreaOnEitherSide)
{
    Stern s;
    for (int32_t i = 1; i <= 6; ++i) {
        TVektorArrayVektor v = s.V(i);
        // Odd segments have area 7 on the left and segment 4 has it on the right. Segment 5 is
        // removed, so 1, 3 and 4 remain.
        v.Links = i % 2 ? 7 : 0;
        v.Rechts = i == 4 ? 7 : 1;
        v.StrukturFlag = i == 5 ? cVektorEntfernt : cKeineSeiteOffen;
        s.netz.SetItem(v, i);
    }
    s.netz.SuchePolyVektoren(7);
    EXPECT_EQ(s.Ergebnis(), (Liste{1, 3, 4}));
}

TEST(SucheBereich, OrdersByRechtsMinThenIndexAndAddsSectionsWhileOpen)
{
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(5, 0, 6, 0, 0, cArtVerschmelzen);   // 1
    n.netz.VektorEinbauenRechtsHoch(3, 1, 9, 1, 0, cArtVerschmelzen);   // 2
    n.netz.VektorEinbauenRechtsHoch(3, 2, 3, 5, 0, cArtVerschmelzen);   // 3
    n.netz.VektorEinbauenRechtsHoch(0, 9, 1, 9, 0, cArtVerschmelzen);   // 4: outside
    n.netz.VektorEinbauenRechtsHoch(-50, 3, 50, 3, 0, cArtVerschmelzen); // 5: long
    // The window is Rechts 2 to 7 and Hoch -1 to 4. Sorted by the smallest Rechts of each box, the
    // order is 5 (-50), then 2 and 3 (both 3, by index), then 1 (5). Segment 4 at Hoch 9 is left
    // out.
    n.netz.SucheBereich(2, 7, -1, 4);
    EXPECT_EQ(n.Bereich(), (Liste{5, 2, 3, 1}));
    // Past the end of the list, GetErgebnisItemSucheBereich gives 0, not -1.
    EXPECT_EQ(n.netz.GetErgebnisItemSucheBereich(5), 0);

    // Closed bounds: a box that only touches the window is listed.
    n.netz.SucheBereich(6, 7, -1, 0);
    EXPECT_EQ(n.Bereich(), (Liste{1}));

    // While the search is open, new segments meeting its window join the results.
    n.netz.VektorEinbauenRechtsHoch(6.5, -0.5, 6.5, 0.5, 0, cArtVerschmelzen);
    n.netz.VektorEinbauenRechtsHoch(20, 20, 21, 21, 0, cArtVerschmelzen);
    // Segment 6 at Rechts 6.5 meets the open window, while segment 7 at 20 does not.
    EXPECT_EQ(n.Bereich(), (Liste{1, 6}));

    // A NaN bound is refused with an exception.
    EXPECT_THROW(n.netz.SucheBereich(std::nan(""), 1, 0, 1), Exception);
}

TEST(SucheBereich, EmptyAfterClearAndWithoutCutting)
{
    VektorNetz n(T);
    n.netz.VektorEinbauenGMOracleBogen(1, 0, -1, 0, 1, false, 1, cArtLinieZuPunkt);
    ASSERT_GT(n.netz.ArrayGr(), 0);
    ASSERT_EQ(n.netz.BogenTab().NumItems(), 1);
    // Clear empties both the segment array and the arc table, and after it every search finds
    // nothing.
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

TEST(SetzeMBR, BoxesFollowMovedPoints)
{
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(0, 0, 1, 1, 0, cArtVerschmelzen);
    TPunktArrayPunkt p = n.P(2);
    p.Rechts = 40;
    p.Hoch = -3;
    n.punkte.SetItem(p, 2);
    n.netz.SucheBereich(30, 50, -5, 5);
    // Moving a point through punkte.SetItem alone leaves the segment's stored box unchanged.
    EXPECT_TRUE(n.Bereich().empty()) << "the stored box still holds the old end";
    // SetzeMBR recomputes every box from the current points, here Rechts 0 to 40 and Hoch -3 to 0.
    n.netz.SetzeMBR();
    EXPECT_EQ(n.V(1).RechtsMax, 40);
    EXPECT_EQ(n.V(1).HochMin, -3);
    n.netz.SucheBereich(30, 50, -5, 5);
    EXPECT_EQ(n.Bereich(), (Liste{1}));
}

TEST(Laenge, IsTheDistanceOfTheEnds)
{
    VektorNetz n(T);
    n.netz.VektorEinbauenRechtsHoch(1, 1, 4, 5, 0, cArtVerschmelzen);
    // The ends (1,1) and (4,5) differ by 3 and 4, so the length is 5. Segment 2 does not exist,
    // and asking for it throws.
    EXPECT_DOUBLE_EQ(n.netz.Laenge(1), 5.0);
    EXPECT_THROW(n.netz.Laenge(2), Exception);
}

} // namespace
} // namespace qz
