// What the SQLite provider knows about a write beside the statement itself: the texts of
// triggers and tables read for what they write, the conversions of a column's type, the row a
// Post holds afterwards (read again exactly when the store may have changed it), a Post that
// joins its caller's savepoint, and transactions that take the write lock at BEGIN.
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/sqlite/SQLiteTriggers.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace qz::dac {
namespace {

using test::TempFolder;

// ---- Trigger and table texts.

struct TriggerCase {
    const char* name;
    const char* sql;
    // When false, the test checks only this flag, so the event, table and writes of such a row are
    // never compared.
    bool understood;
    WriteKind event;
    const char* table;
    // Ordered pairs that are compared in order. A REPLACE, or an INSERT OR REPLACE, counts as an
    // Insert followed by a Delete on the same table, because it may remove a conflicting row.
    std::vector<std::pair<std::string, WriteKind>> writes;
    // Only the RAISE(IGNORE) case sets this; a RAISE(ABORT, ...) as in gdal_string_names leaves it
    // false.
    bool mayIgnoreRow = false;
    // True for aux.log, while the write itself is still recorded under the bare name "log". The
    // main schema prefix leaves this flag false.
    bool writesOtherSchema = false;
};

// Lets gtest print a case by its name alone, both in failure output and in the listing of
// parameters.
void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row pins one reading of a trigger's text. Quoted names such as "w w" and string-literal
// names such as 'gpkg_tile_matrix' come back without their quotes. A column list after UPDATE OF
// still gives the Update event. Keywords inside literals, and the replace() function, are not
// writes. A WHEN condition that selects from the table writes nothing. A TEMP trigger with a
// schema on its own name is still read as being on the view v.
const TriggerCase kTriggers[] = {
    {"gdal_rtree_insert",
     R"(CREATE TRIGGER "rtree_parcels_geom_insert" AFTER INSERT ON "parcels" WHEN (new."geom" NOT NULL AND NOT ST_IsEmpty(NEW."geom")) BEGIN INSERT OR REPLACE INTO "rtree_parcels_geom" VALUES (NEW."fid",ST_MinX(NEW."geom"), ST_MaxX(NEW."geom"),ST_MinY(NEW."geom"), ST_MaxY(NEW."geom")); END)",
     true,
     WriteKind::Insert,
     "parcels",
     {{"rtree_parcels_geom", WriteKind::Insert}, {"rtree_parcels_geom", WriteKind::Delete}}},
    {"update_of_columns",
     "CREATE TRIGGER x AFTER UPDATE OF a, b ON t BEGIN UPDATE u SET c = 1; END",
     true,
     WriteKind::Update,
     "t",
     {{"u", WriteKind::Update}}},
    {"upsert",
     "CREATE TRIGGER x AFTER INSERT ON t BEGIN INSERT INTO log(a) VALUES (NEW.a) ON CONFLICT(a) DO UPDATE "
     "SET n "
     "= n + 1; END",
     true,
     WriteKind::Insert,
     "t",
     {{"log", WriteKind::Insert}, {"log", WriteKind::Update}}},
    {"delete_then_replace",
     "CREATE TRIGGER x BEFORE DELETE ON t BEGIN DELETE FROM a WHERE id = OLD.id; REPLACE INTO b VALUES (1); "
     "END",
     true,
     WriteKind::Delete,
     "t",
     {{"a", WriteKind::Delete}, {"b", WriteKind::Insert}, {"b", WriteKind::Delete}}},
    {"update_or_ignore_quoted",
     "CREATE TRIGGER x AFTER INSERT ON t WHEN (SELECT count(*) FROM t) > (1) BEGIN UPDATE OR IGNORE \"w w\" "
     "SET a "
     "= 1; END",
     true,
     WriteKind::Insert,
     "t",
     {{"w w", WriteKind::Update}}},
    {"raise_ignore",
     "CREATE TRIGGER x BEFORE INSERT ON t WHEN NEW.a < 0 BEGIN SELECT RAISE(IGNORE); END",
     true,
     WriteKind::Insert,
     "t",
     {},
     true},
    {"other_schema",
     "CREATE TRIGGER x AFTER INSERT ON t BEGIN INSERT INTO aux.log VALUES (1); END",
     true,
     WriteKind::Insert,
     "t",
     {{"log", WriteKind::Insert}},
     false,
     true},
    {"main_schema",
     "CREATE TRIGGER x AFTER INSERT ON t BEGIN INSERT INTO main.log VALUES (1); END",
     true,
     WriteKind::Insert,
     "t",
     {{"log", WriteKind::Insert}}},
    {"temp_instead_of_on_a_view",
     "CREATE TEMP TRIGGER IF NOT EXISTS main.x INSTEAD OF INSERT ON v BEGIN INSERT INTO t VALUES (NEW.a); "
     "END",
     true,
     WriteKind::Insert,
     "v",
     {{"t", WriteKind::Insert}}},
    {"keywords_in_literals_and_calls",
     "CREATE TRIGGER x AFTER INSERT ON t BEGIN SELECT 'INSERT INTO t', replace(NEW.a, 'x', 'y'); END",
     true,
     WriteKind::Insert,
     "t",
     {}},
    {"gdal_string_names",
     "CREATE TRIGGER 'z' BEFORE UPDATE of zoom_level ON 'gpkg_tile_matrix' FOR EACH ROW BEGIN SELECT "
     "RAISE(ABORT, 'no') WHERE (NEW.zoom_level < 0); END",
     true,
     WriteKind::Update,
     "gpkg_tile_matrix",
     {}},
    {"not_a_trigger", "CREATE TABLE t (a)", false, WriteKind::Insert, "", {}},
    {"unterminated_literal",
     "CREATE TRIGGER x AFTER INSERT ON t BEGIN SELECT 'a; END",
     false,
     WriteKind::Insert,
     "",
     {}},
};

// Empty fixture; it exists only so TEST_P can take TriggerCase parameters.
class TriggerTextTest : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerTextTest, NamesItsEventTableAndWrites) {
    const TriggerCase& c = GetParam();
    const TriggerText t = ReadTrigger(c.sql);
    ASSERT_EQ(t.understood, c.understood);
    // The text was not understood, so none of the other fields are compared.
    if (!c.understood) return;
    EXPECT_EQ(t.event, c.event);
    EXPECT_EQ(t.table, c.table);
    std::vector<std::pair<std::string, WriteKind>> writes;
    // Projects each TriggerWrite to a (table, kind) pair so that the vector comparison sees only
    // those two members, in their order.
    for (const TriggerWrite& w : t.writes) writes.emplace_back(w.table, w.kind);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(t.mayIgnoreRow, c.mayIgnoreRow);
    EXPECT_EQ(t.writesOtherSchema, c.writesOtherSchema);
}

// Names each instance after its case, so a case name must hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, TriggerTextTest, ::testing::ValuesIn(kTriggers),
                         [](const auto& p) { return std::string(p.param.name); });

