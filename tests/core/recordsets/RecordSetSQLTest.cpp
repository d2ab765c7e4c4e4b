// A recordset's SELECT cut at its top-level clauses, as the back ends' Open join their own
// conditions to it: the FROM part as written, the condition, and what must stay behind it;
// and date literals freed of their keyword without touching a name or a literal.
#include "core/recordsets/GRecordSetQZ.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz {
namespace {

// The expected parts of a split: Head is whatever comes before SELECT (such as a WITH clause),
// FieldSQL sits between SELECT and FROM, TableSQL is everything after FROM including its blanks,
// Where is the condition without its keyword, and Tail is the trailing clauses.
struct SplitCase {
    const char* name;
    const char* sql;
    const char* head;
    const char* fields;
    const char* table;
    const char* where;
    const char* tail;
    const char* joined; // Statement(fields, table, where + " AND x")
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordSetSQLTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RecordSetSQLTest, CutsAtTheTopLevelClausesOnly) {
    const SplitCase& c = GetParam();
    // The split runs once per case. All five parts are compared as exact strings, blanks included.
    const TRecordSetSQL parts = SplitRecordSetSQL(c.sql);
    EXPECT_EQ(parts.Head, c.head);
    EXPECT_EQ(parts.FieldSQL, c.fields);
    EXPECT_EQ(parts.TableSQL, c.table);
    EXPECT_EQ(parts.Where, c.where);
    EXPECT_EQ(parts.Tail, c.tail);
    // An existing condition is put in brackets before " AND x" is joined to it, the way a back end
    // adds its own condition. Without one, x stands alone.
    const std::string condition = parts.Where.empty() ? "x" : "(" + parts.Where + ") AND x";
    // The table part keeps its leading blank, so Plain gives "FROM  T WHERE x" with two blanks.
    // When Tail is not empty, Statement puts a blank before it, so "ORDER BY b" follows "AND x"
    // after one space.
    EXPECT_EQ(parts.Statement(parts.FieldSQL, parts.TableSQL, condition), c.joined);
}

// These cases show that keywords inside quoted names, string literals, sub-selects and a line
// comment are never cut at. A comment at the very end is dropped, while one inside keeps its line
// break in TableSQL.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSetSQLTest,
    ::testing::Values(
        SplitCase{"Plain", "SELECT * FROM T", "", "*", " T", "", "", "SELECT * FROM  T WHERE x"},
        SplitCase{"WhereKeepsTheBlankBeforeIt", "SELECT a, b FROM T WHERE a = 1", "", "a, b", " T ", "a = 1",
                  "", "SELECT a, b FROM  T  WHERE (a = 1) AND x"},
        SplitCase{"OrderingStaysBehind", "SELECT * FROM T WHERE a = 1 ORDER BY b", "", "*", " T ", "a = 1",
                  "ORDER BY b", "SELECT * FROM  T  WHERE (a = 1) AND x ORDER BY b"},
        SplitCase{"OrderingWithoutCondition", "SELECT * FROM T ORDER BY b", "", "*", " T ", "", "ORDER BY b",
                  "SELECT * FROM  T  WHERE x ORDER BY b"},
        SplitCase{"GroupingAndLimit", "SELECT k, count(*) FROM T GROUP BY k HAVING count(*) > 1 LIMIT 3", "",
                  "k, count(*)", " T ", "", "GROUP BY k HAVING count(*) > 1 LIMIT 3",
                  "SELECT k, count(*) FROM  T  WHERE x GROUP BY k HAVING count(*) > 1 LIMIT 3"},
        SplitCase{"ClausesInAQuotedTableName", R"(SELECT * FROM "t ORDER BY x")", "", "*",
                  R"( "t ORDER BY x")", "", "", R"(SELECT * FROM  "t ORDER BY x" WHERE x)"},
        SplitCase{"WhereInAQuotedTableName", R"(SELECT * FROM "a WHERE b")", "", "*", R"( "a WHERE b")", "",
                  "", R"(SELECT * FROM  "a WHERE b" WHERE x)"},
        SplitCase{
            "ClausesInLiteralsAndSubQueries",
            "SELECT * FROM T WHERE n = ' ORDER BY ' AND k IN (SELECT k FROM U WHERE v ORDER BY k)", "", "*",
            " T ", "n = ' ORDER BY ' AND k IN (SELECT k FROM U WHERE v ORDER BY k)", "",
            "SELECT * FROM  T  WHERE (n = ' ORDER BY ' AND k IN (SELECT k FROM U WHERE v ORDER BY k)) AND x"},
        SplitCase{"ALineCommentAtTheEndIsLeftOut", "SELECT * FROM T WHERE a = 1 -- done", "", "*", " T ",
                  "a = 1", "", "SELECT * FROM  T  WHERE (a = 1) AND x"},
        SplitCase{"ALineCommentInsideEndsItsLine", "SELECT * FROM T -- c\nWHERE a", "", "*", " T -- c\n", "a",
                  "", "SELECT * FROM  T -- c\n WHERE (a) AND x"},
        SplitCase{"CommonTableExpression", "WITH w AS (SELECT * FROM U) SELECT * FROM w",
                  "WITH w AS (SELECT * FROM U) ", "*", " w", "", "",
                  "WITH w AS (SELECT * FROM U) SELECT * FROM  w WHERE x"}),
    [](const auto& c) { return std::string(c.param.name); });

// Each of these texts must throw Exception: a bare name, a SELECT without FROM, an unclosed name
// or literal, unbalanced brackets in either direction, and an unclosed block comment.
TEST(RecordSetSQL, WhatCannotBeCutIsRefused) {
    for (const char* sql :
         {"parcels", "SELECT 1", "SELECT * FROM \"t", "SELECT * FROM t WHERE a = 'x",
          "SELECT * FROM t WHERE (a) OR (1=1", "SELECT * FROM t WHERE a) OR (1=1", "SELECT * FROM t /* open"})
        EXPECT_THROW(SplitRecordSetSQL(sql), Exception) << sql;
}

TEST(RecordSetSQL, DateLiteralsLoseTheirKeywordOnly) {
    // Only the four letters of the keyword go, and the blanks around them stay. So "= DATE '"
    // becomes "=  '", and a double blank after DATE leaves three.
    EXPECT_EQ(WithoutDateKeyword("SELECT * FROM T WHERE d = DATE '2024-01-31' AND e > DATE  '2020-01-01'"),
              "SELECT * FROM T WHERE d =  '2024-01-31' AND e >   '2020-01-01'");
    // These texts come back unchanged: DATE inside a literal or a quoted name, as the end of
    // UPDATE_DATE, a different keyword, lower-case date, and DATE not followed by a literal.
    for (const char* kept : {"SELECT * FROM T WHERE n = 'DATE ''x'''", R"(SELECT "DATE 'x" FROM T)",
                             "SELECT * FROM T WHERE UPDATE_DATE '1'", "SELECT UPDATE 'x'",
                             "SELECT date '2024-01-31'", "SELECT DATE FROM T"})
        EXPECT_EQ(WithoutDateKeyword(kept), kept);
}

} // namespace
} // namespace qz
