// Randomised networks: thousands of jittered segments, then the network's invariants.
// Seeds are fixed; each case runs in well under a second in a release build.
#include "tests/foundation/network/VektorNetz.h"

#include "foundation/geom/WinkelDrehen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace qz {
namespace {

using test::VektorNetz;

Punkt Ort(const TPunktArrayPunkt& p) {
    return {p.Rechts, p.Hoch};
}

// Indexes and records agree: valid ends, boxes from the points, no segment twice,
// the point indexes and SucheUnd find every segment.
void PruefeIndexe(VektorNetz& n, bool keinPaarDoppelt = true) {
    std::map<std::pair<int32_t, int32_t>, int32_t> paare;
    std::map<int32_t, std::vector<int32_t>> ab, an;
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.V(i);
        ASSERT_NE(v.Pkt1, v.Pkt2) << "segment " << i;
        const TPunktArrayPunkt a = n.P(v.Pkt1), b = n.P(v.Pkt2);
        EXPECT_EQ(v.RechtsMin, std::min(a.Rechts, b.Rechts)) << "segment " << i;
        EXPECT_EQ(v.RechtsMax, std::max(a.Rechts, b.Rechts)) << "segment " << i;
        EXPECT_EQ(v.HochMin, std::min(a.Hoch, b.Hoch)) << "segment " << i;
        EXPECT_EQ(v.HochMax, std::max(a.Hoch, b.Hoch)) << "segment " << i;
        const auto [it, neu] = paare.emplace(std::minmax(v.Pkt1, v.Pkt2), i);
        if (keinPaarDoppelt) {
            EXPECT_TRUE(neu) << "segments " << it->second << " and " << i << " join the same points";
            EXPECT_EQ(n.netz.SucheUnd(v.Pkt1, v.Pkt2), i);
        } else {
            const int32_t j = n.netz.SucheUnd(v.Pkt1, v.Pkt2);
            ASSERT_GT(j, 0);
            EXPECT_EQ(n.V(j).Pkt1, v.Pkt1);
            EXPECT_EQ(n.V(j).Pkt2, v.Pkt2);
        }
        ab[v.Pkt1].push_back(i);
        an[v.Pkt2].push_back(i);
    }
    for (int32_t p = 1; p <= n.punkte.ArrayGr(); ++p) {
        n.netz.SucheOder(p);
        const std::vector<int32_t> r = n.Ergebnis();
        const std::size_t k = ab[p].size();
        ASSERT_EQ(r.size(), k + an[p].size()) << "point " << p;
        EXPECT_EQ(std::set<int32_t>(r.begin(), r.begin() + std::ptrdiff_t(k)),
                  std::set<int32_t>(ab[p].begin(), ab[p].end()))
            << "point " << p;
        EXPECT_EQ(std::set<int32_t>(r.begin() + std::ptrdiff_t(k), r.end()),
                  std::set<int32_t>(an[p].begin(), an[p].end()))
            << "point " << p;
    }
}

// The range search against a scan of every segment, order included.
void PruefeBereich(VektorNetz& n, double r0, double r1, double h0, double h1) {
    std::vector<std::tuple<double, int32_t>> erwartet;
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.V(i);
        if (v.RechtsMin <= r1 && v.RechtsMax >= r0 && v.HochMin <= h1 && v.HochMax >= h0)
            erwartet.emplace_back(v.RechtsMin, i);
    }
    std::sort(erwartet.begin(), erwartet.end());
    std::vector<int32_t> indexe;
    for (const auto& [r, i] : erwartet) indexe.push_back(i);
    n.netz.SucheBereich(r0, r1, h0, h1);
    EXPECT_EQ(n.Bereich(), indexe) << "window " << r0 << ".." << r1 << " x " << h0 << ".." << h1;
}

// No two segments cross away from a shared point (crossing as the network decides it).
void PruefeKreuzungsfrei(const VektorNetz& n) {
    struct S {
        TVektorArrayVektor v;
        Punkt a, b;
        int32_t i;
    };
    std::vector<S> s;
    for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
        const TVektorArrayVektor v = n.V(i);
        s.push_back({v, Ort(n.P(v.Pkt1)), Ort(n.P(v.Pkt2)), i});
    }
    std::sort(s.begin(), s.end(), [](const S& x, const S& y) { return x.v.RechtsMin < y.v.RechtsMin; });
    int fehler = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        for (std::size_t j = i + 1; j < s.size() && s[j].v.RechtsMin <= s[i].v.RechtsMax; ++j) {
            const S &x = s[i], &y = s[j];
            if (y.v.HochMin > x.v.HochMax || y.v.HochMax < x.v.HochMin) continue;
            if (x.v.Pkt1 == y.v.Pkt1 || x.v.Pkt1 == y.v.Pkt2 || x.v.Pkt2 == y.v.Pkt1 || x.v.Pkt2 == y.v.Pkt2)
                continue;
            if (Kreuzprodukt(x.a, x.b, y.a) * Kreuzprodukt(x.a, x.b, y.b) < 0 &&
                Kreuzprodukt(y.a, y.b, x.a) * Kreuzprodukt(y.a, y.b, x.b) < 0 && fehler++ < 5)
                ADD_FAILURE() << "segments " << x.i << " and " << y.i << " cross";
        }
    EXPECT_EQ(fehler, 0);
}

