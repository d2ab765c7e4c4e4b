// What a streamed dataset keeps of its rows: the keys by row id (runs of consecutive keys in
// one entry, one key each where runs are short, found by search or through an index once they
// stop ascending) and the rows held whole (written rows pinned, a bounded window of the rest).
#include "platform/dac/RowKeys.h"
#include "platform/dac/HeldRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::dac {
namespace {

std::vector<int64_t> AllKeys(const RowKeys& keys) {
    std::vector<int64_t> out;
    for (uint32_t id = 0; id < keys.Size(); ++id) out.push_back(keys.At(id));
    return out;
}

TEST(RowKeys, ATableReadInKeyOrderCostsNoMemoryPerRow) {
    RowKeys keys;
    for (int64_t k = 1; k <= 1000000; ++k) keys.Append(k);
    EXPECT_LT(keys.Bytes(), 64u) << "one run for a million consecutive keys";
    EXPECT_EQ(keys.At(0), 1);
    EXPECT_EQ(keys.At(999999), 1000000);
    EXPECT_EQ(keys.Find(500000), std::optional<uint32_t>(499999));
    EXPECT_EQ(keys.Find(0), std::nullopt);
    EXPECT_EQ(keys.Find(1000001), std::nullopt);
    EXPECT_FALSE(keys.MayHold(1000001)) << "a key above every key seen needs no search";
}

TEST(RowKeys, KeysWithGapsAreHeldOneByOneAndStillFound) {
    RowKeys keys;
    std::vector<int64_t> want;
    for (int64_t k = 0; k < 100000; ++k) {
        keys.Append(3 * k + 7); // every third: no run longer than one
        want.push_back(3 * k + 7);
    }
    EXPECT_EQ(AllKeys(keys), want);
    EXPECT_LE(keys.Bytes(), 100000 * sizeof(int64_t) * 3 / 2) << "about eight bytes a key";
    EXPECT_EQ(keys.Find(3 * 4711 + 7), std::optional<uint32_t>(4711));
    EXPECT_EQ(keys.Find(3 * 4711 + 8), std::nullopt);
}

TEST(RowKeys, RunsAndSingleKeysMixedKeepTheirIds) {
    RowKeys keys;
    const std::vector<int64_t> want = {5, 6, 7, 20, 21, 40, 100, 101, 102, 103, -3, -2};
    for (int64_t k : want) keys.Append(k);
    EXPECT_EQ(AllKeys(keys), want);
    EXPECT_FALSE(keys.Ascending());
    for (uint32_t id = 0; id < want.size(); ++id)
        EXPECT_EQ(keys.Find(want[id]), std::optional(id)) << want[id];
    EXPECT_EQ(keys.Find(8), std::nullopt);
}

TEST(RowKeys, ForgottenAndChangedKeysNameTheRightRow) {
    RowKeys keys;
    for (int64_t k = 1; k <= 10; ++k) keys.Append(k);
    keys.Forget(4); // key 5 deleted
    EXPECT_EQ(keys.Find(5), std::nullopt);
    keys.Set(2, 50); // key 3 became 50
    EXPECT_EQ(keys.Find(3), std::nullopt);
    EXPECT_EQ(keys.Find(50), std::optional<uint32_t>(2));
    keys.Append(5); // a new row takes the deleted row's key
    EXPECT_EQ(keys.Find(5), std::optional<uint32_t>(10));
    EXPECT_EQ(keys.At(4), 5) << "the deleted row's key is still what it was";
    keys.Set(10, 60);
    EXPECT_EQ(keys.Find(5), std::nullopt);
    EXPECT_EQ(keys.Find(60), std::optional<uint32_t>(10));
}

TEST(HeldRows, TheWindowGivesWayOldestFirstButNeverTheCurrentRowOrAWrittenOne) {
    HeldRows held(3);
    const auto row = [](int64_t v) { return std::vector<DbValue>{DbValue::Int(v)}; };
    held.Pin(100, row(100));
    for (uint32_t id = 0; id < 3; ++id) held.Hold(id, row(id), std::nullopt);
    EXPECT_EQ(held.WindowCount(), 3u);
    held.Hold(3, row(3), 0); // row 0 is current: row 1 gives way instead
    EXPECT_NE(held.Find(0), nullptr);
    EXPECT_EQ(held.Find(1), nullptr);
    EXPECT_NE(held.Find(3), nullptr);
    held.Hold(4, row(4), std::nullopt); // row 0, no longer current, is still the longest held
    EXPECT_EQ(held.Find(0), nullptr);
    EXPECT_NE(held.Find(2), nullptr);
    EXPECT_EQ(held.WindowCount(), 3u);
    EXPECT_NE(held.Find(100), nullptr) << "a written row stays";
    held.Hold(100, row(-1), std::nullopt);
    EXPECT_EQ((*held.Find(100))[0].IntValue(), 100) << "a row read again never replaces what was written";
    held.Pin(3, row(33));
    EXPECT_EQ(held.WindowCount(), 2u);
    EXPECT_EQ(held.PinnedCount(), 2u);
    for (uint32_t id = 10; id < 1000; ++id) held.Hold(id, row(id), std::nullopt);
    EXPECT_EQ(held.WindowCount(), 3u);
    EXPECT_EQ((*held.Find(3))[0].IntValue(), 33);
    held.Drop(3);
    EXPECT_EQ(held.Find(3), nullptr);
    EXPECT_EQ(held.PinnedCount(), 1u);
}

} // namespace
} // namespace qz::dac