// A column ON CONFLICT REPLACE or IGNORE counts as a conflict rewrite, but ON CONFLICT ABORT does
// not. The word replace inside a CHECK call does not count either. A table named "without rowid"
// is not a WITHOUT ROWID table.
TEST(TableText, ConflictClausesKindAndRowid) {
    const struct {
        const char* sql;
        bool virtualTable, conflictRewrites, withoutRowid, strict;
    } cases[] = {
        {"CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)", false, false, false, false},
        {"CREATE TABLE t (a TEXT NOT NULL ON CONFLICT REPLACE DEFAULT 'x')", false, true, false, false},
        {"CREATE TABLE t (a UNIQUE ON CONFLICT IGNORE)", false, true, false, false},
        {"CREATE TABLE t (a UNIQUE ON CONFLICT ABORT, b CHECK (replace(b, 'x', '') <> ''))", false, false,
         false, false},
        {"CREATE TABLE t (a INT PRIMARY KEY, b) WITHOUT ROWID", false, false, true, false},
        {"CREATE TABLE t (a INT, b ANY) STRICT", false, false, false, true},
        {"CREATE TABLE \"without rowid\" (a)", false, false, false, false},
        {"CREATE VIRTUAL TABLE r USING rtree(id, minx, maxx, miny, maxy)", true, false, false, false},
    };
    // Every case here must be understood; the message names the SQL that failed.
    for (const auto& c : cases) {
        const TableText t = ReadTable(c.sql);
        ASSERT_TRUE(t.understood) << c.sql;
        EXPECT_EQ(t.virtualTable, c.virtualTable) << c.sql;
        EXPECT_EQ(t.conflictRewrites, c.conflictRewrites) << c.sql;
        EXPECT_EQ(t.withoutRowid, c.withoutRowid) << c.sql;
        EXPECT_EQ(t.strict, c.strict) << c.sql;
    }
}

