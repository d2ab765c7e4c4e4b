// The dataset model over real SQLite files: the state machine, navigation, bookmarks,
// key search, RefreshRecord, master/detail, transactions and the options clients set.
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qz::dac {
namespace {

using test::TempFolder;
using ::testing::HasSubstr;

// Each test gets a fresh SQLite file with parcels 1 to 3 (names P1 to P3, areas 100, 200 and 300)
// and owners: two for parcel 1, one for parcel 2 and none for parcel 3.
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.SetDatabase(dir.File("parcels.sqlite"));
        conn.Connect();
        conn.ExecSQL("CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT(20) NOT NULL, area REAL, "
                     "since DATE, big INTEGER, note TEXT DEFAULT 'none')");
        conn.ExecSQL("CREATE TABLE owners (owner_id INTEGER PRIMARY KEY, id INTEGER, owner TEXT)");
        for (int i = 1; i <= 3; ++i) {
            ParamList p;
            p.CreateParam("id").SetAsInteger(i);
            p.CreateParam("name").SetAsString("P" + std::to_string(i));
            p.CreateParam("area").SetAsFloat(100.0 * i);
            // Named parameters carry the values, so the inserts need no quoting.
            conn.ExecSQL("INSERT INTO parcels (id, name, area) VALUES (:id, :name, :area)", p);
        }
        conn.ExecSQL("INSERT INTO owners (id, owner) VALUES (1, 'Anna'), (1, 'Bert'), (2, 'Clara')");
    }

    // Runs a single-value query and returns the first column of its first row. Tests use it to
    // check stored data through a separate query rather than through the dataset under test.
    int64_t Count(const std::string& sql) {
        Query q(conn);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }

    // Ordered by id, so rows and RecNo line up: RecNo 1 is id 1.
    std::unique_ptr<Query> OpenParcels() {
        auto q = std::make_unique<Query>(conn);
        q->SQL().Add("SELECT * FROM parcels ORDER BY id");
        q->Open();
        return q;
    }

    TempFolder dir;
    SQLiteConnection conn;
};

TEST_F(DataSetTest, EditPostCancelAndDeleteMoveThroughTheStates) {
    auto q = OpenParcels();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_THROW(q->FieldByName("name").SetAsString("x"), Exception) << "writing needs edit or insert state";

    q->Edit();
    EXPECT_EQ(q->State(), DataSetState::Edit);
    q->FieldByName("name").SetAsString("changed");
    // Cancel restores the buffer and writes nothing, as the count below confirms.
    q->Cancel();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(q->FieldByName("name").AsString(), "P1");
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE name = 'changed'"), 0);

    q->Edit();
    q->FieldByName("name").SetAsString("changed");
    q->Post();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE id = 1 AND name = 'changed'"), 1);

    // Append leaves id unset. After Post, the store's generated value 4 is read back and the new
    // row is last.
    q->Append();
    EXPECT_EQ(q->State(), DataSetState::Insert);
    q->FieldByName("name").SetAsString("new");
    q->Post();
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 4) << "the identity comes back after the insert";
    EXPECT_EQ(q->RecNo(), 4);

    q->First();
    // Deleting the first row moves the cursor to the row that followed it.
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 2) << "the cursor moves to the next row";
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE id = 1"), 0);

    q->Close();
    EXPECT_EQ(q->State(), DataSetState::Inactive);
    // Once the dataset is closed, even reading a field throws.
    EXPECT_THROW(q->FieldByName("name").AsString(), Exception);
}

// Edit, Append and Delete are called through member pointers, and each is refused with the same
// message. The table stays at three rows.
TEST_F(DataSetTest, ReadOnlyDatasetRefusesEveryChange) {
    auto q = OpenParcels();
    q->SetReadOnly(true);
    for (auto op : {&DataSet::Edit, &DataSet::Append, &DataSet::Delete}) {
        try {
            (q.get()->*op)();
            ADD_FAILURE() << "a change went through";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Cannot modify a read-only dataset");
        }
    }
    EXPECT_EQ(Count("SELECT count(*) FROM parcels"), 3);
}

