// The recordset base driven through the test back end on a real SQLite file: identity from
// the name, the moves with BOF and EOF in both directions, bookmarks across inserts and
// deletes, GetExtension, and what the base itself answers for the operations it leaves to
// its subclasses.
#include "RecordSetFixture.h"

#include "core/recordsets/GRecordSetQZ.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GDatabase.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// The shared schema: parcels holds five rows with ids 1 to 5, empty holds none, and the other
// three tables have names with a blank, with a dot, or reading like a SELECT statement. Each of
// those three holds a single row (ids 7, 8 and 9), so the identity cases can tell which table was
// actually read.
const std::vector<std::string> kStore = {
    "CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT, area REAL)",
    "INSERT INTO parcels VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30), (4, 'd', 40), (5, 'e', 50)",
    "CREATE TABLE empty (id INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE \"odd table\" (id INTEGER PRIMARY KEY)",
    "INSERT INTO \"odd table\" VALUES (7)",
    "CREATE TABLE \"a.b\" (id INTEGER PRIMARY KEY)",
    "INSERT INTO \"a.b\" VALUES (8)",
    "CREATE TABLE \"select * from PARCELS\" (id INTEGER PRIMARY KEY)",
    "INSERT INTO \"select * from PARCELS\" VALUES (9)"};

// Every test gets a fresh file built from kStore and a database opened on it.
class RecordSetQZTest : public RecordSetTest {
protected:
    // This member must stay declared before db. Members are initialised in declaration order, and
    // OpenStore needs the file to exist.
    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);
};

// ---- Identity.

TEST_F(RecordSetQZTest, NameKeepsItsFirst255CharactersWhileTheSQLUsesAll) {
    // The request is "SELECT * FROM parcels" (21 characters), then " WHERE id IN (" (14), then 300
    // blanks, then "2)" (2), which is 337 characters in all. The name has to be cut to 255, while
    // a count of 1 on id 2 shows that all 337 ran.
    const std::string where = " WHERE id IN (" + std::string(300, ' ') + "2)";
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels" + where);
    ole::Bstr name;
    ASSERT_EQ(rs->get_Name(name.out()), S_OK);
    // The text is all ASCII, so the UTF-8 byte count equals the character count.
    EXPECT_EQ(name.utf8().size(), 255u);
    EXPECT_EQ(RecordCount(*rs), 1); // the whole text ran
    EXPECT_EQ(Number(*rs, "id"), 2);
}

TEST_F(RecordSetQZTest, APlainTableNameSelectsAllColumnsAndKnowsItsSource) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "parcels");
    // This cast holds only because OpenRecordset hands back a TGRecordSetQZ underneath the
    // GRecordset interface. It reaches the base's SQL and SourceTable accessors.
    auto& base = static_cast<TGRecordSetQZ&>(*rs);
    // A bare table name is widened into a full SELECT over every column.
    EXPECT_EQ(base.SQL(), "SELECT * FROM parcels");
    EXPECT_EQ(base.SourceTable(), "parcels");
    LONG type = 0;
    EXPECT_EQ(rs->get_Type(&type), S_OK);
    EXPECT_EQ(type, 2);
    VARIANT_BOOL updatable = VARIANT_FALSE, bookmarkable = VARIANT_FALSE;
    EXPECT_EQ(rs->get_Updatable(&updatable), S_OK);
    EXPECT_EQ(rs->get_Bookmarkable(&bookmarkable), S_OK);
    EXPECT_EQ(updatable, VARIANT_TRUE);
    EXPECT_EQ(bookmarkable, VARIANT_TRUE);
}

// One identity case: the request passed to Open, the SQL and source table the base must derive
// from it, and the first row's id, which shows which table answered.
struct IdentityCase {
    const char* name;
    const char* request;
    const char* sql;
    const char* sourceTable;
    int64_t firstId;
};
// gtest calls this to print the case by its name instead of dumping the struct's bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordSetIdentityTest : public RecordSetQZTest, public ::testing::WithParamInterface<IdentityCase> {};

// A request is a name or a statement as its text says, never as the store's tables say; the
// source table is the name the store knows it by.
TEST_P(RecordSetIdentityTest, ComesFromTheRequestsTextAlone) {
    // Identity is checked on the open recordset before any move, so firstId is the first row's id.
    const IdentityCase& c = GetParam();
    ComPtr<gdo::GRecordset> rs = Open(*db, c.request);
    auto& base = static_cast<TGRecordSetQZ&>(*rs);
    EXPECT_EQ(base.SQL(), c.sql);
    EXPECT_EQ(base.SourceTable(), c.sourceTable);
    EXPECT_EQ(Number(*rs, "id"), c.firstId);
}

