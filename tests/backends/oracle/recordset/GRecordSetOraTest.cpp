// The object-model Oracle recordset and its fields over the stand-in: what Open selects and
// sends for each window filter, the blob cache, edits of geometry and side columns with
// their single UPDATE and log rows, Null geometry with its side columns, cancelled and failed
// edits.
#include "backends/oracle/GRecordSetOra.h"
#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/OracleMDSYS.h"
#include "backends/oracle/OracleO.h"
#include "core/base/GdoArguments.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/recordsets/BlobMBR.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/backends/oracle/support/OracleSuite.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/DacRecordsetFields.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/Squares.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace b = test::blob;

// Renders a logged statement as its SQL followed by " |name=value" for each bound parameter, in
// the order the log holds them. This is why expected strings below end in parts such as "
// |Schema=GIS".
std::string Shown(const dac::LoggedStatement& s) {
    std::string text = s.sql;
    for (const auto& [name, value] : s.params) text += " |" + name + "=" + value;
    return text;
}

class OraRecordSetTest : public test::OracleSuite, protected test::DacRecordsetFields {
protected:
    void SetUp() override {
        OracleSuite::SetUp();
        gis_ = test::NewOracleStore(test::kOraHost, "GIS");
        test::BuildParcelStore(*gis_);
        db_ = ole::MakeComObject<TOracleO>();
        db_->OpenDatabase("GIS", Variant(), Variant(), Variant(),
                          Login("gis", test::kOraPassword, test::kOraHost));
        // Every test relies on a live session for its log and edits, so a failed login stops the
        // test here.
        ASSERT_TRUE(db_->Session().Connected());
    }
    // Undoes SetUp in reverse order: the database object goes before the store it was opened on.
    void TearDown() override {
        db_.Reset();
        gis_.reset();
        OracleSuite::TearDown();
    }
    // Passes op and filter as the fourth and fifth OpenRecordset arguments, which carry the
    // spatial operator and the filter geometry. The result is cast down through TGRecordSetQZ to
    // TGRecordSetDAC. A failed open is reported with the requested name.
    ComPtr<TGRecordSetDAC> OpenRs(const std::string& name, const VARIANT& op = Variant(),
                                  const VARIANT& filter = Variant()) {
        ComPtr<gdo::GRecordset> rs = db_->OpenRecordset(name, Variant(), Variant(), op, filter, Variant());
        EXPECT_TRUE(rs) << name;
        return ComPtr<TGRecordSetDAC>(static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(rs.get())));
    }
    // Every statement the session has logged since the last ClearLog, in order, as rendered by
    // Shown.
    std::vector<std::string> Log() {
        std::vector<std::string> shown;
        for (const dac::LoggedStatement& s : db_->Session().Log()) shown.push_back(Shown(s));
        return shown;
    }
    // The keys of every row, in the recordset's order.
    static std::vector<int> Keys(TGRecordSetDAC& rs) {
        std::vector<int> keys;
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext())
            keys.push_back(VarAlsInteger(Field(rs, "ID").GetValue()));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // One value of a row of the stand-in's table, read past the data server; Stored reads PARCELS.
    dac::DbValue StoredIn(const std::string& table, int id, const std::string& column) {
        dac::Query q(*gis_);
        q.SQL().SetText("SELECT " + column + " FROM " + table + " WHERE ID = " + std::to_string(id));
        q.Open();
        return q.Eof() ? dac::DbValue() : q.Fields(0).AsDbValue();
    }
    dac::DbValue Stored(int id, const std::string& column) { return StoredIn("PARCELS", id, column); }
    // Gives -1.0 both for a missing row and for a NULL column. A NULL side column therefore never
    // equals an expected area such as 9.0 or 100.0.
    double StoredNumber(int id, const std::string& column) {
        dac::Query q(*gis_);
        q.SQL().SetText("SELECT " + column + " FROM PARCELS WHERE ID = " + std::to_string(id));
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? -1.0 : q.Fields(0).AsFloat();
    }
    // Counts the rows in GMODIFICATIONLOG. The edit tests compare this count to the number of
    // stored changes.
    int LogRows() {
        dac::Query q(*gis_);
        q.SQL().SetText("SELECT COUNT(*) FROM GMODIFICATIONLOG");
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Declared before gis_ and db_, so it is destroyed after both.
    test::ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> gis_;
    ComPtr<TOracleO> db_;
};

