// The source table qualified in a recordset's SQL text: only where the table's name stands
// whole, never inside another name, a quoted name, a literal or a comment.
#include "core/recordsets/GRecordSetQZ.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

// One table row: the SQL text, the table name exactly as the caller writes it (bare, quoted or
// qualified), and the text expected once every whole occurrence of that name has become s.T.
struct ReplaceCase {
    const char* name;
    const char* sql;
    const char* table;
    const char* expected;
};

// gtest finds this through argument-dependent lookup and prints only the case name, so a failure
// message names the case instead of dumping the struct's bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceTableNameTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTableNameTest, QualifiesOnlyTheWholeName) {
    const ReplaceCase& c = GetParam();
    // The replacement is s.T in every case, so each expected text shows s.T exactly where the name
    // stood whole and the input unchanged everywhere else.
    EXPECT_EQ(ReplaceTableName(c.sql, c.table, "s.T"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTableNameTest,
    ::testing::Values(
        ReplaceCase{"Plain", "SELECT * FROM T", "T", "SELECT * FROM s.T"},
        ReplaceCase{"WithWhere", "SELECT * FROM T WHERE T.id = 1", "T", "SELECT * FROM s.T WHERE s.T.id = 1"},
        ReplaceCase{"LongerNames", "SELECT T_old.x, xT FROM T_old, xT", "T",
                    "SELECT T_old.x, xT FROM T_old, xT"},
        ReplaceCase{"AlreadyQualified", "SELECT * FROM other.T", "T", "SELECT * FROM other.T"},
        ReplaceCase{"InLiteral", "SELECT * FROM T WHERE n = 'T'", "T", "SELECT * FROM s.T WHERE n = 'T'"},
        ReplaceCase{"InLiteralWithQuote", "SELECT * FROM T WHERE n = 'it''s T'", "T",
                    "SELECT * FROM s.T WHERE n = 'it''s T'"},
        ReplaceCase{"InQuotedColumn", "SELECT \"T\" FROM T", "T", "SELECT \"T\" FROM s.T"},
        ReplaceCase{"InBracketedColumn", "SELECT [a T] FROM T", "T", "SELECT [a T] FROM s.T"},
        ReplaceCase{"InComment", "SELECT * FROM T -- T\n", "T", "SELECT * FROM s.T -- T\n"},
        ReplaceCase{"QuotedTable", "SELECT * FROM \"my T\" WHERE x = '\"my T\"'", "\"my T\"",
                    "SELECT * FROM s.T WHERE x = '\"my T\"'"},
        ReplaceCase{"QuotedTableInLongerQuoted", "SELECT \"my T2\" FROM \"my T\"", "\"my T\"",
                    "SELECT \"my T2\" FROM s.T"},
        ReplaceCase{"Absent", "SELECT 1", "T", "SELECT 1"},
        ReplaceCase{"QualifiedTableAsWritten", R"(SELECT * FROM DOM\x.T WHERE DOM\x.T.a = 1)", R"(DOM\x.T)",
                    "SELECT * FROM s.T WHERE s.T.a = 1"},
        ReplaceCase{"UnquotedNameInsideAQuotedOne", R"(SELECT * FROM "DOM\x.T")", R"(DOM\x.T)",
                    R"(SELECT * FROM "DOM\x.T")"},
        ReplaceCase{"NameAfterAComment", "SELECT * FROM /* T */T", "T", "SELECT * FROM /* T */s.T"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
