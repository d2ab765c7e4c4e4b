// SQL text the datasets take from their callers: table names, statements wrapped as a
// subquery, and text a NUL would cut short.
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qz::dac {

using server::ScriptedAnswer;
using server::ServerConnection;
namespace {

using ::testing::HasSubstr;

// One name-parsing case: the input text, the parts it splits into and its quoted form; empty parts
// means both SplitQualifiedName and QuoteQualifiedName must throw.
struct NameCase {
    const char* name;
    std::string text;
    std::vector<std::string> parts; // empty: refused
    std::string quoted;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases show the rules. A bare part may hold blanks and quotes. A bracketed or quoted part
// must make up the whole part, so text after it is refused. A doubled closing mark stands for one.
// Dots inside quotes do not split. Empty parts are refused. Output quotes each part with double
// quotes, doubling any quote inside.
const NameCase kNames[] = {
    {"Plain", "parcels", {"parcels"}, R"("parcels")"},
    {"PlainQualified", "dbo.parcels", {"dbo", "parcels"}, R"("dbo"."parcels")"},
    {"PlainWithBlank", "draft parcels", {"draft parcels"}, R"("draft parcels")"},
    {"PlainWithQuoteInside", "a\"b", {"a\"b"}, R"("a""b")"},
    {"BracketThenText", "[a] b", {}, ""},
    {"QuoteThenText", "\"a\" b", {}, ""},
    {"UnterminatedQuote", "\"a", {}, ""},
    {"UnterminatedBracket", "[a", {}, ""},
    {"DoubledBracket", "[a]]b]", {"a]b"}, R"("a]b")"},
    {"DoubledQuote", "\"a\"\"b\"", {"a\"b"}, R"("a""b")"},
    {"QuotedPartWithDot", "\"a\"\".b\".[c]", {"a\".b", "c"}, R"("a"".b"."c")"},
    {"SchemaThenBracket", "s.[t]", {"s", "t"}, R"("s"."t")"},
    {"BracketsBoth", "[s].[t]", {"s", "t"}, R"("s"."t")"},
    {"BracketThenBareWithBlank", "[draft] parcels", {}, ""},
    {"EmptyBrackets", "[]", {}, ""},
    {"EmptyPartBetween", "a..b", {}, ""},
    {"EmptyPartFirst", ".a", {}, ""},
    {"EmptyPartLast", "a.", {}, ""},
    {"Nothing", "", {}, ""},
};

class QualifiedNameTest : public ::testing::TestWithParam<NameCase> {};

// For refused names the message must quote the whole input after "Invalid name", so that a caller
// can see which text was rejected.
TEST_P(QualifiedNameTest, IsParsedWholeOrRefused) {
    const NameCase& c = GetParam();
    if (c.parts.empty()) {
        EXPECT_THROW(SplitQualifiedName(c.text), Exception);
        try {
            QuoteQualifiedName(c.text);
            ADD_FAILURE() << "quoted as " << QuoteQualifiedName(c.text);
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr("Invalid name '" + c.text + "'"));
        }
        return;
    }
    EXPECT_EQ(SplitQualifiedName(c.text), c.parts);
    EXPECT_EQ(QuoteQualifiedName(c.text), c.quoted);
}

// Each case name becomes the test's suffix, so the names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, QualifiedNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& fall) { return std::string(fall.param.name); });

// A table given by a name: a quoted name followed by more text must not read, and an
// Append must not write, the table the quoted run alone names.
class TableNameTest : public ::testing::Test {
protected:
    // Three tables, each with one row and a different default for what, so that which table an
    // Open or Append reaches shows in the value read and in the row counts.
    void SetUp() override {
        conn.Connect();
        // "draft" is the table that the quoted run alone in "\"draft\" parcels" would name; it
        // must never gain a row.
        conn.ExecSQL(R"(CREATE TABLE "draft" (id INTEGER PRIMARY KEY, what TEXT DEFAULT 'draft'))");
        conn.ExecSQL(R"(CREATE TABLE "draft parcels" (id INTEGER PRIMARY KEY, what TEXT DEFAULT 'both'))");
        conn.ExecSQL(R"(CREATE TABLE "a]b" (id INTEGER PRIMARY KEY, what TEXT DEFAULT 'bracket'))");
        conn.ExecSQL(R"(INSERT INTO "draft" (id) VALUES (1))");
        conn.ExecSQL(R"(INSERT INTO "draft parcels" (id) VALUES (1))");
        conn.ExecSQL(R"(INSERT INTO "a]b" (id) VALUES (1))");
    }
    // Counts a table's rows, quoting its name with QuoteIdentifier so that blanks and the bracket
    // in "a]b" stay part of the name.
    int64_t Rows(const std::string& table) {
        Query q(conn);
        q.SQL().Add("SELECT count(*) FROM " + QuoteIdentifier(table));
        q.Open();
        return q.Fields(0).AsLargeInt();
    }
    test::TempFolder dir;
    // dir is declared before conn, so the folder exists when conn is given the file path inside
    // it.
    SQLiteConnection conn{dir.File("names.sqlite")};
};

