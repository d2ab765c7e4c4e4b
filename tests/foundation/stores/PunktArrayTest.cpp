#include "foundation/stores/PunktArray.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace qz {
namespace {

// The snap search done the plain way: a vector sorted by (Rechts, point index), a
// bisection for some entry within the tolerance, and the walk down and then up from
// it. The store must answer every insertion exactly as this does.
class Referenz {
public:
    explicit Referenz(double t) : t_(t) {}

    int32_t Insert(double x, double y, bool& didSnap) {
        const int32_t p = Bisektion(x);
        if (p > 0) {
            double best = 2 * t_;
            int32_t hit = 0;
            bool stop = false;
            auto teste = [&](int32_t pos) {
                const int32_t i = index_[std::size_t(pos - 1)].second;
                const auto [px, py] = punkte_[std::size_t(i - 1)];
                if (px == x && py == y) {
                    best = 0;
                    hit = i;
                    stop = true;
                } else if (std::fabs(px - x) <= t_ && std::fabs(py - y) <= t_) {
                    const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
                    if (d <= t_ && d < best) {
                        best = d;
                        hit = i;
                    }
                }
            };
            for (int32_t q = p; q >= 1 && !stop && std::fabs(Key(q) - x) <= t_; --q) teste(q);
            if (best > 0 || t_ == 0) // tolerance 0: the exact search walks both ways
                for (int32_t q = p + 1; q <= int32_t(index_.size()) && !stop && std::fabs(Key(q) - x) <= t_;
                     ++q)
                    teste(q);
            if (hit != 0 && best <= t_) {
                didSnap = didSnap || best > 0;
                return hit;
            }
        }
        punkte_.emplace_back(x, y);
        const std::pair<double, int32_t> e{x, int32_t(punkte_.size())};
        index_.insert(std::upper_bound(index_.begin(), index_.end(), e), e);
        return -int32_t(punkte_.size());
    }

    // Moves point i, as the store's SetItem does.
    void Set(int32_t i, double x, double y) {
        auto& p = punkte_[std::size_t(i - 1)];
        index_.erase(std::find(index_.begin(), index_.end(), std::pair{p.first, i}));
        p = {x, y};
        const std::pair<double, int32_t> e{x, i};
        index_.insert(std::upper_bound(index_.begin(), index_.end(), e), e);
    }

    int32_t Anzahl() const { return int32_t(punkte_.size()); }

private:
    double Key(int32_t pos) const { return index_[std::size_t(pos - 1)].first; }

    int32_t Bisektion(double x) const {
        const int32_t n = int32_t(index_.size());
        auto cmp = [&](int32_t pos) { return std::fabs(Key(pos) - x) <= t_ ? 0 : (Key(pos) < x ? -1 : 1); };
        if (n == 0 || cmp(1) > 0) return -1;
        if (cmp(1) == 0) return 1;
        if (n == 1 || cmp(n) < 0) return -1;
        if (cmp(n) == 0) return n;
        int32_t a = 1, b = n;
        while (b - a > 1) {
            const int32_t m = (a + b) / 2;
            if (cmp(m) == 0) return m;
            (cmp(m) < 0 ? a : b) = m;
        }
        return -1;
    }

