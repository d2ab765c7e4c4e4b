// The recordset: navigation, writing rows back, bookmarks, GetRows, filters and chunks.
#include "TempDatabase.h"

#include "platform/ado/AdoError.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <gtest/gtest.h>

namespace qz::ado {
namespace {

using qz::ole::Variant;
using test::TempDatabase;

// Gives a BSTR cell as UTF-8 and any other type as its VARTYPE number in angle brackets, so a
// wrong type shows up in the failed comparison; a VT_NULL cell, for example, reads as "<1>".
std::string Text(const Variant& v) {
    return v.vt == VT_BSTR ? qz::ole::Utf8FromBstr(v.bstrVal) : "<" + std::to_string(v.vt) + ">";
}

// Names of the rows from the current one to the end.
std::string Walk(Recordset& rs, const char* column = "FeatureName") {
    std::string out;
    // Leaves the recordset at Eof, so a caller that needs the rows again must move back first.
    // Values are joined by commas with none at the end: rows A, B and C give "A,B,C".
    while (!rs.Eof()) {
        out += (out.empty() ? "" : ",") + Text(rs.Fields().Item(column).Value());
        rs.MoveNext();
    }
    return out;
}

// Each test gets a fresh database with FieldLookup: a counter key, a required FeatureName and a
// FieldName that takes 'Geometry' when an insert leaves it out.
class FieldLookupTable : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec("CREATE TABLE FieldLookup (IndexID COUNTER PRIMARY KEY, FeatureName TEXT(255) NOT NULL, "
                "FieldName TEXT(255) DEFAULT 'Geometry')");
    }
    // Inserts one row through its own recordset, which is dropped on return. With field null, the
    // column default is kept. Tests call it before opening the recordset under test, so that
    // recordset sees the rows.
    void Add(const char* feature, const char* field = nullptr) {
        auto rs = db.Open("SELECT * FROM FieldLookup");
        rs->AddNew();
        rs->Fields().Item("FeatureName").SetValue(Variant::FromString(feature));
        if (field) rs->Fields().Item("FieldName").SetValue(Variant::FromString(field));
        rs->Update();
    }
    TempDatabase db;
};

// Before Update the new row's counter is null. After Update the generated key and the column
// default are readable on the same recordset without a requery.
TEST_F(FieldLookupTable, AutoNumberAndDefaultsAreReadableAfterUpdate) {
    auto rs = db.Open("SELECT * FROM FieldLookup");
    for (int expected = 1; expected <= 3; ++expected) {
        rs->AddNew();
        EXPECT_EQ(rs->EditMode(), adEditAdd);
        // The counter is assigned only when the row is written.
        EXPECT_EQ(rs->Fields().Item("IndexID").Value().vt, VT_NULL);
        rs->Fields().Item("FeatureName").SetValue(Variant::FromString("Parzellen"));
        rs->Update();
        EXPECT_EQ(rs->EditMode(), adEditNone);
        // The loop's keys run 1, 2, 3 in the order of insertion.
        EXPECT_EQ(rs->Fields().Item("IndexID").Value().lVal, expected);
        EXPECT_EQ(Text(rs->Fields().Item("FieldName").Value()), "Geometry");
    }
    EXPECT_EQ(rs->RecordCount(), 3);
    // Jet never gives a number twice, even after the highest row is gone.
    rs->MoveLast();
    rs->Delete();
    rs->AddNew();
    rs->Fields().Item("FeatureName").SetValue(Variant::FromString("Gebäude"));
    rs->Update();
    // Row 3 was deleted, yet the next key is 4 and not 3.
    EXPECT_EQ(rs->Fields().Item("IndexID").Value().lVal, 4);
}

