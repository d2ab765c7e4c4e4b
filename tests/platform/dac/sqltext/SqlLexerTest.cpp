// The one reader of SQL text: each dialect's quoting, literals, comments, parameters and
// numbers as tokens that give the text back exactly; unterminated runs reported as such; the
// clauses of a SELECT found at its top level only; and the helpers built on them.
#include "platform/dac/sqltext/SqlLexer.h"

#include "platform/rtl/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qz::dac {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tokens as "kind:text", the kind a letter (Blank, Line comment, block Comment, Word,
// Quoted name, String, Number, Parameter, Operator) with "!" for a run the text ends inside.
std::vector<std::string> Shown(std::string_view sql) {
    // Letters are indexed by the token kind's enumerator value, so their order must follow the
    // enum's; the array's ninth char is the string's NUL.
    static const char kKinds[] = "BLCWQSNPO";
    std::vector<std::string> shown;
    const SqlTokens t(sql);
    for (std::size_t i = 0; i < t.Count(); ++i)
        shown.push_back(std::string(1, kKinds[static_cast<int>(t[i].kind)]) + (t[i].terminated ? ":" : "!:") +
                        std::string(t.Text(i)));
    return shown;
}

struct LexCase {
    const char* name;
    std::string sql;
    std::vector<std::string> tokens;
};
// Makes gtest print only the case name, not the whole struct, when a case fails.
void PrintTo(const LexCase& c, std::ostream* os) {
    *os << c.name;
}

class SqlLexerTest : public ::testing::TestWithParam<LexCase> {};

// Besides the shown kinds, the tokens must tile the text: each begins where the previous ended,
// none is empty, and joined they give the input back, stray characters and NUL included.
TEST_P(SqlLexerTest, TokensAsEachDialectQuotesAndTheTextBackExactly) {
    const LexCase& c = GetParam();
    EXPECT_EQ(Shown(c.sql), c.tokens);
    std::string joined;
    const SqlTokens t(c.sql);
    std::size_t at = 0;
    for (const SqlToken& k : t) {
        EXPECT_EQ(k.begin, at) << "no gap, no overlap";
        EXPECT_LT(k.begin, k.end) << "no empty token";
        // A range-for gives no index, so it is taken from the element's distance to the first one,
        // which relies on contiguous storage behind begin().
        joined += t.Text(static_cast<std::size_t>(&k - &*t.begin()));
        at = k.end;
    }
    EXPECT_EQ(joined, c.sql);
}