    double t_;
    std::vector<std::pair<double, double>> punkte_;
    std::vector<std::pair<double, int32_t>> index_;
};

TPunktArrayPunkt P(double x, double y) {
    TPunktArrayPunkt p;
    p.Rechts = x;
    p.Hoch = y;
    return p;
}

// The X index must hold exactly one entry per point, with the point's Rechts, in
// (Rechts, point index) order.
void ErwarteIndexStimmt(const TPunktArray& store) {
    const std::vector<TDoubleIndexRecord> index = store.RechtsIndex();
    ASSERT_EQ(int32_t(index.size()), store.ArrayGr());
    std::vector<bool> gesehen(std::size_t(store.ArrayGr()) + 1, false);
    for (std::size_t k = 0; k < index.size(); ++k) {
        const TDoubleIndexRecord& e = index[k];
        ASSERT_GE(e.Index, 1);
        ASSERT_LE(e.Index, store.ArrayGr());
        EXPECT_FALSE(gesehen[std::size_t(e.Index)]) << "point " << e.Index << " twice";
        gesehen[std::size_t(e.Index)] = true;
        EXPECT_EQ(e.Key, store.GetPunkt(e.Index).Rechts);
        if (k > 0) {
            const TDoubleIndexRecord& v = index[k - 1];
            EXPECT_TRUE(v.Key < e.Key || (v.Key == e.Key && v.Index < e.Index)) << "unsorted at " << k;
        }
    }
}

TEST(PunktArray, SnapsWithinToleranceAndStoresOutside) {
    struct Fall {
        double x, y;
        int32_t erwartet;
        bool didSnap;
    };
    const Fall faelle[] = {
        {0.0, 0.0, -1, false},       {0.005, 0.005, 1, true}, // 0.00707 from (0, 0)
        {0.009, 0.009, -2, true}, // 0.0127: both differences within, the distance not
        {0.0, 0.0, 1, true},      // exact: found, DidSnap left as it was
        {-0.01, 0.0, 1, true},    // exactly at the tolerance still snaps
        {0.0, -0.0100001, -3, true},
    };
    TPunktArray store(48, 100, 0.01);
    for (const Fall& f : faelle) {
        EXPECT_EQ(store.InsertRechtsHoch(f.x, f.y), f.erwartet) << f.x << " " << f.y;
        EXPECT_EQ(store.DidSnap(), f.didSnap) << f.x << " " << f.y;
    }
    EXPECT_EQ(store.ArrayGr(), 3);

    TPunktArray exakt(48, 100, 0.01);
    exakt.InsertRechtsHoch(5, 5);
    EXPECT_EQ(exakt.InsertRechtsHoch(5, 5), 1);
    EXPECT_FALSE(exakt.DidSnap());
}

TEST(PunktArray, ToleranceZeroStoresPointsOnOneMeridian) {
    TPunktArray store(48, 10, 0.0);
    EXPECT_EQ(store.InsertRechtsHoch(1, 1), -1);
    EXPECT_EQ(store.InsertRechtsHoch(1, 1.0000001), -2);
    EXPECT_EQ(store.Suche(1, 1), 1);
    EXPECT_EQ(store.Suche(1, 1.0000001), 2);
    EXPECT_LT(store.Suche(1, 2), 0);

    // Points moved onto one position: the exact search looks both ways from the
    // bisection hit and takes the first one it meets.
    TPunktArray doppelt(48, 10, 0.0);
    doppelt.InsertRechtsHoch(0, 5);
    doppelt.InsertRechtsHoch(0, 1);
    doppelt.InsertRechtsHoch(0, 2);
    doppelt.SetItem(P(0, 0), 2);
    doppelt.SetItem(P(0, 0), 3);
    EXPECT_EQ(doppelt.Suche(0, 0), 2);
}

TEST(PunktArray, NearestWinsAndTiesFollowTheIndexWalk) {
    TPunktArray store(48, 10, 1.0);
    store.InsertRechtsHoch(0, 0);      // 1
    store.InsertRechtsHoch(1.5, 0);    // 2
    store.InsertRechtsHoch(0.75, 1.2); // 3
    // Nearest of several within the tolerance.
    EXPECT_EQ(store.Suche(1.2, 0.1), 2);
    // (0.75, 0) is 0.75 from points 1 and 2: the bisection hits position 1 (point 1,
    // whose Rechts is within the tolerance) and the downward walk meets it first.
    EXPECT_EQ(store.Suche(0.75, 0), 1);
}

TEST(PunktArray, AgreesWithThePlainSearchOnEveryInsertion) {
    struct Daten {
        const char* name;
        double t;
        std::function<std::pair<double, double>(std::mt19937&)> punkt;
    };
    const Daten daten[] = {
        // Coarse lattice: many equal distances, so the tie rule is exercised.
        {"lattice", 1.0,
         [](std::mt19937& g) {
             std::uniform_int_distribution<int> d(0, 40);
             return std::pair{d(g) * 0.5, d(g) * 0.5};
         }},
        // All points on three north-south lines.
        {"meridians", 0.01,
         [](std::mt19937& g) {
             std::uniform_int_distribution<int> line(0, 2);
             std::uniform_real_distribution<double> y(0, 50);
             return std::pair{100.0 + line(g), y(g)};
         }},
        {"uniform", 0.05,
         [](std::mt19937& g) {
             std::uniform_real_distribution<double> c(-20, 20);
             return std::pair{c(g), c(g)};
         }},
        {"exact only", 0.0,
         [](std::mt19937& g) {
             std::uniform_int_distribution<int> d(0, 30);
             return std::pair{d(g) * 0.25, d(g) * 0.25};
         }},
    };
    for (const Daten& d : daten) {
        for (const bool verschieben : {false, true}) {
            // With moves, every tenth step puts a stored point somewhere else, which
            // can stack points on one position.
            std::mt19937 gen(42);
            TPunktArray store(48, 100, d.t);
            Referenz ref(d.t);
            bool refSnap = false;
            for (int k = 0; k < 4000; ++k) {
                const auto [x, y] = d.punkt(gen);
                if (verschieben && k % 10 == 9) {
                    const int32_t i = std::uniform_int_distribution<int32_t>(1, ref.Anzahl())(gen);
                    store.SetItem(P(x, y), i);
                    ref.Set(i, x, y);
                    continue;
                }
                ASSERT_EQ(store.InsertRechtsHoch(x, y), ref.Insert(x, y, refSnap))
                    << d.name << " insert " << k;
                ASSERT_EQ(store.DidSnap(), refSnap) << d.name << " insert " << k;
            }
            ErwarteIndexStimmt(store);
        }
    }
}

TEST(PunktArray, OneMeridianDoesNotMakeInsertionQuadratic) {
    // Walking every index entry within the tolerance of Rechts would visit all earlier
    // points here: 5 * 10^9 steps. The grid visits a few.
    TPunktArray store(48, 1000, 0.01);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 100000; ++k)
        ASSERT_EQ(store.InsertRechtsHoch(500000.0, 5000000.0 + k * 0.015), -(k + 1));
    EXPECT_EQ(store.InsertRechtsHoch(500000.0, 5000000.0 + 0.0151), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(PunktArray, IndexStaysSortedThroughSetDeleteAndToleranceChanges) {
    TPunktArray store(48, 10, 0.01);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> c(0, 10);
    for (int k = 0; k < 500; ++k) store.InsertRechtsHoch(std::floor(c(gen)), c(gen)); // many equal Rechts
    ErwarteIndexStimmt(store);

    for (int32_t i = 1; i <= store.ArrayGr(); i += 7) {
        TPunktArrayPunkt p = store.GetPunkt(i);
        p.Rechts += 20;
        store.SetItem(p, i);
    }
    ErwarteIndexStimmt(store);
    EXPECT_GE(store.RechtsMax(), 20.0);

    const TPunktArrayPunkt sechster = store.GetPunkt(6);
    store.DeleteItem(1);
    store.DeleteItem(4);
    store.DeleteItem(store.ArrayGr());
    store.DeleteItem(100);
    ErwarteIndexStimmt(store);
    // Points after a deleted one answer with their new index.
    EXPECT_EQ(store.Suche(sechster.Rechts, sechster.Hoch), 4);
    EXPECT_THROW(store.DeleteItem(store.ArrayGr() + 1), Exception);

    // A moved point is found at its new place, not at its old one.
    TPunktArrayPunkt p = store.GetPunkt(10);
    const double altX = p.Rechts, altY = p.Hoch;
    p.Rechts = -5;
    p.Hoch = -5;
    store.SetItem(p, 10);
    EXPECT_EQ(store.Suche(-5, -5), 10);
    EXPECT_NE(store.Suche(altX, altY), 10);

    // A larger tolerance snaps over a larger distance at once.
    store.SetSnapToleranz(-3.0);
    EXPECT_EQ(store.SnapToleranz(), 3.0);
    EXPECT_EQ(store.InsertRechtsHoch(-6, -6), 10);
    ErwarteIndexStimmt(store);
}

TEST(PunktArray, TransformMovesPointsIndexAndBox) {
    TPunktArray store(48, 10, 0.001);
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> r(430000, 470000), h(250000, 300000);
    for (int k = 0; k < 200; ++k) store.InsertRechtsHoch(r(gen), h(gen));
    const TPunktArrayPunkt vorher = store.GetPunkt(1);

    store.Transform(131, 134, 3, false);
    const TPunktArrayPunkt nachher = store.GetPunkt(1);
    EXPECT_NE(vorher.Rechts, nachher.Rechts);
    ErwarteIndexStimmt(store);
    double rmin = 1e300, rmax = -1e300, hmin = 1e300, hmax = -1e300;
    for (int32_t i = 1; i <= store.ArrayGr(); ++i) {
        const TPunktArrayPunkt p = store.GetPunkt(i);
        rmin = std::min(rmin, p.Rechts);
        rmax = std::max(rmax, p.Rechts);
        hmin = std::min(hmin, p.Hoch);
        hmax = std::max(hmax, p.Hoch);
    }
    EXPECT_EQ(store.RechtsMin(), rmin);
    EXPECT_EQ(store.RechtsMax(), rmax);
    EXPECT_EQ(store.HochMin(), hmin);
    EXPECT_EQ(store.HochMax(), hmax);
    EXPECT_EQ(store.Suche(nachher.Rechts, nachher.Hoch), 1);

    // The same codes again convert nothing.
    store.Transform(131, 134, 3, true);
    EXPECT_EQ(store.GetPunkt(1).Rechts, nachher.Rechts);
}

TEST(PunktArray, RefusesCoordinatesThatAreNotNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [x, y] :
         {std::pair{nan, 0.0}, std::pair{0.0, nan}, std::pair{inf, 0.0}, std::pair{0.0, -inf}}) {
        TPunktArray store(48, 10, 0.01);
        store.InsertRechtsHoch(1, 1);
        try {
            store.InsertRechtsHoch(x, y);
            ADD_FAILURE() << "accepted " << x << " " << y;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), cUngueltigeKoordinate);
        }
        EXPECT_THROW(store.SetItem(P(x, y), 1), Exception);
        EXPECT_EQ(store.ArrayGr(), 1);
        EXPECT_EQ(store.RechtsMax(), 1.0);
        ErwarteIndexStimmt(store);

