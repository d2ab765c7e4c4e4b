// The difference engine's walk pieces: the side a key pair belongs to, the order check, and
// the filter that reopens the target on the record to delete, as the host's pipe receives it.
#include "commands/topology/capturedifferences/GMFeatureDifferences.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace qz {
namespace {

using ole::Variant;

// One golden row: the key field, its value, whether the key column is numeric, and the exact
// filter text expected. The name also labels the case.
struct FilterCase {
    const char* name;
    const char* keyField;
    Variant key;
    bool numeric;
    const char* expected;
};

// gtest finds this overload and prints a failing row by its name rather than by the bytes of the
// Variant.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteFilterTest : public ::testing::TestWithParam<FilterCase> {
protected:
    // The users' settings write "1,5": the filter must not.
    void SetUp() override {
        // The separator is process-wide, so it is saved before the comma is set, and TearDown
        // restores it. Otherwise the comma would leak into later tests.
        saved_ = rtl::FormatSettings().DecimalSeparator;
        rtl::FormatSettings().DecimalSeparator = ',';
    }
    void TearDown() override { rtl::FormatSettings().DecimalSeparator = saved_; }
    char saved_ = '.';
};

TEST_P(DeleteFilterTest, GoldenText) {
    // Each row is compared as exact text, so spacing, quoting and digit count all matter.
    EXPECT_EQ(DeleteFilter(GetParam().keyField, GetParam().key, GetParam().numeric), GetParam().expected);
}

// 9007199254740993 is above 2^53 and has no exact double, so it must be printed from the integer.
// 0.1 + 0.2 needs all seventeen digits to round-trip. A quote inside a text value is doubled. A
// field name that is not a plain identifier is wrapped in double quotes with its inner quotes
// doubled. A number under a text key is quoted.
INSTANTIATE_TEST_SUITE_P(
    Filters, DeleteFilterTest,
    ::testing::Values(
        FilterCase{"Integer", "ID", Variant::FromI4(4), true, "ID = 4"},
        FilterCase{"LargeInteger", "ID", Variant::FromI8(9007199254740993LL), true, "ID = 9007199254740993"},
        FilterCase{"DecimalUnderGermanSettings", "FLAECHE", Variant::FromR8(1.5), true, "FLAECHE = 1.5"},
        FilterCase{"RoundTripPrecision", "WERT", Variant::FromR8(0.1 + 0.2), true,
                   "WERT = 0.30000000000000004"},
        FilterCase{"Text", "NAME", Variant::FromString("Parz 12"), false, "NAME = 'Parz 12'"},
        FilterCase{"QuoteCannotEndTheLiteral", "NAME", Variant::FromString("x' OR '1'='1"), false,
                   "NAME = 'x'' OR ''1''=''1'"},
        FilterCase{"NumberInATextKey", "NAME", Variant::FromR8(2.5), false, "NAME = '2.5'"},
        FilterCase{"OddKeyName", "Grund \"stück\"", Variant::FromString("a"), false,
                   "\"Grund \"\"stück\"\"\" = 'a'"},
        FilterCase{"KeyNameStartingWithADigit", "1ID", Variant::FromI4(1), true, "\"1ID\" = 1"}),
    [](const auto& p) { return std::string(p.param.name); });

// Null or empty keys, text that is not a number for a numeric key, and NaN each throw Exception
// instead of producing a filter.
TEST(DeleteFilter, RefusesKeysThatSelectNothingOrAnything) {
    EXPECT_THROW(DeleteFilter("ID", Variant::Null(), true), Exception);
    EXPECT_THROW(DeleteFilter("NAME", Variant(), false), Exception);
    EXPECT_THROW(DeleteFilter("ID", Variant::FromString("1 OR 1=1"), true), Exception);
    EXPECT_THROW(DeleteFilter("ID", Variant::FromR8(std::numeric_limits<double>::quiet_NaN()), true),
                 Exception);
}