// Pending field edits are written on a move and dropped by CancelUpdate. A second recordset then
// shows which of them reached the table.
TEST_F(FieldLookupTable, ChangesReachTheDatabase) {
    Add("A");
    Add("B");
    Add("C");
    auto rs = db.Open("SELECT * FROM FieldLookup ORDER BY IndexID");
    // Moves to the second row, B, so the edit below applies to it.
    rs->MoveNext();
    rs->Fields().Item("FieldName").SetValue(Variant::FromString("Fläche"));
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    // While the edit is pending, OriginalValue still gives the stored value.
    EXPECT_EQ(Text(rs->Fields().Item("FieldName").OriginalValue()), "Geometry");
    rs->MoveNext(); // moving on writes the pending edit, as ADO does
    EXPECT_EQ(rs->EditMode(), adEditNone);
    // Deletes C, where the MoveNext above left the cursor.
    rs->Delete();
    EXPECT_THROW(rs->Fields().Item("FeatureName").Value(),
                 EAdoError); // a deleted row stays current, unreadable
    // The count drops to 2 at once, although the deleted row is still current.
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    rs->Fields().Item("FeatureName").SetValue(Variant::FromString("X"));
    // The change to A is thrown away, so the check below still reads A.
    rs->CancelUpdate();

    // || joins the two columns in SQL, giving one column s per row, such as A/Geometry.
    auto check = db.Open("SELECT FeatureName || '/' || FieldName AS s FROM FieldLookup ORDER BY IndexID",
                         adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(Walk(*check, "s"), "A/Geometry,B/Fläche");

    rs->AddNew();
    // Close is refused while AddNew is pending. The add must first be cancelled or written.
    EXPECT_THROW(rs->Close(), EAdoError);
    rs->CancelUpdate();
    rs->Close();
}

// Moves on an empty recordset, moves past either end, and what a forward-only cursor refuses.
TEST_F(FieldLookupTable, NavigationAtTheEnds) {
    auto empty = db.Open("SELECT * FROM FieldLookup");
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecordCount(), 0);
    // MoveFirst and MoveLast are accepted on an empty set. MoveNext throws because the cursor
    // already stands at Eof.
    EXPECT_NO_THROW(empty->MoveFirst());
    EXPECT_NO_THROW(empty->MoveLast());
    EXPECT_THROW(empty->MoveNext(), EAdoError);
    EXPECT_THROW(empty->Fields().Item(0).Value(), EAdoError);

    Add("A");
    Add("B");
    Add("C");
    auto rs = db.Open("SELECT * FROM FieldLookup ORDER BY IndexID");
    EXPECT_FALSE(rs->Bof());
    // One step back from the first row lands on Bof, before all rows. A second step back is
    // refused.
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_THROW(rs->MovePrevious(), EAdoError);
    // Move counts from Bof, so two steps land on the second row, B.
    rs->Move(2);
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "B");
    // Moving beyond the last row stops at Eof instead of throwing.
    rs->Move(10);
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->MoveNext(), EAdoError);
    // From Eof, one step back reaches the last row, C.
    rs->Move(-1);
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "C");
    rs->MoveFirst();
    EXPECT_EQ(Walk(*rs), "A,B,C");

    auto forward = db.Open("SELECT * FROM FieldLookup ORDER BY IndexID", adOpenForwardOnly, adLockReadOnly);
    // A forward-only cursor reports -1 instead of a count.
    EXPECT_EQ(forward->RecordCount(), -1);
    forward->MoveNext();
    EXPECT_THROW(forward->MovePrevious(), EAdoError);
    EXPECT_THROW(forward->MoveLast(), EAdoError);
    // It refuses backward moves, MoveLast, bookmarks and new rows.
    EXPECT_THROW(forward->Bookmark(), EAdoError);
    EXPECT_THROW(forward->AddNew(), EAdoError);
    // MoveFirst is still accepted and starts again at A, as the walk below shows.
    forward->MoveFirst();
    EXPECT_EQ(Walk(*forward), "A,B,C");
}

