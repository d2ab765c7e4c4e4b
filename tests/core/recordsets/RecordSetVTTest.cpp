// The metadata tables held in memory, served as recordsets through GDatabase.OpenRecordset:
// filtered and unfiltered opens with the filter texts GeoMedia sends, moves, bookmarks,
// edits that keep a filtered recordset filtered, auto-numbers, and the read-only errors.
#include "RecordSetFixture.h"

#include "core/recordsets/GFieldVT.h"
#include "core/recordsets/GRecordSetQZ.h"
#include "core/recordsets/GRecordSetVT.h"
#include "platform/gdo/GField.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// The FieldLookup rows in the tests below follow these columns: three for parcels (id, name, area)
// and two for roads (rid, kind), five in all with IndexIDs 1 to 5.
const std::vector<std::string> kStore = {
    "CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT, area REAL)",
    "CREATE TABLE roads (rid INTEGER PRIMARY KEY, kind TEXT)"};

class RecordSetVTTest : public RecordSetTest {
protected:
    // db is opened here, not in a member initialiser, so the base SetUp runs first.
    void SetUp() override {
        RecordSetTest::SetUp();
        db = OpenStore(file);
        // FillProp named the two tables; the other metadata tables as a back end names them.
        db->Insert_GAliasTable("GCoordSystemTable", "GCoordSystem");
        db->Insert_GAliasTable("INGRFieldLookup", "FieldLookup");
        // After these three inserts, GAliasTable holds five rows, a count the tests below rely on.
        db->Insert_GAliasTable("INGRAttributeProperties", "AttributeProperties");
    }

    // This collects the described value of one field on every row up to EOF.
    std::vector<std::string> Texts(gdo::GRecordset& rs, const std::string& field) {
        std::vector<std::string> seen;
        // The cap of 100 ends the loop if EOF is never reached, instead of hanging. Each step must
        // also return S_OK.
        for (int i = 0; i < 100 && !Eof(rs); ++i) {
            seen.push_back(Value(rs, field));
            EXPECT_EQ(rs.raw_MoveNext(), S_OK);
        }
        return seen;
    }

    TestFile file{kStore};
    ComPtr<TTestDatabase> db;
};

TEST_F(RecordSetVTTest, AMetadataTableIsServedFromMemoryWithAllItsRows) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "GAliasTable");
    // The dynamic_cast proves that OpenRecordset chose the in-memory recordset class for a
    // metadata table.
    ASSERT_NE(dynamic_cast<TGRecordSetVT*>(rs.get()), nullptr);
    EXPECT_EQ(RecordCount(*rs), 5);
    EXPECT_EQ(Texts(*rs, "TableName"),
              (std::vector<std::string>{"BSTR:parcels", "BSTR:roads", "BSTR:GCoordSystem", "BSTR:FieldLookup",
                                        "BSTR:AttributeProperties"}));
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    LONG count = 0;
    EXPECT_EQ(fields->get_Count(&count), S_OK);
    // GAliasTable has two fields, TableName and TableType, the two names the filters below use.
    EXPECT_EQ(count, 2);
    LONG type = 0;
    EXPECT_EQ(rs->get_Type(&type), S_OK);
    EXPECT_EQ(type, 2);
}

// The TableName values the filtered recordset must show, in order. The fixture adds the "BSTR:"
// prefix that Value puts on.
struct FilterCase {
    const char* name;
    const char* request;
    std::vector<std::string> tableNames;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterTest : public RecordSetVTTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, ServesOnlyTheMatchingRows) {
    const FilterCase& c = GetParam();
    ComPtr<gdo::GRecordset> rs = Open(*db, c.request);
    std::vector<std::string> expected;
    for (const std::string& n : c.tableNames) expected.push_back("BSTR:" + n);
    EXPECT_EQ(RecordCount(*rs), static_cast<LONG>(expected.size()));
    // An empty result must sit at BOF and EOF together, and a non-empty one must not.
    EXPECT_EQ(Bof(*rs) && Eof(*rs), expected.empty());
    EXPECT_EQ(Texts(*rs, "TableName"), expected);
    // The table itself keeps every row for the next recordset.
    EXPECT_EQ(RecordCount(*Open(*db, "GAliasTable")), 5);
}