// Bof is set after opening and after a move back from the first row. Eof is set by a Next from the
// last row. In both cases the cursor stays on the end row.
TEST_F(DataSetTest, BofAndEofFollowTheCursor) {
    auto q = OpenParcels();
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    q->Next();
    q->Next();
    EXPECT_FALSE(q->Eof());
    q->Next(); // past the last row: stays on it, Eof set
    EXPECT_TRUE(q->Eof());
    EXPECT_FALSE(q->Bof());
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 3);
    q->Prior();
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 2);
    q->First();
    q->Prior();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 1);

    // A query without rows has both flags set, null fields and an empty bookmark.
    Query empty(conn);
    empty.SQL().Add("SELECT * FROM parcels WHERE id < 0");
    empty.Open();
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.FieldByName("name").IsNull());
    EXPECT_EQ(empty.GetBookmark(), "");
}

// Bookmarks are twelve-byte strings tied to their dataset and to one reading of its rows. They
// survive rows inserted in front of them.
TEST_F(DataSetTest, BookmarksNameTheirRowsAcrossInsertsAndDeletes) {
    auto q = OpenParcels();
    std::vector<std::string> marks;
    // Collects the bookmarks of rows 1, 2 and 3 in order.
    for (; !q->Eof(); q->Next()) marks.push_back(q->GetBookmark());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].size(), 12u);

    // Deletes row 2, then inserts a row in front of row 3.
    q->GotoBookmark(marks[1]);
    q->Delete();
    q->GotoBookmark(marks[2]);
    q->Insert(); // before row 3
    q->FieldByName("name").SetAsString("between");
    q->Post();
    const std::string inserted = q->GetBookmark();
    q->Append();
    q->FieldByName("name").SetAsString("last");
    q->Post();

    EXPECT_FALSE(q->BookmarkValid(marks[1]));
    EXPECT_THROW(q->GotoBookmark(marks[1]), Exception);
    q->GotoBookmark(marks[2]);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 3);
    EXPECT_EQ(q->RecNo(), 3) << "the inserted row sits before it";
    q->GotoBookmark(inserted);
    EXPECT_EQ(q->FieldByName("name").AsString(), "between");
    q->GotoBookmark(marks[0]);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 1);

    auto other = OpenParcels();
    EXPECT_FALSE(other->BookmarkValid(marks[0])) << "a bookmark belongs to its dataset";
    // A twelve-byte string made up by hand and a five-byte string are both refused.
    EXPECT_FALSE(q->BookmarkValid(std::string(12, '\0')));
    EXPECT_FALSE(q->BookmarkValid("short"));
    q->Close();
    // Reopening reads the rows again, so even row 1's old bookmark is refused.
    q->Open();
    EXPECT_FALSE(q->BookmarkValid(marks[0])) << "reading the rows again gives new bookmarks";
}

// FindKey searches the field set by SetKeyFields and reads the search value as the key's type. A
// miss keeps the position, and keys changed by edits, appends and deletes are found as they now
// stand.
TEST_F(DataSetTest, FindKeyJumpsByKeyAndFollowsEdits) {
    auto q = OpenParcels();
    q->SetKeyFields("id");
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(3)}));
    EXPECT_EQ(q->FieldByName("name").AsString(), "P3");
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Text("2")}))
        << "the value is read as the key's kind";
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_FALSE(q->FindKey(std::vector<DbValue>{DbValue::Int(9)}));
    EXPECT_EQ(q->RecNo(), 2) << "a miss keeps the position";
    // Text that cannot be read as an integer finds nothing.
    EXPECT_FALSE(q->FindKey(std::vector<DbValue>{DbValue::Text("x")}));

    q->Append();
    q->FieldByName("id").SetAsInteger(40);
    q->FieldByName("name").SetAsString("forty");
    q->Post();
    // Goes to id 1, which is then renumbered to 10, so 1 no longer matches.
    q->FindKey(std::vector<DbValue>{DbValue::Int(1)});
    q->Edit();
    q->FieldByName("id").SetAsInteger(10);
    q->Post();
    EXPECT_FALSE(q->FindKey(std::vector<DbValue>{DbValue::Int(1)}));
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(10)}));
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(40)}));
    q->Delete();
    EXPECT_FALSE(q->FindKey(std::vector<DbValue>{DbValue::Int(40)}));
    // FindKey also takes Variants: the double 2.0 finds the integer key 2.
    EXPECT_TRUE(q->FindKey(std::vector<qz::ole::Variant>{qz::ole::Variant::FromR8(2.0)}));
}