// Test names come from each case's name field, so those names must be unique and valid as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlLexerTest,
    ::testing::Values(
        LexCase{"DoubleQuotedNameWithDoubledQuote", R"(a."x""y")", {"W:a", "O:.", R"(Q:"x""y")"}},
        LexCase{"BracketNameWithDoubledBracket", "[a]]b].[c d]", {"Q:[a]]b]", "O:.", "Q:[c d]"}},
        LexCase{"BacktickNameWithDoubledBacktick", "`a``b`", {"Q:`a``b`"}},
        LexCase{"KeywordsInsideAQuotedName", R"("t ORDER BY x")", {R"(Q:"t ORDER BY x")"}},
        LexCase{"StringWithDoubledQuote", "'it''s'", {"S:'it''s'"}},
        LexCase{"NationalAndBlobLiterals", "N'a' x'0A' n'b'", {"S:N'a'", "B: ", "S:x'0A'", "B: ", "S:n'b'"}},
        LexCase{"WordEndingInNBeforeALiteral", "IN'a'", {"W:IN", "S:'a'"}},
        LexCase{"QuoteKindsInsideEachOther",
                R"('"[' "'" [''])",
                {R"(S:'"[')", "B: ", R"(Q:"'")", "B: ", "Q:['']"}},
        LexCase{"LineCommentEndsAtTheLineBreak", "a -- b 'c\nd", {"W:a", "B: ", "L:-- b 'c", "B:\n", "W:d"}},
        LexCase{"LineCommentAtTheEnd", "a--", {"W:a", "L:--"}},
        LexCase{"BlockComment", "a/* b\n-- c */d", {"W:a", "C:/* b\n-- c */", "W:d"}},
        LexCase{"UnterminatedDoubleQuote", "a \"b c", {"W:a", "B: ", "Q!:\"b c"}},
        LexCase{"UnterminatedBracket", "[a]]", {"Q!:[a]]"}}, LexCase{"UnterminatedBacktick", "`a", {"Q!:`a"}},
        LexCase{"UnterminatedLiteral", "x = 'it''", {"W:x", "B: ", "O:=", "B: ", "S!:'it''"}},
        LexCase{"UnterminatedBlockComment", "a /* b", {"W:a", "B: ", "C!:/* b"}},
        LexCase{"LoneSlashStar", "/*", {"C!:/*"}},
        LexCase{"Parameters",
                ":name :1 ? ?3 @p @@SPID $x",
                {"P::name", "B: ", "P::1", "B: ", "P:?", "B: ", "P:?3", "B: ", "P:@p", "B: ", "P:@@SPID",
                 "B: ", "P:$x"}},
        LexCase{"CastAndAssignmentAreNoParameters",
                "a::int b:=1 : @",
                {"W:a", "O:::", "W:int", "B: ", "W:b", "O::=", "N:1", "B: ", "O::", "B: ", "O:@"}},
        LexCase{"Numbers",
                "12 1.5 1. 1e-3 2E+10 0x1F 3e",
                {"N:12", "B: ", "N:1.5", "B: ", "N:1.", "B: ", "N:1e-3", "B: ", "N:2E+10", "B: ", "N:0x1F",
                 "B: ", "N:3", "W:e"}},
        LexCase{"ADotBeforeDigitsIsNoNumber", "t.5", {"W:t", "O:.", "N:5"}},
        LexCase{"TwoCharacterOperators",
                "a<>b<=c>=d!=e||f==g<<h>>i",
                {"W:a", "O:<>", "W:b", "O:<=", "W:c", "O:>=", "W:d", "O:!=", "W:e", "O:||", "W:f",
                 "O:==", "W:g", "O:<<", "W:h", "O:>>", "W:i"}},
        LexCase{"Punctuation", "f(a,b);", {"W:f", "O:(", "W:a", "O:,", "W:b", "O:)", "O:;"}},
        LexCase{"Words",
                "Fläche #tmp a$b_1 GDO_GID",
                {"W:Fläche", "B: ", "W:#tmp", "B: ", "W:a$b_1", "B: ", "W:GDO_GID"}},
        LexCase{"Blanks", " \t\r\n\f\vx", {"B: \t\r\n\f\v", "W:x"}},
        LexCase{"StrayCharacters", std::string("\\]\0~", 4), {"O:\\", "O:]", std::string("O:\0", 3), "O:~"}},
        LexCase{"Empty", "", {}}),
    [](const auto& c) { return std::string(c.param.name); });

// Offsets count from 0: in "SELECT * FROM \"t" the quote is at 14. The message must also contain
// the whole statement.
TEST(SqlLexer, TheUnterminatedRunIsReportedWithItsKindAndPlace) {
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {{"SELECT * FROM \"t", "Unterminated quoted name at offset 14"},
                 {"SELECT 'a", "Unterminated string literal at offset 7"},
                 {"SELECT 1 /* x", "Unterminated comment at offset 9"}};
    for (const auto& c : cases) {
        const SqlTokens t(c.sql);
        // ASSERT ends the test here, so RequireTerminated is never reached for a case the scan
        // finds no fault in.
        ASSERT_NE(t.FirstUnterminated(), nullptr) << c.sql;
        try {
            t.RequireTerminated();
            ADD_FAILURE() << c.sql;
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.message)) << c.sql;
            EXPECT_THAT(e.Message(), HasSubstr(c.sql)) << "the statement is named";
        }
    }
    // A line comment running to the end of the text counts as terminated.
    EXPECT_EQ(SqlTokens("SELECT 'a' -- b").FirstUnterminated(), nullptr)
        << "a line comment ends with the text";
}