// Source keys 1, 2, 3 against target keys 1, 3, 4: what the walk does at each step.
TEST(CompareKeys, WalkPairsUpdatesInsertsAndDeletes) {
    const std::vector<int> quelle = {1, 2, 3}, ziel = {1, 3, 4};
    std::size_t q = 0, z = 0;
    std::vector<std::string> schritte;
    // The loop runs until both lists are done; an exhausted side passes an empty Variant together
    // with its end flag.
    while (q < quelle.size() || z < ziel.size()) {
        const bool zEof = z == ziel.size(), qEof = q == quelle.size();
        const Variant kz = zEof ? Variant() : Variant::FromI4(ziel[z]);
        const Variant kq = qEof ? Variant() : Variant::FromI4(quelle[q]);
        // The result is 0 for equal keys (update, both advance), 1 when the target is lower or the
        // source has ended (delete the target), and 2 when the source is lower (insert). Trace:
        // 1/1 gives 0; 3 against 2 gives 2; 3/3 gives 0; with the source done, 4 gives 1.
        switch (CompareKeys(zEof, qEof, kz, kq)) {
        case 0: schritte.push_back("update " + std::to_string(ziel[z])), ++z, ++q; break;
        case 1: schritte.push_back("delete " + std::to_string(ziel[z])), ++z; break;
        case 2: schritte.push_back("insert " + std::to_string(quelle[q])), ++q; break;
        }
    }
    EXPECT_EQ(schritte, (std::vector<std::string>{"update 1", "insert 2", "update 3", "delete 4"}));
}

TEST(CompareKeys, TextsInTheSortPipesOrder) {
    // Mixed case: "B" sorts before "a", so a target at "a" is past a source at "B".
    EXPECT_EQ(CompareKeys(false, false, Variant::FromString("a"), Variant::FromString("B")), 2);
    EXPECT_EQ(CompareKeys(false, false, Variant::FromString("O'Brien"), Variant::FromString("O'Brien")), 0);
    // Null against a value: the null key comes first.
    EXPECT_EQ(CompareKeys(false, false, Variant::Null(), Variant::FromI4(1)), 1);
}

// A key sequence fed to one TKeyFolge, its eindeutig flag, and whether an Exception is expected.
struct FolgeCase {
    const char* name;
    std::vector<Variant> keys;
    bool eindeutig;
    bool endsTheRun;
};

void PrintTo(const FolgeCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFolgeTest : public ::testing::TestWithParam<FolgeCase> {};

TEST_P(KeyFolgeTest, LowerOrRepeatedKeysEndTheRun) {
    // One checker per case, so the previous key carries only across Pruefe calls within that case.
    TKeyFolge folge("Zielklasse", GetParam().eindeutig);
    bool raised = false;
    // The first failing Pruefe stops the feed; only whether any call threw is checked.
    try {
        for (const Variant& k : GetParam().keys) folge.Pruefe(k);
    } catch (const Exception&) {
        raised = true;
    }
    EXPECT_EQ(raised, GetParam().endsTheRun);
}

// A repeated key fails only when eindeutig is true. "b" then "B" fails because, as CompareKeys
// ranks them, "B" sorts before "b", so the second key is lower.
INSTANTIATE_TEST_SUITE_P(
    Runs, KeyFolgeTest,
    ::testing::Values(
        FolgeCase{"Ascending", {Variant::FromI4(1), Variant::FromI4(2), Variant::FromI4(10)}, true, false},
        FolgeCase{"LowerKey", {Variant::FromI4(1), Variant::FromI4(3), Variant::FromI4(2)}, false, true},
        FolgeCase{"RepeatedWhileInsertingOrDeleting", {Variant::FromI4(1), Variant::FromI4(1)}, true, true},
        FolgeCase{"RepeatedOtherwise", {Variant::FromI4(1), Variant::FromI4(1)}, false, false},
        FolgeCase{"CollationDisagrees", {Variant::FromString("b"), Variant::FromString("B")}, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