// RefreshRecord reads the current row from the store again. When SQLRefresh is set, it runs that
// statement instead. A row that is gone from the store is dropped from the dataset.
TEST_F(DataSetTest, RefreshRecordReadsTheRowAgainOrLetsItGo) {
    auto q = OpenParcels();
    q->Next();
    conn.ExecSQL("UPDATE parcels SET name = 'outside' WHERE id = 2");
    // The outside update is not seen until the row is refreshed.
    EXPECT_EQ(q->FieldByName("name").AsString(), "P2");
    q->RefreshRecord();
    EXPECT_EQ(q->FieldByName("name").AsString(), "outside");

    // :id takes the current row's id, 2, so area comes back as 200 doubled.
    q->SQLRefresh().Add("SELECT name, area * 2 AS area FROM parcels WHERE id = :id");
    q->RefreshRecord();
    EXPECT_DOUBLE_EQ(q->FieldByName("area").AsFloat(), 400.0)
        << "the refresh statement's columns land by name";

    conn.ExecSQL("DELETE FROM parcels WHERE id = 2");
    // The row is gone, so it leaves the dataset and the cursor moves on to id 3.
    q->RefreshRecord();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 3);
}

// With refreshAfterInsert, the posted row is read back, so a default the store filled in shows up.
// With defaultValues, the default is in the buffer as soon as the row is appended.
TEST_F(DataSetTest, RefreshAfterInsertShowsWhatTheStoreFilledIn) {
    auto q = OpenParcels();
    q->Options().refreshAfterInsert = true;
    q->Append();
    q->FieldByName("name").SetAsString("fresh");
    EXPECT_TRUE(q->FieldByName("note").IsNull());
    q->Post();
    EXPECT_EQ(q->FieldByName("note").AsString(), "none") << "the column default, read back";

    auto d = OpenParcels();
    d->Options().defaultValues = true;
    d->Append();
    EXPECT_EQ(d->FieldByName("note").AsString(), "none") << "the default is there before the post";
    // Cancelled so that nothing is written.
    d->Cancel();
}

// The detail's :ID takes the master's id, and the detail's rows follow each move of the master.
TEST_F(DataSetTest, DetailFollowsItsMaster) {
    auto master = OpenParcels();
    Query detail(conn);
    detail.SQL().Add("SELECT owner FROM owners WHERE id = :ID ORDER BY owner");
    detail.SetMasterSource(master.get());
    detail.Open();
    // Parcel 1 has Anna and Bert; ordered by owner, Anna comes first.
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_EQ(detail.FieldByName("owner").AsString(), "Anna");

    master->Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("owner").AsString(), "Clara");
    master->Next();
    // Parcel 3 has no owners.
    EXPECT_EQ(detail.RecordCount(), 0);

    // Once unlinked, the parameter must be set by hand and the detail reopened.
    detail.SetMasterSource(nullptr);
    detail.ParamByName("ID").SetAsInteger(1);
    detail.Close();
    detail.Open();
    master->First();
    EXPECT_EQ(detail.RecordCount(), 2) << "an unlinked detail keeps its own parameters";

    detail.SetMasterSource(master.get());
    master.reset(); // a master that goes away leaves its details unlinked
    EXPECT_EQ(detail.MasterSource(), nullptr);
}

// A key clash makes Post throw but keeps the insert open and the transaction running. The rollback
// then also takes back the earlier, successful post.
TEST_F(DataSetTest, FailedPostInsideATransactionLeavesNothingBehind) {
    auto q = OpenParcels();
    conn.StartTransaction();
    q->Append();
    q->FieldByName("name").SetAsString("kept until rollback");
    q->Post();
    q->Append();
    q->FieldByName("id").SetAsInteger(1); // a key that exists
    q->FieldByName("name").SetAsString("clash");
    EXPECT_THROW(q->Post(), Exception);
    EXPECT_EQ(q->State(), DataSetState::Insert) << "the row can still be mended or cancelled";
    EXPECT_TRUE(conn.InTransaction());
    q->Cancel();
    conn.Rollback();
    EXPECT_EQ(Count("SELECT count(*) FROM parcels"), 3);
}

// The insert and its refresh act as one unit: when the refresh statement fails, the inserted row
// is taken back and no transaction is left open.
TEST_F(DataSetTest, APostIsAllOrNothingWhenItsRefreshFails) {
    auto q = OpenParcels();
    q->Options().refreshAfterInsert = true;
    // This refresh statement names a table that does not exist, so the refresh after insert fails.
    q->SQLRefresh().Add("SELECT * FROM no_such_table WHERE id = :id");
    q->Append();
    q->FieldByName("name").SetAsString("half");
    try {
        q->Post();
        FAIL() << "the refresh cannot run";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("no_such_table"));
    }
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(Count("SELECT count(*) FROM parcels"), 3) << "the insert went back with the failed refresh";
}