TEST_F(FieldLookupTable, BookmarksFindTheirRows) {
    Add("A");
    Add("B");
    Add("C");
    auto rs = db.Open("SELECT * FROM FieldLookup ORDER BY IndexID");
    rs->MoveNext();
    // The bookmark of row B, taken after one MoveNext.
    Variant b = rs->Bookmark();
    ASSERT_EQ(b.vt, VT_R8); // 8 bytes, as the Access back end keeps them
    rs->MoveLast();
    Variant last = rs->Bookmark();
    rs->SetBookmark(b);
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "B");

    rs->AddNew();
    // A bookmark read while AddNew is pending names the new row once it is written. The jump from
    // the first row back to D shows this.
    Variant pending = rs->Bookmark();
    rs->Fields().Item("FeatureName").SetValue(Variant::FromString("D"));
    rs->Update();
    rs->MoveFirst();
    rs->SetBookmark(pending);
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "D");

    rs->SetBookmark(last);
    // Deletes C, the row that last names, so last no longer resolves.
    rs->Delete();
    // Each of these must be refused: the deleted row's bookmark, numbers that name no row (0 and
    // 99), a fractional number, and a bookmark given as text.
    const Variant bad[] = {last, Variant::FromR8(0), Variant::FromR8(99), Variant::FromR8(1.5),
                           Variant::FromString("1")};
    for (const Variant& v : bad) EXPECT_THROW(rs->SetBookmark(v), EAdoError);
    rs->SetBookmark(Variant::FromI4(1)); // any number type names the same row
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "A");
}

// GetRows returns a two-dimensional SAFEARRAY of VARIANTs, indexed by field first and row second.
// It starts at the current row and leaves the cursor after the last row it read.
TEST_F(FieldLookupTable, GetRowsGivesFieldsByRows) {
    Add("A");
    Add("B");
    Add("C");
    auto rs = db.Open("SELECT IndexID, FeatureName FROM FieldLookup ORDER BY IndexID");
    rs->MoveNext();
    // Asks for five rows starting at B, but only B and C remain, so the row upper bound is 1.
    Variant rows = rs->GetRows(5);
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(SafeArrayGetDim(rows.parray), 2u);
    LONG fieldsUpper = 0, rowsUpper = 0;
    // Dimension 1 holds the fields: upper bound 1 covers IndexID and FeatureName.
    SafeArrayGetUBound(rows.parray, 1, &fieldsUpper);
    SafeArrayGetUBound(rows.parray, 2, &rowsUpper);
    EXPECT_EQ(fieldsUpper, 1);
    EXPECT_EQ(rowsUpper, 1);
    Variant cell;
    const LONG at[2] = {1, 1}; // second field of the second row read
    SafeArrayGetElement(rows.parray, at, &cell);
    EXPECT_EQ(Text(cell), "C");
    // Index {0, 0} is the IndexID of the first row read, B, whose key is 2.
    const LONG id[2] = {0, 0};
    VariantClear(&cell); // the copy-out does not free what the target held
    SafeArrayGetElement(rows.parray, id, &cell);
    EXPECT_EQ(cell.vt, VT_I4);
    EXPECT_EQ(cell.lVal, 2);
    // Reading to the end left the cursor at Eof, where GetRows has nothing to return and throws.
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->GetRows(), EAdoError);

    rs->MoveFirst();
    // Reading one row from A leaves the cursor on B, the next unread row.
    Variant one = rs->GetRows(1);
    SafeArrayGetUBound(one.parray, 2, &rowsUpper);
    EXPECT_EQ(rowsUpper, 0);
    EXPECT_EQ(Text(rs->Fields().Item("FeatureName").Value()), "B");
}

// Filter column names match regardless of case, and the filter narrows RecordCount to the rows
// shown. A filter that names an unknown column or fails to parse is refused.
TEST_F(FieldLookupTable, FilterShowsMatchingRows) {
    Add("Parzellen", "Geometry");
    Add("Gebäude", "Fläche");
    Add("Parzellen", "Nummer");
    auto rs = db.Open("SELECT * FROM FieldLookup ORDER BY IndexID");
    // Of the two Parzellen rows, only the one with IndexID 3 passes the second condition, so one
    // row shows: Nummer.
    rs->SetFilter(Variant::FromString("featurename = 'Parzellen' AND IndexID > 1"));
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(Walk(*rs, "FieldName"), "Nummer");
    // Filter gives back the text exactly as it was set.
    EXPECT_EQ(Text(rs->Filter()), "featurename = 'Parzellen' AND IndexID > 1");
    EXPECT_THROW(rs->SetFilter(Variant::FromString("Nope = 1")), EAdoError);
    EXPECT_THROW(rs->SetFilter(Variant::FromString("IndexID = ")), EAdoError);
    EXPECT_EQ(rs->RecordCount(), 1); // a refused filter leaves the last one
    // adFilterNone removes the filter, and all three rows return.
    rs->SetFilter(Variant::FromI4(adFilterNone));
    EXPECT_EQ(rs->RecordCount(), 3);
}

