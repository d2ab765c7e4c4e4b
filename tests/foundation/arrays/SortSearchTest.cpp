/*
 * Checks TArray's bisection searches and its sorts of integer and double index records. Every
 * search answers the 1-based index of a hit, or minus the 1-based position where the key would be
 * inserted, and one table drives both the integer and the double search. Sorting orders records by
 * key, then owner (Index), then Nummer; with numbering on, Nummer ends up as each record's
 * position before the sort, so equal keys and owners keep their order. NaN keys sort after all
 * numbers and are never found.
 */
#include "foundation/arrays/TArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Double index records with owners 1..n.
struct DoubleIndex : TArray {
    // Owners are numbered 1..n by the pre-increment, and Nummer starts at 0.
    explicit DoubleIndex(const std::vector<double>& keys) : TArray(sizeof(TDoubleIndexRecord), 8) {
        int32_t owner = 0;
        for (double key : keys) {
            const TDoubleIndexRecord r{++owner, key, 0};
            Insert(&r);
        }
    }
};

// Searches share one convention: the index of a hit, else minus the insertion
// position. The same table runs against the Integer and the Double index.
struct SearchCase {
    std::vector<int32_t> keys;
    int32_t sought;
    int32_t expected;
};

// Worked: among 10 and 20 the key 15 would go in at position 2, so the answer is -2; 25, beyond
// both, gives -3.
const SearchCase kSearchCases[] = {
    {{}, 5, -1},
    {{10}, 5, -1},
    {{10}, 10, 1},
    {{10}, 20, -2},
    {{10, 20}, 10, 1},
    {{10, 20}, 15, -2},
    {{10, 20}, 20, 2},
    {{10, 20}, 25, -3},
    {{10, 20, 30}, 5, -1},
    {{10, 20, 30}, 25, -3},
    {{10, 20, 30}, 30, 3},
    {{10, 20, 30}, 40, -4},
    {{10, 20, 30, 40, 50, 60, 70}, 20, 2},
    {{10, 20, 30, 40, 50, 60, 70}, 60, 6},
    {{10, 20, 30, 40, 50, 60, 70}, 65, -7},
    {{10, 20, 30, 40, 50, 60, 70}, 11, -2},
    // Among equal keys the bisection answers the first one it meets.
    {{10, 20, 20, 20, 30}, 20, 3},
    {{10, 10, 10}, 10, 1},
    {{10, 20, 20}, 20, 3},
};

TEST(SortSearch, SucheIntegerFollowsTheSearchConvention) {
    for (const SearchCase& c : kSearchCases) {
        TArray array(sizeof(TIntegerIndexRecord), 4);
        for (int32_t key : c.keys) {
            // Integer records here all have owner 0 and number 0.
            const TIntegerIndexRecord r{0, key, 0};
            array.Insert(&r);
        }
        EXPECT_EQ(array.SucheInteger(c.sought), c.expected)
            << "sought " << c.sought << " among " << c.keys.size();
    }
}

TEST(SortSearch, SucheDoubleFollowsTheSearchConvention) {
    for (const SearchCase& c : kSearchCases) {
        DoubleIndex array(std::vector<double>(c.keys.begin(), c.keys.end()));
        EXPECT_EQ(array.SucheDouble(c.sought, false, 0.0), c.expected) << "sought " << c.sought;
        // With tolerance on but zero, the answers must match the exact search.
        EXPECT_EQ(array.SucheDouble(c.sought, true, 0.0), c.expected) << "sought " << c.sought;
    }
}

TEST(SortSearch, SucheDoubleWithTolerance) {
    struct Case {
        std::vector<double> keys;
        double sought;
        bool mitToleranz;
        double toleranz;
        int32_t expected;
    };
    // 10.25, 10.75 and 9.75 are exact in binary, so they lie exactly 0.5 from the key; 10.81 is
    // 0.51 away from 10.3 and would go in at 3.
    const Case cases[] = {
        {{5.0, 10.3, 20.0}, 10.0, true, 0.5, 2},
        {{5.0, 10.3, 20.0}, 10.0, false, 0.5, -2},
        {{10.3}, 10.0, true, 0.5, 1},
        {{10.3}, 10.0, false, 0.0, -1},
        {{5.0, 10.25, 20.0}, 10.75, true, 0.5, 2}, // the border counts
        {{5.0, 10.25, 20.0}, 9.75, true, 0.5, 2},
        {{5.0, 10.3, 20.0}, 10.81, true, 0.5, -3},
        {{5.0, 10.3, 20.0}, 19.6, true, 0.5, 3},
        {{5.0, 10.3, 20.0}, 4.6, true, 0.5, 1},
        {{5.0, 10.3, 20.0}, 4.4, true, 0.5, -1},
    };
    for (const Case& c : cases) {
        DoubleIndex array(c.keys);
        EXPECT_EQ(array.SucheDouble(c.sought, c.mitToleranz, c.toleranz), c.expected)
            << c.sought << " tolerance " << c.mitToleranz << " " << c.toleranz;
    }
}