// The exterior ring of an area blob.
std::vector<XYZ> Ring(const Variant& value) {
    // Decodes the blob bytes and keeps only the polygon's exterior points. For any other body it
    // records a failure and returns an empty ring, which the callers' size checks then catch.
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(value));
    if (const auto* p = std::get_if<PolygonBody>(&g.Body)) return p->Punkte;
    ADD_FAILURE() << "no polygon";
    return {};
}

// A square blob with its lower-left corner at (x, y) and edges of length side, as the byte array a
// geometry field takes.
Variant SquareBlob(double x, double y, double side) {
    return StringAlsVarByteArray(b::Square(x, y, side));
}

TEST_F(OraRecordSetTest, ConnectingReadsTheMetadataWithTheSchemaBound) {
    const std::vector<std::string> log = Log();
    // The prefix test (rfind at position 0) finds the first metadata select. Only the log from
    // that statement onward is compared, so whatever the login sent earlier does not matter.
    const auto from = std::find_if(log.begin(), log.end(), [](const std::string& s) {
        return s.rfind("SELECT FeatureName,FieldName,IsKeyField", 0) == 0;
    });
    ASSERT_NE(from, log.end());
    // These seven statements must appear in exactly this order. Only the first binds the schema,
    // as :Schema = GIS. The sequence lookups name GFIELDLOOKUP.INDEXID and
    // GMODIFICATIONLOG.MODIFICATIONNUMBER.
    EXPECT_THAT(
        std::vector<std::string>(from, log.end()),
        ElementsAre(
            "SELECT FeatureName,FieldName,IsKeyField,FieldType,Sequence_Owner,Sequence_Name FROM "
            "GFIELDLOOKUP a "
            "INNER JOIN ATTRIBUTEPROPERTIES b on (a.IndexID = b.IndexID) LEFT OUTER JOIN GORACLEFIELDMAPPING "
            "c on "
            "((a.FeatureName = (c.owner||'.'||c.Table_Name) and a.FieldName = c.Column_Name) or (c.owner = "
            ":Schema and a.FeatureName = c.Table_Name and a.FieldName = c.Column_Name)) |Schema=GIS",
            "SELECT FeatureName,FieldName,GeometryType,GCoordSystemGUID,PrimaryGeometryFlag FROM "
            "GFIELDLOOKUP "
            "INNER JOIN GEOMETRYPROPERTIES ON GFIELDLOOKUP.IndexID = GEOMETRYPROPERTIES.IndexID",
            "SELECT SEQUENCE_OWNER, SEQUENCE_NAME FROM GORACLEFIELDMAPPING\nWHERE OWNER = :Owner AND "
            "TABLE_NAME = "
            ":TableName AND COLUMN_NAME = :ColumnName |Owner=GIS |TableName=GFIELDLOOKUP |ColumnName=INDEXID",
            "SELECT SEQUENCE_OWNER, SEQUENCE_NAME FROM GORACLEFIELDMAPPING\nWHERE OWNER = :Owner AND "
            "TABLE_NAME = "
            ":TableName AND COLUMN_NAME = :ColumnName |Owner=GIS |TableName=GMODIFICATIONLOG "
            "|ColumnName=MODIFICATIONNUMBER",
            "SELECT * from GFEATURES", "Select UserEnv('SessionID') from dual",
            "SELECT MAX(ModificationNumber) FROM GMODIFICATIONLOG"));
    EXPECT_EQ(db_->TableDefs().Find("PARCELS")->Description(), "Grundstücke");
    EXPECT_EQ(db_->ModLogSequence(), "GIS.MODLOG_SEQ");
    EXPECT_EQ(db_->DefaultCSS(), test::kOraCSGUID);
    // The attribute record for PARCELS.ID must exist; its flags and sequence name come from the
    // metadata reads above.
    TAttProp key;
    ASSERT_TRUE(db_->GetAttProp("PARCELS", "ID", key));
    EXPECT_EQ(key.Attributes, 17);
    EXPECT_EQ(key.Sequence, "GIS.SEQ_PARCELS_ID");
}

