/*
 * Exercises TArray, a 1-based array of fixed-size records that are copied in and out through void
 * pointers, along with its typed helpers. Filled builds an int32 array by repeated Insert, and
 * Contents reads it back through Item<int32_t>, so most cases compare the whole contents as
 * vectors. ExpectIndexError runs one call and requires an Exception carrying the array's index
 * message; a call that returns normally is recorded as a failure. The cases cover placement on
 * insert, gap closing on delete, refused out-of-range access, Clear, Reserviere, block sizes below
 * one, and size-checked typed access.
 */
#include "foundation/arrays/TArray.h"

#include "platform/rtl/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {
namespace {

struct Rec {
    int32_t a;
    double b;
};

// Builds a fresh heap array on each call, so every table case starts from the same contents; the
// caller keeps it alive through the returned owner.
std::unique_ptr<TArray> Filled(std::vector<int32_t> values) {
    auto array = std::make_unique<TArray>(sizeof(int32_t), 4);
    for (int32_t v : values) array->Insert(&v);
    return array;
}

// Reads indices 1 through NumItems inclusive, matching the array's 1-based numbering; an empty
// array yields an empty vector.
std::vector<int32_t> Contents(const TArray& array) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= array.NumItems(); ++i) out.push_back(array.Item<int32_t>(i));
    return out;
}

// Both outcomes are checked: a normal return adds a failure, and an Exception must carry exactly
// the index message. Exceptions of other types are not caught here and end the test.
void ExpectIndexError(const std::function<void()>& access) {
    try {
        access();
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Ungültiger Array-Index!");
    }
}

TEST(TArray, RecordsAreCopiedInAndOut) {
    TArray array(sizeof(Rec), 2);
    Rec r{7, 2.5};
    array.Insert(&r);
    r.a = 8; // the array holds a copy
    array.Insert(&r);
    EXPECT_EQ(array.NumItems(), 2);
    EXPECT_EQ(array.Item<Rec>(1).a, 7);
    EXPECT_EQ(array.Item<Rec>(2).a, 8);
    Rec w{9, -1.0};
    // SetItem overwrites record 1 in place, and GetItem copies it back into out. out is
    // zero-initialised, so a read that wrote nothing could not pass.
    array.SetItem(&w, 1);
    Rec out{};
    array.GetItem(&out, 1);
    EXPECT_EQ(out.a, 9);
    EXPECT_EQ(out.b, -1.0);
}

// Indices 0 and below leave the array unchanged. Indices 1 to 3 insert before the record at that
// index, and 4 (one past the end) appends. A larger index such as 8 also appends instead of
// raising.
TEST(TArray, InsertAtIndexPlacesShiftsOrAppends) {
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {1, 2, 3}},    {-3, {1, 2, 3}},   {1, {9, 1, 2, 3}},     {2, {1, 9, 2, 3}},
        {3, {1, 2, 9, 3}}, {4, {1, 2, 3, 9}}, {3 + 5, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        // A fresh array per case, since each insert changes it.
        auto owner = Filled({1, 2, 3});
        TArray& array = *owner;
        const int32_t nine = 9;
        array.InsertAtIndex(&nine, c.index);
        EXPECT_EQ(Contents(array), c.expected) << "index " << c.index;
    }
}

TEST(TArray, DeleteItemClosesTheGap) {
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    // Covers the first, middle and last positions. Later records move down by one: deleting 2 from
    // {1,2,3,4} leaves {1,3,4}, with 3 now at index 2.
    const Case cases[] = {{1, {2, 3, 4}}, {2, {1, 3, 4}}, {4, {1, 2, 3}}};
    for (const Case& c : cases) {
        auto owner = Filled({1, 2, 3, 4});
        TArray& array = *owner;
        array.DeleteItem(c.index);
        EXPECT_EQ(Contents(array), c.expected) << "index " << c.index;
    }
}

// An empty array raises even for index 1. On three records, 0, negatives and anything past 3 raise
// for every accessor, including the storage-order LeseItem and SchreibeItem.
TEST(TArray, AccessOutsideTheRecordsRaisesAndChangesNothing) {
    TArray empty(sizeof(int32_t), 10);
    EXPECT_EQ(empty.NumItems(), 0);
    int32_t v = 0;
    ExpectIndexError([&] { empty.GetItem(&v, 1); });

    auto owner = Filled({1, 2, 3});
    TArray& array = *owner;
    for (int32_t index : {0, -1, 4, 1000}) {
        SCOPED_TRACE(index);
        ExpectIndexError([&] { array.GetItem(&v, index); });
        ExpectIndexError([&] { array.SetItem(&v, index); });
        ExpectIndexError([&] { array.DeleteItem(index); });
        ExpectIndexError([&] { array.LeseItem(&v, index); });
        ExpectIndexError([&] { array.SchreibeItem(&v, index); });
        // Checked after each index, so a failed call that still shifted or overwrote records is
        // caught at that index.
        EXPECT_EQ(Contents(array), (std::vector<int32_t>{1, 2, 3}));
    }
}