        TPunktArrayohneIndex ohne(48, 10, 0.0001);
        EXPECT_THROW(ohne.InsertItem(P(x, y)), Exception);
    }
}

TEST(PunktArray, UseCounterCountsPast255AndNeverBelowZero) {
    TPunktArray store(48, 10, 0.01);
    store.InsertRechtsHoch(0, 0);
    for (int k = 0; k < 257; ++k) store.ErhoeheZaehler(1, 1);
    EXPECT_EQ(store.GetPunkt(1).Zaehler, 257u);
    store.ErhoeheZaehler(1, -256);
    EXPECT_EQ(store.GetPunkt(1).Zaehler, 1u);
    store.ErhoeheZaehler(1, -5);
    EXPECT_EQ(store.GetPunkt(1).Zaehler, 0u);
}

TEST(PunktArray, WindowSearchWidensByTheTolerance) {
    TPunktArray store(48, 10, 0.4);
    for (double x = 0; x < 10; x += 1)
        for (double y = 0; y < 10; y += 1) store.InsertRechtsHoch(x, y);
    store.SucheBereich(2.7, 2.7, 3.8, 3.3);
    std::vector<int32_t> treffer;
    for (int32_t pos = 1; pos <= store.ErgebnisAnzahl(); ++pos) {
        const TPunktArrayPunkt p = store.GetPunkt(store.GetErgebnisItem(pos));
        treffer.push_back(int32_t(p.Rechts) * 10 + int32_t(p.Hoch));
    }
    EXPECT_EQ(treffer, (std::vector<int32_t>{33, 43}));
}