TEST_F(OraRecordSetTest, ReadsEveryRowWithItsGeometryFromOneCacheFill) {
    // Clearing the log first means the counts below see only the statements of this open.
    db_->Session().ClearLog();
    auto rs = OpenRs("PARCELS");
    // Only the geometry column leaves the select: its area and length columns stay.
    EXPECT_THAT(Names(*rs), ElementsAre("ID", "NAME", "GEOMETRY_A", "GEOMETRY_L", "GEOMETRY"));
    EXPECT_EQ(rs->Get_RecordCount(), 7);
    EXPECT_THAT(Log(), Contains("SELECT ID,NAME,GEOMETRY_A,GEOMETRY_L FROM PARCELS"));
    EXPECT_EQ(Field(*rs, "GEOMETRY").Type(), gdo::GdoType::SpatialGeometry);
    EXPECT_EQ(Field(*rs, "GEOMETRY").SubType(), 2);
    EXPECT_EQ(Field(*rs, "GEOMETRY").SRID(), 31256);
    EXPECT_EQ(Field(*rs, "ID").Type(), gdo::GdoType::Double) << "NUMBER(10) is a wide integer";

    std::vector<std::string> rings;
    // Walks all seven rows. Row 4 has no stored geometry, and every other row must decode to a
    // non-empty ring whose point count is recorded as "id:count".
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext()) {
        const Variant g = Field(*rs, "GEOMETRY").GetValue();
        const int id = VarAlsInteger(Field(*rs, "ID").GetValue());
        if (id == 4) {
            EXPECT_EQ(g.vt, VT_NULL) << "no geometry reads as Null";
            continue;
        }
        const std::vector<XYZ> ring = Ring(g);
        ASSERT_FALSE(ring.empty()) << id;
        rings.push_back(std::to_string(id) + ":" + std::to_string(ring.size()));
    }
    EXPECT_THAT(rings, ElementsAre("1:5", "2:5", "3:4", "5:5", "6:4", "7:5"));
    const std::vector<std::string> log = Log();
    // Reading every row's geometry must issue the blob select exactly once. A select per row would
    // push this count to 6.
    EXPECT_EQ(std::count(log.begin(), log.end(), "SELECT ID,GEOMETRY FROM PARCELS"), 1)
        << "the blobs of all rows come from one select";
}

// One window case: the operator code passed to Open, the predicate expected in the SQL, and the
// sorted keys of the rows it selects.
struct WindowCase {
    const char* name;
    int32_t op;
    const char* predicate;
    std::vector<int> keys;
};
// Prints only the case name, so failure messages stay short.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class OraWindowTest : public OraRecordSetTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(OraWindowTest, SendsItsPredicateAndSelectsTheRowsItNames) {
    const WindowCase& c = GetParam();
    db_->Session().ClearLog();
    // The filter is a square built from the window's minimum corner and x extent. The expected
    // ordinate array 12,12,28,28 is its lower-left and upper-right corners.
    const test::OraWindow w = test::kWindow;
    auto rs = OpenRs("PARCELS", Variant::FromI4(c.op), SquareBlob(w.xmin, w.ymin, w.xmax - w.xmin));
    const std::string window = "MDSYS.SDO_GEOMETRY(2003,31256,NULL,MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,3),"
                               "MDSYS.SDO_ORDINATE_ARRAY(12,12,28,28))";
    // The first capital W in the predicate is the placeholder for the window geometry. No other
    // capital W may come before it, or the replacement lands in the wrong place.
    const std::string sql = "SELECT ID,NAME,GEOMETRY_A,GEOMETRY_L FROM PARCELS WHERE (" +
                            std::string(c.predicate).replace(std::string(c.predicate).find("W"), 1, window) +
                            ")";
    EXPECT_THAT(Log(), Contains(sql));
    EXPECT_EQ(Keys(*rs), c.keys);
    // The blob cache reads exactly the recordset's rows.
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext())
        EXPECT_NE(Field(*rs, "GEOMETRY").GetValue().vt, VT_NULL);
    // The blob select must carry the same WHERE clause as the row select, so it fetches exactly
    // the recordset's rows.
    EXPECT_THAT(Log(),
                Contains("SELECT ID,GEOMETRY FROM PARCELS WHERE (" +
                         std::string(c.predicate).replace(std::string(c.predicate).find("W"), 1, window) +
                         ")"));
}