// Points the store snapped stay more than the tolerance apart; only points the
// network made itself (at a crossing, or moved onto a segment) may come closer.
void PruefePunktabstand(const VektorNetz& n, double t) {
    std::vector<std::pair<Punkt, int32_t>> p;
    for (int32_t i = 1; i <= n.punkte.ArrayGr(); ++i) {
        const TPunktArrayPunkt q = n.P(i);
        if (!IstBitGesetzt(q.StrukturBits, cBitSchnittpunkt) &&
            !IstBitGesetzt(q.StrukturBits, cBitAufLinieVerschoben))
            p.emplace_back(Ort(q), i);
    }
    std::sort(p.begin(), p.end(),
              [](const auto& x, const auto& y) { return x.first.Rechts < y.first.Rechts; });
    int fehler = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size() && p[j].first.Rechts - p[i].first.Rechts <= t; ++j)
            if (Abstand(p[i].first, p[j].first) <= t && fehler++ < 5)
                ADD_FAILURE() << "points " << p[i].second << " and " << p[j].second << " are "
                              << Abstand(p[i].first, p[j].first) << " apart";
    EXPECT_EQ(fehler, 0);
}

// --- a jittered lattice, where the result is known exactly ----------------------------------

// Segments join lattice points to one of their eight neighbours, each end jittered by
// less than a quarter of the tolerance. The two diagonals of a cell cross at its centre;
// nothing else meets away from lattice points.
TEST(Zufall, JitteredLatticeGivesTheExpectedNetwork) {
    constexpr double t = 0.01;
    constexpr int N = 25;
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> gitter(0, N - 1), richtung(0, 7), bit(0, 1);
        std::uniform_real_distribution<double> jitter(-t / 4, t / 4);
        const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

        using Ecke = std::pair<int, int>;
        std::map<std::pair<Ecke, Ecke>, int> anzahl;
        VektorNetz n(t);
        for (int k = 0; k < 4000; ++k) {
            Ecke a{gitter(rng) + 1, gitter(rng) + 1};
            const int r = richtung(rng);
            Ecke b{a.first + dx[r], a.second + dy[r]};
            if (bit(rng)) std::swap(a, b);
            ++anzahl[std::minmax(a, b)];
            n.netz.VektorEinbauenRechtsHoch(a.first + jitter(rng), a.second + jitter(rng),
                                            b.first + jitter(rng), b.second + jitter(rng), 0,
                                            cArtLinieZuPunkt);
        }

        // Expected sections as doubled coordinates (so cell centres are whole), with Zaehler.
        std::map<std::pair<Ecke, Ecke>, int> erwartet;
        std::set<Ecke> punkte;
        for (const auto& [kante, zahl] : anzahl) {
            const auto& [a, b] = kante;
            punkte.insert({2 * a.first, 2 * a.second});
            punkte.insert({2 * b.first, 2 * b.second});
            const bool diagonal = a.first != b.first && a.second != b.second;
            const Ecke zelle{std::min(a.first, b.first), std::min(a.second, b.second)};
            const Ecke u{zelle.first + 1, zelle.second}, v{zelle.first, zelle.second + 1};
            const bool gekreuzt = diagonal && anzahl.count(std::minmax(u, v)) &&
                                  anzahl.count(std::minmax(zelle, Ecke{zelle.first + 1, zelle.second + 1}));
            if (!gekreuzt) {
                erwartet[std::minmax(Ecke{2 * a.first, 2 * a.second}, Ecke{2 * b.first, 2 * b.second})] =
                    std::min(zahl, 255);
                continue;
            }
            const Ecke m{2 * zelle.first + 1, 2 * zelle.second + 1};
            punkte.insert(m);
            erwartet[std::minmax(Ecke{2 * a.first, 2 * a.second}, m)] = std::min(zahl, 255);
            erwartet[std::minmax(Ecke{2 * b.first, 2 * b.second}, m)] = std::min(zahl, 255);
        }

        const auto gerundet = [&](int32_t p) {
            const TPunktArrayPunkt q = n.P(p);
            const Ecke e{int(std::lround(2 * q.Rechts)), int(std::lround(2 * q.Hoch))};
            EXPECT_LE(Abstand(Ort(q), {e.first / 2.0, e.second / 2.0}), t) << "point " << p;
            if (e.first % 2) {
                EXPECT_TRUE(IstBitGesetzt(q.StrukturBits, cBitSchnittpunkt)) << "point " << p;
            }
            return e;
        };
        std::map<std::pair<Ecke, Ecke>, int> gefunden;
        for (int32_t i = 1; i <= n.netz.ArrayGr(); ++i) {
            const TVektorArrayVektor v = n.V(i);
            gefunden[std::minmax(gerundet(v.Pkt1), gerundet(v.Pkt2))] = v.Zaehler;
        }
        EXPECT_EQ(n.netz.ArrayGr(), int32_t(erwartet.size()));
        EXPECT_EQ(gefunden, erwartet);
        EXPECT_EQ(n.punkte.ArrayGr(), int32_t(punkte.size()));
        PruefeIndexe(n);
        PruefeKreuzungsfrei(n);
        PruefePunktabstand(n, t);
    }
}

