// The point store's X index against a sorted vector, through insertions one by one,
// batches small and large, and removals: its order, every position, the rank of any
// entry and the walk from any entry must be the vector's.
#include "foundation/index/PunktRechtsIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Paar = std::pair<double, int32_t>;

Paar AlsPaar(const TRechtsEintrag& e) {
    return {e.Rechts, e.Index};
}

std::vector<Paar> Alle(const TPunktRechtsIndex& x) {
    std::vector<Paar> r;
    x.FuerAlle([&](const TRechtsEintrag& e) { r.push_back(AlsPaar(e)); });
    return r;
}

// The index must agree with ref (sorted) in every query: its order and every position,
// and rank and walk probed at entries, at the neighbours of an entry under the same
// Rechts, and between entries.
void PruefeGegen(const TPunktRechtsIndex& x, const std::vector<TRechtsEintrag>& ref) {
    ASSERT_EQ(x.Count(), int32_t(ref.size()));
    std::vector<Paar> erwartet;
    for (const TRechtsEintrag& e : ref) erwartet.push_back(AlsPaar(e));
    ASSERT_EQ(Alle(x), erwartet);
    for (int32_t pos = 1; pos <= x.Count(); ++pos)
        ASSERT_EQ(AlsPaar(x.At(pos)), erwartet[std::size_t(pos - 1)]) << "position " << pos;

    std::vector<TRechtsEintrag> proben;
    const std::size_t schritt = std::max<std::size_t>(1, ref.size() / 150);
    for (std::size_t k = 0; k < ref.size(); k += schritt) {
        const TRechtsEintrag& e = ref[k];
        proben.push_back(e);
        proben.push_back({e.Rechts, e.Index + 1});
        proben.push_back({e.Rechts, e.Index - 1});
        proben.push_back({e.Rechts + 0.25, 0});
    }
    proben.push_back({-1e300, 0});
    proben.push_back({1e300, 0});
    for (const TRechtsEintrag& p : proben) {
        const auto it = std::lower_bound(ref.begin(), ref.end(), p);
        const int32_t rang = int32_t(it - ref.begin());
        ASSERT_EQ(x.Rang(p), rang) << "probe " << p.Rechts << "/" << p.Index;
        // The walk from p, stopped after three entries.
        std::vector<Paar> gelaufen;
        x.Ab(p, [&](const TRechtsEintrag& e) {
            gelaufen.push_back(AlsPaar(e));
            return gelaufen.size() < 3;
        });
        const std::vector<Paar> soll(erwartet.begin() + rang,
                                     erwartet.begin() +
                                         std::min<std::ptrdiff_t>(rang + 3, ptrdiff_t(ref.size())));
        ASSERT_EQ(gelaufen, soll) << "walk from " << p.Rechts << "/" << p.Index;
    }
}

struct Verteilung {
    std::string Name;
    double (*Rechts)(std::mt19937&);
};

void PrintTo(const Verteilung& v, std::ostream* os) {
    *os << v.Name;
}

class PunktRechtsIndexZufall : public ::testing::TestWithParam<Verteilung> {};

