// The recordset over a data-access dataset, on a real SQLite file through the test back end:
// the cursor in both directions, GeoMedia bookmarks across inserts and deletes, editing in
// the data server's own and the client's transactions with the failed-step rule, the
// modification log, the re-read of rows the log names, and the view kinds of the
// identifier record.
#include "RecordSetFixture.h"

#include "core/recordsets/BookmarkCacheDAC.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/dac/Query.h"
#include "tests/support/QueryFields.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// Declared ahead because each field keeps a pointer to its recordset and calls its CheckEdit and
// Query; the field's methods are defined after the recordset class, where that type is complete.
class TDACTestRecordSet;

// A column of the recordset's query, by position; written through the recordset's CheckEdit
// as the back ends' fields write.
class TDACTestField final : public TGFieldQZ {
public:
    // The column is the position in the recordset's query that GetValue and SetValue index. The
    // third base argument is passed as nullptr.
    TDACTestField(TGDatabaseQZ* Database, TDACTestRecordSet* RecordSet, const TFieldBasicAtt& BasicAtt,
                  std::size_t Column);
    // Reads from the query's current row, so the value follows the query's cursor rather than any
    // copy held by the field.
    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;

private:
    // Not owned; the recordset creates its fields in Open and holds them in FFields.
    TDACTestRecordSet* recordSet_;
    std::size_t column_;
};

// What a back end's Open does: the query, the fields, the record count, the bookmark cache,
// the edit-view test, and the modification-log cache for a select of the log.
class TDACTestRecordSet final : public TGRecordSetDAC {
public:
    // The select list goes to InitOrvadaEdit. The bookmark test shows that a named list such as
    // "ParcelID" leaves the recordset without bookmarks, while the default "*" keeps them.
    TDACTestRecordSet(TTestDatabase* Database, const std::string& Name, std::string SelectList = "*")
        : TGRecordSetDAC(Database, Name), selectList_(std::move(SelectList)) {}

    // The order matters. The bookmark cache is built over the query once its text is set. The
    // record count is read only after Open. The fields can only be appended from the open query's
    // columns. The log cache is filled last, from the opened rows.
    void Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&) override {
        TGDatabaseQZ& db = Db();
        FQuery = db.CreateQuery(true);
        FQuery->SQL().SetText(FSQL);
        FBkmCache = std::make_unique<TBookmarkCacheDAC>(*FQuery);
        // The modification log takes its key value from this column, so an insert of ParcelID 9 is
        // logged with KeyValue1 "9".
        FKeyFieldName = "ParcelID";
        InitOrvadaEdit(selectList_, "");
        FQuery->Open();
        // New rows' bookmark numbers continue from this count: with three rows the first insert is
        // numbered 4.
        FMaxRecNo = static_cast<int32_t>(FQuery->RecordCount());
        AppendQueryFields(*FQuery, FSourceTable, *FFields,
                          [&](const TFieldBasicAtt& att, std::size_t column) {
                              return ole::MakeComObject<TDACTestField>(&db, this, att, column);
                          });
        // A select of the modification log fills the cache that makes a later bookmark move read
        // the logged rows again.
        if (IsModLogSelect()) FillModLogCache();
    }

private:
    std::string selectList_;
};

TDACTestField::TDACTestField(TGDatabaseQZ* Database, TDACTestRecordSet* RecordSet,
                             const TFieldBasicAtt& BasicAtt, std::size_t Column)
    : TGFieldQZ(Database, RecordSet, nullptr, BasicAtt), recordSet_(RecordSet), column_(Column) {}

ole::Variant TDACTestField::GetValue() {
    return recordSet_->Query()->Fields(column_).Value();
}

// CheckEdit runs before the query's field is touched, so a write outside Edit or AddNew is refused
// without changing the buffer.
void TDACTestField::SetValue(const VARIANT& Value) {
    recordSet_->CheckEdit();
    recordSet_->Query()->Fields(column_).SetValue(Value);
}

// With name NOT NULL, a test can make a post fail by leaving name unset or by putting Null into
// it. Empty gives a result without rows, and Orvada_Kennung holds the identifier records.
const std::vector<std::string> kStore = {
    "CREATE TABLE Parcels (ParcelID INTEGER PRIMARY KEY, name TEXT NOT NULL)",
    "INSERT INTO Parcels VALUES (1, 'a'), (2, 'b'), (3, 'c')",
    "CREATE TABLE Empty (ParcelID INTEGER PRIMARY KEY, name TEXT)",
    "CREATE TABLE Orvada_Kennung (View_Schema TEXT, View_Name TEXT, Orvada_Kennung TEXT)",
};

