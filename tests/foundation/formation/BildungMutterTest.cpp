// Which area a hole is given, checked against the area store's own search on jittered
// parcel grids with islands: islands alone, islands holding islands, islands touching
// their parcel's boundary at a corner, islands side by side.
//
// The reference rebuilds the store as it stood before holes were linked (every ring
// with its own area, no links) and asks TPolyArray::Suche at the test points that the
// formation tries, in the same order.
#include "tests/foundation/formation/BildungNetz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

using P = std::pair<double, double>;

void ParzellenMitInseln(BildungNetz& n, std::mt19937& rng) {
    const int nx = std::uniform_int_distribution<int>(2, 8)(rng);
    const int ny = std::uniform_int_distribution<int>(2, 8)(rng);
    std::uniform_real_distribution<double> zitter(-2.0, 2.0);
    std::vector<P> knoten;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const bool rand = i == 0 || j == 0 || i == nx || j == ny;
            knoten.emplace_back(10.0 * i + (rand ? 0.0 : zitter(rng)), 10.0 * j + (rand ? 0.0 : zitter(rng)));
        }
    const auto K = [&](int i, int j) { return knoten[std::size_t(j * (nx + 1) + i)]; };
    const auto linie = [&](P a, P b) {
        n.netz.VektorEinbauenRechtsHoch(a.first, a.second, b.first, b.second, 0, cArtLinieZuPunkt);
    };
    const auto quadrat = [&](double x, double y, double s) {
        linie({x - s, y - s}, {x - s, y + s});
        linie({x - s, y + s}, {x + s, y + s});
        linie({x + s, y + s}, {x + s, y - s});
        linie({x + s, y - s}, {x - s, y - s});
    };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            if (i < nx) linie(K(i, j), K(i + 1, j));
            if (j < ny) linie(K(i, j), K(i, j + 1));
        }
    std::uniform_int_distribution<int> art(0, 5);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const double mx = 10.0 * i + 5.0, my = 10.0 * j + 5.0;
            switch (art(rng)) {
            case 0: quadrat(mx, my, 1.5); break;
            case 1: // an island holding an island holding an island
                quadrat(mx, my, 2.5);
                quadrat(mx, my, 1.5);
                quadrat(mx, my, 0.5);
                break;
            case 2: { // a triangle touching the parcel's lower-left corner
                const P ecke = K(i, j);
                linie(ecke, {mx, my - 1.0});
                linie({mx, my - 1.0}, {mx - 1.0, my});
                linie({mx - 1.0, my}, ecke);
                break;
            }
            case 3: // two islands side by side
                quadrat(mx - 1.5, my, 1.0);
                quadrat(mx + 1.5, my, 1.0);
                break;
            default: break;
            }
        }
}

// The store as it stood before the holes were linked: the same vertices, every ring with
// its own area, outer rings without holes, holes without areas.
void BaueVorher(const BildungNetz& n, TPolyArray& vorher) {
    vorher.SetPunktArray(const_cast<TPunktArray*>(&n.punkte));
    for (int32_t k = 1; k <= n.polys.PunktTab().NumItems(); ++k) {
        const TPunktTabEintrag e = n.polys.GetPunktTab(k);
        vorher.PunktTab().Insert(&e);
    }
    for (int32_t i = 1; i <= n.polys.ArrayGr(); ++i) {
        TPolyArrayPoly p = n.Poly(i);
        if (p.LochIndex > cRingOffen) p.LochIndex = p.LochIndex >= 0 ? 0 : cLetztesLoch;
        p.MutterIndex = -1;
        p.Flaeche = std::fabs(vorher.BerechneFlaecheDrehung(p.Anfang, p.Ende, true));
        vorher.InsertItem(p);
    }
    vorher.BuildSpatialIndex();
    vorher.SetIstBereinigt(false);
}

// The area that the store's search gives at the hole's test points: the midpoint of the
// first edge (from the second vertex) reaching beyond the tolerance, the third vertex,
// then every other edge midpoint.
int32_t MutterNachSuche(TPolyArray& vorher, const TPolyArrayPoly& loch, double t) {
    const auto punkt = [&](int32_t k) {
        const TPunktArrayPunkt p = vorher.PunktArray()->GetPunkt(vorher.GetPunktTab(k).PunktIndex);
        return P{p.Rechts, p.Hoch};
    };
    const auto mitte = [&](int32_t k) {
        const P a = punkt(k), b = punkt(k + 1);
        return P{a.first + (b.first - a.first) / 2.0, a.second + (b.second - a.second) / 2.0};
    };
    int32_t kante = loch.Ende - 1;
    for (int32_t k = loch.Anfang + 1; k <= loch.Ende - 1; ++k)
        if ((punkt(k + 1).first - punkt(k).first) / 2.0 > t ||
            (punkt(k + 1).second - punkt(k).second) / 2.0 > t) {
            kante = k;
            break;
        }
    std::vector<P> proben{mitte(kante)};
    if (loch.Anfang + 2 <= loch.Ende) proben.push_back(punkt(loch.Anfang + 2));
    for (int32_t k = loch.Anfang; k <= loch.Ende - 1; ++k)
        if (k != kante) proben.push_back(mitte(k));
    for (const P& q : proben)
        if (const int32_t m = vorher.Suche(q.first, q.second, false); m != -1) return m;
    return -1;
}

