// Lines chained from small drawn networks.
#include "tests/foundation/formation/BildungNetz.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::test {
namespace {

// A network together with a polyline store; the helpers read back line i as coordinates or as the
// arc indices stored with its points.
struct Linienbild {
    BildungNetz n;
    TPolylineArray linien{64, 100};

    // Point indices of the line's slice Anfang..Ende are resolved through the network's point
    // array.
    std::vector<std::pair<double, double>> Punkte(int32_t i) const {
        std::vector<std::pair<double, double>> r;
        const TPolylineArrayLinie l = linien.GetLinie(i);
        for (int32_t k = l.Anfang; k <= l.Ende; ++k) {
            const TPunktArrayPunkt p = n.punkte.GetPunkt(linien.GetPunktTab(k).PunktIndex);
            r.emplace_back(p.Rechts, p.Hoch);
        }
        return r;
    }
    std::vector<int32_t> Boegen(int32_t i) const {
        std::vector<int32_t> r;
        const TPolylineArrayLinie l = linien.GetLinie(i);
        for (int32_t k = l.Anfang; k <= l.Ende; ++k) r.push_back(linien.GetPunktTab(k).BogenIndex);
        return r;
    }
};

using P = std::vector<std::pair<double, double>>;

TEST(BildePolyline, KetteWirdEineLinieUndEndetAnKnoten) {
    // A line of three segments; a second line meets its end in a junction of three.
    Linienbild b;
    // The segments are drawn out of order so that chaining must join them across insertions.
    b.n.Linie({{1, 0}, {2, 0}});
    b.n.Linie({{0, 0}, {1, 0}});
    b.n.Linie({{2, 0}, {3, 0}});
    b.n.Linie({{3, 0}, {4, 1}});
    b.n.Linie({{3, 0}, {4, -1}});
    // The last argument resets the segments' use flags; the two false arguments leave tag and side
    // changes out of the break rule.
    BildePolyline(b.n.netz, b.linien, false, false, true);
    // Three lines: the chain stops at (3,0), where three segments meet, and each branch becomes a
    // line of its own.
    ASSERT_EQ(b.linien.ArrayGr(), 3);
    EXPECT_EQ(b.Punkte(1), (P{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    const TPolylineArrayLinie l = b.linien.GetLinie(1);
    // Three unit segments give length 3.
    EXPECT_DOUBLE_EQ(l.Laenge, 3.0);
    // Sides and tag are -1 since the run was not asked to carry them.
    EXPECT_EQ(l.Links, -1);
    EXPECT_EQ(l.UserFlag, -1);
    EXPECT_DOUBLE_EQ(l.RechtsMin, 0.0);
    EXPECT_DOUBLE_EQ(l.RechtsMax, 3.0);
    EXPECT_EQ(b.Punkte(2), (P{{3, 0}, {4, 1}}));
    EXPECT_EQ(b.Punkte(3), (P{{3, 0}, {4, -1}}));
    for (int32_t i = 1; i <= b.n.netz.ArrayGr(); ++i)
        EXPECT_EQ(b.n.netz.GetVektor(i).StrukturFlag, cKeineSeiteOffen);

    // Without a reset every segment is used already.
    TPolylineArray nochmals(64, 100);
    BildePolyline(b.n.netz, nochmals, false, false, false);
    EXPECT_EQ(nochmals.ArrayGr(), 0);
}

TEST(BildePolyline, GeschlosseneKetteBeginntUndEndetImSelbenPunkt) {
    Linienbild b;
    b.n.Linie({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    BildePolyline(b.n.netz, b.linien, false, false, true);
    ASSERT_EQ(b.linien.ArrayGr(), 1);
    const P punkte = b.Punkte(1);
    ASSERT_EQ(punkte.size(), 5u);
    EXPECT_EQ(punkte.front(), punkte.back());
    EXPECT_DOUBLE_EQ(b.linien.GetLinie(1).Laenge, 4.0);
}

TEST(BildePolyline, WechselDerMarkeOderDerFlaechenBeendetDieLinie) {
    // UserFlag and LinksRechts are passed as BildePolyline's flags; Linien is the number of lines
    // expected.
    struct Fall {
        bool UserFlag;
        bool LinksRechts;
        int32_t Linien;
    };
    // Two segments through a point of degree two: tags 7 and 8, areas (1,2) and (2,1),
    // then (1,2) and (1,3).
    for (const auto& [flaechenWechsel, faelle] : std::vector<std::pair<bool, std::vector<Fall>>>{
             {false, {{false, false, 1}, {true, false, 2}, {false, true, 1}}},
             {true, {{false, false, 1}, {false, true, 2}, {true, true, 2}}}}) {
        for (const Fall& f : faelle) {
            Linienbild b;
            // The tag is set before drawing, so segment 1 carries 7 and segment 2 carries 8.
            b.n.netz.SetUserFlag(7);
            b.n.Linie({{0, 0}, {1, 0}});
            b.n.netz.SetUserFlag(8);
            b.n.Linie({{1, 0}, {2, 0}});
            // Sides are set by hand: segment 1 gets (1,2), segment 2 gets (2,1) when the areas
            // stay the same or (1,3) when they change.
            for (int32_t i = 1; i <= 2; ++i) {
                TVektorArrayVektor v = b.n.netz.GetVektor(i);
                v.Links = 1;
                v.Rechts = i == 1 ? 2 : (flaechenWechsel ? 3 : 1);
                if (i == 2 && !flaechenWechsel) v.Links = 2;
                // Both sides are marked open by hand, and the run below does not reset flags, so
                // these values stay.
                v.StrukturFlag = cBeideSeitenOffen;
                b.n.netz.SetItem(v, i);
            }
            // E.g. with the areas staying the same, only the tag splits the chain: UserFlag true
            // gives 2 lines, LinksRechts true still 1, as (2,1) is the same pair of areas.
            BildePolyline(b.n.netz, b.linien, f.UserFlag, f.LinksRechts, false);
            EXPECT_EQ(b.linien.ArrayGr(), f.Linien) << "Wechsel " << flaechenWechsel << " UserFlag "
                                                    << f.UserFlag << " LinksRechts " << f.LinksRechts;
            const TPolylineArrayLinie l = b.linien.GetLinie(1);
            // The first line carries the first segment's tag 7 and its areas (1,2) only when
            // asked.
            EXPECT_EQ(l.UserFlag, f.UserFlag ? 7 : -1);
            EXPECT_EQ(l.Links, f.LinksRechts ? 1 : -1);
            EXPECT_EQ(l.Rechts, f.LinksRechts ? 2 : -1);
        }
    }
}

TEST(BildePolyline, BogenindexTraegtDieLaufrichtung) {
    // Sections of arc 1 drawn head to head: the one run against gets the negative index.
    Linienbild c;
    // abs turns the signed return into the point index.
    const int32_t a2 = std::abs(c.n.punkte.InsertRechtsHoch(0, 0));
    const int32_t m2 = std::abs(c.n.punkte.InsertRechtsHoch(1, 1));
    const int32_t e2 = std::abs(c.n.punkte.InsertRechtsHoch(2, 0));
    // Both sections are built with arc index 1.
    c.n.netz.VektorEinbauenPkt(m2, a2, 1, cArtVerschmelzen);
    c.n.netz.VektorEinbauenPkt(e2, m2, 1, cArtVerschmelzen);
    BildePolyline(c.n.netz, c.linien, false, false, true);
    ASSERT_EQ(c.linien.ArrayGr(), 1);
    EXPECT_TRUE(c.linien.GetLinie(1).HatArc);
    // Built from the first segment m -> a, extended backwards over e -> m.
    EXPECT_EQ(c.Punkte(1), (P{{2, 0}, {1, 1}, {0, 0}}));
    // Both points leading into sections of arc 1 carry index 1, and the line's end point carries
    // 0.
    EXPECT_EQ(c.Boegen(1), (std::vector<int32_t>{1, 1, 0}));
}

} // namespace
} // namespace qz::test
