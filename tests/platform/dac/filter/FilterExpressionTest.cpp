/*
 * Tests FilterExpression by parsing filter texts and running Matches over a small in-memory table,
 * then comparing the ids of the matching rows as one comma-joined string. Each Row maps
 * upper-cased column names to Variants, and Lookup turns a row into the FilterRow callback that
 * Matches reads columns through. Because Lookup upper-cases each requested name, column names in a
 * filter resolve whatever their case. Further tests cover case-insensitive matching, unknown
 * columns, the column list, every Variant kind, parse error messages, and limits on nesting, text
 * length and LIKE patterns.
 */
#include "platform/dac/filter/FilterExpression.h"

#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using qz::dac::EFilterError;
using qz::dac::FilterExpression;
using qz::dac::FilterOptions;
using qz::ole::Variant;

namespace {

// One fixture row: id is what Hits reports, and cells hold the values under upper-cased column
// names so that Lookup's upper-casing finds them.
struct Row {
    int id;
    std::map<std::string, Variant> cells; // upper-cased column name -> value
};

// Only ASCII a..z move, by 32, the ASCII distance between the cases, so UTF-8 bytes such as those
// of "ö" pass through unchanged; e.g. "IndexId" becomes "INDEXID".
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

Variant Text(const char* s) {
    return Variant::FromString(s);
}

// A VT_CY holds a 64-bit integer scaled by 10000, so 125000 is 12.5 and 30000 is 3, which the
// "Price = 12.5" and "Price = 3" cases rely on.
Variant Currency(int64_t scaled) {
    Variant v;
    v.vt = VT_CY;
    v.cyVal.int64 = scaled;
    return v;
}

// A metadata-like table with the value kinds the in-memory tables hold.
std::vector<Row> Fixture() {
    // Every row gets every column, so a null is an explicit Variant::Null and never an absent key;
    // an absent key is kept for the unknown-column test.
    auto row = [](int id, const char* type, const char* name, Variant key, Variant price, double ratio,
                  Variant note) {
        Row r{id, {}};
        r.cells["INDEXID"] = Variant::FromI4(id);
        r.cells["TABLETYPE"] = Text(type);
        r.cells["TABLENAME"] = Text(name);
        r.cells["ISKEYFIELD"] = std::move(key);
        r.cells["PRICE"] = std::move(price);
        r.cells["RATIO"] = Variant::FromR8(ratio);
        r.cells["NOTE"] = std::move(note);
        return r;
    };
    std::vector<Row> rows;
    // Row 10 has id 10 and a null price, so it separates numeric order from text order (e.g.
    // "IndexID LIKE '1%'" hits 1 and 10) and tests null handling on Price.
    rows.push_back(
        row(1, "INGRFeatures", "GFeatures", Variant::FromBool(true), Currency(125000), 0.5, Variant::Null()));
    rows.push_back(row(2, "GCoordSystemTable", "GCoordSystem", Variant::FromBool(false), Currency(30000), 1.0,
                       Text("O'Brien")));
    rows.push_back(
        row(3, "INGRFieldLookup", "FieldLookup", Variant::FromBool(true), Currency(0), -2.25, Text("Größe")));
    rows.push_back(row(10, "INGRAttributeProperties", "AttributeProperties", Variant::FromBool(false),
                       Variant::Null(), 1e10, Text("50%_off")));
    return rows;
}

// The callable captures the row by reference, so the row must outlive it; Hits uses it at once
// inside its loop. A nullptr result is how an unknown column reaches the filter.
qz::dac::FilterRow Lookup(const Row& r) {
    return [&r](std::string_view column) -> const VARIANT* {
        auto it = r.cells.find(Upper(column));
        return it == r.cells.end() ? nullptr : &it->second;
    };
}

// Ids are appended in fixture order with no spaces, so rows 1 and 3 give "1,3" and no match gives
// "". The default options compare text by case; FilterOptions{true} is passed where case must be
// ignored.
std::string Hits(const FilterExpression& e, const std::vector<Row>& rows, FilterOptions options = {}) {
    std::string ids;
    for (const Row& r : rows)
        if (e.Matches(Lookup(r), options)) ids += (ids.empty() ? "" : ",") + std::to_string(r.id);
    return ids;
}

// One filter text and the Hits string it must produce on the fixture.
struct Case {
    const char* text;
    const char* hits;
};

// From these cases, a boolean true equals -1, '-1' and True, a text holding a number compares with
// a number, and "Ratio > IndexID" compares two columns per row (only row 10, with 1e10 > 10,
// holds).
TEST(FilterExpression, SelectsTheRowsOfEachExpression) {
    const Case cases[] = {
        // what the data server and the commands send for metadata tables
        {"TableType = 'GCoordSystemTable'", "2"},
        {"IsKeyField = '-1'", "1,3"},
        {"IsKeyField = -1", "1,3"},
        {"IsKeyField = True", "1,3"},
        {"IsKeyField = 'false'", "2,10"},
        {"TableName = 'FieldLookup' and IndexID = 3", "3"},
        {"IndexID = '3'", "3"},
        {"\"TableName\" = 'GFeatures'", "1"},
        {"[tablename] = 'GFeatures'", "1"},
        // comparisons
        {"IndexID <> 2", "1,3,10"},
        {"IndexID != 2", "1,3,10"},
        {"IndexID < 3", "1,2"},
        {"IndexID <= 3", "1,2,3"},
        {"IndexID > 3", "10"},
        {"IndexID >= 3", "3,10"},
        {"3 < IndexID", "10"},
        {"IndexID = 3.0", "3"},
        {"IndexID = 3.5", ""},
        {"Ratio = .5", "1"},
        {"Ratio < -2", "3"},
        {"Ratio = 1e10", "10"},
        {"Ratio > IndexID", "10"},
        {"Ratio < IndexID", "1,2,3"},
        {"Price = 12.5", "1"},
        {"Price = 3", "2"},
        {"Price > 0", "1,2"},
        // strings compare by code unit: digits before capitals before small letters
        {"TableName < 'GFeatures'", "2,3,10"},
        {"TableName = 'gfeatures'", ""},
        {"Note = 'O''Brien'", "2"},
        {"Note = 'Größe'", "3"},
        {"TableType = 3", ""}, // a text that is no number never compares with one
        // null: unknown, so neither = nor <> holds, and NOT keeps it unknown
        {"Note IS NULL", "1"},
        {"Note IS NOT NULL", "2,3,10"},
        {"Note <> 'x'", "2,3,10"},
        {"NOT Note = 'x'", "2,3,10"},
        {"Price IS NULL OR Price < 1", "3,10"},
        {"NOT (Price > 1)", "3"},
        // LIKE
        {"TableType LIKE 'INGR%'", "1,3,10"},
        {"TableType NOT LIKE 'INGR%'", "2"},
        {"TableName LIKE '%Coord%'", "2"},
        {"TableName LIKE 'G_eatures'", "1"},
        {"TableName LIKE 'G%s'", "1"},
        {"TableName LIKE '%'", "1,2,3,10"},
        {"TableName LIKE 'g%'", ""},
        {"Note LIKE '50%'", "10"},
        {"Note LIKE '%a%b'", ""},
        {"IndexID LIKE '1%'", "1,10"},
        {"Note LIKE '%'", "2,3,10"},
        // IN
        {"IndexID IN (1, 3, 99)", "1,3"},
        {"IndexID NOT IN (1, 3)", "2,10"},
        {"TableName IN ('GFeatures', 'FieldLookup')", "1,3"},
        {"Note NOT IN ('x')", "2,3,10"},
        // logic and precedence: AND binds tighter than OR
        {"IndexID = 1 OR IndexID = 2 AND IsKeyField = 0", "1,2"},
        {"(IndexID = 1 OR IndexID = 2) AND IsKeyField = 0", "2"},
        {"NOT IndexID = 1 AND NOT IndexID = 2", "3,10"},
        {"NOT NOT IndexID = 1", "1"},
        {"((((IndexID = 10))))", "10"},
        {"  indexid\t=\r\n10  ", "10"},
        {"tabletype like 'INGR%' and not tablename in ('FieldLookup')", "1,10"},
    };
    // Built once and shared by all cases, since Matches only reads the rows.
    const auto rows = Fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Parse throws EFilterError on a text it refuses, so any case that fails to parse fails
        // the test here.
        EXPECT_EQ(Hits(FilterExpression::Parse(c.text), rows), c.hits);
    }
}