TEST_F(TableNameTest, ATableReadsAndWritesTheTableItNamesOrNone) {
    struct Case {
        const char* name;
        std::string table; // what names the table
        std::string what;  // the table it reaches; "" when the name is refused
    } cases[] = {
        {"Bracketed", "[draft parcels]", "both"},
        {"Quoted", "\"draft parcels\"", "both"},
        {"Bare", "draft parcels", "both"},
        {"DoubledBracket", "[a]]b]", "bracket"},
        {"BracketThenText", "[draft] parcels", ""},
        {"QuoteThenText", "\"draft\" parcels", ""},
        {"Unterminated", "[draft", ""},
    };
    // Each accepted case reads what from the table's first row to see which table it opened, then
    // appends one row with no field set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table t(conn);
        t.Options().defaultValues = true;
        // A refused name must throw both when set as a Table's name and when set as a Query's
        // updating table, so neither path falls back to part of the text.
        if (c.what.empty()) {
            EXPECT_THROW(t.SetTableName(c.table), Exception);
            Query q(conn);
            EXPECT_THROW(q.SetUpdatingTable(c.table), Exception);
            continue;
        }
        t.SetTableName(c.table);
        t.Open();
        EXPECT_EQ(t.FieldByName("what").AsString(), c.what);
        t.Append();
        t.Post();
    }
    // Three accepted cases reach "draft parcels" (1 + 3 = 4) and one reaches "a]b" (1 + 1 = 2);
    // "draft" keeps only its first row.
    EXPECT_EQ(Rows("draft"), 1) << "nothing was appended to the table the quoted run names";
    EXPECT_EQ(Rows("draft parcels"), 4);
    EXPECT_EQ(Rows("a]b"), 2);
}

// RefreshRecord reads the row again through the query's own statement as a subquery.
TEST(RefreshRecord, TheStatementMayEndInACommentOrASemicolon) {
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"LineComment", "SELECT id, name FROM t -- every row"},
        {"Semicolon", "SELECT id, name FROM t;"},
        {"SemicolonsAndBlanks", "SELECT id, name FROM t ; ;\n\t"},
        {"UnclosedBlockComment", "SELECT id, name FROM t /* every row"},
        {"EverythingAfter", "SELECT id, name FROM t\n-- first\n;\n/* second */ ;  -- third"},
        {"CommentInsideKept", "SELECT id, -- the key\n name FROM t"},
        {"QuotedCommentMarks", "SELECT id, name FROM t WHERE name <> '--;/*'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and database, so one case's UPDATE cannot leak into the
        // next.
        test::TempFolder dir;
        SQLiteConnection conn(dir.File("refresh.sqlite"));
        conn.Connect();
        conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
        conn.ExecSQL("INSERT INTO t VALUES (1, 'old')");
        Query q(conn);
        q.SQL().SetText(c.sql);
        q.Open();
        // The row changes after Open, so only a real re-read through RefreshRecord shows 'new';
        // the tails in the cases must not break the subquery wrapped around the text.
        conn.ExecSQL("UPDATE t SET name = 'new'");
        q.RefreshRecord();
        EXPECT_EQ(q.FieldByName("name").AsString(), "new");
    }
}

