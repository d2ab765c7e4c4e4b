// The X index of a store of parts: built, grown part by part and shrunk, it must stay
// sorted by RechtsMax and hold each part once under its key.
#include "foundation/index/TeilRechtsIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Paar = std::pair<int32_t, double>; // part, key

std::vector<Paar> Inhalt(const TTeilRechtsIndex& x) {
    std::vector<Paar> r;
    for (const TDoubleIndexRecord& rec : x.Kopie()) r.emplace_back(rec.Index, rec.Key);
    return r;
}

// Keys from a handful of values, so that many parts share one.
double Schluessel(std::mt19937& rng) {
    return 0.5 * std::uniform_int_distribution<int>(-8, 8)(rng);
}

// Built at once, the index is in (key, part) order: equal keys in part order.
TEST(TeilRechtsIndex, BuiltInKeyThenPartOrder) {
    std::mt19937 rng(3);
    std::vector<double> keys(400);
    for (double& k : keys) k = Schluessel(rng);
    TTeilRechtsIndex x(7);
    x.Baue(int32_t(keys.size()), [&](int32_t i) { return keys[std::size_t(i - 1)]; });
    std::vector<Paar> erwartet;
    for (std::size_t i = 0; i < keys.size(); ++i) erwartet.emplace_back(int32_t(i + 1), keys[i]);
    std::stable_sort(erwartet.begin(), erwartet.end(),
                     [](const Paar& a, const Paar& b) { return a.second < b.second; });
    EXPECT_EQ(Inhalt(x), erwartet);
    // Built again over fewer parts, nothing of the first build remains.
    x.Baue(2, [](int32_t i) { return -double(i); });
    EXPECT_EQ(Inhalt(x), (std::vector<Paar>{{2, -2.0}, {1, -1.0}}));
}

TEST(TeilRechtsIndex, InsertionsAndRemovalsKeepItSorted) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TTeilRechtsIndex x(3);
        std::vector<double> keys; // of parts 1..n
        for (int schritt = 0; schritt < 300; ++schritt) {
            if (keys.empty() || std::uniform_int_distribution<int>(0, 2)(rng) > 0) {
                keys.push_back(Schluessel(rng));
                x.Einfuegen(int32_t(keys.size()), keys.back());
            } else {
                // Part t leaves: the records of the others keep their order, and the
                // parts after t move down one number.
                const int32_t t = std::uniform_int_distribution<int32_t>(1, int32_t(keys.size()))(rng);
                std::vector<Paar> erwartet;
                for (const Paar& p : Inhalt(x))
                    if (p.first != t) erwartet.emplace_back(p.first > t ? p.first - 1 : p.first, p.second);
                x.Entferne(t);
                keys.erase(keys.begin() + (t - 1));
                ASSERT_EQ(Inhalt(x), erwartet);
            }
            const std::vector<Paar> inhalt = Inhalt(x);
            ASSERT_TRUE(std::is_sorted(inhalt.begin(), inhalt.end(),
                                       [](const Paar& a, const Paar& b) { return a.second < b.second; }));
            std::vector<Paar> gleich = inhalt, erwartet;
            for (std::size_t i = 0; i < keys.size(); ++i) erwartet.emplace_back(int32_t(i + 1), keys[i]);
            std::sort(gleich.begin(), gleich.end());
            ASSERT_EQ(gleich, erwartet);
        }
    }
}

} // namespace
} // namespace qz
