// The statements a Post or Delete sends, for the key configurations a table can have.
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace qz::dac {
namespace {

// Each case pairs a table definition and optional key fields with the exact SQL expected in the
// connection's log for one insert, one update and one delete.
struct KeyCase {
    const char* name;
    const char* create;
    const char* keyFields; // set on the query; empty: the table's own primary key
    const char* insert;
    const char* update;
    const char* remove;
};

// In NoKey the row is named by every column. The update's WHERE has "name" IS NULL because the
// edited row (7, 70) was inserted without a name. The delete has "name" = :k3 because the deleted
// row is the appended one, whose name is "x'y". KeyFieldsGiven names rows by b although the table
// has no primary key.
const KeyCase kCases[] = {
    {"SingleKey", "CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER, name TEXT)", "",
     R"(INSERT INTO "t" ("a", "b", "name") VALUES (:p1, :p2, :p3))",
     R"(UPDATE "t" SET "name" = :p1 WHERE "a" = :k1)", R"(DELETE FROM "t" WHERE "a" = :k1)"},
    {"CompositeKey", "CREATE TABLE t (a INTEGER, b INTEGER, name TEXT, PRIMARY KEY (a, b))", "",
     R"(INSERT INTO "t" ("a", "b", "name") VALUES (:p1, :p2, :p3))",
     R"(UPDATE "t" SET "name" = :p1 WHERE "a" = :k1 AND "b" = :k2)",
     R"(DELETE FROM "t" WHERE "a" = :k1 AND "b" = :k2)"},
    {"KeyFieldsGiven", "CREATE TABLE t (a INTEGER, b INTEGER, name TEXT)", "b",
     R"(INSERT INTO "t" ("a", "b", "name") VALUES (:p1, :p2, :p3))",
     R"(UPDATE "t" SET "name" = :p1 WHERE "b" = :k1)", R"(DELETE FROM "t" WHERE "b" = :k1)"},
    {"NoKey", "CREATE TABLE t (a INTEGER, b INTEGER, name TEXT)", "",
     R"(INSERT INTO "t" ("a", "b", "name") VALUES (:p1, :p2, :p3))",
     R"(UPDATE "t" SET "name" = :p1 WHERE "a" = :k1 AND "b" = :k2 AND "name" IS NULL)",
     R"(DELETE FROM "t" WHERE "a" = :k1 AND "b" = :k2 AND "name" = :k3)"},
};

// A failing case names itself (and CTest names stay the same from build to build).
void PrintTo(const KeyCase& fall, std::ostream* os) {
    *os << fall.name;
}

class GeneratedStatementTest : public ::testing::TestWithParam<KeyCase> {};

// Inserts (1, 2, "x'y"), renames row a = 7, then deletes the appended row. It checks both the SQL
// sent and the rows left behind.
TEST_P(GeneratedStatementTest, PostAndDeleteSendBoundStatementsOnTheKey) {
    const KeyCase& c = GetParam();
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("keys.sqlite"));
    conn.Connect();
    conn.ExecSQL(c.create);
    conn.ExecSQL("INSERT INTO t (a, b) VALUES (7, 70)"); // a twin in b for the no-key case
    conn.ExecSQL("INSERT INTO t (a, b, name) VALUES (8, 70, 'other')");

    Query q(conn);
    q.SQL().Add("SELECT a, b, name FROM t ORDER BY a");
    q.SetKeyFields(c.keyFields);
    // This runs after SetKeyFields but before Open, so the rows read already have b = 80 for a =
    // 8. With both rows at b = 70, an UPDATE naming b alone would rename both, and the final check
    // would fail.
    if (std::string(c.keyFields) == "b") conn.ExecSQL("UPDATE t SET b = 80 WHERE a = 8");
    q.Open();
    // Logging starts after Open, so the log holds only the three statements sent by Post, Post and
    // Delete.
    conn.SetLogging(true);

    q.Append();
    q.FieldByName("a").SetAsInteger(1);
    q.FieldByName("b").SetAsInteger(2);
    // The embedded quote shows the value is bound as a parameter and logged as given, not spliced
    // into the SQL.
    q.FieldByName("name").SetAsString("x'y");
    q.Post();
    // Rows come in a order, and the appended row sits at the end, so First is the row with a = 7.
    q.First();
    q.Edit();
    q.FieldByName("name").SetAsString("renamed");
    q.Post();
    q.Next();
    // The two Nexts go from row 7 past row 8 to the appended row, so Delete removes (1, 2, "x'y").
    // The final check then finds only 7 and 8.
    q.Next(); // the row appended above sits last until the rows are read again
    q.Delete();

    ASSERT_EQ(conn.Log().size(), 3u);
    EXPECT_EQ(conn.Log()[0].sql, c.insert);
    // The third parameter of the INSERT is :p3, the name.
    EXPECT_EQ(conn.Log()[0].params[2].second, "x'y");
    EXPECT_EQ(conn.Log()[1].sql, c.update);
    EXPECT_EQ(conn.Log()[2].sql, c.remove);

    Query check(conn);
    // coalesce shows a null name as '-', and the inner ORDER BY fixes the order of the
    // concatenation.
    check.SQL().Add(
        "SELECT group_concat(a || ':' || coalesce(name, '-'), ',') FROM (SELECT * FROM t ORDER BY a)");
    check.Open();
    EXPECT_EQ(check.Fields(0).AsString(), "7:renamed,8:other") << "exactly the rows named were changed";
}

// Test names come from the case names, so they stay stable however the cases are reordered.
INSTANTIATE_TEST_SUITE_P(Keys, GeneratedStatementTest, ::testing::ValuesIn(kCases),
                         [](const auto& fall) { return std::string(fall.param.name); });

// The statements of an open dataset follow the columns each row assigns and the key fields
// set while it is open.
TEST(GeneratedStatement, StatementsFollowTheColumnsAssignedAndTheKeyFields) {
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("follow.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (a INTEGER, b INTEGER, name TEXT)");
    conn.ExecSQL("INSERT INTO t VALUES (1, 10, 'x')");
    Query q(conn);
    q.SQL().Add("SELECT a, b, name FROM t ORDER BY a");
    q.SetKeyFields("a");
    q.Open();
    conn.SetLogging(true);
    // The helper assigns only the listed columns. The expected INSERTs list exactly those columns,
    // so the column list follows each row rather than the row before it.
    const auto append = [&q](std::initializer_list<std::pair<const char*, int>> values) {
        q.Append();
        for (const auto& [name, value] : values) q.FieldByName(name).SetAsInteger(value);
        q.Post();
    };
    append({{"a", 2}, {"b", 20}});
    append({{"a", 3}});
    append({{"a", 4}, {"b", 40}});
    // First is the row (1, 10, 'x'). It is updated once by key a, then again after the key fields
    // are switched to b while the dataset is still open.
    q.First();
    q.Edit();
    q.FieldByName("name").SetAsString("by a");
    q.Post();
    q.SetKeyFields("b");
    q.Edit();
    q.FieldByName("name").SetAsString("by b");
    q.Post();

    const std::vector<std::string> expected = {
        R"(INSERT INTO "t" ("a", "b") VALUES (:p1, :p2))", R"(INSERT INTO "t" ("a") VALUES (:p1))",
        R"(INSERT INTO "t" ("a", "b") VALUES (:p1, :p2))", R"(UPDATE "t" SET "name" = :p1 WHERE "a" = :k1)",
        R"(UPDATE "t" SET "name" = :p1 WHERE "b" = :k1)",
    };
    std::vector<std::string> sent;
    for (const LoggedStatement& s : conn.Log()) sent.push_back(s.sql);
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(conn.Log().size(), expected.size());
    // The third INSERT's second parameter is b = 40 from that same row. This shows parameters are
    // not carried over from the earlier rows.
    EXPECT_EQ(conn.Log()[2].params[1].second, "40");
}

TEST(GeneratedStatement, OddTableAndColumnNamesAreQuoted) {
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("odd.sqlite"));
    conn.Connect();
    // The table name holds spaces and doubled quotes, one column holds a space, and another column
    // is named after the keyword select. Every generated statement must quote them to run at all.
    conn.ExecSQL(R"(CREATE TABLE "my ""odd"" table" ("key col" INTEGER PRIMARY KEY, "select" TEXT))");
    Query q(conn);
    q.SQL().Add(R"(SELECT * FROM "my ""odd"" table")");
    // The updating table is given in its quoted SQL form, exactly as it appears in the SELECT.
    q.SetUpdatingTable(R"("my ""odd"" table")");
    q.Open();
    q.Append();
    q.FieldByName("select").SetAsString("v");
    q.Post();
    q.Edit();
    q.FieldByName("select").SetAsString("w");
    q.Post();
    // Close and Open read the row back from the database. key col is 1 because SQLite numbers the
    // first row of an empty INTEGER PRIMARY KEY table with 1.
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("select").AsString(), "w");
    EXPECT_EQ(q.FieldByName("key col").AsInteger(), 1);
}

