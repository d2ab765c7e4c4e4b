/*
 * Tests TIDArray, which keeps fixed-size records ordered by a string key given at insert, with
 * switches for unique keys and case sensitivity. Keys is a fixture whose CacheRecord ids equal
 * their keys and whose values count 1, 2, 3 in insert order. Ids therefore shows the key order,
 * and value shows which insert a record came from. Tests cover SucheID's signed result, insert
 * positions, duplicates, case rules, range search and long keys. Storage-order access is refused
 * both at compile time and as logic_error through a TArray reference, and a randomized run is
 * compared against a sorted vector model.
 */
#include "foundation/arrays/TIDArray.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

// A cache record that carries its own key, as the data server's caches do.
struct CacheRecord {
    char id[24];
    int32_t value;
};

CacheRecord MakeItem(const std::string& key, int32_t value) {
    // Zero-initialised, so the unused id bytes and the terminator start at zero.
    CacheRecord item{};
    // The limit sizeof-1 leaves byte 23 untouched, so a key of 23 or more characters is cut but
    // still terminated.
    std::strncpy(item.id, key.c_str(), sizeof item.id - 1);
    item.value = value;
    return item;
}

struct Keys : TIDArray {
    // SetUnique is applied before any insert, so the unique rule also governs the fixture's own
    // keys.
    Keys(std::initializer_list<const char*> keys, bool unique = false) : TIDArray(sizeof(CacheRecord), 4) {
        SetUnique(unique);
        int32_t value = 0;
        for (const char* key : keys) {
            const CacheRecord item = MakeItem(key, ++value);
            TIDArray::Insert(key, &item);
        }
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> out;
        // Reads positions in key order; the id inside each record shows which key sits where.
        for (int32_t i = 1; i <= NumItems(); ++i) out.emplace_back(Item<CacheRecord>(i).id);
        return out;
    }
};

// SucheID returns the 1-based position of a found key, and otherwise the negated position where
// the key would be inserted. With keys B, D, F, the key C would go at 2 and returns -2, and G
// would go at 4 and returns -4.
TEST(TIDArray, SucheIDFollowsTheSearchConvention) {
    struct Case {
        std::string sought;
        int32_t expected;
    };
    Keys keys({"F", "B", "D"});
    const Case cases[] = {
        {"A", -1},  {"B", 1}, {"C", -2}, {"D", 2},
        {"E", -3},  {"F", 3}, {"G", -4}, {"", -1}, // the empty key sorts first
        {"BA", -2},                                // a longer key after its prefix
        {"b", -4},                                 // case-sensitive: small letters after capitals
    };
    for (const Case& c : cases) EXPECT_EQ(keys.SucheID(c.sought), c.expected) << c.sought;

    // On an empty array any key returns -1. With the single key M, Z goes after it (-2) and A goes
    // before it (-1).
    Keys empty({});
    EXPECT_EQ(empty.SucheID("A"), -1);
    Keys one({"M"});
    EXPECT_EQ(one.SucheID("Z"), -2);
    EXPECT_EQ(one.SucheID("A"), -1);
    EXPECT_EQ(one.SucheID("M"), 1);
}

// Insert returns the position the new record took. dbo.b/x lands at 1, dbo.a/y sorts before it at
// 1, dbo.c/z goes after both at 3, and dbo.a/a goes before all of them at 1.
TEST(TIDArray, InsertKeepsRecordsWithTheirKeysInKeyOrder) {
    TIDArray array(sizeof(CacheRecord), 2);
    const char* keys[] = {"dbo.b/x", "dbo.a/y", "dbo.c/z", "dbo.a/a"};
    const int32_t positions[] = {1, 1, 3, 1};
    for (int i = 0; i < 4; ++i) {
        const CacheRecord item = MakeItem(keys[i], i);
        EXPECT_EQ(array.Insert(keys[i], &item), positions[i]) << keys[i];
    }
    const std::vector<std::string> expected{"dbo.a/a", "dbo.a/y", "dbo.b/x", "dbo.c/z"};
    for (int32_t i = 1; i <= 4; ++i)
        EXPECT_EQ(std::string(array.Item<CacheRecord>(i).id), expected[std::size_t(i - 1)]);

    // After the sorted inserts, position 3 holds dbo.b/x. SetItem replaces that record, and
    // SucheID on the same key finds the new value 99.
    CacheRecord changed = MakeItem("dbo.b/x", 99);
    array.SetItem(&changed, 3);
    EXPECT_EQ(array.Item<CacheRecord>(array.SucheID("dbo.b/x")).value, 99);
}

