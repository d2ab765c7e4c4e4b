// The expansion of the schema templates, the declared-type rule of side columns and the
// time stamps a GeoPackage records.
#include "backends/geopackage/GPSchemaTemplates.h"
#include "backends/geopackage/GPTimestamps.h"
#include "backends/geopackage/GeoPackage.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <ctime>

namespace qz {
namespace {

// Tests how schema templates expand, how identifiers are quoted, which declared column types count
// as a match, and how time stamps are written. Each ExpandCase row feeds the Expand test. That
// test expands the row's template with its table, the key column "fid" and its column, then
// compares the result with the expected SQL. The DeclaredType and GPTimestamps tests check their
// functions against fixed cases in the same way.
struct ExpandCase {
    const char* name;
    const char* templateText;
    const char* table;
    const char* column;
    const char* expected;
};
void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.name;
}

class Expand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, NamesBecomeOneQuotedIdentifier) {
    const ExpandCase& c = GetParam();
    // The key is always "fid", so each <i> in a template expands to "fid", as in DotAndBlank.
    EXPECT_EQ(ExpandTemplate(c.templateText, c.table, "fid", c.column), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    GeoPackage, Expand,
    ::testing::Values(
        ExpandCase{"PlainNames", GPTemplate::DropRTreeTable, "t", "g", "DROP TABLE IF EXISTS \"rtree_t_g\""},
        ExpandCase{"DotAndBlank", "DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>", "my.parcels x", "geom",
                   "DELETE FROM \"rtree_my.parcels x_geom\" WHERE id = OLD.\"fid\""},
        ExpandCase{"QuotesAndBrackets", "CREATE TRIGGER rtree_<t>_<c>_delete AFTER DELETE ON <t>", "a\"b [c]",
                   "g'", "CREATE TRIGGER \"rtree_a\"\"b [c]_g'_delete\" AFTER DELETE ON \"a\"\"b [c]\""},
        ExpandCase{"LiteralStaysALiteral", "WHERE table_name = '<t>'", "x'); DROP TABLE y; --", "",
                   "WHERE table_name = 'x''); DROP TABLE y; --'"},
        ExpandCase{"WordsWithoutPlaceholdersStay", "NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>)", "t", "g",
                   "NEW.\"g\" NOTNULL AND NOT ST_IsEmpty(NEW.\"g\")"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GPQuoteIdent, RefusesNulAndDoublesQuotes) {
    EXPECT_EQ(GPQuoteIdent("a\"b"), "\"a\"\"b\"");
    // The string is built with an explicit length so that the NUL stays in the name.
    EXPECT_THROW(GPQuoteIdent(std::string("a\0b", 3)), EConvertError);
    EXPECT_THROW(ExpandTemplate(GPTemplate::RTreeTable, std::string("t\0", 2), "fid", "g"), EConvertError);
}

struct TypeCase {
    const char* expected;
    const char* declared;
    bool matches;
};
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.expected << " vs '" << c.declared << "'";
}

class DeclaredType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DeclaredType, MatchesWholeNamesOnly) {
    EXPECT_EQ(TGeoPackage::DeclaredTypeMatches(GetParam().expected, GetParam().declared), GetParam().matches);
}

// The cases show that INTEGER accepts int, BIGINT and "unsigned big int" but not NUMERIC. TEXT
// accepts clob but not VARCHAR or TEXT(10), and BLOB does not match BLOB.
INSTANTIATE_TEST_SUITE_P(
    GeoPackage, DeclaredType,
    ::testing::Values(TypeCase{"INTEGER", "int", true}, TypeCase{"INTEGER", "BIGINT", true},
                      TypeCase{"INTEGER", "unsigned big int", true}, TypeCase{"INTEGER", "NUMERIC", false},
                      TypeCase{"REAL", "Double", true}, TypeCase{"REAL", "DOUBLE PRECISION", true},
                      TypeCase{"REAL", "INTEGER", false}, TypeCase{"TEXT", "clob", true},
                      TypeCase{"TEXT", "VARCHAR", false}, TypeCase{"TEXT", "TEXT(10)", false},
                      TypeCase{"BLOB", "BLOB", false}));

TEST(GPTimestamps, UtcWithMillisecondsAndZone) {
    using namespace std::chrono;
    // 86400 * 365 seconds is 365 days after the epoch, which is 1971-01-01 because 1970 is not a
    // leap year. The 7 ms appear as .007.
    const system_clock::time_point at = system_clock::from_time_t(86400 * 365) + milliseconds(7);
    EXPECT_EQ(GPTimestampUtc(at), "1971-01-01T00:00:00.007Z");
    // One millisecond before the epoch falls into the previous second, so it prints as
    // 23:59:59.999.
    EXPECT_EQ(GPTimestampUtc(system_clock::from_time_t(0) - milliseconds(1)), "1969-12-31T23:59:59.999Z");
    // Local time carries no zone letter.
    EXPECT_EQ(GPTimestampLocal(at).size(), 23u);
}

} // namespace
} // namespace qz