// With strictUpdate on, posting an edit of a row deleted outside the dataset throws. With it off,
// the same post is accepted although no row changes.
TEST_F(DataSetTest, StrictUpdateNoticesARowThatIsGone) {
    auto q = OpenParcels();
    conn.ExecSQL("DELETE FROM parcels WHERE id = 1");
    q->Edit();
    q->FieldByName("name").SetAsString("x");
    EXPECT_THROW(q->Post(), Exception);
    q->Cancel();
    q->Options().strictUpdate = false;
    q->Edit();
    q->FieldByName("name").SetAsString("x");
    EXPECT_NO_THROW(q->Post());
}

// Values set through the typed setters are stored so that plain SQL comparisons match them. After
// a reopen, each column reports its kind and the matching Variant type.
TEST_F(DataSetTest, ValuesKeepTheirKindOnTheWayInAndOut) {
    auto q = OpenParcels();
    q->Edit();
    q->FieldByName("big").SetAsLargeInt(9007199254740993LL);
    q->FieldByName("since").SetAsDateTime(45554.0); // 2024-09-19
    q->Post();
    // Checks both values with plain SQL, independent of the dataset.
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE big = 9007199254740993 AND since = '2024-09-19'"), 1);

    q->Close();
    q->Open();
    // Reopened, big reads back as LargeInt with its full value, and since as a Date with the same
    // serial number.
    EXPECT_EQ(q->FieldByName("big").DataType(), FieldKind::LargeInt);
    EXPECT_EQ(q->FieldByName("big").AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(q->FieldByName("since").DataType(), FieldKind::Date);
    EXPECT_DOUBLE_EQ(q->FieldByName("since").AsDateTime(), 45554.0);
    qz::ole::Variant v = q->FieldByName("since").Value();
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(q->FieldByName("name").Value().vt, VT_BSTR);
    EXPECT_EQ(q->FieldByName("area").Value().vt, VT_R8);
    q->Next();
    // Row 2 never had big set, so its value is VT_NULL.
    EXPECT_EQ(q->FieldByName("big").Value().vt, VT_NULL);
    q->First();

    // With setEmptyStrToNull, assigning an empty string makes the field null at once.
    q->Options().setEmptyStrToNull = true;
    q->Edit();
    q->FieldByName("note").SetAsString("");
    EXPECT_TRUE(q->FieldByName("note").IsNull());
    // SetValue with a Variant string is stored just as SetAsString would store it.
    q->FieldByName("note").SetValue(qz::ole::Variant::FromString("via variant"));
    q->Post();
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE note = 'via variant'"), 1);
}

// The filter narrows both the visible rows and the usable bookmarks. A hidden row's bookmark is
// refused until filtering is turned off, and a row edited so it no longer matches leaves the view
// on Post.
TEST_F(DataSetTest, FilterShowsMatchingRowsOnly) {
    auto q = OpenParcels();
    const std::string first = q->GetBookmark();
    // Rows with area of at least 200 are ids 2 and 3; excluding P3 leaves id 2.
    q->SetFilter("area >= 200 AND name <> 'P3'");
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 2);
    EXPECT_FALSE(q->BookmarkValid(first)) << "a row hidden by the filter cannot be reached";
    q->Edit();
    q->FieldByName("area").SetAsFloat(1.0);
    q->Post();
    EXPECT_EQ(q->RecordCount(), 0) << "a row that stops matching leaves the view";
    q->SetFiltered(false);
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(q->BookmarkValid(first));
}