// Operator codes 1, 3 and 5 pair with the inside, anyinteract and filter predicates. Going from
// inside to filter the match widens, selecting {5}, then {5, 7}, then {5, 6, 7}. The lambda names
// each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Ops, OraWindowTest,
    ::testing::Values(
        WindowCase{"inside", 1, "SDO_RELATE(GEOMETRY,W,'mask=inside querytype=window') = 'TRUE'", {5}},
        WindowCase{
            "anyinteract", 3, "SDO_RELATE(GEOMETRY,W,'mask=anyinteract querytype=window') = 'TRUE'", {5, 7}},
        WindowCase{"filter", 5, "SDO_FILTER(GEOMETRY,W,'querytype=window') = 'TRUE'", {5, 6, 7}}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// The window joins the request's own condition at the statement's top level: a clause word
// inside a literal cuts nothing, and the ordering stays behind the condition.
TEST_F(OraRecordSetTest, TheWindowJoinsTheConditionBeforeTheOrdering) {
    db_->Session().ClearLog();
    const test::OraWindow w = test::kWindow;
    // The literal ' ORDER BY ' inside the condition must not be taken as the clause. Only the
    // trailing ORDER BY ID DESC stays behind the combined condition.
    auto rs = OpenRs("SELECT * FROM PARCELS WHERE NAME <> ' ORDER BY ' ORDER BY ID DESC", Variant::FromI4(3),
                     SquareBlob(w.xmin, w.ymin, w.xmax - w.xmin));
    // The request's condition is wrapped in parentheses and ANDed with the parenthesised window
    // predicate. The ordering follows both.
    EXPECT_THAT(
        Log(), Contains("SELECT ID,NAME,GEOMETRY_A,GEOMETRY_L FROM PARCELS WHERE (NAME <> ' ORDER BY ') AND "
                        "(SDO_RELATE(GEOMETRY,MDSYS.SDO_GEOMETRY(2003,31256,NULL,MDSYS.SDO_ELEM_INFO_ARRAY(1,"
                        "1003,3),MDSYS.SDO_ORDINATE_ARRAY(12,12,28,28)),'mask=anyinteract querytype=window') "
                        "= 'TRUE') ORDER BY ID DESC"));
    // Keys is not used here because it sorts. Collecting in visit order checks that the descending
    // order survives: 7 before 5.
    std::vector<int> ordered;
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext())
        ordered.push_back(VarAlsInteger(Field(*rs, "ID").GetValue()));
    EXPECT_EQ(ordered, (std::vector<int>{7, 5}));
}

TEST_F(OraRecordSetTest, WindowNumbersAreTheSameUnderAnyLocaleAndALineGivesNoFilter) {
    // Sets the comma as decimal separator, so any ordinate formatted through the locale would show
    // a comma.
    rtl::FormatSettings().DecimalSeparator = ',';
    db_->Session().ClearLog();
    auto rs = OpenRs("PARCELS", Variant::FromI4(3), SquareBlob(12.5, 12.25, 15.5));
    // Worked numbers: corner (12.5, 12.25) with side 15.5 gives an upper-right corner of 12.5+15.5
    // = 28 and 12.25+15.5 = 27.75. All four ordinates must use dots despite the comma setting.
    EXPECT_THAT(Log(), Contains(HasSubstr("MDSYS.SDO_ORDINATE_ARRAY(12.5,12.25,28,27.75)")));
    EXPECT_EQ(Keys(*rs), (std::vector<int>{5, 7}));
    // A two-point polyline from (0,0) to (50,50) is passed as the filter with operator 3.
    auto line = OpenRs("PARCELS", Variant::FromI4(3), StringAlsVarByteArray(b::Polyline({{0, 0}, {50, 50}})));
    EXPECT_EQ(line->Get_RecordCount(), 7) << "a filter geometry without an area filters nothing";
}