TEST(StatementText, BlanksCommentsAndSemicolonsMayFollowAStatementAnotherStatementMayNot) {
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("tail.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    conn.ExecSQL("INSERT INTO t VALUES (1)");
    const struct {
        const char* sql;
        bool accepted;
    } cases[] = {
        {"SELECT id FROM t;", true},
        {"SELECT id FROM t; -- every row", true},
        {"SELECT id FROM t; /* every row */ ;\n", true},
        {"SELECT id FROM t; SELECT 2", false},
        {"SELECT id FROM t; /* and */ DELETE FROM t", false},
    };
    // Accepted text opens with its one row; text with a second statement after the tail is refused
    // before any part of it runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Query q(conn);
        q.SQL().SetText(c.sql);
        if (c.accepted) {
            q.Open();
            EXPECT_EQ(q.RecordCount(), 1);
        } else {
            try {
                q.Open();
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_THAT(e.Message(), HasSubstr("more than one statement"));
            }
        }
    }
    // The count is still 1, so the DELETE hidden behind the comment was never run.
    Query check(conn);
    check.SQL().Add("SELECT count(*) FROM t");
    check.Open();
    EXPECT_EQ(check.Fields(0).AsLargeInt(), 1);
}

// SQLite ends a statement's text at a NUL: whatever follows would be dropped unseen.
TEST(StatementText, SqlHoldingANulIsRefusedEverywhere) {
    test::TempFolder dir;
    ServerConnection server(dir.File("server.sqlite"));
    server.Connect();
    server.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    server.ExecSQL("INSERT INTO t VALUES (1)");
    ScriptedAnswer answer;
    answer.columns = {{"Version", FieldKind::String, 20}};
    answer.rows = {{DbValue::Text("15.0")}};
    // Scripting this statement makes the ExecSQLOfAScriptedStatement case below check that a NUL
    // is refused before any script lookup as well.
    server.Script("SELECT SERVERPROPERTY('ProductVersion')", answer);

    // The explicit length keeps the NUL and what follows it: 16 characters of SELECT, 1 NUL and 14
    // of "; DROP TABLE t" make 31. Without the length the string would stop at the NUL.
    const std::string dropped("SELECT id FROM t\0; DROP TABLE t", 31);
    // The 39-character scripted statement, 1 NUL and 5 characters of " -- x" make 45, so the text
    // before the NUL would match the script exactly.
    const std::string scripted("SELECT SERVERPROPERTY('ProductVersion')\0 -- x", 45);
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"ExecSQL", [&] { server.ExecSQL(dropped); }},
        {"ExecSQLOfAScriptedStatement", [&] { server.ExecSQL(scripted); }},
        {"QueryOpen",
         [&] {
             Query q(server);
             q.SQL().Add(dropped);
             q.Open();
         }},
        {"QueryPrepare",
         [&] {
             Query q(server);
             q.SQL().Add(dropped);
             q.Prepare();
         }},
        {"Command",
         [&] {
             SqlCommand c(server);
             c.SQL().Add(dropped);
             c.Execute();
         }},
        {"PlainSQLite",
         [&] {
             SQLiteConnection plain(dir.File("server.sqlite"));
             plain.Connect();
             plain.ExecSQL(dropped);
         }},
    };
    // Every path must throw, and the message must report the NUL's offset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr("NUL character at offset "));
        }
    }
    // The table still has its one row, so the DROP TABLE after the NUL never ran on any path.
    Query check(server);
    check.SQL().Add("SELECT count(*) FROM t");
    check.Open();
    EXPECT_EQ(check.Fields(0).AsLargeInt(), 1) << "the table is still there";
}

} // namespace
} // namespace qz::dac