// Points enter one at a time and in batches, as the point store hands them over, and
// move (leave and enter again under another Rechts) as SetItem moves them.
TEST_P(PunktRechtsIndexZufall, AgreesWithASortedVector) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TPunktRechtsIndex x;
        std::vector<TRechtsEintrag> ref;
        int32_t naechster = 1;
        const auto neu = [&] { return TRechtsEintrag{GetParam().Rechts(rng), naechster++}; };
        for (int schritt = 0; schritt < 40; ++schritt) {
            const int art = std::uniform_int_distribution<int>(0, 4)(rng);
            if (art <= 1) {
                // A batch: small ones go in one by one, large ones are merged.
                const int n = art == 0 ? std::uniform_int_distribution<int>(1, 20)(rng)
                                       : std::uniform_int_distribution<int>(100, 600)(rng);
                std::vector<TRechtsEintrag> batch;
                for (int i = 0; i < n; ++i) batch.push_back(neu());
                std::shuffle(batch.begin(), batch.end(), rng);
                ref.insert(ref.end(), batch.begin(), batch.end());
                x.FuegeEin(std::move(batch));
            } else if (art == 2) {
                for (int i = 0; i < 40; ++i) {
                    const TRechtsEintrag e = neu();
                    ref.push_back(e);
                    x.Einfuegen(e);
                }
            } else if (!ref.empty()) {
                // Moves of random entries, and a removal of one that is not there.
                for (int i = 0; i < 30 && !ref.empty(); ++i) {
                    std::sort(ref.begin(), ref.end());
                    const std::size_t k = std::uniform_int_distribution<std::size_t>(0, ref.size() - 1)(rng);
                    const TRechtsEintrag alt = ref[k];
                    ASSERT_TRUE(x.Erase(alt));
                    ref.erase(ref.begin() + std::ptrdiff_t(k));
                    if (art == 3) {
                        const TRechtsEintrag verschoben{GetParam().Rechts(rng), alt.Index};
                        x.Einfuegen(verschoben);
                        ref.push_back(verschoben);
                    }
                }
                EXPECT_FALSE(x.Erase({0.5, naechster + 7}));
            }
            std::sort(ref.begin(), ref.end());
            ASSERT_NO_FATAL_FAILURE(PruefeGegen(x, ref)) << "after step " << schritt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verteilungen, PunktRechtsIndexZufall,
    ::testing::Values(
        // Points on five meridians: long runs of one Rechts, ordered by point index alone.
        Verteilung{"FuenfMeridiane",
                   [](std::mt19937& r) { return 1000.0 * std::uniform_int_distribution<int>(0, 4)(r); }},
        Verteilung{"Gleichmaessig",
                   [](std::mt19937& r) { return std::uniform_real_distribution<double>(-50, 50)(r); }},
        Verteilung{"GanzeZahlen",
                   [](std::mt19937& r) { return double(std::uniform_int_distribution<int>(-30, 30)(r)); }}),
    [](const auto& fall) { return fall.param.Name; });

TEST(PunktRechtsIndex, EmptyAnswersEveryQuery) {
    TPunktRechtsIndex x;
    EXPECT_EQ(x.Count(), 0);
    EXPECT_EQ(x.Rang({1.0, 1}), 0);
    EXPECT_FALSE(x.Erase({1.0, 1}));
    int gerufen = 0;
    x.Ab({-1e300, 0}, [&](const TRechtsEintrag&) { return ++gerufen > 0; });
    x.FuerAlle([&](const TRechtsEintrag&) { ++gerufen; });
    EXPECT_EQ(gerufen, 0);
}

// Emptied entry by entry, and by Clear, the index takes entries again from scratch.
TEST(PunktRechtsIndex, RefillsAfterBeingEmptied) {
    TPunktRechtsIndex x;
    std::vector<TRechtsEintrag> ref;
    for (int32_t i = 1; i <= 300; ++i) ref.push_back({double(i % 7), i});
    x.FuegeEin(ref);
    std::sort(ref.begin(), ref.end());
    for (const TRechtsEintrag& e : ref) ASSERT_TRUE(x.Erase(e));
    ASSERT_NO_FATAL_FAILURE(PruefeGegen(x, {}));
    x.Einfuegen({2.0, 5});
    x.Einfuegen({1.0, 9});
    ASSERT_NO_FATAL_FAILURE(PruefeGegen(x, {{1.0, 9}, {2.0, 5}}));
    x.Clear();
    ASSERT_NO_FATAL_FAILURE(PruefeGegen(x, {}));
    x.FuegeEin({{3.0, 1}});
    ASSERT_NO_FATAL_FAILURE(PruefeGegen(x, {{3.0, 1}}));
}

// One Rechts for all, entered with falling point indexes: every entry goes to the
// front of the first chunk, which splits again and again.
TEST(PunktRechtsIndex, FrontInsertionsSplitChunksInOrder) {
    TPunktRechtsIndex x;
    std::vector<TRechtsEintrag> ref;
    for (int32_t i = 1000; i >= 1; --i) {
        x.Einfuegen({7.5, i});
        ref.push_back({7.5, i});
    }
    std::sort(ref.begin(), ref.end());
    PruefeGegen(x, ref);
}

} // namespace
} // namespace qz