// ---- Clauses.

std::string Clauses(const std::string& sql) {
    // Each present clause is shown by its body without the keyword, blanks kept, e.g. "select[ a,
    // count(*) ]". The compound position is an offset into sql: in the Compound case "SELECT a
    // FROM t WHERE x " is 24 characters, so UNION starts at 24 and the WHERE body ends before it.
    const SelectClauses c = FindSelectClauses(sql);
    std::string shown;
    const auto show = [&](const char* name, const SqlClause& clause) {
        if (clause.Present())
            shown += std::string(shown.empty() ? "" : " ") + name + "[" + std::string(clause.Of(sql)) + "]";
    };
    show("select", c.select);
    show("from", c.from);
    show("where", c.where);
    show("group", c.groupBy);
    show("having", c.having);
    show("order", c.orderBy);
    show("limit", c.limit);
    // npos marks a statement with no UNION-like compound.
    if (c.compound != SqlClause::npos) shown += " compound@" + std::to_string(c.compound);
    return shown;
}

struct ClauseCase {
    const char* name;
    std::string sql;
    std::string clauses;
};
void PrintTo(const ClauseCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectClausesTest : public ::testing::TestWithParam<ClauseCase> {};

TEST_P(SelectClausesTest, AreFoundAtTheTopLevelOnly) {
    EXPECT_EQ(Clauses(GetParam().sql), GetParam().clauses);
}

// In the CTE case only the main SELECT's clauses count, and the WITH part shows as none of them.
// In the semicolon case the WHERE body stops before the ';' and the trailing comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectClausesTest,
    ::testing::Values(
        ClauseCase{
            "AllClauses",
            "SELECT a, count(*) FROM t WHERE x = 1 GROUP BY a HAVING count(*) > 1 ORDER BY a LIMIT 5",
            "select[ a, count(*) ] from[ t ] where[ x = 1 ] group[ a ] having[ count(*) > 1 ] order[ a ] "
            "limit[ 5]"},
        ClauseCase{"SmallLettersAndLineBreaks", "select a\nfrom\tt\nwhere b\norder  by c",
                   "select[ a\n] from[\tt\n] where[ b\n] order[ c]"},
        ClauseCase{"SubQueryInTheSelectList", "SELECT (SELECT max(x) FROM u WHERE y) FROM t WHERE z",
                   "select[ (SELECT max(x) FROM u WHERE y) ] from[ t ] where[ z]"},
        ClauseCase{"SubQueryInTheWhere", "SELECT * FROM t WHERE a IN (SELECT b FROM u WHERE c ORDER BY d)",
                   "select[ * ] from[ t ] where[ a IN (SELECT b FROM u WHERE c ORDER BY d)]"},
        ClauseCase{"DerivedTable", "SELECT * FROM (SELECT * FROM u WHERE v) x WHERE y",
                   "select[ * ] from[ (SELECT * FROM u WHERE v) x ] where[ y]"},
        ClauseCase{"KeywordsInAQuotedName", R"(SELECT * FROM "t ORDER BY x")",
                   R"(select[ * ] from[ "t ORDER BY x"])"},
        ClauseCase{"KeywordsInBrackets", "SELECT [a WHERE b] FROM [c GROUP BY d]",
                   "select[ [a WHERE b] ] from[ [c GROUP BY d]]"},
        ClauseCase{"KeywordsInALiteral", "SELECT * FROM t WHERE n = ' WHERE x ORDER BY y'",
                   "select[ * ] from[ t ] where[ n = ' WHERE x ORDER BY y']"},
        ClauseCase{"KeywordsInComments", "SELECT * FROM t -- WHERE x\n/* ORDER BY y */ WHERE z",
                   "select[ * ] from[ t -- WHERE x\n/* ORDER BY y */ ] where[ z]"},
        ClauseCase{"TrailingSemicolonAndComment", "SELECT * FROM t WHERE a; -- done",
                   "select[ * ] from[ t ] where[ a]"},
        ClauseCase{"WindowFunction", "SELECT row_number() OVER (ORDER BY a) FROM t",
                   "select[ row_number() OVER (ORDER BY a) ] from[ t]"},
        ClauseCase{"IsDistinctFrom", "SELECT a IS DISTINCT FROM b FROM t WHERE c IS DISTINCT FROM d",
                   "select[ a IS DISTINCT FROM b ] from[ t ] where[ c IS DISTINCT FROM d]"},
        ClauseCase{"CommonTableExpression", "WITH x AS (SELECT * FROM u WHERE v) SELECT * FROM x ORDER BY 1",
                   "select[ * ] from[ x ] order[ 1]"},
        ClauseCase{"Compound", "SELECT a FROM t WHERE x UNION SELECT a FROM u WHERE y ORDER BY a",
                   "select[ a ] from[ t ] where[ x ] compound@24"},
        ClauseCase{"WordsThatOnlyBeginLikeKeywords", "SELECT fromage, wherever FROM orders_by",
                   "select[ fromage, wherever ] from[ orders_by]"},
        ClauseCase{"OrderWithoutBy", "SELECT \"order\" FROM t", "select[ \"order\" ] from[ t]"},
        ClauseCase{"NoSelect", "UPDATE t SET a = 1 WHERE b", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// Refused are unterminated quotes, literals and comments, parentheses unbalanced either way, and
// any statement after a ';'. A lone trailing ';' with a comment is accepted by the clause cases
// above.
TEST(SelectClauses, AStatementThatCannotBeCutIsRefused) {
    for (const char* sql :
         {"SELECT * FROM \"t WHERE x", "SELECT * FROM t WHERE a = 'x", "SELECT * FROM t /* c",
          "SELECT * FROM t WHERE (a", "SELECT * FROM t WHERE a) OR (1=1", "SELECT * FROM t; DROP TABLE t"})
        EXPECT_THROW(FindSelectClauses(sql), Exception) << sql;
}

// With no WHERE, AfterWhere gives the point where one would go, before GROUP BY. A trailing
// comment is skipped, so the plain case gives 15, the end of "SELECT * FROM t" before its blank.
TEST(SelectClauses, AfterWhereIsWhereAConditionWouldEnd) {
    const std::string with = "SELECT * FROM t WHERE a ORDER BY b";
    EXPECT_EQ(with.substr(FindSelectClauses(with).AfterWhere()), "ORDER BY b");
    const std::string without = "SELECT * FROM t GROUP BY b";
    EXPECT_EQ(without.substr(FindSelectClauses(without).AfterWhere()), "GROUP BY b");
    const std::string plain = "SELECT * FROM t -- c";
    EXPECT_EQ(FindSelectClauses(plain).AfterWhere(), std::string("SELECT * FROM t").size());
}

// ---- Helpers.

TEST(SqlHelpers, AStatementIsToldFromANameByItsFirstKeywordOnly) {
    // A leading blank or comment is skipped and the keyword's case is ignored. Quoted, bracketed,
    // dotted or parenthesised texts, and texts whose first word is a plain name such as "t ORDER
    // BY x", are not statements.
    for (const char* statement : {"SELECT * FROM t", " select 1",
                                  "/* c */ WITH x AS (SELECT 1) SELECT * FROM x", "Select\n*\nfrom t"})
        EXPECT_TRUE(IsSqlStatement(statement)) << statement;
    for (const char* name : {"parcels", "select_list", "\"SELECT * FROM t\"", "[select x]", "dbo.T",
                             "t ORDER BY x", "x\"; DROP TABLE y; --", "(SELECT 1)", ""})
        EXPECT_FALSE(IsSqlStatement(name)) << name;
}

TEST(SqlHelpers, ParametersAreCollectedOnceOutsideLiteralsNamesAndComments) {
    // Names come back without the colon, each once in first-seen order; ":b" is dropped after
    // ":B", so duplicates compare ignoring case. Those inside literals, quoted names or comments
    // are skipped, and "::int" and ":=" are no parameters.
    EXPECT_THAT(ScanParamNames("SELECT :a, :B, :b, :1 FROM t WHERE x = ':c' AND \":d\" = [:e] -- :f\n AND "
                               "y::int = :a /* :g */ AND z := 2"),
                ElementsAre("a", "B", "1"));
}

TEST(SqlHelpers, TheStatementBodyEndsAtItsLastToken) {
    // Trailing blanks, comments and semicolons are stripped in any mix, while a ';' inside a
    // literal stays. Between two statements only the last ';' goes, and text of comments alone
    // gives "".
    EXPECT_EQ(StatementBody("SELECT 1 ; -- c\n /* d */ ;\n"), "SELECT 1");
    EXPECT_EQ(StatementBody("SELECT ';' AS x;"), "SELECT ';' AS x");
    EXPECT_EQ(StatementBody("SELECT 1; SELECT 2;"), "SELECT 1; SELECT 2");
    EXPECT_EQ(StatementBody(" -- only\n"), "");
    EXPECT_EQ(TrimSql(" /* a */ x = 1 -- b\n"), "x = 1");
}

TEST(SqlHelpers, KeywordsAreFoundAsWordsOfTheirOwn) {
    // The GROUP BY inside the parentheses is passed over when the third argument is true, and end
    // receives the offset just past BY.
    const SqlTokens t("SELECT a FROM t WHERE b IN (SELECT c FROM u GROUP  BY c) GROUP BY b");
    std::size_t end = 0;
    const std::size_t top = FindSqlKeyword(t, {"GROUP", "BY"}, true, 0, &end);
    EXPECT_EQ(t.Sql().substr(top), "GROUP BY b");
    EXPECT_EQ(t.Sql().substr(end), " b");
    // With false the first occurrence wins, a double blank between the words still matches, and
    // keyword case is ignored.
    EXPECT_EQ(t.Sql().substr(FindSqlKeyword(t, {"group", "by"}, false)), "GROUP  BY c) GROUP BY b");
    // A literal, a quoted name and a longer word such as WHERE_x are not the keyword.
    EXPECT_EQ(FindSqlKeyword(SqlTokens("SELECT 'WHERE', \"WHERE\", WHERE_x"), {"WHERE"}, false),
              std::string::npos);
}

// Each result is a begin/end offset pair into sql. T_old, xT, the literal 'T' and the T in the
// comment never match.
TEST(SqlHelpers, NamesAreFoundAsWholeTokens) {
    const std::string sql = R"(SELECT T.a, "T", [T], T_old, 'T', xT FROM T, s.T -- T)";
    const auto at = [&](SqlNameMatch match, const std::string& name) {
        std::vector<std::string> found;
        for (const auto& [b, e] : FindSqlName(SqlTokens(sql), name, match))
            found.push_back(sql.substr(b, e - b));
        return found;
    };
    // Text takes the bare spelling only, Name also accepts quoted and bracketed spellings, and
    // NameIgnoringCase ignores case as well; a quoted argument such as "\"T\"" behaves like T.
    EXPECT_THAT(at(SqlNameMatch::Text, "T"), ElementsAre("T", "T", "T"));
    EXPECT_THAT(at(SqlNameMatch::Name, "T"), ElementsAre("T", "\"T\"", "[T]", "T", "T"));
    EXPECT_THAT(at(SqlNameMatch::Name, "\"T\""), ElementsAre("T", "\"T\"", "[T]", "T", "T"));
    EXPECT_THAT(at(SqlNameMatch::Name, "t"), ElementsAre());
    EXPECT_THAT(at(SqlNameMatch::NameIgnoringCase, "t"), ElementsAre("T", "\"T\"", "[T]", "T", "T"));
    EXPECT_THAT(at(SqlNameMatch::Text, "s.T"), ElementsAre("s.T"));
    EXPECT_THAT(FindSqlName(SqlTokens("SELECT * FROM \"t"), "\"t", SqlNameMatch::Text), ElementsAre())
        << "an unterminated run names nothing";
    // Only the range of s.T is replaced; the other T's keep their text.
    EXPECT_EQ(ReplaceSqlRanges(sql, FindSqlName(SqlTokens(sql), "s.T", SqlNameMatch::Text), "\"u\""),
              R"(SELECT T.a, "T", [T], T_old, 'T', xT FROM T, "u" -- T)");
}

// For each quote style a doubled closing quote becomes one. A text that is not exactly one
// terminated quoted name comes back as given.
TEST(SqlHelpers, QuotedNamesAreReadBackExactly) {
    EXPECT_EQ(UnquoteName(R"("a""b")"), "a\"b");
    EXPECT_EQ(UnquoteName("[a]]b]"), "a]b");
    EXPECT_EQ(UnquoteName("`a``b`"), "a`b");
    EXPECT_EQ(UnquoteName(R"("a"."b")"), R"("a"."b")") << "two names are no one name";
    EXPECT_EQ(UnquoteName(R"("a)"), R"("a)");
    EXPECT_EQ(UnquoteName("plain"), "plain");
    // Inner double quotes are doubled, so the whole text stays one name.
    EXPECT_EQ(QuoteIdentifier(R"(x"; DROP TABLE y; --)"), R"("x""; DROP TABLE y; --")");
    EXPECT_TRUE(IsQuotedName(R"("a b")"));
    EXPECT_TRUE(IsQuotedName("[a]]b]"));
    // Only a single terminated, non-empty quoted name counts.
    EXPECT_FALSE(IsQuotedName("\"\""));
    EXPECT_FALSE(IsQuotedName(R"("a" b)"));
    EXPECT_FALSE(IsQuotedName(R"("a)"));
    EXPECT_FALSE(IsQuotedName("a"));
}

// nullopt means the text is not exactly one terminated plain literal.
struct LiteralCase {
    const char* name;
    const char* text;
    std::optional<std::string> value;
};

std::ostream& operator<<(std::ostream& os, const LiteralCase& c) {
    return os << c.name;
}

class UnquoteLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(UnquoteLiteralTest, ReadsExactlyOneTerminatedLiteral) {
    EXPECT_EQ(UnquoteLiteral(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    SqlHelpers, UnquoteLiteralTest,
    ::testing::Values(LiteralCase{"Plain", "'abc'", "abc"}, LiteralCase{"Empty", "''", ""},
                      LiteralCase{"DoubledQuote", "'it''s'", "it's"}, LiteralCase{"OnlyAQuote", "''''", "'"},
                      LiteralCase{"NameQuotesInside", "'a\"b]'", "a\"b]"},
                      LiteralCase{"CommentInside", "'-- /* x'", "-- /* x"},
                      LiteralCase{"LoneQuoteInside", "'a'b'", std::nullopt},
                      LiteralCase{"TwoLiteralsJoined", "'a' || 'b'", std::nullopt},
                      LiteralCase{"Unterminated", "'abc", std::nullopt},
                      LiteralCase{"EndsInsideDoubledQuote", "'''", std::nullopt},
                      LiteralCase{"Prefixed", "N'abc'", std::nullopt},
                      LiteralCase{"QuotedName", "\"abc\"", std::nullopt},
                      LiteralCase{"TrailingBlank", "'abc' ", std::nullopt},
                      LiteralCase{"NoText", "", std::nullopt}),
    [](const ::testing::TestParamInfo<LiteralCase>& p) { return std::string(p.param.name); });

struct SplitCase {
    const char* name;
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
    return os << c.name;
}

class SplitSqlTopLevelTest : public ::testing::TestWithParam<SplitCase> {};

// The pieces are views into c.text, which points to a string literal, so they stay valid here.
// Pieces keep their leading blanks, n separators give n+1 pieces, and empty input gives one empty
// piece.
TEST_P(SplitSqlTopLevelTest, SplitsOutsideParenthesesQuotesAndComments) {
    const SplitCase& c = GetParam();
    const std::vector<std::string_view> pieces = SplitSqlTopLevel(c.text, c.separator);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
}

// In the last case "|" does not split "||", since a separator must be a whole token of its own.
INSTANTIATE_TEST_SUITE_P(
    SqlHelpers, SplitSqlTopLevelTest,
    ::testing::Values(
        SplitCase{"Plain", "a, b,c", ",", {"a", " b", "c"}}, SplitCase{"NoSeparator", "a b", ",", {"a b"}},
        SplitCase{"Empty", "", ",", {""}}, SplitCase{"EmptyPieces", ",a,", ",", {"", "a", ""}},
        SplitCase{"InsideParentheses", "f(a, b), c", ",", {"f(a, b)", " c"}},
        SplitCase{"NestedParentheses", "f(g(a, b), (c, d)), e", ",", {"f(g(a, b), (c, d))", " e"}},
        SplitCase{"InsideLiteral", "'a, b', c", ",", {"'a, b'", " c"}},
        SplitCase{"LiteralParenthesis", "'(', a, ')'", ",", {"'('", " a", " ')'"}},
        SplitCase{"InsideQuotedNames", "\"a,b\", [c,d], `e,f`", ",", {"\"a,b\"", " [c,d]", " `e,f`"}},
        SplitCase{"InsideComments", "a /* , */, b -- , c", ",", {"a /* , */", " b -- , c"}},
        SplitCase{"UnclosedParenthesis", "f(a, b", ",", {"f(a, b"}},
        SplitCase{"StrayCloseClosesNothing", "a), b", ",", {"a)", " b"}},
        SplitCase{"UnterminatedLiteral", "a, 'b, c", ",", {"a", " 'b, c"}},
        SplitCase{"OtherSeparator", "a; b(;); c", ";", {"a", " b(;)", " c"}},
        SplitCase{"SeparatorWithinOperator", "a || b, c", "|", {"a || b, c"}}),
    [](const ::testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

struct DepthCase {
    const char* name;
    const char* text;
    std::vector<int> depths; // of the tokens that are no blank or comment, in order
};

std::ostream& operator<<(std::ostream& os, const DepthCase& c) {
    return os << c.name;
}

class SqlParenDepthsTest : public ::testing::TestWithParam<DepthCase> {};

// Each '(' takes the depth inside it and each ')' the depth after it closes: "a (b (c)) d" gives
// 0,1,1,2,2,1,0,0. A stray ')' at depth 0 stays 0.
TEST_P(SqlParenDepthsTest, CountsOnlyTheStatementsOwnParentheses) {
    const DepthCase& c = GetParam();
    const SqlTokens t(c.text);
    const std::vector<int> all = SqlParenDepths(t);
    // There is one depth per token, blanks and comments included.
    ASSERT_EQ(all.size(), t.Count());
    std::vector<int> significant;
    // IsSpace holds for the blank and comment tokens the expected lists leave out.
    for (std::size_t i = 0; i < t.Count(); ++i)
        if (!t.IsSpace(i)) significant.push_back(all[i]);
    EXPECT_EQ(significant, c.depths) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    SqlHelpers, SqlParenDepthsTest,
    ::testing::Values(DepthCase{"Flat", "a, b", {0, 0, 0}},
                      DepthCase{"Nested", "a (b (c)) d", {0, 1, 1, 2, 2, 1, 0, 0}},
                      DepthCase{"Unclosed", "f(a", {0, 1, 1}},
                      DepthCase{"StrayCloseClosesNothing", "a ) (b) c", {0, 0, 1, 1, 0, 0}},
                      DepthCase{"InsideLiteral", "'(' a", {0, 0}},
                      DepthCase{"InsideQuotedNames", "\"(\" [(] `(` a", {0, 0, 0, 0}},
                      DepthCase{"InsideComments", "/* ( */ a -- (\n b", {0, 0}}, DepthCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<DepthCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::dac
