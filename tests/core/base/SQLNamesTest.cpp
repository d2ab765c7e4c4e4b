// Names and SQL texts: the field-list and select-list quoting, the table of a SELECT, schema
// names, and identifier quoting against hostile names, with SQLite as the judge of what a
// quoted name means.
#include "core/base/SQLNames.h"

#include "platform/rtl/Exception.h"
#include "tests/core/units/CaseName.h"
#include "tests/support/SQLiteTestDb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ::testing::ElementsAre;

// One row of the three text suites below: the input handed to the function under test and the
// exact text it must return; name becomes the gtest case name through test::CaseName.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Found by argument-dependent lookup when gtest prints a failing parameter; printing only the name
// keeps inputs such as the thousand-field list out of the failure output.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteFeldListeTest : public ::testing::TestWithParam<TextCase> {};

// Each item is trimmed and quoted on its own, so "a, my field,b-c" comes back as a,"my
// field","b-c": blanks after commas vanish, the plain name stays bare, and the other two are
// wrapped in double quotes.
TEST_P(QuoteFeldListeTest, QuotesNamesThatNeedItAndKeepsEveryItem) {
    EXPECT_EQ(QuoteFeldListe(GetParam().input), GetParam().expected);
}

// The cases pin the edges: empty items and a trailing comma are dropped, and quoted or bracketed
// items keep their text. Items holding a call, literal or operator are left exactly as written, so
// "my field" inside isnull stays bare. A trailing sort word stays outside the quotes, but a lone
// DESC is a column name and not a direction.
INSTANTIATE_TEST_SUITE_P(
    Lists, QuoteFeldListeTest,
    ::testing::Values(
        TextCase{"BlankAndHyphen", "a, my field,b-c", R"(a,"my field","b-c")"},
        TextCase{"EmptyItemDoesNotEndTheList", "a,,b", "a,b"}, TextCase{"TrailingComma", "a,b,", "a,b"},
        TextCase{"Trimmed", "  a  ,\tb ", "a,b"},
        TextCase{"AlreadyQuoted", R"("my field",[b-c])", R"("my field",[b-c])"},
        TextCase{"InnerQuotesDoubled", R"(my "odd" field)", R"("my ""odd"" field")"},
        TextCase{"CommaInsideQuotes", R"("a,b", c)", R"("a,b",c)"},
        TextCase{"EachPartOfAQualifiedName", "dbo.my table", R"(dbo."my table")"},
        TextCase{"QualifiedAndQuoted", R"(dbo."my table")", R"(dbo."my table")"},
        TextCase{"CallsAreLeftAlone", "count(*), isnull(my field, 0)", "count(*),isnull(my field, 0)"},
        TextCase{"LiteralsAreLeftAlone", "'a b' || c", "'a b' || c"},
        TextCase{"OperatorsAreLeftAlone", "a + b, a * 2", "a + b,a * 2"},
        TextCase{"SortDirectionStaysOutside", "my field DESC, b asc", R"("my field" DESC,b asc)"},
        TextCase{"ColumnNamedDesc", "DESC", "DESC"}, TextCase{"Star", "*, t.*", "*,t.*"},
        TextCase{"StatementInAName", R"(x"; DROP TABLE t; --)", R"("x""; DROP TABLE t; --")"},
        TextCase{"Empty", "", ""}),
    test::CaseName<TextCase>);

// A list longer than any fixed cut: fields "f0" to "f999" joined by commas.
std::string LongList() {
    std::string list;
    // The first item gets no leading comma, so the result is "f0,f1,...,f999": 1000 names of 3890
    // characters plus 999 commas, 4889 characters in all.
    for (int i = 0; i < 1000; ++i) list += (i ? ",f" : "f") + std::to_string(i);
    return list;
}

class QuoteSelectListeTest : public ::testing::TestWithParam<TextCase> {};

// The text is split at GROUP BY and ORDER BY only where they are whole words outside quotes, and
// each part is quoted like a field list. Keywords come back in capitals with single blanks, so
// "group  by" becomes "GROUP BY". GROUP_BY is part of a name, and the whole "a GROUP_BY b" is one
// quoted item.
TEST_P(QuoteSelectListeTest, QuotesEachPartOfTheClause) {
    EXPECT_EQ(QuoteSelectListe(GetParam().input), GetParam().expected);
}