// With uniDirectional, the rows are read once from start to end. The count is still known, but a
// step back throws.
TEST_F(DataSetTest, UnidirectionalReadsForwardsOnly) {
    Query q(conn);
    q.Options().uniDirectional = true;
    q.SQL().Add("SELECT id FROM parcels ORDER BY id");
    q.Open();
    std::vector<int> ids;
    for (; !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_THROW(q.Prior(), Exception);
}

// More rows than one block of cells and more text than one block of the text arena: every
// row keeps its values, nulls included, and a bookmark still finds its row.
TEST_F(DataSetTest, LargeResultKeepsEveryRowAcrossBlocks) {
    constexpr int kRows = 70000; // past two blocks of rows
    // Labels are the id zero-padded to 40 characters, null for multiples of 7. Weights are half
    // the id, null for multiples of 5.
    conn.ExecSQL("CREATE TABLE big (id INTEGER PRIMARY KEY, label TEXT, weight REAL)");
    conn.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(kRows) +
                 ") INSERT INTO big SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE printf('%040d', i) END, "
                 "CASE WHEN i % 5 = 0 THEN NULL ELSE i * 0.5 END FROM n");
    Query q(conn);
    q.SQL().Add("SELECT id, label, weight FROM big ORDER BY id");
    q.Open();
    // RecordCount gives the full count right after Open.
    ASSERT_EQ(q.RecordCount(), kRows);
    std::string mark;
    int id = 0, wrong = 0;
    for (; !q.Eof(); q.Next()) {
        ++id;
        // Keeps a bookmark from deep in the result to jump back to after the walk.
        if (id == 65537) mark = q.GetBookmark();
        // Rebuilds the expected label the way the SQL did: id 12 gives 38 zeros followed by 12.
        const bool labelOk = id % 7 == 0
                                 ? q.Fields(1).IsNull()
                                 : q.Fields(1).AsString() ==
                                       std::string(40 - std::to_string(id).size(), '0') + std::to_string(id);
        const bool weightOk = id % 5 == 0 ? q.Fields(2).IsNull() : q.Fields(2).AsFloat() == id * 0.5;
        // Mismatches are counted instead of asserted per row, so a failure reports one number
        // rather than thousands of messages.
        if (q.Fields(0).AsInteger() != id || !labelOk || !weightOk) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    q.GotoBookmark(mark);
    EXPECT_EQ(q.Fields(0).AsInteger(), 65537);
}

// Named and numbered parameters are bound, not spliced into the text. The quote, semicolon and
// comment marker in the name are stored as they are, and parcels still exists for the count.
TEST_F(DataSetTest, CommandsAndQueriesBindEveryValue) {
    SqlCommand cmd(conn);
    cmd.SQL().Add("UPDATE parcels SET name = :name WHERE id = :1");
    cmd.Prepare();
    EXPECT_TRUE(cmd.Prepared());
    cmd.ParamByName("name").SetAsString("x'); DROP TABLE parcels; --");
    // Items(1) is the second parameter, :1, after :name. Only this reading gives the one affected
    // row checked below.
    cmd.Params().Items(1).SetAsInteger(2);
    cmd.Execute();
    EXPECT_EQ(cmd.RowsAffected(), 1);
    // In an SQL literal, '' stands for one quote, so the pattern matches names that begin with
    // x'); DROP.
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE name LIKE 'x''); DROP%'"), 1);

    Query bad(conn);
    bad.SQL().Add("SELEKT * FROM parcels");
    try {
        // A statement that fails to parse throws from Open with its text in the message and leaves
        // the query inactive.
        bad.Open();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("SELEKT * FROM parcels")) << "the error names the statement";
    }
    EXPECT_FALSE(bad.Active());
}

// Table opens a named table without SQL and posts through it like a Query. A Query on a missing
// table already fails at Prepare, and naming a stored procedure throws on this connection.
TEST_F(DataSetTest, TableReadsAndWritesOneWholeTable) {
    Table t(conn);
    t.SetTableName("owners");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    t.Append();
    t.FieldByName("owner").SetAsString("Dora");
    t.Post();
    EXPECT_EQ(Count("SELECT count(*) FROM owners WHERE owner = 'Dora'"), 1);

    Query bad(conn);
    bad.SQL().Add("SELECT nothing FROM nowhere");
    EXPECT_THROW(bad.Prepare(), Exception) << "a statement that cannot run fails when prepared";
    StoredProc proc(conn);
    EXPECT_THROW(proc.SetStoredProcName("sp_none"), Exception) << "SQLite has no procedures";
}

// The cursor's flags after a sequence of operations: Bof and Eof both set exactly when no
// row is visible, Bof only on the first row, Eof only on the last.
struct CursorCase {
    const char* name;
    // Run on a freshly opened parcels query before the flags are checked.
    std::function<void(Query&)> steps;
    bool bof;
    bool eof;
    // 0 when no row is visible.
    int64_t recNo;
    int64_t recordCount;
};

// Lets gtest print a case by its name instead of the raw bytes of the struct.
void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.name;
}

class CursorFlagsTest : public DataSetTest, public ::testing::WithParamInterface<CursorCase> {};