// SQLite's own conversions are the oracle: each value is stored in a column of each type and
// read back; KeptByAffinity must say whether it came back the same.
TEST(ColumnAffinityTest, KeptByAffinityAgreesWithWhatSQLiteStores) {
    // These declared types cover SQLite's affinity rules, which match on substrings. INT gives
    // INTEGER, so POINT and BIGINT land there. CHAR, CLOB and TEXT give TEXT, BLOB or an empty
    // type gives BLOB, and REAL, FLOA or DOUB give REAL. Anything else, such as DATE, BOOLEAN or
    // GUID, falls to NUMERIC.
    const char* const types[] = {"INTEGER",  "BIGINT",  "TEXT",   "VARCHAR(10)", "CLOB",    "BLOB",
                                 "",         "REAL",    "DOUBLE", "FLOAT",       "NUMERIC", "DATE",
                                 "DATETIME", "BOOLEAN", "POINT",  "GUID"};
    // The values probe the edges of conversion. They include a null, integers, and
    // 9007199254740993 (2^53 + 1), which no double holds exactly. Floats include an integral 3.0,
    // -0.0, 1e300 and 0.1. Texts that look numeric, dates, an empty text and a blob with an
    // embedded zero byte complete the set.
    const DbValue values[] = {DbValue(),
                              DbValue::Int(7),
                              DbValue::Int(9007199254740993),
                              DbValue::Float(1.5),
                              DbValue::Float(3.0),
                              DbValue::Float(-0.0),
                              DbValue::Float(1e300),
                              DbValue::Float(0.1),
                              DbValue::Text("abc"),
                              DbValue::Text("007"),
                              DbValue::Text(" 12 "),
                              DbValue::Text("1e3"),
                              DbValue::Text(".5"),
                              DbValue::Text("0x1F"),
                              DbValue::Text("2024-05-06"),
                              DbValue::Text("2024-05-06T10:00:00.000Z"),
                              DbValue::Text("inf"),
                              DbValue::Text(""),
                              DbValue::Bytes(std::string("\x01\x00\x02", 3))};
    TempFolder dir;
    SQLiteConnection conn(dir.File("affinity.sqlite"));
    conn.Connect();
    for (const char* type : types) {
        // Each type gets a fresh one-column table.
        conn.ExecSQL("DROP TABLE IF EXISTS t");
        conn.ExecSQL("CREATE TABLE t (v " + std::string(type) + ")");
        for (const DbValue& v : values) {
            // The table holds exactly one row, so the SELECT below reads back the value just
            // written.
            conn.ExecSQL("DELETE FROM t");
            ParamList p;
            // Bound through a named parameter, so the value reaches SQLite with its own storage
            // class rather than as SQL text.
            p.CreateParam("v").SetStored(v);
            conn.ExecSQL("INSERT INTO t VALUES (:v)", p);
            sqlite3_stmt* st = nullptr;
            // Read through the raw sqlite3 API, not through Query, so the storage class SQLite
            // chose is seen without the provider's own conversions.
            ASSERT_EQ(sqlite3_prepare_v2(conn.Handle(), "SELECT v FROM t", -1, &st, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            DbValue back;
            // SQLITE_NULL takes the default branch and leaves back default-constructed, the same
            // as the first value in the list.
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: back = DbValue::Int(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: back = DbValue::Float(sqlite3_column_double(st, 0)); break;
            case SQLITE_TEXT:
                // The length comes from sqlite3_column_bytes rather than a terminating zero, so
                // the whole stored text is kept.
                back = DbValue::Text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(st, 0))));
                break;
            case SQLITE_BLOB:
                // The blob needs its explicit length too; the test value has a zero byte in the
                // middle.
                back = DbValue::Bytes(std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 0))));
                break;
            default: break;
            }
            // Finalized before the next DELETE or DROP, so no statement is still pending against
            // the table.
            sqlite3_finalize(st);
            // The sign test catches a -0.0 that came back as +0.0, which a numeric comparison
            // alone may treat as equal.
            const bool same = back == v && !(v.type() == DbValue::Type::Float &&
                                             std::signbit(v.FloatValue()) != std::signbit(back.FloatValue()));
            // Saying "changed" for a value that stays only costs a read; the other way is wrong.
            if (KeptByAffinity(ColumnAffinity(type, false), v)) {
                // The message gives the declared type and the value as text.
                EXPECT_TRUE(same) << type << " " << v.AsText();
            }
        }
    }
    // ANY names none of SQLite's affinity substrings. So it gives 'N' (numeric) without the flag,
    // and 'B' with it.
    EXPECT_EQ(ColumnAffinity("ANY", true), 'B');
    EXPECT_EQ(ColumnAffinity("ANY", false), 'N');
}

// ---- The row a Post holds.

struct PostCase {
    // Used as the instance name and by PrintTo.
    const char* name;
    const char* create;              // table t with column id INTEGER PRIMARY KEY and others
    std::function<void(Query&)> set; // the values the client writes
    bool readAgain;                  // the store may have changed the row: it is read again
    bool update = false;             // an Edit of row 1 rather than an Append
};

// Prints a case by its name only; the std::function member has nothing readable to show.
void PrintTo(const PostCase& c, std::ostream* os) {
    *os << c.name;
}