// With unique set, inserting an existing key returns that key's position and keeps the first
// record (value 2). Without unique, the new record goes in at 2, before the equal key, and pushes
// the old record to 3.
TEST(TIDArray, UniqueKeepsTheFirstRecord) {
    Keys keys({"A", "B", "C"}, true);
    const CacheRecord other = MakeItem("B", 42);
    EXPECT_EQ(keys.Insert("B", &other), 2);
    EXPECT_EQ(keys.NumItems(), 3);
    EXPECT_EQ(keys.Item<CacheRecord>(2).value, 2);

    Keys duplicates({"A", "B", "C"}, false);
    EXPECT_EQ(duplicates.Insert("B", &other), 2);
    EXPECT_EQ(duplicates.NumItems(), 4);
    EXPECT_EQ(duplicates.Item<CacheRecord>(2).value, 42);
    EXPECT_EQ(duplicates.Item<CacheRecord>(3).value, 2);
}

TEST(TIDArray, CaseRules) {
    struct Case {
        bool caseSensitive;
        std::string stored;
        std::string sought;
        bool found;
    };
    // Case-insensitive comparison covers ASCII letters and the umlauts Ä, Ö and Ü in these cases.
    // Case-sensitive comparison keeps ÖL and öl apart.
    const Case cases[] = {
        {false, "DBO.PARCELS/GEOM", "dbo.parcels/geom", true},
        {true, "DBO.PARCELS/GEOM", "dbo.parcels/geom", false},
        {false, "STRASSEN/ÄNDERUNG", "strassen/änderung", true},
        {false, "ÖL/Über", "öl/über", true},
        {true, "ÖL", "öl", false},
        {false, "STRASSE", "straße", false}, // ß has no capital here
    };
    for (const Case& c : cases) {
        // A fresh array per case. The case rule is set before the insert, so the stored key is
        // placed under that rule.
        TIDArray array(sizeof(CacheRecord), 4);
        array.SetCaseSensitive(c.caseSensitive);
        const CacheRecord item = MakeItem("x", 1);
        array.Insert(c.stored, &item);
        EXPECT_EQ(array.SucheID(c.sought) > 0, c.found) << c.stored << " / " << c.sought;
    }

    // Unique and case-insensitive: the second spelling is the same key.
    TIDArray array(sizeof(CacheRecord), 4);
    array.SetUnique(true);
    array.SetCaseSensitive(false);
    const CacheRecord first = MakeItem("Tab/Feld", 1);
    const CacheRecord second = MakeItem("TAB/FELD", 2);
    array.Insert("Tab/Feld", &first);
    // Returns the existing position 1 and leaves both the count and the first record's value
    // untouched.
    EXPECT_EQ(array.Insert("TAB/FELD", &second), 1);
    EXPECT_EQ(array.NumItems(), 1);
    EXPECT_EQ(array.Item<CacheRecord>(1).value, 1);
}

// Case-sensitive order puts the small b after the capitals. Switching to insensitive re-sorts the
// existing records to A, b, C, after which B finds b at 2.
TEST(TIDArray, SwitchingCaseRulesSortsTheKeysAgain) {
    Keys keys({"b", "A", "C"});
    EXPECT_EQ(keys.Ids(), (std::vector<std::string>{"A", "C", "b"}));
    keys.SetCaseSensitive(false);
    EXPECT_EQ(keys.Ids(), (std::vector<std::string>{"A", "b", "C"}));
    EXPECT_EQ(keys.SucheID("B"), 2);
}

