// The point grid against a scan of every point: a query must report each point within
// the tolerance box exactly once, whatever the cell size, through growth of the table,
// removals from the middle of probe runs, and coordinates far from the origin.
#include "foundation/index/PunktRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

struct P {
    double Rechts;
    double Hoch;
};

// Points by index; a removed point is no longer in the map.
using Punkte = std::map<int32_t, P>;

std::vector<int32_t> Gefunden(const TPunktRaster& r, const Punkte& punkte, double x, double y, double t) {
    std::vector<int32_t> ergebnis;
    r.ImBereich(
        x, y, t, [&](int32_t i) { return punkte.at(i); },
        [&](int32_t i, const P& p) {
            EXPECT_EQ(p.Rechts, punkte.at(i).Rechts);
            ergebnis.push_back(i);
        });
    std::sort(ergebnis.begin(), ergebnis.end());
    return ergebnis;
}

std::vector<int32_t> Erwartet(const Punkte& punkte, double x, double y, double t) {
    std::vector<int32_t> ergebnis;
    for (const auto& [i, p] : punkte)
        if (std::fabs(p.Rechts - x) <= t && std::fabs(p.Hoch - y) <= t) ergebnis.push_back(i);
    return ergebnis;
}

void PruefeAbfragen(const TPunktRaster& r, const Punkte& punkte, double t, std::mt19937& rng,
                    double (*koordinate)(std::mt19937&)) {
    std::vector<P> orte;
    for (const auto& [i, p] : punkte) orte.push_back(p);
    for (int k = 0; k < 300; ++k) {
        // At stored points, just beside them, and anywhere.
        P q{koordinate(rng), koordinate(rng)};
        if (!orte.empty() && k % 3 != 2) {
            q = orte[std::uniform_int_distribution<std::size_t>(0, orte.size() - 1)(rng)];
            if (k % 3 == 1) q.Rechts += t;
        }
        ASSERT_EQ(Gefunden(r, punkte, q.Rechts, q.Hoch, t), Erwartet(punkte, q.Rechts, q.Hoch, t))
            << "query at " << q.Rechts << " " << q.Hoch;
    }
}

struct Fall {
    std::string Name;
    double Zelle;
    double Toleranz;
    double (*Koordinate)(std::mt19937&);
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.Name;
}

class PunktRasterZufall : public ::testing::TestWithParam<Fall> {};

TEST_P(PunktRasterZufall, ReportsExactlyThePointsInTheToleranceBox) {
    const Fall& f = GetParam();
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TPunktRaster r;
        // Room for few points: the table grows many times.
        r.Beginne(f.Zelle, 3);
        Punkte punkte;
        int32_t n = 0;
        for (; n < 2000; ++n) {
            const P p{f.Koordinate(rng), f.Koordinate(rng)};
            punkte[n + 1] = p;
            r.Hinzu(n + 1, p.Rechts, p.Hoch);
        }
        ASSERT_NO_FATAL_FAILURE(PruefeAbfragen(r, punkte, f.Toleranz, rng, f.Koordinate));

        // Removals (a third of the points) and moves, then the queries again.
        for (int k = 0; k < 1000; ++k) {
            auto it = punkte.begin();
            std::advance(it, std::uniform_int_distribution<std::size_t>(0, punkte.size() - 1)(rng));
            const auto [i, p] = *it;
            r.Entferne(i, p.Rechts, p.Hoch);
            punkte.erase(it);
            if (k % 3 == 0) {
                const P neu{f.Koordinate(rng), f.Koordinate(rng)};
                punkte[i] = neu;
                r.Hinzu(i, neu.Rechts, neu.Hoch);
            }
        }
        // Removing what is not there changes nothing.
        r.Entferne(n + 5, 0.0, 0.0);
        ASSERT_NO_FATAL_FAILURE(PruefeAbfragen(r, punkte, f.Toleranz, rng, f.Koordinate));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, PunktRasterZufall,
    ::testing::Values(
        // As the point store sets it up: cells of four times the tolerance.
        Fall{"ZelleViermalToleranz", 0.04, 0.01,
             [](std::mt19937& r) { return std::uniform_real_distribution<double>(-2, 2)(r); }},
        // A tolerance spanning many cells.
        Fall{"ToleranzUeberVieleZellen", 0.01, 0.2,
             [](std::mt19937& r) { return std::uniform_real_distribution<double>(-2, 2)(r); }},
        // Points on cell borders and shared by many: long probe runs of one cell.
        Fall{"AufZellgrenzen", 0.5, 0.5,
             [](std::mt19937& r) { return 0.5 * std::uniform_int_distribution<int>(-6, 6)(r); }},
        // Exact matches only, far from the origin in metres.
        Fall{"ToleranzNull", 0x1p-10, 0.0,
             [](std::mt19937& r) { return 5.3e6 + 0.125 * std::uniform_int_distribution<int>(0, 40)(r); }}),
    [](const auto& fall) { return fall.param.Name; });

// Coordinates beyond the cell numbers' range share the outermost cells; queries there
// still report exactly the points within the tolerance.
TEST(PunktRaster, FarOutCoordinatesShareTheOutermostCells) {
    TPunktRaster r;
    r.Beginne(1.0, 8);
    Punkte punkte{{1, {1e300, 0}}, {2, {2e300, 0}}, {3, {-1e300, 0}},
                  {4, {5e18, 1}},  {5, {6e18, 1}},  {6, {0, 0}}};
    for (const auto& [i, p] : punkte) r.Hinzu(i, p.Rechts, p.Hoch);
    for (const auto& [x, y, t] : std::vector<std::tuple<double, double, double>>{
             {1e300, 0, 0}, {2e300, 0, 1}, {-1e300, 0, 1}, {5e18, 1, 1}, {6e18, 1, 0.5}, {0, 0, 0}})
        EXPECT_EQ(Gefunden(r, punkte, x, y, t), Erwartet(punkte, x, y, t)) << x << " " << y << " " << t;
}

TEST(PunktRaster, ClearForgetsPointsAndCellSize) {
    TPunktRaster r;
    EXPECT_FALSE(r.Gebaut());
    Punkte punkte{{1, {0.5, 0.5}}};
    EXPECT_TRUE(Gefunden(r, punkte, 0.5, 0.5, 1.0).empty());
    r.Beginne(0.25, 1);
    EXPECT_TRUE(r.Gebaut());
    EXPECT_EQ(r.Zelle(), 0.25);
    r.Hinzu(1, 0.5, 0.5);
    EXPECT_EQ(Gefunden(r, punkte, 0.5, 0.5, 0.0), std::vector<int32_t>{1});
    r.Clear();
    EXPECT_FALSE(r.Gebaut());
    EXPECT_TRUE(Gefunden(r, punkte, 0.5, 0.5, 1.0).empty());
}

} // namespace
} // namespace qz