// Changes are refused under a read-only lock and on a joined result. A closed recordset refuses a
// second Close and any move.
TEST_F(FieldLookupTable, ReadOnlyAndJoinedRowsCannotBeChanged) {
    Add("A");
    auto ro = db.Open("SELECT * FROM FieldLookup", adOpenStatic, adLockReadOnly);
    EXPECT_THROW(ro->AddNew(), EAdoError);
    EXPECT_THROW(ro->Fields().Item("FieldName").SetValue(Variant::FromString("x")), EAdoError);
    EXPECT_THROW(ro->Delete(), EAdoError);
    // The field's attributes agree: the updatable bit is clear.
    EXPECT_EQ(ro->Fields().Item("FieldName").Attributes() & adFldUpdatable, 0);

    db.Exec("CREATE TABLE Other (IndexID LONG, Info TEXT(10))");
    auto joined =
        db.Open("SELECT f.FeatureName, o.Info FROM FieldLookup f LEFT JOIN Other o ON f.IndexID = o.IndexID");
    // AddNew is refused on this join even with the default optimistic lock.
    EXPECT_THROW(joined->AddNew(), EAdoError);
    joined->Close();
    EXPECT_EQ(joined->State(), adStateClosed);
    // Closing twice throws, and so does moving on the closed recordset.
    EXPECT_THROW(joined->Close(), EAdoError);
    EXPECT_THROW(joined->MoveFirst(), EAdoError);
}

// Log has no primary key and holds two identical rows. The update and the delete must each touch
// one row only, and the check confirms it: one row is left, with Type 2.
TEST(Recordset, RowsWithoutAKeyAreChangedOneAtATime) {
    TempDatabase db;
    db.Exec("CREATE TABLE Log (Type LONG, KeyValue1 TEXT(255))");
    db.Exec("INSERT INTO Log VALUES (1, 'x')");
    db.Exec("INSERT INTO Log VALUES (1, 'x')");
    auto rs = db.Open("SELECT * FROM Log");
    rs->Fields().Item("Type").SetValue(Variant::FromI4(2));
    rs->Update();
    rs->MoveNext();
    rs->Delete();
    auto check = db.Open("SELECT Type FROM Log", adOpenForwardOnly, adLockReadOnly);
    ASSERT_FALSE(check->Eof());
    EXPECT_EQ(check->Fields().Item(0).Value().lVal, 2);
    check->MoveNext();
    EXPECT_TRUE(check->Eof());
}

// The table changes behind the open recordset between Open and Update, so Update fails. The edit
// stays pending until CancelUpdate, and Requery then reads the outside value.
TEST(Recordset, AnUpdateOfARowChangedMeanwhileFails) {
    TempDatabase db;
    db.Exec("CREATE TABLE T (Name TEXT(10), N LONG)");
    db.Exec("INSERT INTO T VALUES ('a', 1)");
    auto rs = db.Open("SELECT * FROM T");
    db.Exec("UPDATE T SET N = 5");
    rs->Fields().Item("Name").SetValue(Variant::FromString("b"));
    EXPECT_THROW(rs->Update(), EAdoError);
    // The failed Update leaves the edit in progress, so it can still be retried or cancelled.
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    rs->CancelUpdate();
    rs->Requery();
    EXPECT_EQ(rs->Fields().Item("N").Value().lVal, 5);
}