// With B inserted three times, SucheIDBereich reports the first and last position of the run of
// equal keys, 2..4. For an absent key it returns false and sets both bounds to -1.
TEST(TIDArray, SucheIDBereich) {
    struct Case {
        std::string sought;
        bool found;
        int32_t anfang;
        int32_t ende;
    };
    Keys keys({"B", "A", "B", "B", "D"});
    const Case cases[] = {
        {"A", true, 1, 1}, {"B", true, 2, 4}, {"C", false, -1, -1}, {"D", true, 5, 5}, {"E", false, -1, -1},
    };
    for (const Case& c : cases) {
        int32_t anfang = 0;
        int32_t ende = 0;
        EXPECT_EQ(keys.SucheIDBereich(c.sought, anfang, ende), c.found) << c.sought;
        EXPECT_EQ(anfang, c.anfang) << c.sought;
        EXPECT_EQ(ende, c.ende) << c.sought;
    }
}

// The two keys share a 150-character prefix and differ only after it. Under unique both must still
// be kept, so the comparison has to look past the first 150 characters.
TEST(TIDArray, LongKeysStayDistinct) {
    const std::string prefix(150, 'k');
    const std::string first = prefix + "/first";
    const std::string second = prefix + "/second";
    TIDArray array(sizeof(CacheRecord), 4);
    array.SetUnique(true);
    const CacheRecord a = MakeItem("a", 1);
    const CacheRecord b = MakeItem("b", 2);
    EXPECT_EQ(array.Insert(first, &a), 1);
    EXPECT_EQ(array.Insert(second, &b), 2);
    EXPECT_EQ(array.NumItems(), 2);
    EXPECT_EQ(array.Item<CacheRecord>(array.SucheID(first)).value, 1);
    EXPECT_EQ(array.Item<CacheRecord>(array.SucheID(second)).value, 2);
    // The bare 150-character prefix is a key of its own, sorting before both.
    EXPECT_EQ(array.SucheID(prefix), -1);
    // Under unique the bare prefix is still a new key. It is inserted at 1, ahead of the two
    // longer keys.
    EXPECT_EQ(array.Insert(prefix, &a), 1);
    EXPECT_EQ(array.SucheID(prefix), 1);
}

// Index errors raise Exception for 0, -1 and one past the end. The keyless TArray inserts, reached
// through a base reference, raise std::logic_error and leave the keys as they were.
TEST(TIDArray, IndexErrorsAndKeylessInserts) {
    Keys keys({"A", "B"});
    CacheRecord item{};
    for (int32_t index : {0, -1, 3}) {
        EXPECT_THROW(keys.GetItem(&item, index), Exception) << index;
        EXPECT_THROW(keys.SetItem(&item, index), Exception) << index;
        EXPECT_THROW(keys.DeleteItem(index), Exception) << index;
    }
    TArray& base = keys;
    EXPECT_THROW(base.Insert(&item), std::logic_error);
    EXPECT_THROW(base.InsertAtIndex(&item, 1), std::logic_error);
    EXPECT_EQ(keys.Ids(), (std::vector<std::string>{"A", "B"}));
}

// TArray's access in storage order: no part of a TIDArray (compile time), and refused when
// reached through a TArray (run time), since the records sit in slots apart from the keys.
template <class A>
concept ReadsInStorageOrder = requires(const A& a, void* p) {
    a.LeseItem(p, 1);
};
template <class A>
concept WritesInStorageOrder = requires(A& a, const void* p) {
    a.SchreibeItem(p, 1);
};
template <class A>
concept RunsInStorageOrder = requires(const A& a) {
    a.template Bereich<CacheRecord>(1, 1);
};
template <class A>
concept ListsInStorageOrder = requires(const A& a) {
    a.template AlleSaetze<CacheRecord>();
};
template <class A>
concept AppendsWithoutAKey = requires(A& a, const CacheRecord& r) {
    a.Anhaengen(r);
};
template <class A>
concept SortsIndexRecords = requires(A& a) {
    a.SortiereInteger();
};