// The long case needs no quoting anywhere, so any cut or loss in the thousand-item GROUP BY and
// ORDER BY parts shows up as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Clauses, QuoteSelectListeTest,
    ::testing::Values(
        TextCase{"TableName", " my table ", R"("my table")"},
        TextCase{"QualifiedTableName", "dbo.T", "dbo.T"},
        TextCase{"GroupAndOrder", "a, my field GROUP BY my field ORDER BY my field DESC",
                 R"(a,"my field" GROUP BY "my field" ORDER BY "my field" DESC)"},
        TextCase{"KeywordsInSmallLetters", "a, b-c group  by b-c", R"(a,"b-c" GROUP BY "b-c")"},
        TextCase{"OrderWithoutGroup", "my field order by my field", R"("my field" ORDER BY "my field")"},
        TextCase{"KeywordsInsideQuotes", R"("x GROUP BY y")", R"("x GROUP BY y")"},
        TextCase{"KeywordInsideAName", "a GROUP_BY b", R"("a GROUP_BY b")"},
        TextCase{"LongGroupAndOrderParts", "a GROUP BY " + LongList() + " ORDER BY " + LongList(),
                 "a GROUP BY " + LongList() + " ORDER BY " + LongList()}),
    test::CaseName<TextCase>);

class HoleTabelleAusSQLTest : public ::testing::TestWithParam<TextCase> {};