TEST(PunktArray, BoundsCountsAndStoreWithoutIndex) {
    TPunktArray store(48, 10, 0.01);
    double zmin, zmax, mmin, mmax;
    store.BerechneZMBounds(zmin, zmax, mmin, mmax);
    EXPECT_EQ(std::vector<double>({zmin, zmax, mmin, mmax}), std::vector<double>(4, 0.0));
    const double zs[] = {5, 2, 9};
    const int32_t flags[] = {4, 4, 0};
    for (int k = 0; k < 3; ++k) {
        TPunktArrayPunkt p = P(k, 0);
        p.Z = zs[k];
        p.M = -zs[k];
        p.UserFlag = flags[k];
        store.InsertItem(p);
    }
    store.BerechneZMBounds(zmin, zmax, mmin, mmax);
    EXPECT_EQ(std::vector<double>({zmin, zmax, mmin, mmax}), std::vector<double>({2, 9, -9, -2}));
    EXPECT_EQ(store.Anzahl_ElementeUserFlag(1), 2);
    EXPECT_EQ(store.Anzahl_ElementeUserFlag(3), 1);
    store.SetStrukturBit(3, 4);
    EXPECT_EQ(store.GetPunkt(3).StrukturBits & 16, 16);

    store.Clear();
    EXPECT_EQ(store.ArrayGr(), 0);
    EXPECT_TRUE(store.RechtsIndex().empty());
    EXPECT_EQ(store.InsertRechtsHoch(3, 3), -1);
    EXPECT_EQ(store.RechtsMin(), 3.0);

    TPunktArrayohneIndex ohne(48, 5000, 0.0001);
    EXPECT_EQ(ohne.InsertItem(P(1, 1)), -1);
    EXPECT_EQ(ohne.InsertItem(P(1, 1)), -2);
    EXPECT_EQ(ohne.RechtsMax(), 1.0);
}

} // namespace
} // namespace qz