// Each pair requires that TArray has the member and TIDArray does not. The test stops compiling
// into a pass if a storage-order member becomes reachable by name on TIDArray.
TEST(TIDArray, StorageOrderAccessIsNoPartOfIt) {
    EXPECT_TRUE(ReadsInStorageOrder<TArray>);
    EXPECT_FALSE(ReadsInStorageOrder<TIDArray>);
    EXPECT_TRUE(WritesInStorageOrder<TArray>);
    EXPECT_FALSE(WritesInStorageOrder<TIDArray>);
    EXPECT_TRUE(RunsInStorageOrder<TArray>);
    EXPECT_FALSE(RunsInStorageOrder<TIDArray>);
    EXPECT_TRUE(ListsInStorageOrder<TArray>);
    EXPECT_FALSE(ListsInStorageOrder<TIDArray>);
    EXPECT_TRUE(AppendsWithoutAKey<TArray>);
    EXPECT_FALSE(AppendsWithoutAKey<TIDArray>);
    EXPECT_TRUE(SortsIndexRecords<TArray>);
    EXPECT_FALSE(SortsIndexRecords<TIDArray>);
}

// Pairs a readable name with one call made through a TArray reference.
struct StorageAccessCase {
    const char* name;
    std::function<void(TArray&)> access;
};

// gtest calls PrintTo to show a parameter in failure messages, so only the name is printed instead
// of the std::function.
void PrintTo(const StorageAccessCase& c, std::ostream* os) {
    *os << c.name;
}

// Each entry reaches one storage-order member through the base class. BereichReadOnly goes through
// the const overload via std::as_const.
const StorageAccessCase kStorageAccess[] = {
    {"LeseItem",
     [](TArray& a) {
         CacheRecord r{};
         a.LeseItem(&r, 1);
     }},
    {"SchreibeItem",
     [](TArray& a) {
         const CacheRecord r = MakeItem("Z", 9);
         a.SchreibeItem(&r, 1);
     }},
    {"Bereich", [](TArray& a) { a.Bereich<CacheRecord>(1, a.NumItems()); }},
    {"BereichReadOnly", [](TArray& a) { std::as_const(a).Bereich<CacheRecord>(1, a.NumItems()); }},
    {"AlleSaetze", [](TArray& a) { a.AlleSaetze<CacheRecord>(); }},
    {"Anhaengen", [](TArray& a) { a.Anhaengen(MakeItem("Z", 9)); }},
    {"SortiereDouble", [](TArray& a) { a.SortiereDouble(true); }},
    {"SortiereInteger", [](TArray& a) { a.SortiereInteger(); }},
    {"SucheInteger", [](TArray& a) { a.SucheInteger(1); }},
    {"SucheDouble", [](TArray& a) { a.SucheDouble(1.0, false, 0.0); }},
};

class StorageAccessTest : public ::testing::TestWithParam<StorageAccessCase> {};