std::vector<TDoubleIndexRecord> Records(const TArray& array) {
    std::vector<TDoubleIndexRecord> out;
    for (int32_t i = 1; i <= array.NumItems(); ++i) out.push_back(array.Item<TDoubleIndexRecord>(i));
    return out;
}

TEST(SortSearch, SortiereDoubleOrdersByKeyThenOwnerThenNumber) {
    TArray array(sizeof(TDoubleIndexRecord), 4);
    const TDoubleIndexRecord input[] = {{3, 2.0, 1}, {1, 2.0, 9}, {1, 2.0, 4}, {7, -1.0, 0}, {2, 5.0, 0}};
    for (const auto& r : input) array.Insert(&r);
    // Without numbering, Nummer is kept and breaks the tie between the two owner-1 records at key
    // 2: 4 before 9.
    array.SortiereDouble(false);
    const auto sorted = Records(array);
    const int32_t owners[] = {7, 1, 1, 3, 2};
    const int32_t numbers[] = {0, 4, 9, 1, 0};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted[i].Index, owners[i]) << i;
        EXPECT_EQ(sorted[i].Nummer, numbers[i]) << i;
    }
}

TEST(SortSearch, SortingWithNumberingKeepsEqualKeysInOrder) {
    // Equal keys and owners: only the numbering decides, and it is the old position.
    TArray array(sizeof(TDoubleIndexRecord), 4);
    // Sorted keys 1, 1, 2, 4, 4, 4 come from positions 2, 5, 6, 1, 3, 4, which is what Nummer must
    // show; the stale numbers would give a different order.
    const double keys[] = {4.0, 1.0, 4.0, 4.0, 1.0, 2.0};
    for (double key : keys) {
        const TDoubleIndexRecord r{5, key, 1000 - int32_t(key)}; // stale numbers are overwritten
        array.Insert(&r);
    }
    array.SortiereDouble(true);
    const auto sorted = Records(array);
    const int32_t numbers[] = {2, 5, 6, 1, 3, 4};
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i].Nummer, numbers[i]) << i;

    TArray integers(sizeof(TIntegerIndexRecord), 4);
    // By key then owner: (owner 1, key 3) from position 2, (owner 0, key 7) from 4, then the two
    // owner-1 sevens from 1 and 3.
    const TIntegerIndexRecord ints[] = {{1, 7, 0}, {1, 3, 0}, {1, 7, 0}, {0, 7, 0}};
    for (const auto& r : ints) integers.Insert(&r);
    integers.SortiereInteger(true);
    const int32_t expectedNumbers[] = {2, 4, 1, 3};
    for (int32_t i = 1; i <= integers.NumItems(); ++i)
        EXPECT_EQ(integers.Item<TIntegerIndexRecord>(i).Nummer, expectedNumbers[i - 1]) << i;
}

TEST(SortSearch, SortMovesWholeWiderRecords) {
    struct Wide {
        TDoubleIndexRecord index;
        char payload[13];
    };
    TArray array(sizeof(Wide), 2);
    for (int i = 0; i < 50; ++i) {
        Wide w{};
        // 37 and 50 share no factor, so (i * 37) % 50 is a permutation of 0..49: position i holds
        // key i - 1, and owner i was inserted at position i + 1.
        w.index = {i, double((i * 37) % 50), 0};
        // The payload, written per owner, shows each record moved as a whole.
        std::snprintf(w.payload, sizeof w.payload, "p%d", i);
        array.Insert(&w);
    }
    array.SortiereDouble(true);
    for (int32_t i = 1; i <= array.NumItems(); ++i) {
        const Wide w = array.Item<Wide>(i);
        EXPECT_EQ(w.index.Key, double(i - 1));
        EXPECT_EQ(std::string(w.payload), "p" + std::to_string(w.index.Index));
        EXPECT_EQ(w.index.Nummer, w.index.Index + 1);
    }
}