TEST_F(OraRecordSetTest, EditWritesGeometryAndSideColumnsInOneKeyedUpdateAndLogsIt) {
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    // The edit below targets row 1, whose stored area the later tests expect to be 100.
    ASSERT_EQ(VarAlsInteger(Field(*rs, "ID").GetValue()), 1);
    rs->Edit();
    // The apostrophe checks that the name reaches the table intact.
    Field(*rs, "NAME").SetValue(Variant::FromString("O'Neill"));
    const Variant square = SquareBlob(100, 100, 3);
    Field(*rs, "GEOMETRY").SetValue(square);
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()), VarByteArrayAlsString(square))
        << "the value set reads back before Update";
    // Clearing the log here limits the update count to what Update sends.
    db_->Session().ClearLog();
    rs->Update();
    EXPECT_EQ(rs->LastEditError(), "");
    std::vector<std::string> updates;
    for (const std::string& s : Log())
        if (s.rfind("update ", 0) == 0 || s.rfind("UPDATE ", 0) == 0) updates.push_back(s);
    // Exactly two UPDATE statements, whether written in upper or lower case. The first writes the
    // attributes; the second writes the geometry with its area and length columns, keyed by ID.
    ASSERT_EQ(updates.size(), 2u) << "the row's attributes, then its geometry";
    EXPECT_THAT(updates[1],
                HasSubstr("update PARCELS set\nGEOMETRY = :GEOMETRY\n,GEOMETRY_A = :AREA\n,GEOMETRY_L = "
                          ":LENGTH\nwhere ID = :KEY"));
    // A 3 by 3 square gives area 9. The trailing space shows the AREA parameter is exactly 9 and
    // another parameter follows.
    EXPECT_THAT(updates[1], HasSubstr("|AREA=9 "));
    EXPECT_THAT(updates[1], HasSubstr("|KEY=1"));
    EXPECT_EQ(Stored(1, "NAME").TextValue(), "O'Neill");
    EXPECT_EQ(StoredNumber(1, "GEOMETRY_A"), 9.0);
    // The area column, read through the recordset, already holds the new 9 from the database.
    EXPECT_EQ(Field(*rs, "GEOMETRY_A").GetValue().dblVal, 9.0) << "the row is read again after the update";
    // One edit leaves exactly one modification log row.
    EXPECT_EQ(LogRows(), 1);

    // A new recordset reads what was stored.
    auto again = OpenRs("PARCELS");
    again->MoveFirst();
    const std::vector<XYZ> ring = Ring(Field(*again, "GEOMETRY").GetValue());
    ASSERT_EQ(ring.size(), 5u);
    // The first stored point is the square's corner at x = 100, so the new geometry was stored and
    // not the old one.
    EXPECT_EQ(ring[0].X, 100.0);
}

TEST_F(OraRecordSetTest, AddNewNumbersTheKeyFromItsSequenceAndNullStoresNull) {
    auto rs = OpenRs("PARCELS");
    // AddNew fills the key at once from the sequence recorded for PARCELS.ID.
    rs->AddNew();
    EXPECT_EQ(VarAlsInteger(Field(*rs, "ID").GetValue()), 100) << "SEQ_PARCELS_ID starts with 100";
    Field(*rs, "NAME").SetValue(Variant::FromString("Neu"));
    Field(*rs, "GEOMETRY").SetValue(SquareBlob(50, 50, 2));
    rs->Update();
    EXPECT_EQ(rs->LastEditError(), "");
    EXPECT_FALSE(Stored(100, "GEOMETRY").IsNull());
    // A 2 by 2 square gives the stored area 4.
    EXPECT_EQ(StoredNumber(100, "GEOMETRY_A"), 4.0);

    // Null stores NULL in the geometry and its side columns.
    rs->MoveFirst();
    rs->Edit();
    // Setting Null must also clear the area and length columns, not only the geometry.
    Field(*rs, "GEOMETRY").SetValue(Variant::Null());
    rs->Update();
    EXPECT_TRUE(Stored(1, "GEOMETRY").IsNull());
    EXPECT_TRUE(Stored(1, "GEOMETRY_A").IsNull());
    EXPECT_TRUE(Stored(1, "GEOMETRY_L").IsNull());
    auto again = OpenRs("PARCELS");
    again->MoveFirst();
    EXPECT_EQ(Field(*again, "GEOMETRY").GetValue().vt, VT_NULL);
    // The insert and the Null update each add one log row.
    EXPECT_EQ(LogRows(), 2) << "one insert and one update";
}