// With case ignored, 'gRöße' still finds 'Größe', so folding covers ö as well as ASCII letters,
// while 'GRÖSSE' does not, since ß is not folded to "SS".
TEST(FilterExpression, IgnoresCaseOnlyWhenAsked) {
    const Case cases[] = {
        {"TableName = 'gfeatures'", "1"}, {"TableType LIKE 'ingr%'", "1,3,10"},
        {"Note = 'GRÖSSE'", ""}, // ß has no single-letter capital
        {"Note = 'gRöße'", "3"},          {"TableName IN ('fieldlookup')", "3"},
    };
    const auto rows = Fixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hits(FilterExpression::Parse(c.text), rows, FilterOptions{true}), c.hits);
    }
}

// Only row 1 makes the first AND term true, so rows 2, 3 and 10 check that a false left side does
// not let the missing column go unnoticed. The message must name the column as written, quoted as
// 'Missing'.
TEST(FilterExpression, UnknownColumnFailsOnEveryRow) {
    const auto rows = Fixture();
    // The unknown column sits behind a term that is false on most rows.
    auto e = FilterExpression::Parse("IndexID = 1 AND Missing = 2");
    for (const Row& r : rows) {
        try {
            e.Matches(Lookup(r));
            ADD_FAILURE() << "row " << r.id << " matched without its column";
        } catch (const EFilterError& ex) {
            EXPECT_NE(std::string(ex.what()).find("'Missing'"), std::string::npos) << ex.what();
        }
    }
}

