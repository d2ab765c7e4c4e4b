// The value lists of the get-selection command and the filters made from them: what is split,
// what is refused, and that every filter the filter engine reads selects exactly the values
// of the list on a small table.
#include "commands/orvada/holeauswahl/HAWerteListe.h"

#include "platform/dac/filter/FilterExpression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// HAWerte drops every empty item, whether leading, trailing or between separators, and HAEindeutig
// keeps the first occurrence of each value in its original order, so {"3","1","3","2","1"} becomes
// 3, 1, 2.
TEST(HAWerteTest, SplitsAtTheSeparatorAndSkipsEmptyItems) {
    // The leading and trailing tabs produce empty items at both ends, and these are dropped,
    // leaving only 10 and 20.
    EXPECT_THAT(HAWerte("\t10\t20\t", '\t'), ElementsAre("10", "20"));
    // An empty item in the middle no longer ends the list.
    EXPECT_THAT(HAWerte("a\t\tb\t\t\tc", '\t'), ElementsAre("a", "b", "c"));
    // An empty input and an input made only of separators both give an empty list, not a list
    // holding one empty item.
    EXPECT_THAT(HAWerte("", '\t'), ElementsAre());
    EXPECT_THAT(HAWerte("\t\t", '\t'), ElementsAre());
    // The separator is a parameter, so '|' splits exactly as the tab does.
    EXPECT_THAT(HAWerte("x|y", '|'), ElementsAre("x", "y"));
    EXPECT_THAT(HAEindeutig({"3", "1", "3", "2", "1"}), ElementsAre("3", "1", "2"));
}

// One row of the parameter table: a name for the test, the raw value, the kind of field, and the
// exact literal expected, where nullptr means HALiteral must refuse the value.
struct LiteralCase {
    const char* name;
    const char* value;
    THAFeldArt art;
    const char* literal; // nullptr: refused
};
// gtest calls this to print a parameter in failure output, and it prints only the case name.
void PrintTo(const LiteralCase& c, std::ostream* os) {
    *os << c.name;
}

class HALiteralTest : public ::testing::TestWithParam<LiteralCase> {};

// An accepted value must equal the expected literal character for character. A refused value must
// throw EHAWert, and its message must contain both the value in double quotes and the field name
// "NR".
TEST_P(HALiteralTest, BecomesALiteralOfTheFieldOrIsRefusedNamingValueAndField) {
    const LiteralCase& c = GetParam();
    if (c.literal) {
        EXPECT_EQ(HALiteral(c.value, c.art, "NR"), c.literal);
        return;
    }
    try {
        HALiteral(c.value, c.art, "NR");
        // This is reached only when HALiteral returned instead of throwing.
        FAIL() << "accepted " << c.value;
    } catch (const EHAWert& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::string("\"") + c.value + "\""));
        EXPECT_THAT(e.what(), HasSubstr("NR"));
    }
}

// Numbers pass unchanged only in a strict form: a space, a comma, a trailing point or a value
// outside double range, including the underflow 1e-400, refuses them. Text is wrapped in single
// quotes with inner quotes doubled, so "10" on a text field becomes '10'. A field of kind Andere
// refuses even "10". The lambda turns each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HALiteralTest,
    ::testing::Values(LiteralCase{"integer", "4711", THAFeldArt::Zahl, "4711"},
                      LiteralCase{"negative_decimal", "-12.5", THAFeldArt::Zahl, "-12.5"},
                      LiteralCase{"exponent", "1e3", THAFeldArt::Zahl, "1e3"},
                      LiteralCase{"or_injection", "1 OR 1=1", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"parenthesis_injection", "1) OR (1=1", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"comma_decimal", "1,5", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"text_on_number", "abc", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"blank_around_number", " 7", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"lone_point", "1.", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"out_of_double_range", "1e400", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"below_double_range", "1e-400", THAFeldArt::Zahl, nullptr},
                      LiteralCase{"quote_doubled", "O'Brien", THAFeldArt::Text, "'O''Brien'"},
                      LiteralCase{"injection_as_text", "x' OR '1'='1", THAFeldArt::Text,
                                  "'x'' OR ''1''=''1'"},
                      LiteralCase{"number_on_text", "10", THAFeldArt::Text, "'10'"},
                      LiteralCase{"date_field", "10", THAFeldArt::Andere, nullptr}),
    [](const ::testing::TestParamInfo<LiteralCase>& p) { return std::string(p.param.name); });