TEST(BildungMutter, JedesLochBekommtDieFlaecheDerSucheDesSpeichers) {
    int mitFlaeche = 0, ohneFlaeche = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        BildungNetz n;
        ParzellenMitInseln(n, rng);
        n.Polygon(true, cFliegendeKetten);
        ASSERT_TRUE(n.Codes().empty());

        TPolyArray vorher(64, 100);
        BaueVorher(n, vorher);
        for (int32_t i = 1; i <= n.polys.ArrayGr(); ++i) {
            const TPolyArrayPoly loch = vorher.GetPoly(i);
            if (loch.LochIndex != cLetztesLoch) continue;
            const int32_t erwartet = MutterNachSuche(vorher, loch, n.netz.SnapToleranz());
            EXPECT_EQ(n.Poly(i).MutterIndex, erwartet) << "hole " << i;
            ++(erwartet > 0 ? mitFlaeche : ohneFlaeche);
        }
    }
    // Both kinds occur: holes inside areas, and the rings round each grid's outside.
    EXPECT_GT(mitFlaeche, 200);
    EXPECT_GE(ohneFlaeche, 40);
}

// Rings laid by hand, two of equal area round one hole: the one the X index meets first
// (smaller RechtsMax, then smaller part index) is the hole's area, as with the search.
struct Gleichstand {
    std::string Name;
    std::vector<std::vector<P>> Ringe; // outer rings, then the hole last
    int32_t Mutter;
};

void PrintTo(const Gleichstand& g, std::ostream* os) {
    *os << g.Name;
}

class BildungMutterGleichstand : public ::testing::TestWithParam<Gleichstand> {};

TEST_P(BildungMutterGleichstand, ErsterImXIndexGewinnt) {
    const Gleichstand& g = GetParam();
    BildungNetz n;
    n.polys.SetPunktArray(&n.punkte);
    for (std::size_t r = 0; r < g.Ringe.size(); ++r) {
        TPolyArrayPoly p;
        p.Anfang = n.polys.PunktTab().NumItems() + 1;
        for (const auto& [x, y] : g.Ringe[r]) {
            const TPunktTabEintrag e{std::abs(n.punkte.InsertRechtsHoch(x, y)), 0, 0.0};
            n.polys.PunktTab().Insert(&e);
        }
        p.Ende = n.polys.PunktTab().NumItems();
        n.polys.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.Flaeche = n.polys.BerechneFlaeche(p.Anfang, p.Ende, false);
        p.LochIndex = r + 1 == g.Ringe.size() ? cLetztesLoch : 0;
        n.polys.InsertItem(p);
    }
    TPolyArray vorher(64, 10);
    BaueVorher(n, vorher);
    const int32_t loch = n.polys.ArrayGr();
    ASSERT_EQ(MutterNachSuche(vorher, vorher.GetPoly(loch), n.netz.SnapToleranz()), g.Mutter);

    n.netz.SetPolyArray(&n.polys);
    NachbearbeitePolygone(n.netz, false, false);
    EXPECT_EQ(n.Poly(loch).MutterIndex, g.Mutter);
}

const std::vector<P> Quadrat{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
const std::vector<P> Verschoben{{-1, 0}, {-1, 10}, {9, 10}, {9, 0}, {-1, 0}};
const std::vector<P> Breit{{-1, -2}, {-1, 12}, {9, 12}, {9, -2}, {-1, -2}};
const std::vector<P> Loch{{4, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 4}};

INSTANTIATE_TEST_SUITE_P(
    Faelle, BildungMutterGleichstand,
    ::testing::Values(Gleichstand{"KleineresRechtsMaxZuerst", {Quadrat, Verschoben, Loch}, 2},
                      Gleichstand{"GleichesRechtsMaxKleinererTeil", {Quadrat, Quadrat, Loch}, 1},
                      Gleichstand{"KleinereFlaecheVorRechtsMax", {Breit, Quadrat, Loch}, 2}),
    [](const auto& fall) { return fall.param.Name; });

} // namespace
} // namespace qz::test