// Traced: IsNull matches nothing because every row has a name. 'it''s' is one literal holding a
// quote. The WHERE inside a literal is no clause, so <> ' WHERE x' keeps all five rows.
INSTANTIATE_TEST_SUITE_P(
    HostTexts, FilterTest,
    ::testing::Values(
        FilterCase{
            "ByType", "SELECT * FROM GAliasTable WHERE TableType = 'INGRFeatures'", {"parcels", "roads"}},
        FilterCase{"LowerCaseKeywords",
                   "select * from GAliasTable where TableType = 'GCoordSystemTable'",
                   {"GCoordSystem"}},
        FilterCase{"TwoTypes",
                   "SELECT * FROM GAliasTable WHERE (TableType = 'INGRFieldLookup') OR "
                   "(TableType = 'INGRAttributeProperties')",
                   {"FieldLookup", "AttributeProperties"}},
        FilterCase{"In",
                   "SELECT TableName FROM GAliasTable WHERE TableType IN ('GCoordSystemTable', 'x')",
                   {"GCoordSystem"}},
        FilterCase{"Like", "SELECT * FROM GAliasTable WHERE TableName LIKE '%Lookup'", {"FieldLookup"}},
        FilterCase{"AndNot",
                   "SELECT * FROM GAliasTable WHERE TableType = 'INGRFeatures' AND NOT TableName = 'roads'",
                   {"parcels"}},
        FilterCase{"Bracketed", "SELECT * FROM GAliasTable WHERE [TableName] = 'roads'", {"roads"}},
        FilterCase{"IsNull", "SELECT * FROM GAliasTable WHERE TableName IS NULL", {}},
        FilterCase{"NoMatch", "SELECT * FROM GAliasTable WHERE TableType = 'none'", {}},
        FilterCase{"QuoteInLiteral", "SELECT * FROM GAliasTable WHERE TableName = 'it''s'", {}},
        FilterCase{"WhereInsideALiteral",
                   "SELECT * FROM GAliasTable WHERE TableName <> ' WHERE x'",
                   {"parcels", "roads", "GCoordSystem", "FieldLookup", "AttributeProperties"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RecordSetVTTest, AFilterIsNeverCutShort) {
    // A list long enough to pass any fixed limit; the matching name comes last.
    std::string list;
    // Each entry is 12 to 15 characters long, so the list alone passes 48000, more than the 32000
    // that is checked below.
    for (int i = 0; i < 4000; ++i) list += "'nothing" + std::to_string(i) + "', ";
    ComPtr<gdo::GRecordset> rs =
        Open(*db, "SELECT * FROM GAliasTable WHERE TableName IN (" + list + "'roads')");
    // Filter() holds the whole condition. Its size shows nothing was cut before the final 'roads'
    // was reached.
    EXPECT_GT(static_cast<TGRecordSetVT&>(*rs).Filter().size(), 32000u);
    EXPECT_EQ(Texts(*rs, "TableName"), (std::vector<std::string>{"BSTR:roads"}));
}

TEST_F(RecordSetVTTest, AFilterTheEngineCannotReadFailsTheOpen) {
    const Variant none = Variant::Missing();
    ComPtr<gdo::GRecordset> rs;
    // raw_OpenRecordset is called directly, because the Open helper would fail the test. The
    // condition ends after "=", and the call must fail and leave the output pointer null.
    EXPECT_NE(db->raw_OpenRecordset(ole::Bstr("SELECT * FROM GAliasTable WHERE TableName = ").get(), none,
                                    none, none, none, none, rs.out()),
              S_OK);
    EXPECT_FALSE(rs);
}

// ---- Moves and bookmarks.

TEST_F(RecordSetVTTest, MovesEndOnEOFAndBOFInBothDirections) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "FieldLookup");
    EXPECT_FALSE(Bof(*rs)); // on the first of several rows
    EXPECT_EQ(Forward(*rs, "IndexID"), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Eof(*rs));
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    EXPECT_EQ(Backward(*rs, "IndexID"), (std::vector<int64_t>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(Bof(*rs));
    // A MovePrevious at BOF returns S_OK and stays at BOF.
    EXPECT_EQ(rs->raw_MovePrevious(), S_OK); // stays before the first row
    EXPECT_TRUE(Bof(*rs));
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    EXPECT_FALSE(Bof(*rs));
}

TEST_F(RecordSetVTTest, BookmarksAreTwelveBytesAndNameTheirRows) {
    // The parcels filter shows three FieldLookup rows: id, name and area.
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'parcels'");
    std::vector<Variant> marks;
    for (; !Eof(*rs); rs->raw_MoveNext()) marks.push_back(Bookmark(*rs));
    ASSERT_EQ(marks.size(), 3u);
    // Each bookmark is a one-dimensional byte array with bounds 0 to 11, which makes 12 bytes.
    for (const Variant& m : marks) {
        ASSERT_EQ(m.vt, VT_ARRAY | VT_UI1);
        LONG lo = -1, hi = -1;
        SafeArrayGetLBound(m.parray, 1, &lo);
        SafeArrayGetUBound(m.parray, 1, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 11);
    }
    // The second bookmark names the row for the name field.
    ASSERT_EQ(rs->put_Bookmark(marks[1]), S_OK);
    EXPECT_EQ(Value(*rs, "FieldName"), "BSTR:name");

    // A bookmark names one row: once it is deleted, the bookmark names none.
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError().description;
    // Once its row is deleted, that bookmark fails, while the bookmark of the next row still finds
    // area.
    EXPECT_NE(rs->put_Bookmark(marks[1]), S_OK);
    EXPECT_EQ(LastError().description, cFehlerBookmark);
    ASSERT_EQ(rs->put_Bookmark(marks[2]), S_OK);
    EXPECT_EQ(Value(*rs, "FieldName"), "BSTR:area");

    // Rows of another table, and rows the filter does not show, are no rows of this one.
    ComPtr<gdo::GRecordset> roads = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'roads'");
    // A bookmark from the parcels-filtered recordset fails on the roads filter and on another
    // table.
    EXPECT_NE(roads->put_Bookmark(marks[0]), S_OK);
    ComPtr<gdo::GRecordset> alias = Open(*db, "GAliasTable");
    EXPECT_NE(alias->put_Bookmark(marks[0]), S_OK);
    // Eleven bytes is one short of the required length.
    EXPECT_NE(rs->put_Bookmark(BytesVariant(std::string(11, '\0'))), S_OK);
    EXPECT_EQ(rs->put_Bookmark(Variant()), S_OK); // none given: nothing to do
}

TEST_F(RecordSetVTTest, GetRowsReadsTheShownRows) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'roads'");
    Variant rows;
    // GetRows asks for up to 10 rows, but the roads filter shows only two.
    ASSERT_EQ(rs->raw_GetRows(Variant::FromI4(10), &rows), S_OK) << LastError().description;
    LONG fields = -1, n = -1;
    SafeArrayGetUBound(rows.parray, 1, &fields);
    SafeArrayGetUBound(rows.parray, 2, &n);
    // Dimension 1 runs over the three FieldLookup fields, and dimension 2 over the two rows read.
    EXPECT_EQ(fields + 1, 3);
    EXPECT_EQ(n + 1, 2);
    EXPECT_TRUE(Eof(*rs));
    Variant none;
    // The cursor is at EOF now, so a second GetRows fails with the text compared below.
    ASSERT_TRUE(FAILED(rs->raw_GetRows(Variant::FromI4(10), &none)));
    EXPECT_EQ(LastError().description, "Fehler beim Erzeugen SafeArray für Rows 0");
}

// ---- Editing.

TEST_F(RecordSetVTTest, AnEditedFilteredRecordsetStaysFilteredAndTheTableKeepsTheChange) {
    // The second row (name) is renamed to title. The filter does not depend on FieldName, so all
    // three rows stay.
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'parcels'");
    ASSERT_EQ(RecordCount(*rs), 3);
    ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    ASSERT_EQ(rs->raw_Edit(), S_OK) << LastError().description;
    Put(*rs, "FieldName", Variant::FromString("title"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_EQ(RecordCount(*rs), 3);
    EXPECT_EQ(Value(*rs, "FieldName"), "BSTR:title");
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    EXPECT_EQ(Texts(*rs, "FieldName"), (std::vector<std::string>{"BSTR:id", "BSTR:title", "BSTR:area"}));

    // A new row of another feature is no row of this recordset, but one of the table.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    // The new row belongs to roads, so the parcels recordset stays at 3. The table grows from 5 to
    // 6, and a roads filter shows width after rid and kind.
    Put(*rs, "FeatureName", Variant::FromString("roads"));
    Put(*rs, "FieldName", Variant::FromString("width"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_EQ(RecordCount(*rs), 3);
    ComPtr<gdo::GRecordset> all = Open(*db, "FieldLookup");
    EXPECT_EQ(RecordCount(*all), 6);
    ComPtr<gdo::GRecordset> roads = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'roads'");
    EXPECT_EQ(Texts(*roads, "FieldName"), (std::vector<std::string>{"BSTR:rid", "BSTR:kind", "BSTR:width"}));

    // A delete takes the row from the recordset and from the table.
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    // Deleting the first parcels row leaves 2 in the recordset and 6 - 1 = 5 in the table.
    ASSERT_EQ(rs->raw_Delete(), S_OK) << LastError().description;
    EXPECT_EQ(RecordCount(*rs), 2);
    EXPECT_EQ(RecordCount(*Open(*db, "FieldLookup")), 5);
}

TEST_F(RecordSetVTTest, CancelUpdateLeavesTheTableAsItWas) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM FieldLookup WHERE FeatureName = 'roads'");
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    LONG mode = 0;
    EXPECT_EQ(rs->get_EditMode(&mode), S_OK);
    // The test expects mode 1 after Edit, 0 after CancelUpdate and 2 after AddNew.
    EXPECT_EQ(mode, 1);
    Put(*rs, "FieldName", Variant::FromString("changed"));
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(rs->get_EditMode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(Value(*rs, "FieldName"), "BSTR:rid");
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(rs->get_EditMode(&mode), S_OK);
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    // The cancelled AddNew added nothing, so the table still has five rows.
    EXPECT_EQ(RecordCount(*Open(*db, "FieldLookup")), 5);
}

TEST_F(RecordSetVTTest, NewIndexIDsStayUniqueAfterDeletes) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "FieldLookup");
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    Put(*rs, "FeatureName", Variant::FromString("roads"));
    ASSERT_EQ(rs->raw_Update(), S_OK);
    // With IndexIDs 1 to 5 in the table, the first new row gets 6.
    EXPECT_EQ(Number(*rs, "IndexID"), 6);
    // Delete a row in the middle: counting rows would hand out 6 again.
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->raw_MoveNext(), S_OK);
    // This deletes IndexID 2, leaving five rows again. A row count plus one would give 6 a second
    // time, but the next new row must get 7.
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Number(*rs, "IndexID"), 7);
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    std::vector<int64_t> ids = Forward(*rs, "IndexID");
    std::sort(ids.begin(), ids.end());
    // Once sorted, two equal neighbours would mean a duplicated IndexID.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_F(RecordSetVTTest, LastModifiedNamesTheRowLastWritten) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "FieldLookup");
    Variant last;
    ASSERT_EQ(rs->get_LastModified(&last), S_OK);
    // Before any write, LastModified is an empty variant.
    EXPECT_EQ(last.vt, VT_EMPTY);
    ASSERT_EQ(rs->raw_MoveLast(), S_OK);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    Put(*rs, "FieldName", Variant::FromString("x"));
    ASSERT_EQ(rs->raw_Update(), S_OK);
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->get_LastModified(&last), S_OK);
    // The cursor was moved to the first row. The LastModified bookmark must lead back to the
    // edited last row, which shows x.
    ASSERT_EQ(rs->put_Bookmark(last), S_OK);
    EXPECT_EQ(Value(*rs, "FieldName"), "BSTR:x");
}

// ro is opened without the three entries SetUp adds to db, so its GAliasTable holds two rows.
TEST_F(RecordSetVTTest, AReadOnlyDatabaseRefusesDeleteAndUpdate) {
    ComPtr<TTestDatabase> ro = OpenStore(file, true);
    ComPtr<gdo::GRecordset> rs = Open(*ro, "GAliasTable");
    VARIANT_BOOL updatable = VARIANT_TRUE;
    EXPECT_EQ(rs->get_Updatable(&updatable), S_OK);
    EXPECT_EQ(updatable, VARIANT_FALSE);
    EXPECT_NE(rs->raw_Delete(), S_OK);
    EXPECT_EQ(LastError().description, cDatenbankReadOnly);
    EXPECT_EQ(GErrorsEntry(*ro).source, "TGRecordSetVT");
    ASSERT_EQ(rs->raw_Edit(), S_OK); // no check here: the update is refused
    EXPECT_NE(rs->raw_Update(), S_OK);
    EXPECT_EQ(LastError().description, cDatenbankReadOnly);
    // The count is still two, so neither the refused Delete nor the refused Update changed the
    // rows.
    EXPECT_EQ(RecordCount(*rs), 2);
}

// Naming FieldName as the geometry field leaves it out of the fields. FieldLookup's other two
// remain, and looking up FieldName fails.
TEST_F(RecordSetVTTest, TheGeometryFieldNameLeavesItsColumnOut) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "FieldLookup", Variant::FromString("FieldName"));
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    LONG count = 0;
    EXPECT_EQ(fields->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
    ComPtr<gdo::GField> f;
    EXPECT_NE(fields->get_Item(Variant::FromString("FieldName"), f.out()), S_OK);
}

TEST_F(RecordSetVTTest, ChunksAreNotServed) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "GAliasTable");
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> f;
    ASSERT_EQ(fields->get_Item(Variant::FromI4(0), f.out()), S_OK);
    Variant data;
    // Field 0 of GAliasTable must refuse both GetChunk and AppendChunk, each with its own error
    // text.
    EXPECT_NE(f->raw_GetChunk(0, 10, &data), S_OK);
    EXPECT_EQ(LastError().description, cGetChunkNotImplemented);
    EXPECT_NE(f->raw_AppendChunk(Variant::FromString("x")), S_OK);
    EXPECT_EQ(LastError().description, cAppendChunkNotImplemented);
}

} // namespace
} // namespace qz::test
