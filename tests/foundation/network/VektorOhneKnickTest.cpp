// Marking the points that have no bend and may be removed.
#include "tests/foundation/network/VektorNetz.h"

#include "foundation/geom/WinkelDrehen.h"

#include <gtest/gtest.h>

#include <set>

namespace qz {
namespace {

using test::VektorNetz;

std::set<int32_t> Markiert(const VektorNetz& n) {
    std::set<int32_t> m;
    for (int32_t i = 1; i <= n.punkte.ArrayGr(); ++i)
        if (IstBitGesetzt(n.P(i).StrukturBits, cBitOhneKnick)) m.insert(i);
    return m;
}

// Chains given by their points; BogenIndex 7 on the sections named.
struct Zug {
    std::vector<std::pair<double, double>> punkte;
    std::set<int> bogenAbschnitte; // 0-based section numbers
};

void Baue(VektorNetz& n, const std::vector<Zug>& zuege) {
    for (const Zug& z : zuege)
        for (std::size_t i = 0; i + 1 < z.punkte.size(); ++i)
            n.netz.VektorEinbauenRechtsHoch(z.punkte[i].first, z.punkte[i].second, z.punkte[i + 1].first,
                                            z.punkte[i + 1].second, z.bogenAbschnitte.count(int(i)) ? 7 : 0,
                                            cArtVerschmelzen);
}

struct OhneKnickFall {
    const char* name;
    std::vector<Zug> zuege;
    double maxKnick;
    std::set<int32_t> erwartet;
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const OhneKnickFall& fall, std::ostream* os) {
    *os << fall.name;
}

class OhneKnick : public testing::TestWithParam<OhneKnickFall> {};

TEST_P(OhneKnick, MarksInnerPointsOfStraightChains) {
    VektorNetz n(0.001);
    Baue(n, GetParam().zuege);
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(GetParam().maxKnick, false);
    EXPECT_EQ(Markiert(n), GetParam().erwartet);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OhneKnick,
    testing::Values(
        // Points 1..4 along a line; 4 is a junction of three segments.
        OhneKnickFall{"chainToJunction",
                      {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}}, {{{3, 0}, {3, 1}}, {}}},
                      0.001,
                      {2, 3}},
        // A bend of 0.1 at point 2, measured against the line through its anchors.
        OhneKnickFall{"bendAboveMaxKnick", {{{{0, 0}, {1, 0.1}, {2, 0}}, {}}}, 0.05, {}},
        OhneKnickFall{"bendWithinMaxKnick", {{{{0, 0}, {1, 0.1}, {2, 0}}, {}}}, 0.2, {2}},
        // Points at the ends of an arc section are never marked; the walk from point
        // 5 passes through the marked point 4 to the arc end 3.
        OhneKnickFall{
            "arcSectionEnds", {{{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}, {1}}}, 0.001, {4, 5}}),
    [](const auto& fall) { return std::string(fall.param.name); });

TEST(OhneKnick, PointUsedThreeTimesIsAnAnchor) {
    VektorNetz n(0.001);
    Baue(n, {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}}});
    n.punkte.ErhoeheZaehler(2, 2);
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(0.001, false);
    EXPECT_EQ(Markiert(n), (std::set<int32_t>{3}));
}

TEST(OhneKnick, DroppedSegmentsCountOnlyWithoutStructureCheck) {
    VektorNetz n(0.001);
    Baue(n, {{{{0, 0}, {1, 0}, {2, 0}}, {}}, {{{1, 0}, {1, 1}}, {}}});
    TVektorArrayVektor v = n.V(3);
    v.StrukturFlag = cVektorEntfernt;
    n.netz.SetItem(v, 3);
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(0.001, false);
    EXPECT_TRUE(Markiert(n).empty());
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(0.001, true);
    EXPECT_EQ(Markiert(n), (std::set<int32_t>{2}));
}

TEST(OhneKnick, ClosedRingOfMarkedPointsEnds) {
    // With a large MaxKnick every point of a ring is marked; a second run walks
    // along marked points only and must come back to where it started.
    VektorNetz n(0.001);
    Baue(n, {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {}}});
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(10.0, false);
    EXPECT_EQ(Markiert(n), (std::set<int32_t>{1, 2, 3, 4}));
    n.netz.SetzeStrukturBitFuerPunkteOhneKnick(10.0, false);
    EXPECT_EQ(Markiert(n), (std::set<int32_t>{1, 2, 3, 4}));
}

} // namespace
} // namespace qz