// --- free segments of every length and direction ------------------------------------------

struct Erzeuger {
    explicit Erzeuger(unsigned seed) : rng(seed) {}

    double Gleich(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

    // A segment in [0, 50]^2: mostly short, some long, some north-south on shared
    // columns, some reusing ends or running along earlier segments within the tolerance.
    std::array<double, 4> Naechster(const std::vector<std::array<double, 4>>& bisher, double t) {
        const double art = Gleich(0, 1);
        const auto jitter = [&](double w) { return w + Gleich(-t / 3, t / 3); };
        if (art < 0.4 || bisher.empty()) {
            const double x = Gleich(0, 50), y = Gleich(0, 50), w = Gleich(0, 360), l = Gleich(0.2, 5);
            return {x, y, x + l * CosGrad(w), y + l * SinGrad(w)};
        }
        const std::array<double, 4>& alt = bisher[std::size_t(Gleich(0, double(bisher.size()) - 1e-9))];
        if (art < 0.5) {
            const double w = Gleich(0, 360), l = Gleich(5, 15), x = Gleich(0, 50), y = Gleich(0, 50);
            return {x, y, x + l * CosGrad(w), y + l * SinGrad(w)};
        }
        if (art < 0.6) {
            const double x = jitter(std::floor(Gleich(0, 50))), y = Gleich(0, 50);
            return {x, y, jitter(x), y + Gleich(-20, 20)};
        }
        if (art < 0.8) {
            const double w = Gleich(0, 360), l = Gleich(0.2, 5);
            return {jitter(alt[2]), jitter(alt[3]), alt[2] + l * CosGrad(w), alt[3] + l * SinGrad(w)};
        }
        if (art < 0.9) return {jitter(alt[2]), jitter(alt[3]), jitter(alt[0]), jitter(alt[1])};
        // From a point near the middle of an earlier segment, within the tolerance of it.
        const double s = Gleich(0.2, 0.8);
        const double x = alt[0] + s * (alt[2] - alt[0]), y = alt[1] + s * (alt[3] - alt[1]);
        const double w = Gleich(0, 360), l = Gleich(0.2, 5);
        return {x + Gleich(-t, t) * 0.7, y + Gleich(-t, t) * 0.7, x + l * CosGrad(w), y + l * SinGrad(w)};
    }

    std::mt19937 rng;
};

class FreieSegmente : public testing::TestWithParam<int8_t> {};

TEST_P(FreieSegmente, KeepTheInvariants) {
    constexpr double t = 0.01;
    {
        const unsigned seed = 10u + unsigned(GetParam());
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Erzeuger e(seed);
        VektorNetz n(t);
        std::vector<std::array<double, 4>> bisher;
        for (int k = 0; k < 1500; ++k) {
            bisher.push_back(e.Naechster(bisher, t));
            const auto& s = bisher.back();
            n.netz.VektorEinbauenRechtsHoch(s[0], s[1], s[2], s[3], 0, GetParam());
        }
        // A segment built in again after it was split is only recognised in mode 3, by
        // the split at the points on it; in modes 1 and 2 the repeat overlaps the
        // sections, and a later crossing through both can split it into a copy of one.
        PruefeIndexe(n, GetParam() == cArtVerschmelzen || GetParam() == cArtLinieZuPunkt);
        if (GetParam() != cArtVerschmelzen) PruefeKreuzungsfrei(n);
        PruefePunktabstand(n, t);
        for (int k = 0; k < 200; ++k) {
            const double x = e.Gleich(-5, 55), y = e.Gleich(-5, 55), b = e.Gleich(0, k % 10 ? 2 : 60);
            PruefeBereich(n, x, x + b, y, y + e.Gleich(0, 2));
        }
        PruefeBereich(n, -1e300, 1e300, -1e300, 1e300);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FreieSegmente,
                         testing::Values(cArtVerschmelzen, cArtVerschneiden, cArtPunktZuLinie,
                                         cArtLinieZuPunkt));

} // namespace
} // namespace qz