// Only the mapping is pinned: codes 2 to 7 give Zahl, 10 and 12 give Text, and the other listed
// codes give Andere. Streaming t names the failing code in the message.
TEST(HAFeldArtTest, NumbersTextsAndTheRest) {
    for (int t : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(HAFeldArt(t), THAFeldArt::Zahl) << t;
    for (int t : {10, 12}) EXPECT_EQ(HAFeldArt(t), THAFeldArt::Text) << t;
    for (int t : {1, 8, 11, 15, 32, 33}) EXPECT_EQ(HAFeldArt(t), THAFeldArt::Andere) << t;
}

// Names made of letters, digits and underscores that start with a letter pass unchanged. The
// keyword "in", a leading digit or a space puts the name in brackets, and an inner ']' is doubled,
// so "a]b" becomes "[a]]b]".
TEST(HAFilterSpalteTest, QuotesOnlyWhatTheFilterLanguageCannotReadAsAName) {
    EXPECT_EQ(HAFilterSpalte("NR"), "NR");
    EXPECT_EQ(HAFilterSpalte("gst_nr2"), "gst_nr2");
    EXPECT_EQ(HAFilterSpalte("in"), "[in]");
    EXPECT_EQ(HAFilterSpalte("2NR"), "[2NR]");
    EXPECT_EQ(HAFilterSpalte("Grund stück"), "[Grund stück]");
    EXPECT_EQ(HAFilterSpalte("a]b"), "[a]]b]");
}

// Literals of `count` numbers of `width` digits: their joined length is count*(width+1)-1.
std::vector<std::string> Numbers(std::size_t count, std::size_t width) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < count; ++i) {
        std::string s = std::to_string(i + 1);
        v.push_back(std::string(width - s.size(), '1') + s);
    }
    return v;
}

// Joins v[from], v[from+1] and so on with commas, with no comma before the first; a `from` at or
// past the end gives "".
std::string Joined(const std::vector<std::string>& v, std::size_t from = 0) {
    std::string s;
    for (std::size_t i = from; i < v.size(); ++i) s += (i > from ? "," : "") + v[i];
    return s;
}

TEST(HATeillistenTest, OneListUpToTheLimitThenCutsAtTheLastCommaAtOrBeforeIt) {
    // 3000 values of 4 digits: 14999 characters; one more digit on the last: 15000.
    std::vector<std::string> v = Numbers(3000, 4);
    // Only the last value grows to 5 characters, raising the joined length from 14999 to 15000.
    v.back() += "9";
    ASSERT_EQ(Joined(v).size(), 15000u);
    // A joined length of exactly 15000 still fits in one list, so the limit is inclusive.
    EXPECT_EQ(HATeillisten(v).size(), 1u);
    // 15001: the comma at character 14995 (after value 2999) is the last one at or before
    // 15000, so the first list ends there and the last value forms the second.
    v.back() += "9";
    ASSERT_EQ(Joined(v).size(), 15001u);
    const auto lists = HATeillisten(v);
    ASSERT_EQ(lists.size(), 2u);
    // The first list holds values 1 to 2999: 2999*5 characters of digits plus 2998 commas make
    // 14994.
    EXPECT_EQ(lists[0].size(), 14994u);
    EXPECT_EQ(lists[1], v.back());
    // Rejoining the two lists with a comma gives back the whole input, so no value is lost or cut
    // in two.
    EXPECT_EQ(lists[0] + "," + lists[1], Joined(v));
}

// A value longer than the limit is emitted alone. In w the value sits in the middle and separates
// "1" from "2", which land in lists of their own instead of being joined.
TEST(HATeillistenTest, AValueOverTheLimitGetsAListOfItsOwnAndTheCuttingGoesOn) {
    const std::string huge(15001, '7');
    const std::vector<std::string> v = {huge, "1", "2"};
    EXPECT_THAT(HATeillisten(v), ElementsAre(huge, "1,2"));
    const std::vector<std::string> w = {"1", huge, "2"};
    EXPECT_THAT(HATeillisten(w), ElementsAre("1", huge, "2"));
}