TEST_P(StorageAccessTest, ThroughATArrayIsRefusedAndChangesNothing) {
    Keys keys({"C", "A", "B"}); // slots 1, 2, 3 hold C, A, B; the keys order them A, B, C
    TArray& base = keys;
    // Each call must raise std::logic_error, and afterwards the count, the key order and the
    // pairing of records with keys must be as before.
    EXPECT_THROW(GetParam().access(base), std::logic_error);
    EXPECT_EQ(keys.NumItems(), 3);
    EXPECT_EQ(keys.Ids(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(keys.Item<CacheRecord>(keys.SucheID("C")).value, 1) << "each record stays with its key";
}

// The generator turns each case's name into the test name suffix, so the names must stay distinct
// and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Operations, StorageAccessTest, ::testing::ValuesIn(kStorageAccess),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST(TIDArray, ClearEmptiesKeysAndRecords) {
    // Clear must also empty the key side: A is no longer found, and a new B goes to position 1 as
    // the only key.
    Keys keys({"A", "B", "C"}, true);
    keys.Clear();
    EXPECT_EQ(keys.NumItems(), 0);
    EXPECT_EQ(keys.SucheID("A"), -1);
    const CacheRecord item = MakeItem("B", 7);
    EXPECT_EQ(keys.Insert("B", &item), 1);
    EXPECT_EQ(keys.Ids(), (std::vector<std::string>{"B"}));
}

// Many inserts and deletes over several chunks, with duplicates: every position
// keeps answering the record that was inserted with its key.
TEST(TIDArray, RandomInsertsAndDeletesMatchASortedModel) {
    // The same seeded sequence runs twice, once with and once without unique. The fixed seed makes
    // any failure repeatable.
    for (const bool unique : {false, true}) {
        SCOPED_TRACE(unique);
        std::mt19937 rng(7);
        // 1501 possible keys over 6000 rounds give many repeats, so both duplicates and the unique
        // rule get exercised.
        std::uniform_int_distribution<int> keyPick(0, 1500);
        TIDArray array(sizeof(CacheRecord), 16);
        array.SetUnique(unique);
        std::vector<std::pair<std::string, int32_t>> model;
        int32_t next = 0;
        for (int round = 0; round < 6000; ++round) {
            // About two rounds in three insert and the rest delete. An empty model always inserts,
            // so DeleteItem is never called on an empty array.
            if (model.empty() || rng() % 3 != 0) {
                const std::string key = "s.t" + std::to_string(keyPick(rng)) + "/f";
                const CacheRecord item = MakeItem(key, ++next);
                const int32_t pos = array.Insert(key, &item);
                ASSERT_GE(pos, 1);
                ASSERT_LE(pos, int32_t(model.size()) + 1);
                const bool exists =
                    std::any_of(model.begin(), model.end(), [&](auto& e) { return e.first == key; });
                // Under unique, a repeated key must point at the existing entry and leave the
                // model unchanged.
                if (unique && exists) {
                    ASSERT_EQ(model[std::size_t(pos - 1)].first, key);
                    continue;
                }
                // The returned position must fit the sorted model: the key before it is not
                // larger, and the key at it is not smaller. Among equal keys, any place within
                // their run passes.
                if (pos > 1) {
                    ASSERT_LE(model[std::size_t(pos - 2)].first, key);
                }
                if (pos <= int32_t(model.size())) {
                    ASSERT_GE(model[std::size_t(pos - 1)].first, key);
                }
                // The model stores next, the value of the inserted record, so later reads can
                // check that each record stayed with its key.
                model.insert(model.begin() + (pos - 1), {key, next});
            } else {
                const int32_t pos = int32_t(rng() % model.size()) + 1;
                array.DeleteItem(pos);
                model.erase(model.begin() + (pos - 1));
            }
            ASSERT_EQ(array.NumItems(), int32_t(model.size()));
            // A full comparison every 500 rounds and in the final rounds keeps the test quick
            // while still checking the end state in detail.
            if (round % 500 == 0 || round > 5900) {
                for (int32_t i = 1; i <= array.NumItems(); ++i) {
                    const CacheRecord item = array.Item<CacheRecord>(i);
                    ASSERT_EQ(item.value, model[std::size_t(i - 1)].second) << "position " << i;
                    ASSERT_EQ(std::string(item.id), model[std::size_t(i - 1)].first);
                }
            }
        }
        while (array.NumItems() > 0) array.DeleteItem(1 + int32_t(rng() % std::size_t(array.NumItems())));
        EXPECT_EQ(array.SucheID("s.t1/f"), -1);
    }
}

} // namespace
} // namespace qz