// readAgain is true wherever the stored row may differ from what was written. That covers a
// trigger writing t, directly or through a trigger on log, and defaults that are computed or
// converted: '5' into INTEGER becomes 5. Other cases are 3.0 in NUMERIC, a date with a time in a
// DATE column, a null replaced by a conflict clause, a generated column, and an update of a
// WITHOUT ROWID table. A NULL default, or a trigger that writes only log, needs no read.
const PostCase kPosts[] = {
    {"plain_columns", "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n REAL, code INTEGER)",
     [](Query& q) {
         q.FieldByName("name").SetAsString("a");
         q.FieldByName("n").SetAsFloat(1.5);
         q.FieldByName("code").SetAsLargeInt(7);
     },
     false},
    {"trigger_writes_the_row",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); CREATE TRIGGER up AFTER INSERT ON t BEGIN UPDATE t "
     "SET "
     "name = upper(NEW.name) WHERE id = NEW.id; END",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, true},
    {"trigger_of_another_table_writes_the_row",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE log (n); CREATE TRIGGER a AFTER "
     "INSERT ON t "
     "BEGIN INSERT INTO log VALUES (NEW.id); END; CREATE TRIGGER b AFTER INSERT ON log BEGIN UPDATE t SET "
     "name = "
     "'via log' WHERE id = NEW.n; END",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, true},
    {"trigger_writing_elsewhere_only",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE log (n); CREATE TRIGGER a AFTER "
     "INSERT ON t "
     "BEGIN INSERT INTO log VALUES (NEW.id); END",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, false},
    {"computed_default",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, stamp TEXT DEFAULT (datetime('now')))",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, true},
    {"literal_default_the_column_converts",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER DEFAULT '5')",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, true},
    {"null_default", "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER DEFAULT NULL)",
     [](Query& q) { q.FieldByName("name").SetAsString("a"); }, false},
    {"integral_real_in_a_numeric_column", "CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC)",
     [](Query& q) { q.FieldByName("n").SetAsFloat(3.0); }, true},
    {"date_with_a_time_in_a_date_column", "CREATE TABLE t (id INTEGER PRIMARY KEY, d DATE)",
     [](Query& q) { q.FieldByName("d").SetAsDateTime(45000.5); }, true},
    {"date_time_to_the_millisecond", "CREATE TABLE t (id INTEGER PRIMARY KEY, d DATETIME)",
     [](Query& q) { q.FieldByName("d").SetAsDateTime(45000.25); }, false},
    {"null_replaced_by_a_conflict_clause",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL ON CONFLICT REPLACE DEFAULT 'x', n INTEGER)",
     [](Query& q) {
         // Clear leaves name null, which the NOT NULL ON CONFLICT REPLACE clause swaps for the
         // default 'x'; so the row must be read again.
         q.FieldByName("name").Clear();
         q.FieldByName("n").SetAsLargeInt(1);
     },
     true},
    {"generated_column",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, twice INTEGER GENERATED ALWAYS AS (n * 2))",
     [](Query& q) { q.FieldByName("n").SetAsLargeInt(4); }, true},
    {"update_plain", "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)",
     [](Query& q) { q.FieldByName("name").SetAsString("b"); }, false, true},
    {"update_trigger_writes_the_row",
     "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER); CREATE TRIGGER up AFTER UPDATE OF name "
     "ON t "
     "BEGIN UPDATE t SET n = 99 WHERE id = NEW.id; END",
     [](Query& q) { q.FieldByName("name").SetAsString("b"); }, true, true},
    {"update_without_rowid", "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT) WITHOUT ROWID",
     [](Query& q) { q.FieldByName("name").SetAsString("b"); }, true, true},
};

// Fixture for the parameterized Post cases; it also shares its suite name with the plain TESTs
// below.
class PostedRowTest : public ::testing::TestWithParam<PostCase> {};