TEST(GeneratedStatement, ComputedColumnsAreNotWritten) {
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("calc.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    conn.ExecSQL("INSERT INTO t (n) VALUES (1)");
    // Logging starts before Open, so the log holds two statements, and the UPDATE is the second.
    conn.SetLogging(true);
    Query q(conn);
    q.SQL().Add("SELECT id, n, n * 2 AS twice FROM t");
    q.Open();
    q.Edit();
    q.FieldByName("n").SetAsInteger(5);
    // twice is an expression, not a table column. Assigning it must not put it in the SET list,
    // which holds only n.
    q.FieldByName("twice").SetAsInteger(99);
    q.Post();
    ASSERT_EQ(conn.Log().size(), 2u);
    EXPECT_EQ(conn.Log()[1].sql, R"(UPDATE "t" SET "n" = :p1 WHERE "id" = :k1)");
}

// A generated UPDATE or DELETE names its row by the key, else by every column that can be
// compared. With none (only blobs), one without WHERE would change or delete every row
// even with strict updating off: it is refused, and the table stays as it was.
struct NamingCase {
    const char* name;
    const char* create;
    const char* fill; // three rows whose g is x'01', x'02', x'03'
    const char* keyFields;
    const char* update; // "" when refused
    const char* remove; // "" when refused
};

void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

// With a key, the key names the row. Without one, only the comparable column n is used and the
// blob g is left out. With blobs or a GEOMETRY column alone there is nothing to name the row by,
// so both statements are refused. Key fields set to a blob column are used even so.
const NamingCase kNaming[] = {
    {"KeyAndBlob", "CREATE TABLE t (id INTEGER PRIMARY KEY, g BLOB)",
     "INSERT INTO t VALUES (1, x'01'), (2, x'02'), (3, x'03')", "",
     R"(UPDATE "t" SET "g" = :p1 WHERE "id" = :k1)", R"(DELETE FROM "t" WHERE "id" = :k1)"},
    {"NoKeyNumberAndBlob", "CREATE TABLE t (n INTEGER, g BLOB)",
     "INSERT INTO t VALUES (1, x'01'), (2, x'02'), (3, x'03')", "",
     R"(UPDATE "t" SET "g" = :p1 WHERE "n" = :k1)", R"(DELETE FROM "t" WHERE "n" = :k1)"},
    {"NoKeyBlobOnly", "CREATE TABLE t (g BLOB)", "INSERT INTO t VALUES (x'01'), (x'02'), (x'03')", "", "",
     ""},
    {"NoKeyTwoBlobs", "CREATE TABLE t (g BLOB, h BLOB)",
     "INSERT INTO t VALUES (x'01', x'A1'), (x'02', x'A2'), (x'03', x'A3')", "", "", ""},
    {"NoKeyGeometryOnly", "CREATE TABLE t (g GEOMETRY)", "INSERT INTO t VALUES (x'01'), (x'02'), (x'03')", "",
     "", ""},
    {"KeyFieldsNameABlob", "CREATE TABLE t (g BLOB, h BLOB)",
     "INSERT INTO t VALUES (x'01', x'A1'), (x'02', x'A2'), (x'03', x'A3')", "h",
     R"(UPDATE "t" SET "g" = :p1 WHERE "h" = :k1)", R"(DELETE FROM "t" WHERE "h" = :k1)"},
};

class RowNamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(RowNamingTest, AnUpdateOrDeleteNamesItsRowOrIsRefused) {
    const NamingCase& c = GetParam();
    test::TempFolder dir;
    SQLiteConnection conn(dir.File("blobs.sqlite"));
    conn.Connect();
    conn.ExecSQL(c.create);
    conn.ExecSQL(c.fill);
    Query q(conn);
    q.SQL().Add("SELECT * FROM t");
    q.SetKeyFields(c.keyFields);
    // Strict updating is off, so the refusal below comes from having no way to name the row, not
    // from that option.
    q.Options().strictUpdate = false;
    q.Open();
    conn.SetLogging(true);

    // The checks at the end expect the rows holding x'02' and x'03' to stay as they were. The row
    // being edited and deleted is therefore the one holding x'01'.
    q.Edit();
    q.FieldByName("g").SetAsBytes("changed");
    // A non-empty expected UPDATE means the Post must go through; an empty one means it must be
    // refused.
    if (*c.update) {
        q.Post();
        ASSERT_EQ(conn.Log().size(), 1u);
        EXPECT_EQ(conn.Log()[0].sql, c.update);
    } else {
        try {
            q.Post();
            // This is reached only if Post returned instead of throwing.
            ADD_FAILURE() << "the UPDATE was sent: " << conn.Log().back().sql;
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), ::testing::HasSubstr("Cannot name the row in table \"t\""));
        }
        // A refused Post leaves the dataset in Edit, so Cancel is needed before Delete can be
        // tried.
        EXPECT_EQ(q.State(), DataSetState::Edit);
        q.Cancel();
    }
    // Clearing the log makes the DELETE, if one is sent, the only entry.
    conn.ClearLog();
    if (*c.remove) {
        q.Delete();
        ASSERT_EQ(conn.Log().size(), 1u);
        EXPECT_EQ(conn.Log()[0].sql, c.remove);
    } else {
        EXPECT_THROW(q.Delete(), Exception);
        // A refused Delete throws before any statement reaches the connection.
        EXPECT_TRUE(conn.Log().empty());
    }

    Query check(conn);
    check.SQL().Add("SELECT count(*), sum(g = x'02'), sum(g = x'03'), sum(g = 'changed') FROM t");
    check.Open();
    // One row fewer only when a DELETE was expected and sent.
    EXPECT_EQ(check.Fields(0).AsLargeInt(), *c.remove ? 2 : 3);
    EXPECT_EQ(check.Fields(1).AsLargeInt(), 1) << "the other rows keep their blobs";
    EXPECT_EQ(check.Fields(2).AsLargeInt(), 1);
    // A count of 0 holds either way: the updated row was then deleted, or a refused update never
    // changed it.
    EXPECT_EQ(check.Fields(3).AsLargeInt(), 0) << "the edited row is deleted, or was never changed";
}

INSTANTIATE_TEST_SUITE_P(Mixes, RowNamingTest, ::testing::ValuesIn(kNaming),
                         [](const auto& fall) { return std::string(fall.param.name); });

} // namespace
} // namespace qz::dac