// Traced cases: " odd table " is trimmed and then quoted. A bracketed name keeps its brackets in
// the SQL, but its source table is bare. A quoted name with a dot keeps its quotes as its source
// table. "select * from PARCELS" is treated as a statement even though a table of that exact name
// exists, and it reads parcels (id 1). Quoting that same text makes it a name, which reads id 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSetIdentityTest,
    ::testing::Values(IdentityCase{"NameWithABlank", " odd table ", "SELECT * FROM \"odd table\"",
                                   "odd table", 7},
                      IdentityCase{"QuotedName", "SELECT * FROM \"odd table\"", "SELECT * FROM \"odd table\"",
                                   "odd table", 7},
                      IdentityCase{"BracketedName", "SELECT * FROM [odd table]", "SELECT * FROM [odd table]",
                                   "odd table", 7},
                      IdentityCase{"QuotedNameWithADotStaysQuoted", "SELECT * FROM \"a.b\"",
                                   "SELECT * FROM \"a.b\"", "\"a.b\"", 8},
                      IdentityCase{"StatementBesideATableNamedAsIt", "select * from PARCELS",
                                   "SELECT * FROM PARCELS", "PARCELS", 1},
                      IdentityCase{"TheTableNamedAsAStatement", "\"select * from PARCELS\"",
                                   "SELECT * FROM \"select * from PARCELS\"", "select * from PARCELS", 9}),
    [](const auto& c) { return std::string(c.param.name); });

// The same file is opened a second time, read-only.
TEST_F(RecordSetQZTest, ARecordsetOfAReadOnlyStoreIsNotUpdatable) {
    ComPtr<TTestDatabase> ro = OpenStore(file, true);
    ComPtr<gdo::GRecordset> rs = Open(*ro, "parcels");
    VARIANT_BOOL updatable = VARIANT_TRUE;
    EXPECT_EQ(rs->get_Updatable(&updatable), S_OK);
    EXPECT_EQ(updatable, VARIANT_FALSE);
}

TEST_F(RecordSetQZTest, ASourceWithoutTableDefinitionStillOpens) {
    // The FROM part is a sub-select, so there is no table definition to look up, yet all five rows
    // are counted.
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT p.id FROM (SELECT id FROM parcels) p");
    EXPECT_EQ(RecordCount(*rs), 5);
}

// ---- Moves, BOF and EOF.