// AppendChunk builds long binary and memo values piece by piece. GetChunk reads them back from
// where the last read stopped and gives null once nothing is left.
TEST(Recordset, ChunksOfLongFields) {
    TempDatabase db;
    db.Exec("CREATE TABLE G (ID COUNTER PRIMARY KEY, Geometry LONGBINARY, Note MEMO, Short TEXT(10))");
    auto rs = db.Open("SELECT * FROM G");
    rs->AddNew();
    // These Field references are taken once and stay usable across the Update and moves below.
    Field& geometry = rs->Fields().Item("Geometry");
    Field& note = rs->Fields().Item("Note");
    geometry.AppendChunk(Variant::FromBytes("\x01\x02", 2));
    geometry.AppendChunk(Variant::FromBytes("\x03", 1));
    note.AppendChunk(Variant::FromString("Grün"));
    note.AppendChunk(Variant::FromString("fläche"));
    // A TEXT(10) column takes no chunks, neither for writing nor for reading.
    EXPECT_THROW(rs->Fields().Item("Short").AppendChunk(Variant::FromString("x")), EAdoError);
    rs->Update();

    std::string bytes;
    // Reads two bytes at a time: the first read gets two bytes, the second only the one byte left,
    // and the third finds nothing.
    Variant piece = geometry.GetChunk(2);
    ASSERT_TRUE(qz::ole::VariantToBytes(piece, bytes));
    EXPECT_EQ(bytes, "\x01\x02");
    piece = geometry.GetChunk(2);
    ASSERT_TRUE(qz::ole::VariantToBytes(piece, bytes));
    EXPECT_EQ(bytes, "\x03");
    EXPECT_EQ(geometry.GetChunk(2).vt, VT_NULL);
    EXPECT_EQ(Text(note.GetChunk(7)), "Grünflä"); // characters, not bytes
    // Asking for more than remains returns only the rest. "Grünfläche" has 10 characters, 7 were
    // read, so 3 are left.
    EXPECT_EQ(Text(note.GetChunk(100)), "che");
    EXPECT_THROW(rs->Fields().Item("Short").GetChunk(1), EAdoError);

    // A new edit starts the value over; moving starts reading over.
    rs->MoveFirst();
    geometry.AppendChunk(Variant::FromBytes("\x09", 1));
    rs->Update();
    rs->MoveFirst();
    // Asking for 10 bytes returns the single stored byte, so the old three bytes were replaced and
    // not extended.
    ASSERT_TRUE(qz::ole::VariantToBytes(geometry.GetChunk(10), bytes));
    EXPECT_EQ(bytes, "\x09");
}

// Requery reruns the statement on the same Field objects, so a Field reference held across it sees
// the new row. Close followed by Open on another statement rebuilds the fields.
TEST(Recordset, RequeryKeepsFieldsAndSeesNewRows) {
    TempDatabase db;
    db.Exec("CREATE TABLE T (ID COUNTER PRIMARY KEY, Name TEXT(10))");
    auto rs = db.Open("SELECT * FROM T");
    Field& name = rs->Fields().Item("Name");
    db.Exec("INSERT INTO T (Name) VALUES ('neu')");
    // The row inserted after opening is not visible until Requery.
    EXPECT_TRUE(rs->Eof());
    rs->Requery();
    // Same address: the Field object survives the requery.
    EXPECT_EQ(&rs->Fields().Item("Name"), &name);
    EXPECT_EQ(Text(name.Value()), "neu");

    // Opened again on another statement, the fields are the new statement's.
    rs->Close();
    // Reopens on the database's connection directly, not through TempDatabase::Open.
    rs->Open("SELECT ID AS Nummer, 'x' AS Name FROM T", db.connection, adOpenStatic, adLockOptimistic);
    EXPECT_EQ(rs->Fields().Item(0).Name(), "Nummer");
    // The constant column 'x' has no table column behind it, so its BASECOLUMNNAME property is
    // null.
    EXPECT_EQ(rs->Fields().Item(1).Properties().Item("BASECOLUMNNAME").Value.vt, VT_NULL);
}

} // namespace
} // namespace qz::ado