// Null outside a temporal edit clears each side column of the text feature class LABELS that
// its geometry field names, the text column its write sets among them.
TEST_F(OraRecordSetTest, NullClearsTheTextAndRotationColumnsOfATextGeometry) {
    // Builds a second feature class by hand: the table, its GFEATURES entry, two field lookups,
    // the key's attribute record and the geometry record, plus the column registration.
    gis_->ExecSQL("CREATE TABLE LABELS (ID NUMBER(10) NOT NULL PRIMARY KEY, GEOMETRY MDSYS.SDO_GEOMETRY, "
                  "TEXT VARCHAR2(255), DREHUNG NUMBER)");
    gis_->ExecSQL("INSERT INTO GFEATURES VALUES ('LABELS', 5, 'GEOMETRY', 'Beschriftung')");
    gis_->ExecSQL("INSERT INTO GFIELDLOOKUP VALUES (11, 'LABELS', 'ID')");
    gis_->ExecSQL("INSERT INTO GFIELDLOOKUP VALUES (12, 'LABELS', 'GEOMETRY')");
    gis_->ExecSQL("INSERT INTO ATTRIBUTEPROPERTIES VALUES (11, 1, 'Schlüssel', NULL, 4, 1, 0)");
    gis_->ExecSQL(std::string("INSERT INTO GEOMETRYPROPERTIES VALUES (12, 1, 5, '") + test::kOraCSGUID +
                  "', 'Text')");
    test::RegisterSdoColumn(*gis_, "LABELS", "GEOMETRY");
    // Row 1 starts with no geometry, text 'alt' and rotation 30. The rotation is never written
    // below, so its NULL at the end can only come from the Null edit.
    gis_->ExecSQL("INSERT INTO LABELS VALUES (1, NULL, 'alt', 30)");
    // A new connection is opened because the metadata is read at connect time, and LABELS did not
    // exist when SetUp connected.
    db_ = ole::MakeComObject<TOracleO>();
    db_->OpenDatabase("GIS", Variant(), Variant(), Variant(),
                      Login("gis", test::kOraPassword, test::kOraHost));
    // The geometry record names the label's text and rotation columns.
    const int32_t at = db_->PropCaches()->GetGeomPropIndex("LABELS", "GEOMETRY");
    ASSERT_GT(at, 0);
    TGeomProp prop = db_->PropCaches()->GeomPropAt(at);
    prop.Text = "TEXT";
    prop.Rotation = "DREHUNG";
    db_->PropCaches()->SetGeomPropAt(at, prop);

    auto rs = OpenRs("LABELS");
    rs->MoveFirst();
    rs->Edit();
    // A text point at (7, 8) whose write must put "Hallo" into the TEXT column.
    Field(*rs, "GEOMETRY")
        .SetValue(StringAlsVarByteArray(b::TextPoint({7, 8}, 0, {0, 0, 1, 0}, b::I32(5) + "Hallo")));
    rs->Update();
    ASSERT_EQ(rs->LastEditError(), "");
    ASSERT_EQ(StoredIn("LABELS", 1, "TEXT").TextValue(), "Hallo") << "the write sets the text column";

    rs->Edit();
    // Null must clear the geometry and both named side columns, including DREHUNG, which was never
    // written.
    Field(*rs, "GEOMETRY").SetValue(Variant::Null());
    rs->Update();
    EXPECT_EQ(rs->LastEditError(), "");
    for (const char* column : {"GEOMETRY", "TEXT", "DREHUNG"})
        EXPECT_TRUE(StoredIn("LABELS", 1, column).IsNull()) << column;
}

