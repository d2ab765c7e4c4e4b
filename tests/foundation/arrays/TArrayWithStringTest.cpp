/*
 * Tests TArrayWithString, which pairs each 1-based record with a text that moves with it on
 * insert, delete and set. Texts is a fixture holding records 1..3 with texts t1..t3, and Contents
 * reads every position back as a (record, text) pair through GetItem. A table of changes checks
 * the resulting pairs. Further tests check that index errors leave both parts untouched and that
 * Clear drops the old texts.
 */
#include "foundation/arrays/TArrayWithString.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qz {
namespace {

using Pairs = std::vector<std::pair<int32_t, std::string>>;

// Kept at namespace scope so the capture-less lambdas in the case table can take their addresses.
const int32_t kNeun = 9;
const int32_t kAcht = 8;

Pairs Contents(const TArrayWithString& array) {
    Pairs out;
    for (int32_t i = 1; i <= array.NumItems(); ++i) {
        int32_t record = 0;
        std::string text;
        array.GetItem(&record, text, i);
        out.emplace_back(record, text);
    }
    return out;
}

struct Texts : TArrayWithString {
    Texts() : TArrayWithString(sizeof(int32_t), 2) {
        // Each record i gets the text t<i>, so any mix-up in the pairing shows in the expected
        // pairs.
        for (int32_t i = 1; i <= 3; ++i) Insert(&i, "t" + std::to_string(i));
    }
};

TEST(TArrayWithString, TextsStayWithTheirRecords) {
    struct Case {
        const char* what;
        // A plain function pointer, which the capture-less lambdas in the table convert to.
        void (*change)(TArrayWithString&);
        Pairs expected;
    };
    // Index rules follow TArray: 0 does nothing, and an index far past the end appends. The
    // record-only overloads give a new record an empty text, but SetItem without a text keeps the
    // old one.
    const Case cases[] = {
        {"insert in front",
         [](TArrayWithString& a) { a.InsertAtIndex(&kNeun, "neu", 1); },
         {{9, "neu"}, {1, "t1"}, {2, "t2"}, {3, "t3"}}},
        {"insert inside",
         [](TArrayWithString& a) { a.InsertAtIndex(&kNeun, "neu", 3); },
         {{1, "t1"}, {2, "t2"}, {9, "neu"}, {3, "t3"}}},
        {"insert far beyond the end appends",
         [](TArrayWithString& a) { a.InsertAtIndex(&kNeun, "neu", 50); },
         {{1, "t1"}, {2, "t2"}, {3, "t3"}, {9, "neu"}}},
        {"insert at 0 does nothing",
         [](TArrayWithString& a) { a.InsertAtIndex(&kNeun, "neu", 0); },
         {{1, "t1"}, {2, "t2"}, {3, "t3"}}},
        {"record-only insert gets an empty text",
         [](TArrayWithString& a) { a.InsertAtIndex(&kNeun, 2); },
         {{1, "t1"}, {9, ""}, {2, "t2"}, {3, "t3"}}},
        {"record-only append gets an empty text",
         [](TArrayWithString& a) { a.Insert(&kNeun); },
         {{1, "t1"}, {2, "t2"}, {3, "t3"}, {9, ""}}},
        {"delete", [](TArrayWithString& a) { a.DeleteItem(2); }, {{1, "t1"}, {3, "t3"}}},
        {"set",
         [](TArrayWithString& a) { a.SetItem(&kAcht, "acht", 3); },
         {{1, "t1"}, {2, "t2"}, {8, "acht"}}},
        {"record-only set keeps the text",
         [](TArrayWithString& a) { a.SetItem(&kAcht, 1); },
         {{8, "t1"}, {2, "t2"}, {3, "t3"}}},
    };
    for (const Case& c : cases) {
        Texts array;
        c.change(array);
        EXPECT_EQ(Contents(array), c.expected) << c.what;
    }
}

TEST(TArrayWithString, IndexErrorsTouchNothing) {
    Texts array;
    int32_t record = 5;
    // Values other than the defaults in record and text show that a raising GetItem writes neither
    // output.
    std::string text = "unverändert";
    for (int32_t index : {0, 4}) {
        EXPECT_THROW(array.GetItem(&record, text, index), Exception);
        EXPECT_THROW(array.SetItem(&record, "x", index), Exception);
        EXPECT_THROW(array.DeleteItem(index), Exception);
    }
    EXPECT_EQ(record, 5);
    EXPECT_EQ(text, "unverändert");
    EXPECT_EQ(Contents(array), (Pairs{{1, "t1"}, {2, "t2"}, {3, "t3"}}));
}

// Two inserts after Clear must land at 1 and 2 with only their own texts, so none of t1..t3 may
// survive.
TEST(TArrayWithString, ClearDropsTheTexts) {
    Texts array;
    array.Clear();
    const int32_t v = 4;
    array.Insert(&v, "vier");
    array.Insert(&v, "fünf");
    EXPECT_EQ(Contents(array), (Pairs{{4, "vier"}, {4, "fünf"}}));
}

} // namespace
} // namespace qz