TEST_F(RecordSetQZTest, ForwardAndBackwardLoopsEndOnEOFAndBOF) {
    // Forward stops at EOF, and a MoveNext there still returns S_OK. Backward from the last row
    // stops at BOF, and one MoveNext from BOF lands on id 1 again.
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    EXPECT_FALSE(Bof(*rs));
    EXPECT_EQ(Forward(*rs, "id"), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Eof(*rs));
    EXPECT_EQ(rs->raw_MoveNext(), S_OK); // past the end stays there
    EXPECT_TRUE(Eof(*rs));
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    EXPECT_FALSE(Eof(*rs));
    EXPECT_EQ(Backward(*rs, "id"), (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(Bof(*rs));
    ASSERT_EQ(rs->raw_MoveNext(), S_OK); // a move forward leaves BOF
    EXPECT_FALSE(Bof(*rs));
    EXPECT_EQ(Number(*rs, "id"), 1);
}

TEST_F(RecordSetQZTest, AnEmptyResultIsAtBOFAndEOFAtOnce) {
    // An empty table sits at BOF and EOF together. Forward and Backward therefore return at once
    // with no values.
    ComPtr<gdo::GRecordset> rs = Open(*db, "empty");
    EXPECT_TRUE(Bof(*rs));
    EXPECT_TRUE(Eof(*rs));
    EXPECT_EQ(RecordCount(*rs), 0);
    EXPECT_TRUE(Forward(*rs, "id").empty());
    EXPECT_TRUE(Backward(*rs, "id").empty());
}

// startId is reached by stepping startId - 1 rows from the first row. endId -1 stands for EOF.
struct MoveCase {
    const char* name;
    int startId; // the row the bookmark names; 0 for no bookmark
    LONG rows;
    int64_t endId; // -1: EOF
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveTest : public RecordSetQZTest, public ::testing::WithParamInterface<MoveCase> {};

// The bookmark is taken first, and then the cursor is put on id 2. A Move with a bookmark
// therefore counts from the bookmarked row, and one without counts from id 2.
TEST_P(MoveTest, PositionsOnTheBookmarkThenSteps) {
    const MoveCase& c = GetParam();
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    // A missing variant is how Move is told that no bookmark is given.
    Variant start = Variant::Missing();
    if (c.startId > 0) {
        // The first row is id 1, so startId - 1 steps reach the row with id startId. The HRESULTs
        // are ignored here.
        for (int i = 1; i < c.startId; ++i) rs->raw_MoveNext();
        start = Bookmark(*rs);
    }
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->raw_MoveNext(), S_OK); // on id 2 when no bookmark is given
    // The error text is streamed so that a failed Move reports its reason.
    ASSERT_EQ(rs->raw_Move(c.rows, &start), S_OK) << LastError().description;
    if (c.endId < 0) {
        EXPECT_TRUE(Eof(*rs));
    } else {
        EXPECT_EQ(Number(*rs, "id"), c.endId);
    }
}

// Traced: a bookmark on id 1 plus 3 gives 4, where counting from the current id 2 would give 5.
// Without a bookmark, 2 plus 2 gives 4. A bookmark on id 4 with 0 only positions there. A bookmark
// on id 4 with -2 gives 2. A bookmark on id 3 plus 10 runs past id 5 to EOF.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTest,
                         ::testing::Values(MoveCase{"ZeroOnlyPositions", 4, 0, 4},
                                           MoveCase{"BackTwoFromTheBookmark", 4, -2, 2},
                                           MoveCase{"ForwardFromTheBookmark", 1, 3, 4},
                                           MoveCase{"NoBookmarkStepsFromHere", 0, 2, 4},
                                           MoveCase{"PastTheEnd", 3, 10, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordSetQZTest, MoveBeforeTheFirstRowEndsAtBOF) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    rs->raw_MoveNext();
    Variant none = Variant::Missing();
    // From id 2, minus 5 would reach a position of -3. It still succeeds and ends at BOF instead
    // of failing.
    ASSERT_EQ(rs->raw_Move(-5, &none), S_OK);
    EXPECT_TRUE(Bof(*rs));
}

// ---- Bookmarks.

TEST_F(RecordSetQZTest, BookmarksNameTheirRowsAcrossInsertsAndDeletes) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    std::vector<Variant> marks;
    // One bookmark is collected per row. Each is a byte array of 12 elements, as the next check
    // shows on the first one.
    for (; !Eof(*rs); rs->raw_MoveNext()) marks.push_back(Bookmark(*rs));
    ASSERT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0].parray->rgsabound[0].cElements, 12u);

    // The insert adds id 6 and leaves area unset. Then the third bookmark is used to find and
    // delete id 3.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "id", Variant::FromI4(6));
    Put(*rs, "name", Variant::FromString("f"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    ASSERT_EQ(rs->put_Bookmark(marks[2]), S_OK);
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError().description; // id 3 goes

    // The remaining bookmarks must still reach ids 1, 2, 4 and 5, although rows were added and
    // removed after they were taken.
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        ASSERT_EQ(rs->put_Bookmark(marks[i]), S_OK) << i;
        EXPECT_EQ(Number(*rs, "id"), static_cast<int64_t>(i + 1));
    }
    // The deleted row's bookmark names no row now: neither another one nor the old place.
    ASSERT_EQ(rs->put_Bookmark(marks[4]), S_OK);
    // The cursor was placed on id 5 just before this call, so the check two lines down shows the
    // failed call left it there.
    EXPECT_NE(rs->put_Bookmark(marks[2]), S_OK);
    EXPECT_EQ(LastError().description, cFehlerBookmark);
    EXPECT_EQ(Number(*rs, "id"), 5); // and the cursor did not move
}

// The bookmark is held by value, so each case owns its variant for the whole test run.
struct BadBookmarkCase {
    const char* name;
    Variant bookmark;
};

void PrintTo(const BadBookmarkCase& c, std::ostream* os) {
    *os << c.name;
}

class BadBookmarkTest : public RecordSetQZTest, public ::testing::WithParamInterface<BadBookmarkCase> {};

// Every bad bookmark must fail with cFehlerBookmark and leave the cursor on id 2, the row reached
// by one MoveNext.
TEST_P(BadBookmarkTest, FailsWithoutMoving) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    rs->raw_MoveNext();
    EXPECT_NE(rs->put_Bookmark(GetParam().bookmark), S_OK);
    EXPECT_EQ(LastError().description, cFehlerBookmark);
    EXPECT_EQ(Number(*rs, "id"), 2);
}