TEST_F(OraRecordSetTest, ACancelledEditReadsTheStoredGeometryAgain) {
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    // The row's geometry bytes as stored, for comparison after the cancel.
    const std::string stored = VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue());
    rs->Edit();
    Field(*rs, "GEOMETRY").SetValue(SquareBlob(100, 100, 3));
    // After CancelUpdate the field must again read the stored bytes, not the square set before it.
    rs->CancelUpdate();
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()), stored);
    // A later edit of only the name leaves the geometry alone.
    rs->Edit();
    Field(*rs, "NAME").SetValue(Variant::FromString("nur Name"));
    // This update carries only the name. Row 1's area of 100 stays, so the cancelled square did
    // not come back with this update.
    rs->Update();
    EXPECT_EQ(StoredNumber(1, "GEOMETRY_A"), 100.0);
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()), stored);
}

TEST_F(OraRecordSetTest, AFailedUpdateLeavesTheRowAndForgetsTheValueSet) {
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    const std::string stored = VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue());
    rs->Edit();
    // A ring with an infinite ordinate is refused by the writer.
    Field(*rs, "GEOMETRY")
        .SetValue(StringAlsVarByteArray(
            b::Polygon({{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 1}, {0, 0}})));
    // Update must throw. Afterwards the stored area, the field's value and the empty modification
    // log all show that nothing was written and the value set was dropped.
    EXPECT_THROW(rs->Update(), std::exception);
    EXPECT_EQ(StoredNumber(1, "GEOMETRY_A"), 100.0);
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()), stored);
    EXPECT_EQ(LogRows(), 0);
}

TEST_F(OraRecordSetTest, ANewRowWithoutAKeyIsRefusedNotStoredWithoutItsGeometry) {
    // The MDSYS server numbers no keys: a new row's key is the client's to give.
    ComPtr<TOracleMDSYS> mdsys = ole::MakeComObject<TOracleMDSYS>();
    mdsys->OpenDatabase("GIS", Variant(), Variant(), Variant(),
                        Login("gis", test::kOraPassword, test::kOraHost));
    ComPtr<gdo::GRecordset> opened =
        mdsys->OpenRecordset("PARCELS", Variant(), Variant(), Variant(), Variant(), Variant());
    auto* rs = static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(opened.get()));
    rs->AddNew();
    Field(*rs, "NAME").SetValue(Variant::FromString("ohne Schlüssel"));
    Field(*rs, "GEOMETRY").SetValue(SquareBlob(0, 0, 1));
    // With no key given, Update must throw, and the table's row count of 7 shows no row was added,
    // not even one without its geometry.
    EXPECT_THROW(rs->Update(), std::exception);
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT COUNT(*) FROM PARCELS");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 7) << "the row went back with its geometry";
}

TEST_F(OraRecordSetTest, AKeyBeyond32BitsIsRefusedNotReadAsAnotherRow) {
    // 4294967297 is 2^32 + 1, a key that does not fit in 32 bits. The row also gets a small
    // triangle with area 0.5.
    gis_->ExecSQL("INSERT INTO PARCELS VALUES (4294967297, 'Weit', " +
                  test::OraPolygon("0,0, 1,0, 1,1, 0,0") + ", 0.5, 3.4)");
    // ID > 100 selects only the new row.
    auto rs = OpenRs("SELECT * FROM PARCELS WHERE ID > 100");
    rs->MoveFirst();
    ASSERT_FALSE(rs->Get_EOF());
    Variant value;
    // Reading the geometry of this row must fail instead of returning another row's blob.
    EXPECT_TRUE(FAILED(Field(*rs, "GEOMETRY").get_Value(&value)));
    rs->Edit();
    Field(*rs, "GEOMETRY").SetValue(SquareBlob(0, 0, 1));
    // The edit must throw instead of writing the square to any row.
    EXPECT_THROW(rs->Update(), std::exception);
    // Row 1 (the key's low 32 bits) keeps its geometry.
    EXPECT_EQ(StoredNumber(1, "GEOMETRY_A"), 100.0);
}

} // namespace
} // namespace qz