// After Post the dataset holds exactly what a fresh read of the row gives, and it read the row
// again only where the store may have changed it.
TEST_P(PostedRowTest, HoldsWhatTheStoreHolds) {
    const PostCase& c = GetParam();
    TempFolder dir;
    SQLiteConnection conn(dir.File("post.sqlite"));
    conn.Connect();
    // Runs the setup one statement at a time, splitting only at "; CREATE", so the "; END" inside
    // a trigger stays whole. substr(end + 2) drops the "; " so the next piece starts at CREATE.
    // With no separator left, find gives npos, the whole rest is run, and rest becomes empty to
    // end the loop.
    for (std::string_view rest = c.create; !rest.empty();) {
        const std::size_t end = rest.find("; CREATE");
        conn.ExecSQL(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    // Update cases need row 1 in place before Open, so that Edit works on it. Only id and name are
    // given, so other columns take their defaults.
    if (c.update) conn.ExecSQL("INSERT INTO t (id, name) VALUES (1, 'a')");
    Query q(conn);
    q.SQL().Add("SELECT * FROM t");
    // Both refresh options are on. SetReadBackOnlyWhenChanged then limits the read-back to cases
    // where the store may have changed the row.
    q.Options().refreshAfterInsert = true;
    q.Options().refreshAfterUpdate = true;
    q.SetReadBackOnlyWhenChanged(true);
    q.Open();
    if (c.update)
        q.Edit();
    else
        q.Append();
    c.set(q);
    // Logging covers only the Post, so the SELECT of Open is not counted.
    conn.SetLogging(true);
    conn.ClearLog();
    q.Post();
    conn.SetLogging(false);
    int reads = 0;
    // rfind with position 0 is a prefix test; each logged statement that starts with SELECT adds
    // one.
    for (const LoggedStatement& s : conn.Log()) reads += s.sql.rfind("SELECT", 0) == 0;
    // Only whether any read happened is checked, not how many.
    EXPECT_EQ(reads > 0, c.readAgain);

    Query fresh(conn);
    // For an Append the id comes from the dataset, so the store-assigned key must be there even
    // when the row was not read again.
    fresh.SQL().Add("SELECT * FROM t WHERE id = " + std::to_string(q.FieldByName("id").AsLargeInt()));
    fresh.Open();
    ASSERT_FALSE(fresh.Eof());
    // Fields are compared by position; both queries are SELECT * of t, so their columns share one
    // order.
    for (std::size_t i = 0; i < fresh.FieldCount(); ++i) {
        SCOPED_TRACE(fresh.Fields(i).FieldName());
        EXPECT_EQ(q.Fields(i).AsDbValue(), fresh.Fields(i).AsDbValue());
        // Nullness is checked as well as the value.
        EXPECT_EQ(q.Fields(i).IsNull(), fresh.Fields(i).IsNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, PostedRowTest, ::testing::ValuesIn(kPosts),
                         [](const auto& p) { return std::string(p.param.name); });

// RAISE(IGNORE) makes SQLite skip the insert without an error. Post must still throw rather than
// keep a row that the store never took.
TEST(PostedRowTest, ARowTheStoreSkippedFailsThePost) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("skip.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
    conn.ExecSQL("CREATE TRIGGER skip BEFORE INSERT ON t WHEN NEW.n < 0 BEGIN SELECT RAISE(IGNORE); END");
    Query q(conn);
    q.SQL().Add("SELECT * FROM t");
    q.Options().refreshAfterInsert = true;
    q.SetReadBackOnlyWhenChanged(true);
    q.Open();
    q.Append();
    q.FieldByName("n").SetAsLargeInt(-1);
    EXPECT_THROW(q.Post(), Exception);
    // The dataset stays in Insert, so the caller can change the values or cancel.
    EXPECT_EQ(q.State(), DataSetState::Insert);
    q.Cancel();
    // After Cancel no trace of the skipped row is left in the dataset.
    EXPECT_TRUE(q.IsEmpty());
}

// An insert that fails inside a transaction leaves nothing of itself, its trigger's write
// included, and takes none of the rows posted before it.
TEST(PostedRowTest, AFailingInsertLeavesNothingOfItself) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("unique.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT UNIQUE)");
    conn.ExecSQL("CREATE TABLE seen (code TEXT)");
    conn.ExecSQL("CREATE TRIGGER note AFTER INSERT ON t BEGIN INSERT INTO seen VALUES (NEW.code); END");
    // Both read-back modes must behave alike; the trace names the mode of a failure.
    for (const bool readBackOnlyWhenChanged : {true, false}) {
        SCOPED_TRACE(readBackOnlyWhenChanged ? "read back only when changed" : "always read back");
        // Clears the row and the trigger's note left by the previous mode.
        conn.ExecSQL("DELETE FROM t");
        conn.ExecSQL("DELETE FROM seen");
        Query q(conn);
        q.SQL().Add("SELECT * FROM t");
        q.Options().refreshAfterInsert = true;
        q.SetReadBackOnlyWhenChanged(readBackOnlyWhenChanged);
        q.Open();
        // The transaction begins after Open, so both posts run inside it.
        conn.StartTransaction();
        q.Append();
        q.FieldByName("code").SetAsString("a");
        q.Post();
        q.Append();
        q.FieldByName("code").SetAsString("a");
        // The second "a" breaks the UNIQUE constraint on code.
        EXPECT_THROW(q.Post(), Exception);
        q.Cancel();
        // The commit keeps the first post. Both tables must then hold exactly "a": the trigger's
        // note for the failed insert is gone, and the first post's note stays.
        conn.Commit();
        Query check(conn);
        check.SQL().Add("SELECT (SELECT group_concat(code) FROM t), (SELECT group_concat(code) FROM seen)");
        check.Open();
        EXPECT_EQ(check.Fields(0).AsString(), "a");
        EXPECT_EQ(check.Fields(1).AsString(), "a");
    }
}

// ---- What the read-back knows of the store, kept between posts.

// Steps of a session: "begin", "commit", "rollback", "savepoint" and "back" (roll back to it
// and release it), "post <name>" (an Append of that name through the dataset), "other <sql>" (a
// statement of a second connection to the file), anything else a statement of this connection.
struct FactsCase {
    // Used as the instance name and by PrintTo.
    const char* name;
    std::vector<std::string> steps;
};

// Prints a session by its name only.
void PrintTo(const FactsCase& c, std::ostream* os) {
    *os << c.name;
}

// The trigger that makes the row other than written, and one that writes only elsewhere.
constexpr const char* kUpper =
    "CREATE TRIGGER up AFTER INSERT ON t BEGIN UPDATE t SET name = upper(NEW.name) WHERE id = NEW.id; END";

// Each session changes what an insert into t does between two posts, with the provider's knowledge
// kept from the post before. For example, in the savepoint session post b sees the upper trigger,
// back undoes it, post c must see none, and post d sees it again.
const FactsCase kFacts[] = {
    {"trigger_made_between_two_posts_of_one_transaction", {"begin", "post a", kUpper, "post b", "commit"}},
    {"trigger_dropped_and_made_again_in_one_transaction",
     {kUpper, "begin", "post a", "DROP TRIGGER up", "post b", kUpper, "post c", "commit"}},
    {"trigger_made_then_rolled_back_to_a_savepoint",
     {"begin", "post a", "savepoint", kUpper, "post b", "back", "post c", kUpper, "post d", "commit"}},
    {"trigger_made_after_a_read_between_the_posts",
     {"begin", "post a", "SELECT 1", kUpper, "post b", "commit"}},
    {"table_altered_then_a_trigger_on_its_new_column",
     {"begin", "post a", "ALTER TABLE t ADD COLUMN n INTEGER",
      "CREATE TRIGGER num AFTER INSERT ON t BEGIN UPDATE t SET name = 'n' || NEW.id WHERE id = NEW.id; END",
      "post b", "commit"}},
    {"trigger_another_connection_made_between_transactions",
     {"begin", "post a", "commit", std::string("other ") + kUpper, "begin", "post b", "commit"}},
    {"trigger_made_then_the_transaction_rolled_back",
     {"begin", "post a", kUpper, "post b", "rollback", "begin", "post c", kUpper, "post d", "commit"}},
    // The parent's key moves when a row is inserted: with foreign keys enforced the cascade
    // writes the new row's pid, without it the row stays as written.
    {"foreign_keys_switched_on_between_transactions",
     {"PRAGMA foreign_keys = OFF", "begin", "post a", "commit", "PRAGMA foreign_keys = ON", "begin", "post b",
      "commit"}},
    {"foreign_keys_switched_off_between_transactions",
     {"PRAGMA foreign_keys = ON", "begin", "post a", "commit", "PRAGMA foreign_keys = OFF", "begin", "post b",
      "PRAGMA foreign_keys = ON", "post c", "commit"}},
    {"foreign_keys_switched_on_after_a_rollback",
     {"begin", "post a", "rollback", "PRAGMA foreign_keys = ON", "begin", "post b", "commit"}},
};

class WriteFactsTest : public ::testing::TestWithParam<FactsCase> {};

// After every post the dataset holds what a fresh read of the row gives, however the schema or
// the foreign-key setting changed since the post before it.
TEST_P(WriteFactsTest, EveryPostHoldsWhatTheStoreHolds) {
    // In every session t's own triggers at first write only p. bump moves the parent's key by 100,
    // so for post 1, p's row 1 becomes 101. With foreign keys on, the cascade then rewrites the
    // new row's pid from 1 to 101; with them off, pid stays 1.
    const FactsCase& c = GetParam();
    TempFolder dir;
    const std::string file = dir.File("facts.sqlite");
    SQLiteConnection conn(file);
    conn.Connect();
    conn.ExecSQL("CREATE TABLE p (id INTEGER PRIMARY KEY)");
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, pid INTEGER REFERENCES p(id) ON UPDATE "
                 "CASCADE)");
    conn.ExecSQL(
        "CREATE TRIGGER bump AFTER INSERT ON t BEGIN UPDATE p SET id = id + 100 WHERE id = NEW.pid; END");
    // A second connection to the same file; its schema changes come from outside what conn itself
    // sent.
    SQLiteConnection other(file);
    other.Connect();
    Query q(conn);
    q.SQL().Add("SELECT id, name, pid FROM t");
    q.Options().refreshAfterInsert = true;
    q.SetReadBackOnlyWhenChanged(true);
    q.Open();
    // Counts posts, so each post gets its own parent key 1, 2, 3 and so on.
    int posts = 0;
    for (const std::string& step : c.steps) {
        SCOPED_TRACE(step);
        if (step == "begin") {
            conn.StartTransaction();
        } else if (step == "commit") {
            conn.Commit();
        } else if (step == "rollback") {
            // The rollback undid posted rows, so the dataset is read again to match the store.
            conn.Rollback();
            q.Refresh();
        } else if (step == "savepoint") {
            conn.Savepoint("s");
        } else if (step == "back") {
            // Rows posted since the savepoint are gone too, so the dataset is refreshed here as
            // well.
            conn.RollbackToSavepoint("s");
            q.Refresh();
        } else if (step.rfind("other ", 0) == 0) {
            // Drops the "other " prefix and runs the rest on the second connection.
            other.ExecSQL(step.substr(6));
        } else if (step.rfind("post ", 0) == 0) {
            const int parent = ++posts;
            // The parent row exists before the post, so pid refers to a real row and bump has
            // something to move.
            conn.ExecSQL("INSERT INTO p (id) VALUES (" + std::to_string(parent) + ")");
            // What the connection says of the insert, asked as at the post before, is what the
            // schema and the setting now make it: a trigger of t writing t, or the cascade.
            // (The truth is read first: a read of the connection is no change of the schema.)
            Query now(conn);
            // Counts only up and num, the triggers that write t itself, and reads the current
            // foreign_keys setting.
            now.SQL().Add("SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                          "('up', 'num')), (SELECT foreign_keys FROM pragma_foreign_keys)");
            now.Open();
            const bool mayChange = now.Fields(0).AsLargeInt() > 0 || now.Fields(1).AsLargeInt() != 0;
            now.Close();
            // The table name is passed quoted. The description must be known, and must say the row
            // may change exactly when a t-writing trigger exists or foreign keys are on.
            const WriteEffects described = conn.DescribeWrite("\"t\"", WriteKind::Insert);
            EXPECT_TRUE(described.known);
            EXPECT_EQ(described.rowMayChange, mayChange);
            q.Append();
            // The row's name is the word after "post ".
            q.FieldByName("name").SetAsString(step.substr(5));
            q.FieldByName("pid").SetAsLargeInt(parent);
            q.Post();
            Query fresh(conn);
            fresh.SQL().Add("SELECT id, name, pid FROM t WHERE id = " +
                            std::to_string(q.FieldByName("id").AsLargeInt()));
            fresh.Open();
            ASSERT_FALSE(fresh.Eof());
            for (std::size_t i = 0; i < fresh.FieldCount(); ++i) {
                SCOPED_TRACE(fresh.Fields(i).FieldName());
                // Each field is compared by position, in the order id, name, pid of both SELECTs.
                EXPECT_EQ(q.Fields(i).AsDbValue(), fresh.Fields(i).AsDbValue());
            }
        } else {
            conn.ExecSQL(step);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, WriteFactsTest, ::testing::ValuesIn(kFacts),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Savepoints.

std::vector<std::string> Traced(sqlite3* db, const std::function<void()>& work) {
    // Installs a statement trace on db that appends each statement's SQL text to statements while
    // work runs, then returns the list.
    std::vector<std::string> statements;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void*, void* text) {
            // For SQLITE_TRACE_STMT the last argument is the statement's text; the context pointer
            // is the vector.
            static_cast<std::vector<std::string>*>(out)->emplace_back(static_cast<const char*>(text));
            return 0;
        },
        &statements);
    // The trace is removed even when work throws, so no pointer to this local vector stays
    // registered after return.
    try {
        work();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

// A post inside its caller's savepoint joins it. Outside one, a post that sends more than one
// statement (an insert read back) opens its own; a lone INSERT, atomic by itself, opens none.
TEST(SavepointTest, APostJoinsTheSavepointItsCallerHoldsAndOpensItsOwnWhereItSendsMore) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("join.sqlite"));
    conn.Connect();
    // name is NOT NULL, so a post without a name fails.
    conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    Query q(conn);
    q.SQL().Add("SELECT * FROM t");
    // With read-back on, an insert sends more than one statement.
    q.Options().refreshAfterInsert = true;
    q.Open();
    // A null name leaves the field unset, making the insert fail on NOT NULL.
    const auto post = [&](const char* name) {
        q.Append();
        if (name) q.FieldByName("name").SetAsString(name);
        q.Post();
    };
    conn.StartTransaction();
    conn.Savepoint("caller");
    EXPECT_TRUE(conn.InSavepoint());
    std::vector<std::string> joined = Traced(conn.Handle(), [&] { post("a"); });
    // No SAVEPOINT statement may be sent while the caller holds one.
    EXPECT_THAT(joined, ::testing::Not(::testing::Contains(::testing::HasSubstr("SAVEPOINT"))));
    // The caller's unit undoes the joined post's work with the rest.
    EXPECT_THROW(post(nullptr), Exception);
    // Cancel leaves the failed Append before the caller's rollback.
    q.Cancel();
    // Rolling back to the caller undoes "a" as well; afterwards no savepoint is reported as held.
    conn.RollbackToSavepoint("caller");
    EXPECT_FALSE(conn.InSavepoint());
    // Inside the transaction but outside any savepoint, the post with read-back wraps itself in
    // its own savepoint.
    std::vector<std::string> own = Traced(conn.Handle(), [&] { post("b"); });
    EXPECT_THAT(own, ::testing::Contains(::testing::HasSubstr("SAVEPOINT")));
    q.Options().refreshAfterInsert = false;
    // ElementsAre with one matcher means the lone post sends exactly one statement, the INSERT.
    std::vector<std::string> lone = Traced(conn.Handle(), [&] { post("c"); });
    EXPECT_THAT(lone, ::testing::ElementsAre(::testing::HasSubstr("INSERT INTO")));
    // A failing lone INSERT leaves "c" intact, so the final row list reads "b,c".
    EXPECT_THROW(post(nullptr), Exception);
    q.Cancel();
    conn.Commit();
    Query all(conn);
    all.SQL().Add("SELECT group_concat(name) FROM t");
    all.Open();
    EXPECT_EQ(all.Fields(0).AsString(), "b,c");
}

// RAISE(ROLLBACK) ends the whole transaction inside SQLite. The connection must then report
// neither a transaction nor the savepoint "unit".
TEST(SavepointTest, ATransactionSQLiteEndedItselfLeavesNoSavepointHeld) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("ended.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (n INTEGER)");
    conn.ExecSQL(
        "CREATE TRIGGER stop BEFORE INSERT ON t WHEN NEW.n < 0 BEGIN SELECT RAISE(ROLLBACK, 'no'); END");
    conn.StartTransaction();
    conn.Savepoint("unit");
    EXPECT_THROW(conn.ExecSQL("INSERT INTO t VALUES (-1)"), Exception);
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_FALSE(conn.InSavepoint());
    // A savepoint opened afterwards is the only one.
    conn.Savepoint("next");
    conn.ReleaseSavepoint("next");
    EXPECT_FALSE(conn.InSavepoint());
}

// ---- Two writers.

TEST(WriteLockTest, ATransactionTakesTheWriteLockAtBeginAndASecondWriterWaitsItsTurn) {
    TempFolder dir;
    const std::string file = dir.File("lock.sqlite");
    // Two connections to one file, each a separate writer.
    SQLiteConnection first(file), second(file);
    first.Connect();
    second.Connect();
    first.ExecSQL("CREATE TABLE t (n INTEGER)");
    first.StartTransaction();
    // first now holds a transaction that has written.
    first.ExecSQL("INSERT INTO t VALUES (1)");

    // A 100 ms wait for the lock before giving up.
    second.SetBusyTimeout(100);
    const auto began = std::chrono::steady_clock::now();
    // The second's BEGIN itself must fail with EStoreLocked, which shows that BEGIN asks for the
    // write lock.
    EXPECT_THROW(second.StartTransaction(), EStoreLocked);
    // 90 ms rather than 100 allows for timer slack, while still proving it waited rather than
    // failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(90));
    EXPECT_FALSE(second.InTransaction());

    // Within its timeout the second gets the lock once the first commits.
    second.SetBusyTimeout(10000);
    // Commits after 200 ms, well inside the second's 10 s wait, so the second's BEGIN should
    // succeed once the lock is free.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.Commit();
    });
    EXPECT_NO_THROW(second.StartTransaction());
    // Joined before first is used again, so the two threads never use first at the same time.
    commit.join();
    second.ExecSQL("INSERT INTO t VALUES (2)");
    second.Commit();
    Query q(first);
    q.SQL().Add("SELECT group_concat(n) FROM t");
    q.Open();
    // Read through first after both commits; rows come back in insertion order, "1,2".
    EXPECT_EQ(q.Fields(0).AsString(), "1,2");
}

// A read-only connection's BEGIN must not wait for the lock the writer holds. With only 100 ms
// allowed, it must succeed at once.
TEST(WriteLockTest, AReadOnlyConnectionBeginsWithoutTheWriteLock) {
    TempFolder dir;
    const std::string file = dir.File("reader.sqlite");
    SQLiteConnection writer(file);
    writer.Connect();
    writer.ExecSQL("CREATE TABLE t (n INTEGER)");
    writer.StartTransaction();
    writer.ExecSQL("INSERT INTO t VALUES (1)");
    SQLiteConnection reader(file);
    reader.SetOpenReadOnly(true);
    reader.Connect();
    reader.SetBusyTimeout(100);
    EXPECT_NO_THROW(reader.StartTransaction());
    // The reader ends its transaction before the writer commits.
    reader.Rollback();
    writer.Commit();
}

} // namespace
} // namespace qz::dac