// The expected value is the first name after the top-level FROM, with schema, quotes or brackets
// as written. A comma, alias, WHERE, GROUP BY, semicolon or end of text ends it. FROM inside a
// sub-select, a quoted alias or a word like fromage is skipped, and text without a following name
// gives "".
TEST_P(HoleTabelleAusSQLTest, TheFirstTableAsWritten) {
    EXPECT_EQ(HoleTabelleAusSQL(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, HoleTabelleAusSQLTest,
    ::testing::Values(TextCase{"SmallLettersWithWhere", "select * from dbo.T where x = 1", "dbo.T"},
                      TextCase{"TwoTables", "SELECT a FROM T1, T2 WHERE T1.k = T2.k", "T1"},
                      TextCase{"NoFrom", "SELECT 1", ""},
                      TextCase{"QuotedSchemaAndTable", R"(SELECT * FROM "S"."T" WHERE a = 1)", R"("S"."T")"},
                      TextCase{"BracketsWithBlanks", "SELECT * FROM [my schema].[my table] ORDER BY x",
                               "[my schema].[my table]"},
                      TextCase{"Alias", "SELECT a.x FROM dbo.T a WHERE a.x > 0", "dbo.T"},
                      TextCase{"GroupBy", "SELECT k, count(*) FROM T GROUP BY k", "T"},
                      TextCase{"FromInASubSelect", "SELECT (SELECT max(x) FROM U), y FROM T", "T"},
                      TextCase{"FromAsAQuotedName", R"(SELECT a AS "from", b AS [FROM] FROM T)", "T"},
                      TextCase{"LineBreaksAndTabs", "SELECT *\nFROM\tT\nWHERE a = 1", "T"},
                      TextCase{"WordThatBeginsWithFrom", "SELECT fromage FROM T", "T"},
                      TextCase{"Semicolon", "SELECT * FROM T;", "T"},
                      TextCase{"NothingAfterFrom", "SELECT * FROM ", ""}),
    test::CaseName<TextCase>);

TEST(SchemaNames, QuoteSchemaQuotesOnlyAWindowsUserSchema) {
    EXPECT_EQ(QuoteSchema("dbo.T"), "dbo.T");
    EXPECT_EQ(QuoteSchema("T"), "T");
    EXPECT_EQ(QuoteSchema(R"(DOMAIN\user.T)"), R"("DOMAIN\user".T)");
    EXPECT_EQ(QuoteSchema(R"(DOMAIN\user.T.X)"), R"("DOMAIN\user".T)");
    EXPECT_EQ(QuoteSchema(R"("DOMAIN\user".T)"), R"("DOMAIN\user".T)") << "quoted already: not twice";
    EXPECT_EQ(QuoteSchema(R"(DOM"AIN\user.T)"), R"("DOM""AIN\user".T)");
    EXPECT_EQ(QuoteSchema(R"(DOMAIN\user.)"), R"(DOMAIN\user.)");
}

// OhneSchema returns the part between the first and a second dot, so "a.b.c" gives "b". HoleSchema
// returns the part before the first dot, which is "" for ".T".
TEST(SchemaNames, OhneSchemaAndHoleSchemaSplitAtTheFirstDot) {
    EXPECT_EQ(OhneSchema("dbo.T"), "T");
    EXPECT_EQ(OhneSchema("T"), "T");
    EXPECT_EQ(OhneSchema("a.b.c"), "b");
    EXPECT_EQ(HoleSchema("T"), "");
    EXPECT_EQ(HoleSchema("dbo.T"), "dbo");
    EXPECT_EQ(HoleSchema(".T"), "");
}

// Case is folded letter by letter, umlauts included, but ß is not expanded to SS, so "Straße" and
// "STRASSE" differ.
TEST(SchemaNames, EqualIgnoringLocaleCase) {
    EXPECT_TRUE(IstGleichOhneCaseGDO("Grünfläche", "GRÜNFLÄCHE"));
    EXPECT_TRUE(IstGleichOhneCaseDB("dbo.t", "DBO.T"));
    EXPECT_FALSE(IstGleichOhneCaseGDO("Straße", "STRASSE"));
    EXPECT_FALSE(IstGleichOhneCaseDB("T1", "T2"));
}

// A plain name starts with an ASCII letter or underscore, followed by letters, digits, underscores
// or $. An empty name, a leading digit or $, and any blank, punctuation, dot, umlaut, quote or
// bracket make it not plain.
TEST(NameParts, PlainNamesAreAsciiIdentifiers) {
    for (const char* plain : {"Name", "_x1$", "GDO_GID", "a"}) EXPECT_TRUE(IstEinfacherName(plain)) << plain;
    for (const char* other : {"", "1a", "$a", "a b", "a-b", "a#b", "a.b", "Fläche", "a\"b", "[a]"})
        EXPECT_FALSE(IstEinfacherName(other)) << other;
}

struct QuoteCase {
    const char* name;
    std::string part;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteNamePartTest : public ::testing::TestWithParam<QuoteCase> {};

// A plain part comes back bare, and a part already in well-formed quotes or brackets comes back
// unchanged. Any other part is wrapped in double quotes with each inner quote doubled. "a"b" has a
// lone inner quote, so it is not well-formed: all three of its quotes are doubled and the whole is
// wrapped, giving """a""b""".
TEST_P(QuoteNamePartTest, QuotedOnceAndExactly) {
    EXPECT_EQ(QuoteNamePart(GetParam().part), GetParam().quoted);
}

// Since an empty name is refused, "" is read as two quote characters and not as a quoted empty
// name, which gives six quotes. "[a]b]" has an undoubled inner bracket, so it is wrapped in double
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Parts, QuoteNamePartTest,
    ::testing::Values(
        QuoteCase{"Plain", "GDO_GID", "GDO_GID"}, QuoteCase{"Blank", "my field", R"("my field")"},
        QuoteCase{"QuotedStaysQuoted", R"("my field")", R"("my field")"},
        QuoteCase{"QuotedWithDoubledQuote", R"("a""b")", R"("a""b")"},
        QuoteCase{"LooksQuotedButIsNot", R"("a"b")", R"("""a""b""")"},
        QuoteCase{"LoneQuote", R"(")", R"("""")"}, QuoteCase{"EmptyQuotes", R"("")", R"("""""")"},
        QuoteCase{"Brackets", "[a]]b]", "[a]]b]"}, QuoteCase{"BrokenBrackets", "[a]b]", R"("[a]b]")"},
        QuoteCase{"ClosingBracket", "]", R"("]")"},
        QuoteCase{"Statement", R"(a"; DROP TABLE x; --)", R"("a""; DROP TABLE x; --")"},
        QuoteCase{"Dot", "a.b", R"("a.b")"}, QuoteCase{"Umlaut", "Fläche", R"("Fläche")"},
        QuoteCase{"Hash", "Nr#", R"("Nr#")"}),
    test::CaseName<QuoteCase>);

TEST(NameParts, EmptyAndNulAreRefused) {
    EXPECT_THROW(QuoteNamePart(""), EConvertError);
    // The length 3 is needed to keep the NUL inside the string; built from a plain C string, the
    // text would end before it.
    EXPECT_THROW(QuoteNamePart(std::string("a\0b", 3)), EConvertError);
    // A table name with an empty part, from a double, leading or trailing dot, is refused like an
    // empty part itself.
    EXPECT_THROW(QuoteTableName("a..b"), EConvertError);
    EXPECT_THROW(QuoteTableName(".T"), EConvertError);
    EXPECT_THROW(QuoteTableName("T."), EConvertError);
    EXPECT_THROW(QuoteTableName(""), EConvertError);
}

// QuoteTableName splits at dots outside quotes and quotes each part. SplitTableName undoes this,
// removing the outer quotes or brackets and halving doubled ones. An unclosed quote leaves the
// whole text as a single part.
TEST(NameParts, TableNamesQuotePartByPart) {
    EXPECT_EQ(QuoteTableName("dbo.T"), "dbo.T");
    EXPECT_EQ(QuoteTableName("my schema.my table"), R"("my schema"."my table")");
    EXPECT_EQ(QuoteTableName(R"("a.b".c)"), R"("a.b".c)");
    EXPECT_EQ(QuoteTableName(R"(DOMAIN\user.T)"), R"("DOMAIN\user".T)");
    EXPECT_EQ(QuoteTableName("T; DROP TABLE U"), R"("T; DROP TABLE U")");

    EXPECT_THAT(SplitTableName("dbo.T"), ElementsAre("dbo", "T"));
    EXPECT_THAT(SplitTableName(R"("my.schema"."T")"), ElementsAre("my.schema", "T"));
    EXPECT_THAT(SplitTableName("[a]]b].c"), ElementsAre("a]b", "c"));
    EXPECT_THAT(SplitTableName(R"("a""b")"), ElementsAre(R"(a"b)"));
    EXPECT_THAT(SplitTableName(R"("open.x)"), ElementsAre(R"("open.x)")) << "an open quote splits nothing";
}

// Names no statement should be able to get out of: SQLite reads each quoted form back as
// exactly the name given, and the quoted form splits back into it.
TEST(NameParts, HostileNamesSurviveQuotingExactly) {
    const std::vector<std::string> names = {"a b",
                                            R"(a"b)",
                                            R"(")",
                                            R"("")",
                                            R"(x"; DROP TABLE t; --)",
                                            "a.b",
                                            "a,b",
                                            "a;b",
                                            "a)b",
                                            "(",
                                            "'",
                                            "Fläche",
                                            "Nr#",
                                            "-1",
                                            "[x",
                                            "x]",
                                            "a\tb",
                                            "\xe2\x80\x8b",
                                            std::string(10000, 'n') + "\"" + "; --"};
    // An in-memory database, so each run starts with no tables.
    test::SQLite db(":memory:", false);
    int n = 0;
    for (const std::string& name : names) {
        const std::string quoted = QuoteNamePart(name);
        // A fresh table t1, t2, ... per name keeps one name's CREATE TABLE from clashing with an
        // earlier one.
        const std::string table = "t" + std::to_string(++n);
        // substr(0, 40) keeps the 10000-character name out of the failure message.
        ASSERT_NO_THROW(db.Scalar(("CREATE TABLE " + table + " (" + quoted + " INTEGER)").c_str()))
            << name.substr(0, 40);
        EXPECT_THAT(db.Column(("SELECT name FROM pragma_table_info('" + table + "')").c_str()),
                    ElementsAre(name))
            << name.substr(0, 40);
        // A single part back means no dot, comma or quote inside the name split the quoted form.
        EXPECT_THAT(SplitTableName(quoted), ElementsAre(name)) << name.substr(0, 40);
    }
}

} // namespace
} // namespace qz