class RecordSetDACTest : public RecordSetTest {
protected:
    // OrvadaSettings is shared across tests, and tests here change cOV_TRANSACTIONEDIT and
    // cOV_TRENNER, so the settings are reset before the base teardown.
    void TearDown() override {
        ResetOrvadaSettings();
        RecordSetTest::TearDown();
    }

    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);

    // Builds the recordset directly so that the Open of the test class runs. A failed open is
    // recorded, but the recordset is still returned.
    ComPtr<TDACTestRecordSet> OpenDAC(TTestDatabase& database, const std::string& name,
                                      const std::string& selectList = "*") {
        auto rs = ole::MakeComObject<TDACTestRecordSet>(&database, name, selectList);
        const Variant none;
        EXPECT_EQ(rs->raw_Open(none, none, none, none, none), S_OK) << LastError().description;
        return rs;
    }
    ComPtr<TDACTestRecordSet> OpenDAC(const std::string& name) { return OpenDAC(*db, name); }

    // Reads through its own query on the database, so it shows what is stored, not what the
    // recordset has buffered.
    std::vector<std::string> Names() {
        std::unique_ptr<dac::Query> q = db->CreateQuery(true);
        q->SQL().SetText("SELECT name FROM Parcels ORDER BY ParcelID");
        q->Open();
        std::vector<std::string> names;
        for (; !q->Eof(); q->Next()) names.push_back(q->Fields(0).AsString());
        return names;
    }
    // Ordering by ModificationNumber gives the entries in the order the changes were posted. Each
    // entry pairs the type (1 insert, 2 update, 3 delete) with the key value.
    std::vector<std::pair<int64_t, std::string>> Log() {
        std::unique_ptr<dac::Query> q = db->CreateQuery(true);
        q->SQL().SetText("SELECT Type, KeyValue1 FROM ModificationLog ORDER BY ModificationNumber");
        q->Open();
        std::vector<std::pair<int64_t, std::string>> entries;
        for (; !q->Eof(); q->Next()) entries.emplace_back(q->Fields(0).AsLargeInt(), q->Fields(1).AsString());
        return entries;
    }
    // A failed conversion is flagged, but the number is still taken from whatever bytes came back.
    static int32_t BookmarkNumber(const Variant& bookmark) {
        std::string bytes;
        EXPECT_TRUE(ole::VariantToBytes(bookmark, bytes));
        return GeoMediaBookmarkRecNo(bytes);
    }
};