TEST(SortSearch, NaNKeysSortLastAndAreNeverFound) {
    // Owners 1..6: sorted they are 5 (-inf), 3, 6, 1, then the NaNs 2 and 4 in owner order.
    DoubleIndex array({3.0, NaN, 1.0, NaN, -std::numeric_limits<double>::infinity(), 2.0});
    array.SortiereDouble(true);
    const auto sorted = Records(array);
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_TRUE(std::isinf(sorted[0].Key));
    EXPECT_EQ(sorted[1].Key, 1.0);
    EXPECT_EQ(sorted[2].Key, 2.0);
    EXPECT_EQ(sorted[3].Key, 3.0);
    EXPECT_TRUE(std::isnan(sorted[4].Key));
    EXPECT_EQ(sorted[4].Index, 2);
    EXPECT_TRUE(std::isnan(sorted[5].Key));
    EXPECT_EQ(sorted[5].Index, 4);

    // A NaN is sought in front of the stored NaNs, numbers in front of them too.
    EXPECT_EQ(array.SucheDouble(NaN, false, 0.0), -5);
    EXPECT_EQ(array.SucheDouble(NaN, true, 1e300), -5);
    EXPECT_EQ(array.SucheDouble(2.0, false, 0.0), 3);
    // 1e300 exceeds every number and lands at 5 too, in front of the NaNs.
    EXPECT_EQ(array.SucheDouble(1e300, false, 0.0), -5);
    // 2.5 is 0.5 from both 2 and 3, out of reach of 0.1, and would go in at 4.
    EXPECT_EQ(array.SucheDouble(2.5, true, 0.1), -4);

    DoubleIndex allNaN({NaN, NaN, NaN});
    allNaN.SortiereDouble(false);
    // With only NaNs stored, every search lands at position 1.
    EXPECT_EQ(allNaN.SucheDouble(0.0, false, 0.0), -1);
    EXPECT_EQ(allNaN.SucheDouble(NaN, false, 0.0), -1);
}

// Random keys with many duplicates and NaNs: the sort is a permutation in the
// defined order and every key present is found.
TEST(SortSearch, RandomIndexesSortAndSearchConsistently) {
    // The fixed seed keeps the run repeatable; k = 0 gives a NaN, other keys are multiples of 0.25
    // up to 15, exact in binary, so equality checks are exact and duplicates are common.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 60);
    std::vector<double> keys;
    for (int i = 0; i < 5000; ++i) {
        const int k = pick(rng);
        keys.push_back(k == 0 ? NaN : double(k) * 0.25);
    }
    DoubleIndex array(keys);
    array.SortiereDouble(true);
    const auto sorted = Records(array);
    ASSERT_EQ(sorted.size(), keys.size());
    // Owners run 1..n, hence the extra slot; each owner must appear once.
    std::vector<bool> seen(keys.size() + 1, false);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& r = sorted[i];
        ASSERT_FALSE(seen[std::size_t(r.Index)]);
        seen[std::size_t(r.Index)] = true;
        EXPECT_EQ(r.Nummer, r.Index); // numbered in owner order, owners were 1..n
        if (i > 0) {
            const auto& p = sorted[i - 1];
            // A NaN may follow anything; a number must follow a number no greater than itself.
            const bool keyOrdered = std::isnan(r.Key) ? true : (!std::isnan(p.Key) && p.Key <= r.Key);
            ASSERT_TRUE(keyOrdered) << i;
            // Equal keys, and NaNs among themselves, stay in owner order.
            if (p.Key == r.Key || (std::isnan(p.Key) && std::isnan(r.Key))) {
                ASSERT_LT(p.Index, r.Index) << i;
            }
        }
    }
    for (int k = 1; k <= 60; ++k) {
        const int32_t p = array.SucheDouble(k * 0.25, false, 0.0);
        // A present key must be hit on a record holding that key, which may be any of its
        // duplicates; an absent key gives a negative answer.
        if (std::count(keys.begin(), keys.end(), k * 0.25) > 0) {
            ASSERT_GT(p, 0);
            EXPECT_EQ(sorted[std::size_t(p - 1)].Key, k * 0.25);
        } else {
            EXPECT_LT(p, 0);
        }
    }
}

} // namespace
} // namespace qz