// "a" and "[A]" count as one column, listed once under the first spelling, so names compare
// ignoring case. The quotes of "\"b\".c" are dropped to give "b.c", which stays distinct from "b".
// Text gives the input back unchanged.
TEST(FilterExpression, ListsItsColumnsOnce) {
    auto e = FilterExpression::Parse("a = 1 OR [A] = 2 OR \"b\".c = 3 OR b = a");
    EXPECT_EQ(e.Columns(), (std::vector<std::string>{"a", "b.c", "b"}));
    EXPECT_EQ(e.Text(), "a = 1 OR [A] = 2 OR \"b\".c = 3 OR b = a");
}

TEST(FilterExpression, ReadsEveryKindOfVariant) {
    Variant i8 = Variant::FromI8(INT64_MAX);
    Variant ui8;
    ui8.vt = VT_UI8;
    ui8.ullVal = UINT64_MAX;
    LONG target = 42;
    Variant byref;
    byref.vt = VT_I4 | VT_BYREF;
    byref.plVal = &target;
    Variant inner = Variant::FromString("abc");
    Variant byrefVariant;
    byrefVariant.vt = VT_VARIANT | VT_BYREF;
    byrefVariant.pvarVal = &inner;
    Variant dec;
    VariantSetDecimal(dec, DECIMAL{0, 2, DECIMAL_NEG, 0, 1250}); // -12.50
    Variant date = Variant::FromDate(45000.5);
    Variant empty;
    Variant bytes = Variant::FromBytes("ab", 2);
    Variant ui1;
    ui1.vt = VT_UI1;
    ui1.bVal = 200;

    // The keys are upper-case because the lookup below upper-cases each requested name.
    std::map<std::string, const VARIANT*> row{
        {"I8", &i8},   {"UI8", &ui8}, {"REF", &byref},   {"REFV", &byrefVariant},
        {"DEC", &dec}, {"DT", &date}, {"EMPTY", &empty}, {"BYTES", &bytes},
        {"UI1", &ui1}};
    auto lookup = [&](std::string_view c) -> const VARIANT* {
        auto it = row.find(Upper(c));
        return it == row.end() ? nullptr : it->second;
    };
    // UINT64_MAX must compare above INT64_MAX rather than wrap to -1, and the literal
    // -9223372036854775808, which is INT64_MIN, must parse as a number.
    const std::pair<const char*, bool> cases[] = {
        {"I8 = 9223372036854775807", true},
        {"I8 > 9223372036854775806", true}, // exact, not through double
        {"UI8 > 9223372036854775807", true},
        {"REF = 42", true},
        {"REFV = 'abc'", true},
        {"DEC = -12.5", true},
        {"DT > 45000 AND DT < 45001", true},
        {"EMPTY IS NULL", true},
        {"BYTES = 'ab' OR BYTES <> 'ab' OR BYTES LIKE '%'", false}, // arrays never compare
        {"BYTES IS NOT NULL", true},
        {"UI1 = 200", true},
        {"-9223372036854775808 < I8", true},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        // A plain lambda serves as the row, and the default options are used.
        EXPECT_EQ(FilterExpression::Parse(text).Matches(lookup), expected);
    }
}