// The cases: 4 and 13 bytes sit on either side of the 12-byte length. Twelve bytes of the right
// length were not handed out by this recordset. An I4 is not a byte array at all.
INSTANTIATE_TEST_SUITE_P(Cases, BadBookmarkTest,
                         ::testing::Values(BadBookmarkCase{"Short", BytesVariant(std::string(4, '\1'))},
                                           BadBookmarkCase{"Long", BytesVariant(std::string(13, '\1'))},
                                           BadBookmarkCase{"Foreign", BytesVariant(std::string(12, '\x7f'))},
                                           BadBookmarkCase{"NotBytes", Variant::FromI4(3)}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordSetQZTest, AMissingBookmarkLeavesThePosition) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM parcels ORDER BY id");
    rs->raw_MoveNext();
    // Empty, null and missing all count as "no bookmark": each returns S_OK and the cursor does
    // not move.
    for (const Variant& none : {Variant(), Variant::Null(), Variant::Missing()}) {
        EXPECT_EQ(rs->put_Bookmark(none), S_OK);
        EXPECT_EQ(Number(*rs, "id"), 2);
    }
}

// ---- GetExtension.

TEST_F(RecordSetQZTest, GetExtensionServesThePropertySetAndTheErrorsOnly) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "parcels");
    ComPtr<IDispatch> eps, errors, other;
    // Only "ExtendedPropertySet" and "Errors" are served. The loop below shows that the lower-case
    // "errors" and the empty name are refused, so the match is case-sensitive.
    EXPECT_EQ(rs->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), eps.out()), S_OK);
    EXPECT_TRUE(eps);
    EXPECT_EQ(rs->raw_GetExtension(ole::Bstr("Errors").get(), errors.out()), S_OK);
    ComPtr<gdo::GErrors> dbErrors;
    ASSERT_EQ(db->get_GErrors(dbErrors.out()), S_OK);
    // Both pointers are compared as IUnknown, the form COM identity is defined on. The recordset's
    // Errors extension must be the database's own GErrors object.
    EXPECT_EQ(ComPtr<IUnknown>(errors.get()).get(), ComPtr<IUnknown>(dbErrors.get()).get());
    for (const char* name : {"Notification", "FeatureClass", "errors", ""}) {
        EXPECT_EQ(rs->raw_GetExtension(ole::Bstr(name).get(), other.out()), E_NOTIMPL) << name;
        EXPECT_FALSE(other) << name;
    }
}

// ---- The base on its own.

TEST_F(RecordSetQZTest, TheBaseLeavesCursorAndEditsToItsSubclasses) {
    // The object is built directly, not through OpenRecordset, so only the base class can answer
    // these calls.
    ComPtr<TGRecordSetQZ> rs = ole::MakeComObject<TGRecordSetQZ>(db.get(), "parcels");
    VARIANT_BOOL b = VARIANT_FALSE;
    LONG n = 0;
    Variant v;
    // The lambdas capture the output variables by reference. Their contents are thrown away, and
    // only the HRESULT matters.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"MoveNext", [&] { return rs->raw_MoveNext(); }},
        {"MovePrevious", [&] { return rs->raw_MovePrevious(); }},
        {"MoveFirst", [&] { return rs->raw_MoveFirst(); }},
        {"MoveLast", [&] { return rs->raw_MoveLast(); }},
        {"AddNew", [&] { return rs->raw_AddNew(); }},
        {"Update", [&] { return rs->raw_Update(); }},
        {"Delete", [&] { return rs->raw_Delete(); }},
        {"CancelUpdate", [&] { return rs->raw_CancelUpdate(); }},
        {"Close", [&] { return rs->raw_Close(); }},
        {"EOF", [&] { return rs->get_EOF(&b); }},
        {"BOF", [&] { return rs->get_BOF(&b); }},
        {"RecordCount", [&] { return rs->get_RecordCount(&n); }},
        {"EditMode", [&] { return rs->get_EditMode(&n); }},
        {"Bookmark", [&] { return rs->get_Bookmark(&v); }},
        {"SetBookmark", [&] { return rs->put_Bookmark(Variant::Missing()); }},
        {"LastModified", [&] { return rs->get_LastModified(&v); }}};
    // Each call must fail with cAbstract, and the database's GErrors must record TGRecordSetQZ as
    // the source.
    for (const auto& [name, call] : calls) {
        EXPECT_TRUE(FAILED(call())) << name;
        EXPECT_EQ(LastError().description, cAbstract) << name;
        EXPECT_EQ(GErrorsEntry(*db).source, "TGRecordSetQZ") << name;
    }
    // What the base does itself.
    EXPECT_EQ(rs->raw_Edit(), S_OK); // no geometry field: nothing to prepare
    const Variant none = Variant::Missing();
    // Open with all five arguments missing succeeds on the base alone.
    EXPECT_EQ(rs->raw_Open(none, none, none, none, none), S_OK);
}

} // namespace
} // namespace qz::test