// After Clear, index 1 is out of range until a new record arrives, and the next Insert lands at
// index 1 again.
TEST(TArray, ClearKeepsWorkingFromIndexOne) {
    auto owner = Filled({1, 2, 3, 4, 5});
    TArray& array = *owner;
    array.Clear();
    EXPECT_EQ(array.NumItems(), 0);
    int32_t v = 0;
    ExpectIndexError([&] { array.GetItem(&v, 1); });
    const int32_t seven = 7;
    array.Insert(&seven);
    EXPECT_EQ(Contents(array), (std::vector<int32_t>{7}));
}

// Reserving room keeps every record, before and after appends, whether it grows the
// storage or asks for less than is there.
TEST(TArray, ReservingRoomKeepsTheRecords) {
    // Reserving on an empty array must not create records, so NumItems stays 0.
    TArray leer(sizeof(int32_t), 4);
    leer.Reserviere(3);
    EXPECT_EQ(leer.NumItems(), 0);
    auto owner = Filled({1, 2, 3});
    TArray& array = *owner;
    // The inner loop appends i from NumItems+1 up to max(anzahl,3)-1, so record i always holds i.
    // With 1000 the array grows from 3 to 999 records. 10, 0 and -5 add nothing and must not
    // shrink it. 5000 then grows it to 4999, which the final check confirms.
    for (const int32_t anzahl : {1000, 10, 0, -5, 5000}) {
        array.Reserviere(anzahl);
        for (int32_t i = array.NumItems() + 1; i <= std::max(anzahl, 3) - 1; ++i) array.Insert(&i);
        // ASSERT rather than EXPECT ends the test at the first misplaced record instead of
        // reporting thousands of them.
        for (int32_t i = 1; i <= array.NumItems(); ++i)
            ASSERT_EQ(array.Item<int32_t>(i), i) << "reserving " << anzahl;
    }
    EXPECT_EQ(array.NumItems(), 4999);
}

// Block sizes 0 and -5 are kept as given by BlockSize, yet 1000 inserts at index 1 still succeed.
// The vector model is filled at its front the same way, so the last value inserted reads first.
TEST(TArray, BlockSizeBelowOneStillGrows) {
    for (int32_t blockSize : {0, -5}) {
        TArray array(sizeof(int32_t), blockSize);
        EXPECT_EQ(array.BlockSize(), blockSize);
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < 1000; ++i) {
            array.InsertAtIndex(&i, 1);
            expected.insert(expected.begin(), i);
        }
        EXPECT_EQ(Contents(array), expected);
    }
    TArray array(sizeof(int32_t), 3);
    // Setting the block size to -1 on a live array must not stop Insert from growing it through 10
    // records, past the starting block size of 3.
    array.SetBlockSize(-1);
    for (int32_t i = 0; i < 10; ++i) array.Insert(&i);
    EXPECT_EQ(array.NumItems(), 10);
    EXPECT_EQ(array.BlockSize(), -1);
}

// Records here are sizeof(Rec) bytes, so reading one as int32_t must raise std::logic_error, a
// different type from the index Exception.
TEST(TArray, TypedReadChecksTheRecordSize) {
    TArray array(sizeof(Rec), 1);
    Rec r{1, 1.0};
    array.Insert(&r);
    EXPECT_THROW(array.Item<int32_t>(1), std::logic_error);
}

TEST(TArray, TypedRunsCheckTheirRangeOnce) {
    auto array = Filled({10, 20, 30});
    struct Fall {
        int32_t first, last;
        std::vector<int32_t> erwartet; // empty with ok = false: the range raises
        bool ok;
    };
    const Fall faelle[] = {
        {1, 3, {10, 20, 30}, true}, {2, 2, {20}, true}, {1, 0, {}, true},  {4, 3, {}, true},
        {0, 2, {}, false},          {2, 4, {}, false},  {3, 1, {}, false}, {5, 4, {}, false},
    };
    for (const Fall& f : faelle) {
        if (!f.ok) {
            ExpectIndexError([&] { (void)array->Bereich<int32_t>(f.first, f.last); });
            continue;
        }
        const auto run = array->Bereich<int32_t>(f.first, f.last);
        EXPECT_EQ(std::vector<int32_t>(run.begin(), run.end()), f.erwartet) << f.first << ".." << f.last;
    }
    // Asking for Rec records on int32_t storage raises the size error, not the index error.
    EXPECT_THROW((void)array->Bereich<Rec>(1, 1), std::logic_error);

    // AlleSaetze gives a view that also counts from 1: its size is 3, element 3 is 30, and
    // indexing 0 or 4 raises the index error.
    const auto saetze = array->AlleSaetze<int32_t>();
    EXPECT_EQ(saetze.size(), 3);
    EXPECT_EQ(saetze[3], 30);
    ExpectIndexError([&] { (void)saetze[0]; });
    ExpectIndexError([&] { (void)saetze[4]; });

    // Anhaengen takes a typed value and appends a copy. A Rec, whose size differs from the
    // records, raises std::logic_error instead.
    for (int32_t v : {40, 50}) array->Anhaengen(v);
    EXPECT_EQ(Contents(*array), (std::vector<int32_t>{10, 20, 30, 40, 50}));
    EXPECT_THROW(array->Anhaengen(Rec{1, 1.0}), std::logic_error);
}

} // namespace
} // namespace qz