namespace qz {
namespace {

// Insertion positions, window searches and the X index checked against a plain list
// of the points after every kind of change, with the ordered queries coming after
// runs of insertions of every length, so that points reach the X index one at a
// time as well as many at once, and points are moved both before and after they
// got there.
TEST(PunktArray, OrderedQueriesFollowInsertsAndMoves) {
    struct Daten {
        const char* name;
        double t;
        double breite; // points in [0, breite)^2
    };
    for (const Daten& d : {Daten{"sparse", 0.05, 50.0}, Daten{"crowded", 0.01, 2.0}}) {
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> c(0, d.breite);
        std::uniform_int_distribution<int> lauf(0, 60);
        TPunktArray store(48, 100, d.t);
        std::vector<std::pair<double, double>> punkte; // the store's points, by index - 1

        auto position = [&](double x) { // 1 + the points with Rechts <= x
            return 1 + int32_t(std::count_if(punkte.begin(), punkte.end(),
                                             [&](const auto& p) { return p.first <= x; }));
        };
        for (int runde = 0; runde < 80; ++runde) {
            for (int k = lauf(gen); k > 0; --k) {
                const double x = c(gen), y = c(gen);
                if (store.InsertRechtsHoch(x, y) < 0) punkte.emplace_back(x, y);
            }
            for (int k = lauf(gen) / 10; k > 0 && !punkte.empty(); --k) {
                const int32_t i = std::uniform_int_distribution<int32_t>(1, int32_t(punkte.size()))(gen);
                const double x = c(gen), y = c(gen);
                store.SetItem(P(x, y), i);
                punkte[std::size_t(i - 1)] = {x, y};
            }
            ASSERT_EQ(store.ArrayGr(), int32_t(punkte.size())) << d.name;

            const double x = c(gen), y = c(gen);
            const int32_t r = store.Suche(x, y);
            if (r < 0) {
                EXPECT_EQ(r, -position(x)) << d.name << " round " << runde;
            }

            const double x0 = c(gen), y0 = c(gen), w = d.breite / 8;
            std::vector<std::pair<double, int32_t>> erwartet;
            for (std::size_t i = 0; i < punkte.size(); ++i) {
                const auto [px, py] = punkte[i];
                if (x0 - d.t <= px && px <= x0 + w + d.t && y0 - d.t <= py && py <= y0 + w + d.t)
                    erwartet.emplace_back(px, int32_t(i + 1));
            }
            std::sort(erwartet.begin(), erwartet.end());
            store.SucheBereich(x0, y0, x0 + w, y0 + w);
            ASSERT_EQ(store.ErgebnisAnzahl(), int32_t(erwartet.size())) << d.name << " round " << runde;
            for (int32_t pos = 1; pos <= store.ErgebnisAnzahl(); ++pos)
                EXPECT_EQ(store.GetErgebnisItem(pos), erwartet[std::size_t(pos - 1)].second) << d.name;
        }
        ErwarteIndexStimmt(store);
    }
}

} // namespace
} // namespace qz