TEST_F(RecordSetDACTest, TheCursorWalksBothWaysAndBothEndsStopALoop) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    EXPECT_FALSE(Bof(*rs)); // on the first row of a non-empty result
    EXPECT_EQ(Forward(*rs, "ParcelID"), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_TRUE(Eof(*rs));
    // MoveNext from the last row moves to EOF, where RecNo is one past the last row: 4 for three
    // rows. At BOF, RecNo is 0.
    EXPECT_EQ(rs->RecNo(), 4); // MoveNext from the last row still counts
    ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    EXPECT_EQ(rs->RecNo(), 4); // at EOF nothing changes

    // A step back from EOF lands on the last row, and stepping back ends at BOF.
    ASSERT_EQ(rs->raw_MovePrevious(), S_OK);
    EXPECT_FALSE(Eof(*rs));
    EXPECT_EQ(rs->RecNo(), 3);
    EXPECT_EQ(Backward(*rs, "ParcelID"), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_TRUE(Bof(*rs));
    EXPECT_EQ(rs->RecNo(), 0);
    ASSERT_EQ(rs->raw_MoveNext(), S_OK); // back onto the first row
    EXPECT_EQ(Number(*rs, "ParcelID"), 1);
    EXPECT_EQ(rs->RecNo(), 1);

    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    EXPECT_EQ(Number(*rs, "ParcelID"), 3);
    EXPECT_EQ(rs->RecNo(), 3);
    EXPECT_EQ(RecordCount(*rs), 3);

    ComPtr<TDACTestRecordSet> empty = OpenDAC("Empty");
    EXPECT_TRUE(Bof(*empty));
    EXPECT_TRUE(Eof(*empty));
}

TEST_F(RecordSetDACTest, BookmarksNameRowsAcrossInsertsAndDeletes) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    std::vector<Variant> marks;
    // Walks all rows so that each one hands out its bookmark, numbered 1 to 3.
    for (; !Eof(*rs); rs->raw_MoveNext()) marks.push_back(Bookmark(*rs));
    EXPECT_EQ(BookmarkNumber(marks[0]), 1);
    EXPECT_EQ(BookmarkNumber(marks[2]), 3);

    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "ParcelID", Variant::FromI4(7));
    Put(*rs, "name", Variant::FromString("new"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    // Rows 1 to 3 hold numbers 1 to 3, so the insert takes FMaxRecNo + 1 = 4.
    EXPECT_EQ(BookmarkNumber(rs->Get_LastModified()), 4); // MaxRecNo + 1
    const Variant added = Bookmark(*rs);
    EXPECT_EQ(BookmarkNumber(added), 4);

    // Delete row 2: its bookmark is refused, the others keep their rows.
    VARIANT start = marks[1];
    ASSERT_EQ(rs->raw_Move(0, &start), S_OK);
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError().description;
    EXPECT_EQ(rs->Get_LastModified().vt, VT_EMPTY);
    start = marks[1];
    // The deleted row's bookmark stays refused, with cBookmarkVeraltet, rather than being mapped
    // onto another row.
    EXPECT_NE(rs->raw_Move(0, &start), S_OK);
    EXPECT_EQ(LastError().description, cBookmarkVeraltet);

    // The row now current (ParcelID 3) is not handed out under the dead number 2.
    start = marks[0];
    // One step after row 1 skips the deleted row and lands on ParcelID 3, which keeps number 3
    // rather than being renumbered to 2.
    ASSERT_EQ(rs->raw_Move(1, &start), S_OK);
    EXPECT_EQ(Number(*rs, "ParcelID"), 3);
    EXPECT_EQ(BookmarkNumber(Bookmark(*rs)), 3);

    const std::vector<std::pair<std::size_t, int64_t>> live = {{0, 1}, {2, 3}};
    for (const auto& [mark, id] : live) {
        start = marks[mark];
        ASSERT_EQ(rs->raw_Move(0, &start), S_OK) << id;
        EXPECT_EQ(Number(*rs, "ParcelID"), id);
    }
    start = added;
    ASSERT_EQ(rs->raw_Move(0, &start), S_OK);
    EXPECT_EQ(Number(*rs, "ParcelID"), 7);
}

TEST_F(RecordSetDACTest, ACancelledInsertGivesBackItsRecordNumber) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(rs->RecNo(), 4);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    // Cancelling an insert leaves number 4 unused, so the next insert takes 4 again.
    EXPECT_EQ(rs->RecNo(), 3); // back on the row it left, under that row's number
    EXPECT_EQ(BookmarkNumber(Bookmark(*rs)), 3);

    // The next insert takes the number again; the last row is the one it wrote.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "ParcelID", Variant::FromI4(7));
    Put(*rs, "name", Variant::FromString("new"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_EQ(BookmarkNumber(rs->Get_LastModified()), 4);
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    EXPECT_EQ(rs->RecNo(), 4);
    EXPECT_EQ(Number(*rs, "ParcelID"), 7);

    // So does an insert whose post failed and was cancelled.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "ParcelID", Variant::FromI4(8)); // name stays NULL: the insert fails
    EXPECT_NE(rs->raw_Update(), S_OK);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(rs->RecNo(), 4);
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    EXPECT_EQ(rs->RecNo(), 4);
    EXPECT_EQ(Number(*rs, "ParcelID"), 7);
}

TEST_F(RecordSetDACTest, BookmarksThatNameNoRowAreRefused) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    const Variant first = Bookmark(*rs);
    struct Case {
        const char* name;
        Variant bookmark;
        std::string error;
    };
    // Byte strings of the wrong length are not bookmarks at all. Well-formed ones are refused by
    // number: only the first row's bookmark has been taken so far, so 2 is refused even though
    // that row exists, as are 0 and negative numbers.
    const Case cases[] = {
        {"three bytes", BytesVariant(std::string(3, '\1')), cKeinGeoMediaBookmark},
        {"twelve bytes", BytesVariant(std::string(12, '\1')), cKeinGeoMediaBookmark},
        {"number never handed out", BytesVariant(GeoMediaBookmark(2)), "Ungültiger Array-Index!"},
        {"number zero", BytesVariant(GeoMediaBookmark(0)), "Ungültiger Array-Index!"},
        {"negative number", BytesVariant(GeoMediaBookmark(-5)), "Ungültiger Array-Index!"},
    };
    for (const Case& c : cases) {
        VARIANT start = c.bookmark;
        EXPECT_NE(rs->raw_Move(0, &start), S_OK) << c.name;
        EXPECT_EQ(LastError().description, c.error) << c.name;
    }
    VARIANT start = first;
    EXPECT_EQ(rs->raw_Move(0, &start), S_OK);

    // A select of named columns keeps no bookmarks.
    ComPtr<TDACTestRecordSet> named = OpenDAC(*db, "SELECT ParcelID FROM Parcels", "ParcelID");
    VARIANT value;
    EXPECT_NE(named->get_Bookmark(&value), S_OK);
    EXPECT_EQ(LastError().description, cKeineBookmarks);
}

TEST_F(RecordSetDACTest, EditsRunInTheDataServersOwnTransactionAndAreLogged) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    // An Update with no pending Edit or AddNew writes nothing and adds no transaction to the
    // journal, which later holds only the three begin/commit pairs of the three posts.
    ASSERT_EQ(rs->raw_Update(), S_OK); // nothing to post: nothing happens
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    // EditMode reads 1 after Edit and 2 after AddNew; after CancelUpdate it reads 0, as the
    // failed-post test shows.
    EXPECT_EQ(rs->Get_EditMode(), 1);
    Put(*rs, "name", Variant::FromString("renamed"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_EQ(BookmarkNumber(rs->Get_LastModified()), 1);
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(rs->Get_EditMode(), 2);
    Put(*rs, "ParcelID", Variant::FromI4(9));
    Put(*rs, "name", Variant::FromString("added"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError().description;

    EXPECT_EQ(Names(), (std::vector<std::string>{"renamed", "c", "added"}));
    // The entries follow the order of the posts: the update of 1, the insert of 9, then the delete
    // of row 2, which was current after MoveFirst and MoveNext.
    EXPECT_EQ(Log(), (std::vector<std::pair<int64_t, std::string>>{{2, "1"}, {1, "9"}, {3, "2"}}));
    EXPECT_EQ(db->journal,
              (std::vector<std::string>{"begin", "commit", "begin", "commit", "begin", "commit"}));
    EXPECT_TRUE(rs->DidEdits());
}

TEST_F(RecordSetDACTest, AClientTransactionIsNeitherCommittedNorRolledBackByTheRecordset) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(db->raw_BeginTrans(), S_OK);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    // The post fails inside the client's transaction. The journal keeps only the client's "begin",
    // so the recordset neither commits nor rolls back that transaction.
    Put(*rs, "name", Variant::Null()); // NOT NULL: the post fails
    EXPECT_NE(rs->raw_Update(), S_OK);
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(db->InTrans());
    ASSERT_EQ(db->raw_Rollback(), S_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(RecordSetDACTest, AFailedPostLeavesNothingAndBlocksUpdateUntilCancelled) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "ParcelID", Variant::FromI4(5)); // name stays NULL: the insert fails
    // After the failed insert, Update is refused at once with the same message until CancelUpdate.
    // By the time CancelUpdate returns, the data server's own transaction for the post has been
    // rolled back.
    EXPECT_NE(rs->raw_Update(), S_OK);
    const std::string failure = LastError().description;
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(rs->Get_EditMode(), 1);
    EXPECT_NE(rs->raw_Update(), S_OK); // refused at once with the same message
    EXPECT_EQ(LastError().description, failure);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(rs->Get_EditMode(), 0);
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin", "rollback"}));
    EXPECT_FALSE(db->InternalTransOpen());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Log().empty());
}

TEST_F(RecordSetDACTest, WritesAreRefusedOnAReadOnlyDatabaseAndOutsideARequiredTransaction) {
    // The same file is opened again read-only, so Edit, AddNew and Delete are all refused.
    ComPtr<TTestDatabase> readOnly = OpenStore(file, true);
    ComPtr<TDACTestRecordSet> ro = OpenDAC(*readOnly, "Parcels");
    EXPECT_NE(ro->raw_Edit(), S_OK);
    EXPECT_EQ(LastError().description, cDatenbankReadOnly);
    EXPECT_NE(ro->raw_AddNew(), S_OK);
    EXPECT_NE(ro->raw_Delete(), S_OK);

    // With cOV_TRANSACTIONEDIT set, Edit needs a client transaction. Inside one, the post adds
    // nothing to the journal beyond the client's "begin", and the change is stored only on
    // CommitTrans.
    OrvadaSettings().cOV_TRANSACTIONEDIT = true;
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    EXPECT_NE(rs->raw_Edit(), S_OK);
    EXPECT_EQ(LastError().description, cEditNurInTransaction);
    ASSERT_EQ(db->raw_BeginTrans(), S_OK);
    ASSERT_EQ(rs->raw_Edit(), S_OK) << LastError().description;
    Put(*rs, "name", Variant::FromString("inside"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin"}));
    ASSERT_EQ(db->raw_CommitTrans(Variant::Missing()), S_OK);
    EXPECT_EQ(Names()[0], "inside");
}

TEST_F(RecordSetDACTest, ARowTheLogNamesIsReadAgainOnceWhenABookmarkLandsOnIt) {
    ComPtr<TDACTestRecordSet> rs = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    // The comma operator moves to row 2 and then takes its bookmark, discarding MoveNext's result.
    const Variant second = (rs->raw_MoveNext(), Bookmark(*rs));
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);

    // Another session changes row 2 and logs it; GeoMedia reads the log.
    db->Connection().ExecSQL("UPDATE Parcels SET name = 'elsewhere' WHERE ParcelID = 2");
    const int32_t table = db->GetModifiedTableID("Parcels");
    db->InsertModificationLog(cModLogUpdate, table, "2");
    // Opening the log select fills the log cache, which marks row 2 for reading again.
    ComPtr<TDACTestRecordSet> log = OpenDAC("SELECT * FROM ModificationLog");
    ASSERT_TRUE(log->IsModLogSelect());

    VARIANT start = second;
    ASSERT_EQ(rs->raw_Move(0, &start), S_OK);
    EXPECT_EQ(Value(*rs, "name"), "BSTR:elsewhere");

    // Only once: a later change is not seen until the log is read again.
    db->Connection().ExecSQL("UPDATE Parcels SET name = 'later' WHERE ParcelID = 2");
    start = second;
    ASSERT_EQ(rs->raw_Move(0, &start), S_OK);
    // The row now holds 'later', but the second move still shows 'elsewhere': the logged row was
    // read again only on the first move onto it.
    EXPECT_EQ(Value(*rs, "name"), "BSTR:elsewhere");

    // With Cache set nothing is read again.
    ComPtr<TDACTestRecordSet> cached = OpenDAC("SELECT * FROM Parcels ORDER BY ParcelID");
    // SetCache(1) stops the re-read. The recordset still shows 'later', the value it opened with,
    // although the store now holds 'unseen' and the log select was opened again.
    cached->SetCache(1);
    const Variant mark = (cached->raw_MoveNext(), Bookmark(*cached));
    db->Connection().ExecSQL("UPDATE Parcels SET name = 'unseen' WHERE ParcelID = 2");
    ComPtr<TDACTestRecordSet> log2 = OpenDAC("SELECT * FROM ModificationLog");
    start = mark;
    ASSERT_EQ(cached->raw_Move(0, &start), S_OK);
    EXPECT_EQ(Value(*cached, "name"), "BSTR:later");
}

TEST_F(RecordSetDACTest, TheViewKindOfTheIdentifierRecordDecidesWhoKeepsTheHistory) {
    struct Case {
        const char* kennung;
        bool orvadaView;
        bool editViewDB;
        bool logged;
    };
    // Identifiers starting with Orvada_View or EditViewDB count as a view of that kind. Only the
    // EditViewDB kinds leave the log empty. An identifier of another kind is not a view and is
    // logged.
    const Case cases[] = {
        {"Orvada_View/x", true, false, true},
        {"Orvada_EditViewDB/x", true, true, false},
        {"EditViewDB/x", true, true, false},
        {"Other/x", false, false, true},
    };
    // The record is split at its own "/" whatever separator the command libraries are set to.
    for (const char separator : {'/', '|'}) {
        OrvadaSettings().cOV_TRENNER = separator;
        for (const Case& c : cases) {
            const std::string label = std::string(c.kennung) + " with cOV_TRENNER " + separator;
            // Clears the log so that each case counts only its own entry.
            db->Connection().ExecSQL("DELETE FROM ModificationLog");
            // A fresh database keeps this case's identifier in a cache of its own, not shared with
            // db or with the other cases.
            ComPtr<TTestDatabase> fresh = OpenStore(file); // caches of its own
            fresh->SetKennungCache("Parcels", c.kennung);
            ComPtr<TDACTestRecordSet> rs = OpenDAC(*fresh, "Parcels");
            EXPECT_EQ(rs->IsOrvadaView(), c.orvadaView) << label;
            EXPECT_EQ(rs->IsEditViewDB(), c.editViewDB) << label;
            // No case sets up an OrvadaEdit object, whatever the view kind.
            EXPECT_EQ(rs->OrvadaEdit(), nullptr) << label;
            ASSERT_EQ(rs->raw_Edit(), S_OK) << label;
            Put(*rs, "name", Variant::FromString(c.kennung));
            ASSERT_EQ(rs->raw_Update(), S_OK) << label << ": " << LastError().description;
            EXPECT_EQ(Log().size(), c.logged ? 1u : 0u) << label;
        }
    }
}

} // namespace
} // namespace qz::test