// Runs one case's steps on a fresh three-row query, then checks the flags, position and count.
// IsEmpty must hold exactly when both Bof and Eof do.
TEST_P(CursorFlagsTest, FollowTheCursorsRules) {
    const CursorCase& c = GetParam();
    auto q = OpenParcels();
    c.steps(*q);
    EXPECT_EQ(q->Bof(), c.bof);
    EXPECT_EQ(q->Eof(), c.eof);
    EXPECT_EQ(q->RecNo(), c.recNo);
    EXPECT_EQ(q->RecordCount(), c.recordCount);
    EXPECT_EQ(q->IsEmpty(), c.bof && c.eof);
}

// No parcel is named 'none', so this filter hides every row.
void FilterOutEverything(Query& q) {
    q.SetFilter("name = 'none'");
    q.SetFiltered(true);
}

// Each case gives a name, the steps, then the expected Bof, Eof, RecNo and RecordCount.
const CursorCase kCursorCases[] = {
    {"Opened", [](Query&) {}, true, false, 1, 3},
    {"NextPastTheLast",
     [](Query& q) {
         // Five moves from row 1 go past the last row; the cursor stops on row 3 with Eof set.
         for (int i = 0; i < 5; ++i) q.Next();
     },
     false, true, 3, 3},
    {"PriorBeforeTheFirst",
     [](Query& q) {
         q.Last();
         // Five steps back from row 3 stop on row 1 with Bof set.
         for (int i = 0; i < 5; ++i) q.Prior();
     },
     true, false, 1, 3},
    {"DeleteEveryRow",
     [](Query& q) {
         while (!q.IsEmpty()) q.Delete();
     },
     true, true, 0, 0},
    {"DeleteTheLastRow",
     [](Query& q) {
         // Deleting row 3 leaves the cursor on row 2, now the last row. Eof stays clear because no
         // move went past it.
         q.Last();
         q.Delete();
     },
     false, false, 2, 2},
    {"FilterLeavesNothing", FilterOutEverything, true, true, 0, 0},
    {"PostARowTheFilterHides",
     [](Query& q) {
         FilterOutEverything(q);
         // The new name does not match the filter, so after Post the row is hidden and the view
         // stays empty.
         q.Append();
         q.FieldByName("id").SetAsInteger(9);
         q.FieldByName("name").SetAsString("hidden");
         q.Post();
     },
     true, true, 0, 0},
    {"PostARowTheFilterShows",
     [](Query& q) {
         FilterOutEverything(q);
         q.Append();
         q.FieldByName("id").SetAsInteger(9);
         // The name matches the filter, so the row becomes the only one visible.
         q.FieldByName("name").SetAsString("none");
         q.Post();
     },
     false, false, 1, 1},
    {"EditARowOutOfTheFilter",
     [](Query& q) {
         // All three rows match at first; setting row 3's area to 1 takes it out of view.
         q.SetFilter("area >= 100");
         q.SetFiltered(true);
         q.Last();
         q.Edit();
         q.FieldByName("area").SetAsFloat(1.0);
         q.Post();
     },
     false, true, 2, 2}, // on the row that is now last
};

// Names each generated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(Sequences, CursorFlagsTest, ::testing::ValuesIn(kCursorCases),
                         [](const auto& fall) { return std::string(fall.param.name); });

// RefreshRecord while a row is being edited: the edit is settled first, as any move settles
// it, so the buffer of a row that is gone can never be written over another row.
TEST_F(DataSetTest, RefreshRecordWhileEditingNeverWritesAnotherRow) {
    auto q = OpenParcels();
    q->Next();
    // Edits row 2, which is then deleted outside the dataset.
    q->Edit();
    q->FieldByName("name").SetAsString("mine");
    conn.ExecSQL("DELETE FROM parcels WHERE id = 2");
    EXPECT_THROW(q->RefreshRecord(), Exception) << "the edit cannot be posted: its row is gone";
    q->Cancel();
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE name = 'mine'"), 0);

    q->Edit(); // unchanged: cancelled, and the row leaves
    q->RefreshRecord();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(q->RecordCount(), 2);
    // The cursor moved on from the deleted row 2 to id 3.
    EXPECT_EQ(q->FieldByName("id").AsInteger(), 3);
    q->Edit();
    q->FieldByName("name").SetAsString("kept");
    q->Post();
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE id = 3 AND name = 'kept'"), 1);
    // The discarded 'mine' edit landed neither on row 3 nor anywhere else.
    EXPECT_EQ(Count("SELECT count(*) FROM parcels WHERE name = 'mine'"), 0);
}

} // namespace
} // namespace qz::dac