// Each value with its comma takes 6 characters. 2500 values join to 14999 characters and 2501
// would need 15005, so each list holds 2500 values and 60000 values need 24 lists.
TEST(HATeillistenTest, ALongListIsHandledInFullAndNoListPassesTheLimit) {
    // 300,000 characters and more: 60,000 values of 5 digits.
    const std::vector<std::string> v = Numbers(60000, 5);
    ASSERT_GE(Joined(v).size(), 300000u);
    const auto lists = HATeillisten(v);
    std::string all;
    for (const auto& l : lists) {
        EXPECT_LT(l.size(), QueryChunkLimit);
        all += (all.empty() ? "" : ",") + l;
    }
    EXPECT_EQ(all, Joined(v));
    EXPECT_EQ(lists.size(), 24u);
}

// No values give no lists at all, not one empty list.
TEST(HATeillistenTest, NoValuesNoLists) {
    EXPECT_TRUE(HATeillisten({}).empty());
}

// A small table: NR (number) and NAME (text) per row.
struct Row {
    double nr;
    std::string name;
};

// Parses the filter once and tests it against every row through a column lookup. "NR" resolves to
// the number, while "NAME" and "in" both resolve to the name, so a bracketed [in] column can be
// checked. Other columns give nullptr. The result is the set of matching row indices.
std::set<std::size_t> Selected(const std::string& filter, const std::vector<Row>& rows) {
    const auto expr = dac::FilterExpression::Parse(filter);
    std::set<std::size_t> hits;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ole::Variant nr = ole::Variant::FromR8(rows[i].nr);
        ole::Variant name = ole::Variant::FromString(rows[i].name);
        // The lambda refers to nr and name of this iteration, which live until Matches returns.
        const auto row = [&](std::string_view column) -> const VARIANT* {
            if (column == "NR") return &nr;
            if (column == "NAME" || column == "in") return &name;
            return nullptr;
        };
        if (expr.Matches(row)) hits.insert(i);
    }
    return hits;
}

TEST(HAFilterTest, FiltersSelectExactlyTheListedValues) {
    // The rows hold a quote, injection-like text, a comma inside a value, a negative decimal and
    // an empty name, so a filter that mis-splits or mis-quotes would select a wrong row.
    const std::vector<Row> rows = {{1, "O'Brien"}, {11, "Maier"}, {20, "1 OR 1=1"}, {-3.5, "a,b"}, {10, ""}};
    // Equality with 1 selects row 0 only, not 10 or 11.
    EXPECT_EQ(Selected(HAGleichFilter("NR", HALiteral("1", THAFeldArt::Zahl, "NR")), rows),
              (std::set<std::size_t>{0}));
    EXPECT_EQ(Selected(HAInFilter("NR", Joined({"11", "-3.5", "10"})), rows),
              (std::set<std::size_t>{1, 3, 4}));
    std::vector<std::string> texts;
    for (const char* t : {"O'Brien", "1 OR 1=1", "a,b"})
        texts.push_back(HALiteral(t, THAFeldArt::Text, "NAME"));
    // The literals 'O''Brien' and '1 OR 1=1' are 10 characters each and 'a,b' is 5. Any two of
    // them joined exceed the limit of 12, so each gets its own list and must select exactly one
    // row. The comma inside 'a,b' is not a split point.
    for (const auto& list : HATeillisten(texts, 12))
        EXPECT_EQ(Selected(HAInFilter("NAME", list), rows).size(), 1u) << list;
    // The joined list selects rows 0, 2 and 3, and not row 4 with its empty name.
    EXPECT_EQ(Selected(HAInFilter("NAME", Joined(texts)), rows), (std::set<std::size_t>{0, 2, 3}));
    // HAFilterSpalte turns "in" into "[in]", which the filter reads as a column name.
    EXPECT_EQ(Selected(HAGleichFilter(HAFilterSpalte("in"), "'Maier'"), rows), (std::set<std::size_t>{1}));
}

} // namespace
} // namespace qz