// Each text must throw EFilterError whose message contains the fragment. Positions count from 1:
// "" reports position 1, "a = 'x" reports 5 where the quote opens, and "a = 1; ..." reports 6 at
// the ';'. The embedded NUL case gives the length 15 explicitly so the '\0' reaches the parser. In
// the long-token case the message keeps 31 x's and four ü, then "...", dropping the fifth ü whole
// rather than splitting its two bytes.
TEST(FilterExpression, RefusesBadTextsCleanly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "expected a column or value, found end of text at position 1"},
        {"   ", "found end of text"},
        {"a = ", "found end of text"},
        {"a = 'x", "unterminated string at position 5"},
        {"a = 'x'' ", "unterminated string"},
        {"[a = 1", "unterminated name"},
        {"\"a = 1", "unterminated name"},
        {"[] = 1", "empty name"},
        {"a = 1; DROP TABLE GAliasTable", "unexpected ';' at position 6"},
        {"a = 'x' -- comment", "unexpected '-'"},
        {"a = 1 /* x */", "unexpected '/'"},
        {"(a = 1", "expected ')', found end of text"},
        {"a = 1)", "unexpected ')'"},
        {"((a = 1)", "expected ')'"},
        {"a = = 1", "expected a column or value, found '='"},
        {"a == 1", "expected a column or value, found '='"},
        {"a 1", "expected a comparison, LIKE, IN or IS, found '1'"},
        {"a", "expected a comparison"},
        {"a AND b", "expected a comparison"},
        {"a IS 1", "expected NULL, found '1'"},
        {"a IS NULLX", "expected NULL, found 'NULLX'"},
        {"a NOT = 1", "expected LIKE or IN"},
        {"a LIKE 5", "LIKE needs a text pattern"},
        {"a IN ()", "expected a column or value, found ')'"},
        {"a IN (1,)", "found ')'"},
        {"a IN 1", "expected '('"},
        {"a = NULL", "expected a column or value, found 'NULL'"},
        {"AND = 1", "found 'AND'"},
        {"a = 12abc", "malformed number"},
        {"a = 1e999999", "number out of range"},
        {"a = --1", "expected a number"},
        {"a. = 1", "expected a name after '.'"},
        {"a = 1 OR", "found end of text"},
        {"NOT", "found end of text"},
        {"a = @x", "unexpected '@'"},
        {std::string("a = 1\0 OR b = 2", 15), "unexpected character 0"},
        {"a ! 1", "unexpected '!'"},
        {"a = 'x' 'y'", "unexpected 'y' at position 9"},
        // a long token is cut short, never inside a UTF-8 character
        {"a = 1 " + std::string(31, 'x') + "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc" +
             std::string(5000, 'y'),
         "unexpected '" + std::string(31, 'x') + "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc...' at position 7"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            FilterExpression::Parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const EFilterError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// MaxDepth bounds both parentheses and NOT: limit levels of either pass and limit+1 parentheses
// fail. Each "NOT (" level counts twice, so limit/2+1 of them already exceed the bound.
TEST(FilterExpression, BoundsNestingAndLength) {
    const int limit = FilterExpression::MaxDepth;
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += "a = 1";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    const Variant one = Variant::FromI4(1);
    // Every column of this row is 1.
    auto row = [&](std::string_view) -> const VARIANT* { return &one; };

    EXPECT_TRUE(FilterExpression::Parse(nested(limit, "(", ")")).Matches(row));
    EXPECT_TRUE(FilterExpression::Parse(nested(limit, "NOT ", "")).Matches(row));
    EXPECT_THROW(FilterExpression::Parse(nested(limit + 1, "(", ")")), EFilterError);
    EXPECT_THROW(FilterExpression::Parse(nested(limit / 2 + 1, "NOT (", ")")), EFilterError);
    EXPECT_THROW(FilterExpression::Parse(nested(100000, "(", ")")), EFilterError);
    EXPECT_THROW(FilterExpression::Parse(nested(100000, "NOT ", "")), EFilterError);
    EXPECT_THROW(FilterExpression::Parse(std::string(100000, '(')), EFilterError);

    // Long AND/OR chains are not nesting.
    std::string chain = "a = 1";
    // The chain starts with OR because i = 0 gives i % 2 == 0. It reads as a = 1 OR (a = 2 AND a =
    // 1) OR ..., so it is true through its first term.
    for (int i = 0; i < 20000; ++i) chain += i % 2 ? " AND a = 1" : " OR a = 2";
    EXPECT_TRUE(FilterExpression::Parse(chain).Matches(row));

    // A long literal is fine up to the text limit, refused beyond it.
    std::string big(FilterExpression::MaxTextLength - 10, 'x');
    Variant bigValue = Variant::FromString(big);
    auto bigRow = [&](std::string_view) -> const VARIANT* { return &bigValue; };
    EXPECT_TRUE(FilterExpression::Parse("a = '" + big + "'").Matches(bigRow));
    EXPECT_THROW(FilterExpression::Parse("a = '" + big + std::string(20, 'x') + "'"), EFilterError);
    // Whether length or range stops it, a 500000-digit mantissa with e999 must be refused.
    EXPECT_THROW(FilterExpression::Parse("a = " + std::string(500000, '9') + "e999"), EFilterError);
    // Three hundred nines overflow every integer type but fit a double near 1e300, so 1 < it
    // holds.
    EXPECT_TRUE(FilterExpression::Parse("a < " + std::string(300, '9')).Matches(row)); // read as a double
}

// 200 "%a" wildcards and a final "%b" against 20000 a's cannot match, since there is no b. A
// matcher that retries every split of the text for each % would take exponential time; the test
// only finishes if it does not.
TEST(FilterExpression, LikeDoesNotBlowUpOnManyWildcards) {
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "%a";
    pattern += "%b";
    Variant text = Variant::FromString(std::string(20000, 'a'));
    auto row = [&](std::string_view) -> const VARIANT* { return &text; };
    EXPECT_FALSE(FilterExpression::Parse("a LIKE '" + pattern + "'").Matches(row));
}

} // namespace
