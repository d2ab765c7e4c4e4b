// The relational Oracle recordset and its geometry fields over the stand-in: what Open
// sends for each window filter (key lists, the tile component's condition), the filter's
// result against GEOS, reading and editing geometries as _SDOGEOM rows with their log rows,
// the text layer, the bookmark's re-read rule and the hostile cases.
#include "backends/oracle/GFieldOra.h"
#include "backends/oracle/GRecordSetOra.h"
#include "backends/oracle/OracleR.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "host/application/HostClasses.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/geometry/GeosHilfe.h"
#include "tests/backends/oracle/support/OracleRelationalStore.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/backends/oracle/support/OracleSuite.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/DacRecordsetFields.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace b = test::blob;

// Builds the window filter blob as a closed ring of five points, with the lower-left corner
// repeated at the end, in the same corner order that GeosExpected uses for its WKT. The result
// travels to OpenRecordset as a byte-array variant.
std::string WindowBlob(const test::OraWindow& w) {
    return b::Polygon(
        {{w.xmin, w.ymin}, {w.xmax, w.ymin}, {w.xmax, w.ymax}, {w.xmin, w.ymax}, {w.xmin, w.ymin}});
}

// Each test calls Build and then Connect, in that order. Connect opens the database over whatever
// the store holds at that moment, so any direct change to the schema, such as the MSGIS edits in
// the hostile cases, has to come between the two calls.
class OraRTest : public test::OracleSuite, protected test::DacRecordsetFields {
protected:
    // Host classes are registered before any recordset is opened. gis_ is a separate direct
    // connection that tests use to seed tables and to inspect rows without going through db_.
    void SetUp() override {
        OracleSuite::SetUp();
        host::RegisterHostClasses();
        gis_ = test::NewOracleStore(test::kOraHost, "GIS");
    }
    // Teardown runs in the reverse order of setup: the database under test is released before the
    // direct connection, and both before the suite's own teardown.
    void TearDown() override {
        db_.Reset();
        gis_.reset();
        OracleSuite::TearDown();
    }
    // With msgis true the store is built so that the connected database reports HasQT true. The
    // parameterised test asserts that equality before it opens a window.
    void Build(bool msgis) { test::BuildRelationalStore(*gis_, msgis); }
    void Connect() {
        db_ = ole::MakeComObject<TOracleR>();
        db_->OpenDatabase("GIS", Variant(), Variant(), Variant(),
                          Login("gis", test::kOraPassword, test::kOraHost));
    }
    // With op and filter left as empty variants the recordset opens without a window. The name is
    // streamed into the failure message so a failed open shows which source failed.
    ComPtr<TGRecordSetOraR> OpenRs(const std::string& name, const VARIANT& op = Variant(),
                                   const VARIANT& filter = Variant()) {
        ComPtr<gdo::GRecordset> rs = db_->OpenRecordset(name, Variant(), Variant(), op, filter, Variant());
        EXPECT_TRUE(rs) << name;
        // The returned interface is walked down the hierarchy one static_cast at a time, QZ to DAC
        // to OraR. This requires that OpenRecordset on a TOracleR returns a TGRecordSetOraR.
        return ComPtr<TGRecordSetOraR>(static_cast<TGRecordSetOraR*>(
            static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(rs.get()))));
    }
    // The operation code goes in as an I4 variant. The window is turned into the polygon blob,
    // which is then wrapped as a byte-array variant.
    ComPtr<TGRecordSetOraR> OpenWindow(const std::string& name, int op, const test::OraWindow& w) {
        return OpenRs(name, Variant::FromI4(op), StringAlsVarByteArray(WindowBlob(w)));
    }
    // Walks the recordset from first row to EOF collecting GDO_GID values, and leaves the cursor
    // at EOF. The keys are sorted so that comparisons do not depend on the row order the statement
    // returns.
    static std::vector<int> Keys(TGRecordSetDAC& rs) {
        std::vector<int> keys;
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext())
            keys.push_back(VarAlsInteger(Field(rs, "GDO_GID").GetValue()));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Returns the SQL text of every statement the session has logged since its last ClearLog.
    // Tests clear the log right before the step they want to observe.
    std::vector<std::string> Log() const {
        std::vector<std::string> log;
        for (const dac::LoggedStatement& s : db_->Session().Log()) log.push_back(s.sql);
        return log;
    }
    // The rows of a feature as "ESEQ/SEQ ETYPE" items, read past the data server.
    std::vector<std::string> Rows(const std::string& layer, int gid) {
        // The query runs on gis_, not through db_, so it adds nothing to the session log that
        // Log() reports. As an example of an item, element 0, sequence 1, type 2 gives "0/1 2".
        dac::Query q(*gis_);
        q.SQL().SetText("SELECT SDO_ESEQ, SDO_SEQ, SDO_ETYPE FROM " + layer +
                        "_SDOGEOM WHERE SDO_GID = " + std::to_string(gid) + " ORDER BY SDO_ESEQ, SDO_SEQ");
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next())
            rows.push_back(q.Fields(0).AsString() + "/" + q.Fields(1).AsString() + " " +
                           q.Fields(2).AsString());
        return rows;
    }
    // Reads only the first column of the first row, so it expects a single-value query such as
    // COUNT(*).
    int Count(const std::string& sql) {
        dac::Query q(*gis_);
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Decodes a byte-array variant holding a geometry blob into a BlobGeometry so that its type
    // can be checked.
    static BlobGeometry Read(const Variant& v) { return DecodeGeometryBlob(VarByteArrayAlsString(v)); }

    test::ServerStandIn servers_;
    // A direct connection to the store, used for setup and checks that go past the recordset.
    std::unique_ptr<server::OracleConnection> gis_;
    // The database object under test. It is created by Connect and reset first in TearDown.
    ComPtr<TOracleR> db_;
};

// ---- The window filter: statements and the features it passes, with GEOS as the judge.

struct WindowCase {
    const char* name;
    // The spatial operation code, which is 1, 3 or 5 as GeosExpected handles them.
    int op;
    // Builds the store with the tile component when true, and with the recordset's own key-list
    // filter when false.
    bool msgis;
    test::OraWindow window;
    const char* statement; // the recordset's SQL
};

// Prints only the case name, so gtest failure output identifies the case by name.
std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
    return os << c.name;
}

class OraRWindowTest : public OraRTest, public ::testing::WithParamInterface<WindowCase> {};

// The parcels GEOS lets in for the operation: covered by (1), intersecting (3), envelope
// overlapping (5) the window.
std::vector<int> GeosExpected(int op, const test::OraWindow& w) {
    // Parcels without ordinates are skipped, and any op other than 1, 3 or 5 yields an empty list.
    // Keys are pushed in kOraParcels order, while Keys() sorts its result, so the comparison holds
    // only if that table lists parcels by ascending id.
    test::Geos geos;
    std::vector<int> keys;
    const std::string windowWkt = "POLYGON ((" + test::WktZahl(w.xmin) + " " + test::WktZahl(w.ymin) + ", " +
                                  test::WktZahl(w.xmax) + " " + test::WktZahl(w.ymin) + ", " +
                                  test::WktZahl(w.xmax) + " " + test::WktZahl(w.ymax) + ", " +
                                  test::WktZahl(w.xmin) + " " + test::WktZahl(w.ymax) + ", " +
                                  test::WktZahl(w.xmin) + " " + test::WktZahl(w.ymin) + "))";
    auto win = geos.Lies(windowWkt);
    for (const test::OraParcel& p : test::kOraParcels) {
        if (!p.ordinates) continue;
        auto g = geos.Lies(test::OraParcelWkt(p));
        bool in = false;
        if (op == 1) in = geos.BedecktVon(g.get(), win.get());
        if (op == 3) in = geos.Schneidet(g.get(), win.get());
        // Op 5 compares bounding boxes only. The cases show the difference: on test::kWindow, op 3
        // passes 5 and 7, while op 5 also passes 6, whose envelope meets the window although its
        // shape does not.
        if (op == 5) {
            // Each envelope is wrapped with a Loescher bound to the same context, so it is freed
            // through that context when the wrapper goes out of scope.
            auto e1 = test::Geos::Geometrie(GEOSEnvelope_r(geos.Kontext(), g.get()),
                                            test::Geos::Loescher{geos.Kontext()});
            auto e2 = test::Geos::Geometrie(GEOSEnvelope_r(geos.Kontext(), win.get()),
                                            test::Geos::Loescher{geos.Kontext()});
            in = geos.Schneidet(e1.get(), e2.get());
        }
        if (in) keys.push_back(p.id);
    }
    return keys;
}

TEST_P(OraRWindowTest, PassesWhatGeosPassesAndSelectsByKeysOrTiles) {
    const WindowCase& c = GetParam();
    Build(c.msgis);
    Connect();
    // Asserting HasQT before opening makes sure the case really runs in the tile mode or the
    // own-filter mode that it names.
    ASSERT_EQ(db_->HasQT(), c.msgis);
    auto rs = OpenWindow("PARCELS", c.op, c.window);
    EXPECT_EQ(rs->SQL(), c.statement);
    EXPECT_EQ(Keys(*rs), GeosExpected(c.op, c.window));
}

// A window with no parcel near it. With op 3 the statement falls back to "in (-1)", which stays
// valid SQL and selects no row.
constexpr test::OraWindow kEmptyCorner{100, 100, 110, 110};
constexpr test::OraWindow kInsideParcel1{2, 2, 4, 4};
constexpr test::OraWindow kStripWindow{4, -5, 6, 15};
// A row passes when its MER_ box overlaps the box from 12 to 28 on both axes: each upper bound
// must be at least 12 and each lower bound at most 28.
constexpr const char* kTile12to28 =
    "SELECT * FROM PARCELS WHERE MER_URX >= 12 AND MER_LLX <= 28 AND MER_URY >= 12 AND MER_LLY <= 28";

// In own-filter mode every case becomes a key list. In tile mode ops 1 and 3 still end in a key
// list after the exact test, and only op 5 sends the tile condition itself.
INSTANTIATE_TEST_SUITE_P(
    OraR, OraRWindowTest,
    ::testing::Values(
        WindowCase{"InsideOwnFilter", 1, false, test::kWindow, "SELECT * FROM PARCELS WHERE GDO_GID in (5)"},
        WindowCase{"IntersectsOwnFilter", 3, false, test::kWindow,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (5,7)"},
        WindowCase{"EnvelopeOwnFilter", 5, false, test::kWindow,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (5,6,7)"},
        WindowCase{"WindowInsideAPolygon", 3, false, kInsideParcel1,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (1)"},
        WindowCase{"StripAcrossAPolygonWithNoVertexInside", 3, false, kStripWindow,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (1)"},
        WindowCase{"NothingMatches", 3, false, kEmptyCorner, "SELECT * FROM PARCELS WHERE GDO_GID in (-1)"},
        WindowCase{"InsideTilePreselects", 1, true, test::kWindow,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (5)"},
        WindowCase{"IntersectsTilePreselects", 3, true, test::kWindow,
                   "SELECT * FROM PARCELS WHERE GDO_GID in (5,7)"},
        WindowCase{"EnvelopeIsTheTileCondition", 5, true, test::kWindow, kTile12to28}),
    [](const ::testing::TestParamInfo<WindowCase>& c) { return std::string(c.param.name); });

// In tile mode the _SDOGEOM rows of every candidate are fetched by one statement. Its subquery
// repeats the MER_ condition, and it is ordered by SDO_GID, SDO_ESEQ and SDO_SEQ so each feature's
// rows arrive contiguous and in sequence.
TEST_F(OraRTest, TheRowsOfTheTilesAreReadInOneOrderedQuery) {
    Build(true);
    Connect();
    db_->Session().ClearLog();
    auto rs = OpenWindow("PARCELS", 3, test::kWindow);
    EXPECT_THAT(Log(),
                Contains("Select * from PARCELS_SDOGEOM where SDO_GID in (select GDO_GID from PARCELS where "
                         "(MER_URX >= 12 AND MER_LLX <= 28 AND MER_URY >= 12 AND MER_LLY <= 28)) order by "
                         "SDO_GID, SDO_ESEQ, SDO_SEQ"));
    // The geometry field takes the loader over: reading the features sends no further query.
    db_->Session().ClearLog();
    rs->MoveFirst();
    EXPECT_EQ(Read(Field(*rs, "GEOMETRY").GetValue()).Type(), BlobGeometryType::Polygon);
    // Reading the first feature's geometry must send no statement that mentions _SDOGEOM at all.
    EXPECT_THAT(Log(), ::testing::Not(Contains(HasSubstr("_SDOGEOM"))));
}

// 700 matching keys are split into two lines of 350 each, keys 1 to 350 and then 351 to 700. The
// second line opens with UNION, and the record count of 700 confirms that both halves are read.
TEST_F(OraRTest, SevenHundredKeysMakeTwoLinesJoinedByUnion) {
    Build(false);
    test::AddPointLayer(*gis_, "POINTS", 700, 10, 100);
    Connect();
    auto rs = OpenWindow("POINTS", 3, {0, 0, 1000, 1000});
    const std::vector<std::string>& lines = rs->Query()->SQL().Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("SELECT * FROM POINTS WHERE GDO_GID in (1,2,3,"));
    EXPECT_THAT(lines[0], ::testing::EndsWith(",349,350)"));
    EXPECT_THAT(lines[1], ::testing::StartsWith("UNION SELECT * FROM POINTS WHERE GDO_GID in (351,352,"));
    EXPECT_THAT(lines[1], ::testing::EndsWith(",700)"));
    EXPECT_EQ(rs->Get_RecordCount(), 700);
}

// With 351 features in tile mode the statement is the MER_ condition for 0 to 1000 rather than a
// key list, and all 351 records are still returned.
TEST_F(OraRTest, ATextLayerOverThreeHundredFiftyTakesTheTileCondition) {
    Build(true);
    test::AddPointLayer(*gis_, "NAMES", 351, 5, 100);
    Connect();
    auto rs = OpenWindow("NAMES", 3, {0, 0, 1000, 1000});
    EXPECT_EQ(rs->SQL(), "SELECT * FROM NAMES WHERE MER_URX >= 0 AND MER_LLX <= 1000 AND MER_URY >= 0 AND "
                         "MER_LLY <= 1000");
    EXPECT_EQ(rs->Get_RecordCount(), 351);
}

// The source statement's own WHERE is kept in parentheses and ANDed with the key list, and
// GEOMETRY is dropped from the select list. Op 5 passes keys 5, 6 and 7, and the NAME condition
// then leaves only 6 and 7.
TEST_F(OraRTest, AnExistingConditionIsKeptBesideTheKeys) {
    Build(false);
    Connect();
    auto rs =
        OpenWindow("SELECT GDO_GID, NAME, GEOMETRY FROM PARCELS WHERE NAME <> 'Fünf'", 5, test::kWindow);
    EXPECT_EQ(rs->SQL(), "SELECT GDO_GID, NAME FROM PARCELS WHERE (NAME <> 'Fünf') AND GDO_GID in (5,6,7)");
    EXPECT_EQ(Keys(*rs), (std::vector<int>{6, 7}));
}

// ---- Reading and editing.

TEST_F(OraRTest, ReadsEveryFeatureAndItsGeometry) {
    // The unfiltered open sends a plain SELECT *. Each row's GDO_GID indexes kOraParcels at gid
    // minus 1, and a parcel without ordinates must read as an empty value rather than a blob. All
    // seven features are visited.
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    EXPECT_EQ(rs->SQL(), "SELECT * FROM PARCELS");
    TGFieldQZ& geom = Field(*rs, "GEOMETRY");
    EXPECT_EQ(geom.Type(), 32);
    EXPECT_EQ(geom.SubType(), 2);
    EXPECT_EQ(geom.CoordSystemGUID(), test::kRelCSGUID);
    EXPECT_TRUE(geom.CanCache());
    int read = 0;
    for (rs->MoveFirst(); !rs->Get_EOF(); rs->MoveNext(), ++read) {
        const int gid = VarAlsInteger(Field(*rs, "GDO_GID").GetValue());
        const test::OraParcel& p = test::kOraParcels[gid - 1];
        const Variant value = geom.GetValue();
        if (!p.ordinates) {
            EXPECT_TRUE(VarIstLeer(value)) << gid;
            continue;
        }
        EXPECT_EQ(VarByteArrayAlsString(value), test::RelParcelBlob(p)) << gid;
    }
    EXPECT_EQ(read, 7);
}

// The log check at the end follows the steps in order: the insert is logged as 1:1000, the two
// edits as 2:1000 each, and the delete of feature 1 as 3:1.
TEST_F(OraRTest, InsertEditNullAndDeleteWriteTheRowsAndTheLog) {
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    const std::string square = b::Polygon({{50, 50}, {60, 50}, {60, 60}, {50, 60}, {50, 50}});
    rs->AddNew();
    Field(*rs, "NAME").SetValue(Variant::FromString("Neu"));
    Field(*rs, "GEOMETRY").SetValue(StringAlsVarByteArray(square));
    rs->Update();
    EXPECT_EQ(VarAlsInteger(Field(*rs, "GDO_GID").GetValue()), 1000) << "the key comes from GEOMEDIA_SEQ";
    EXPECT_THAT(Rows("PARCELS", 1000), ElementsAre("0/0 3"));
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()), square);

    // A longer line replaces the old rows: two rows of its one element.
    const std::string nine =
        b::Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}});
    // The nine-point line replaces the single row of the square with two rows, both of element 0.
    rs->Edit();
    Field(*rs, "GEOMETRY").SetValue(StringAlsVarByteArray(nine));
    rs->Update();
    EXPECT_THAT(Rows("PARCELS", 1000), ElementsAre("0/0 2", "0/1 2"));

    rs->Edit();
    // A null geometry removes every row of the feature, and the field then reads back empty.
    Field(*rs, "GEOMETRY").SetValue(Variant::Null());
    rs->Update();
    EXPECT_THAT(Rows("PARCELS", 1000), ElementsAre());
    EXPECT_TRUE(VarIstLeer(Field(*rs, "GEOMETRY").GetValue()));

    rs->MoveFirst();
    ASSERT_EQ(VarAlsInteger(Field(*rs, "GDO_GID").GetValue()), 1);
    // Deleting the feature also removes its _SDOGEOM rows and its own row.
    rs->Delete();
    EXPECT_THAT(Rows("PARCELS", 1), ElementsAre());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 1"), 0);

    // The log table and its columns are mixed case, so they are quoted in this direct query.
    dac::Query log(*gis_);
    log.SQL().SetText(
        "SELECT \"Type\", \"KeyValue1\" FROM \"ModificationLog\" ORDER BY \"ModificationNumber\"");
    log.Open();
    std::vector<std::string> entries;
    for (; !log.Eof(); log.Next())
        entries.push_back(log.Fields(0).AsString() + ":" + log.Fields(1).AsString());
    EXPECT_THAT(entries, ElementsAre("1:1000", "2:1000", "2:1000", "3:1"));
}

// The log's quoted mixed-case table opens as a recordset: its key is found in the
// catalogue under the name as it was created.
TEST_F(OraRTest, TheQuotedLogTableOpensAsARecordsetWithItsKey) {
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    rs->Delete();
    // The key is looked up under the unquoted mixed-case name, and opening the table by that same
    // name yields just the single delete entry, 3:1.
    EXPECT_EQ(db_->GetNativePrimKeyFieldName("ModificationLog"), "ModificationNumber");
    ComPtr<gdo::GRecordset> log =
        db_->OpenRecordset("ModificationLog", Variant(), Variant(), Variant(), Variant(), Variant());
    ASSERT_TRUE(log);
    auto& entries = *static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(log.get()));
    std::vector<std::string> rows;
    for (entries.MoveFirst(); !entries.Get_EOF(); entries.MoveNext())
        rows.push_back(std::to_string(VarAlsInteger(Field(entries, "Type").GetValue())) + ":" +
                       std::to_string(VarAlsInteger(Field(entries, "KeyValue1").GetValue())));
    EXPECT_THAT(rows, ElementsAre("3:1"));
}

TEST_F(OraRTest, AFailedWriteFailsTheUpdateAndKeepsTheStoredFeature) {
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    const std::vector<std::string> before = Rows("PARCELS", 1);

    // A field write that failed on the way is reported at Update, never posted silently.
    rs->Edit();
    Field(*rs, "NAME").SetValue(Variant::FromString("Anders"));
    // The recorded edit error makes Update throw even though the NAME write itself went through.
    // CancelUpdate then discards the edit buffer, and the stored name stays 'Eins'.
    rs->SetLastEditError("Der Wert passt nicht!");
    EXPECT_THROW(rs->Update(), Exception);
    rs->CancelUpdate();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 1 AND NAME = 'Eins'"), 1);

    // A geometry the rows cannot hold (a NaN) fails the Update: row and rows stay as they were.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NAME and geometry are edited together. Because the NaN makes Update throw, neither the name
    // nor the rows change.
    rs->Edit();
    Field(*rs, "NAME").SetValue(Variant::FromString("Anders"));
    Field(*rs, "GEOMETRY").SetValue(StringAlsVarByteArray(b::Polyline({{0, 0}, {nan, 1}})));
    EXPECT_THROW(rs->Update(), Exception);
    rs->CancelUpdate();
    EXPECT_EQ(Rows("PARCELS", 1), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 1 AND NAME = 'Eins'"), 1);
}

TEST_F(OraRTest, TheKeyOfAStoredFeatureIsNotUpdatable) {
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    TGFieldQZ& gid = Field(*rs, "GDO_GID");
    // The variable starts as true so that the check proves get_DataUpdatable actually wrote false.
    VARIANT_BOOL updatable = VARIANT_TRUE;
    ASSERT_EQ(gid.get_DataUpdatable(&updatable), S_OK);
    EXPECT_EQ(updatable, VARIANT_FALSE);
    rs->Edit();
    // SetValue on the key does not throw here. The new value is simply not written: row 1 takes
    // the new name and no row 77 appears.
    gid.SetValue(Variant::FromI4(77));
    Field(*rs, "NAME").SetValue(Variant::FromString("Umbenannt"));
    rs->Update();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 1 AND NAME = 'Umbenannt'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 77"), 0);
}

TEST_F(OraRTest, TheTextLayerTravelsAsBytes) {
    Build(false);
    Connect();
    auto rs = OpenRs("LABELS");
    TGFieldQZ& geom = Field(*rs, "GEOMETRY");
    EXPECT_EQ(geom.Type(), 33);
    EXPECT_EQ(geom.SubType(), 5);
    rs->MoveFirst();
    EXPECT_EQ(VarByteArrayAlsString(geom.GetValue()), test::RelLabelBlob(test::kRelLabels[0]));

    // Bytes no code page can map, and the point's rows rewritten (one text point row).
    std::string text = "\x81\x8d\x8f\x90\x9d\xff";
    const std::string moved =
        b::TextPoint({70, 80}, 45, {0, 0, 1, 0}, b::I32(static_cast<int32_t>(text.size())) + text);
    rs->Edit();
    geom.SetValue(StringAlsVarByteArray(moved));
    rs->Update();
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT GEOMETRY FROM LABELS WHERE GDO_GID = 1");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsBytes(), moved);
    EXPECT_THAT(Rows("LABELS", 1), ElementsAre("0/0 1"));
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM LABELS_SDOGEOM WHERE SDO_GID = 1 AND SDO_X1 = 70 AND GDO_ATTRIBUTES = "
              "786432"),
        1);
}

TEST_F(OraRTest, AFilteredTextLayerSelectsItsBlobColumn) {
    Build(false);
    Connect();
    auto rs = OpenWindow("SELECT GDO_GID, GEOMETRY FROM LABELS", 3, test::kWindow);
    // Unlike the parcels case, the text layer's GEOMETRY column stays in the select list, quoted,
    // because the blob is read from that column.
    EXPECT_EQ(rs->SQL(), "SELECT GDO_GID,\"GEOMETRY\" FROM LABELS WHERE GDO_GID in (1)");
    rs->MoveFirst();
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOMETRY").GetValue()),
              test::RelLabelBlob(test::kRelLabels[0]));
}

// ---- The database's own rules.

TEST_F(OraRTest, TheStoreIsNotUpdatableAndTakesNoNewTables) {
    Build(false);
    Connect();
    EXPECT_FALSE(db_->Updatable());
    // The inner catch checks the exact message and then rethrows, so that EXPECT_THROW still sees
    // the Exception.
    EXPECT_THROW(
        {
            try {
                db_->CreateTableDef(Variant::FromString("NEW_TABLE"));
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Schemaänderungen sind nicht möglich!");
                throw;
            }
        },
        Exception);
}

TEST_F(OraRTest, WithinFiveSecondsOfALogReadEveryBookmarkReReadsTheRow) {
    Build(false);
    Connect();
    auto rs = OpenRs("PARCELS");
    rs->MoveFirst();
    const Variant bookmark = rs->Get_Bookmark();
    Field(*rs, "GEOMETRY").GetValue(); // the cache is filled
    // now starts at 0, and the clock lambda captures it by reference, so every later assignment
    // changes the time the recordset sees. TDateTime counts days, so seconds are divided by 86400.
    rtl::TDateTime now = 0;
    rs->SetClock([&] { return now; });
    // The recordset's last refresh is set well before the log is read.
    now = db_->LastSelectModTime() - 60.0 / 86400.0;
    rs->Set_Bookmark(bookmark);
    // Another recordset reads the modification log.
    ASSERT_TRUE(db_->CheckModLogSelect("ModificationLog"));
    const rtl::TDateTime read = db_->LastSelectModTime();
    // Lands on the bookmark at the given number of seconds after the log read, reads the geometry,
    // and counts the single-feature _SDOGEOM statements sent. For example, 4.9 gives read plus
    // 4.9/86400 and expects one re-read.
    const auto reReads = [&](double seconds) {
        now = read + seconds / 86400.0;
        db_->Session().ClearLog();
        rs->Set_Bookmark(bookmark);
        Field(*rs, "GEOMETRY").GetValue();
        const std::vector<std::string> sent = Log();
        return std::count_if(sent.begin(), sent.end(), [](const std::string& s) {
            return s.find("_SDOGEOM WHERE SDO_GID = :GID") != std::string::npos;
        });
    };
    EXPECT_EQ(reReads(1), 1);
    EXPECT_EQ(reReads(4.9), 1) << "every landing within the five seconds";
    EXPECT_EQ(reReads(5.0), 0) << "five whole seconds later the refresh time moves on";
    EXPECT_EQ(reReads(5.5), 0);
}

// ---- Hostile input.

TEST_F(OraRTest, AMsgisShortOfColumnsConnectsWithTheOwnFilter) {
    Build(false);
    // This MSGIS table has only two columns, so HasQT is false and the window falls back to the
    // key list: op 5 gives 5, 6 and 7, as in the own-filter case.
    gis_->ExecSQL("CREATE TABLE MSGIS (SINDEXML NUMBER(10), SINDEXFN VARCHAR2(30))");
    gis_->ExecSQL("INSERT INTO MSGIS VALUES (8, 'TILE')");
    Connect();
    EXPECT_FALSE(db_->HasQT());
    auto rs = OpenWindow("PARCELS", 5, test::kWindow);
    EXPECT_EQ(rs->SQL(), "SELECT * FROM PARCELS WHERE GDO_GID in (5,6,7)");
}

TEST_F(OraRTest, AFailingTileComponentFailsTheOpenWithItsMessage) {
    Build(true);
    gis_->ExecSQL("UPDATE MSGIS SET SINDEXTX = 0"); // an index without tiles answers no window
    Connect();
    ASSERT_TRUE(db_->HasQT());
    const int rows = Count("SELECT COUNT(*) FROM PARCELS_SDOGEOM");
    // Each operation must fail with the tile component's message. After all three, the _SDOGEOM
    // row count is unchanged, and an open without a window still reads all seven features.
    for (const int op : {1, 3, 5}) {
        try {
            db_->OpenRecordset("PARCELS", Variant(), Variant(), Variant::FromI4(op),
                               StringAlsVarByteArray(WindowBlob(test::kWindow)), Variant());
            ADD_FAILURE() << "SpatialOp " << op << ": the window cannot be answered";
        } catch (const std::exception& e) {
            EXPECT_THAT(std::string(e.what()), HasSubstr("the tile index has no tiles")) << op;
        }
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PARCELS_SDOGEOM"), rows) << "nothing lost";
    EXPECT_EQ(Keys(*OpenRs("PARCELS")).size(), 7u) << "without a window the class still reads";
}

TEST_F(OraRTest, ALayerNameWithQuotesIsQuotedPerPart) {
    Build(false);
    test::AddPointLayer(*gis_, "Flur\"stück", 3, 10, 100);
    Connect();
    db_->Session().ClearLog();
    // A quote inside the layer name is doubled, and the _SDOGEOM suffix goes inside the same
    // quotes. The window from 0 to 2.5 passes keys 1 and 2.
    auto rs = OpenWindow("Flur\"stück", 3, {0, 0, 2.5, 2.5});
    EXPECT_THAT(Log(),
                Contains(HasSubstr("from \"Flur\"\"stück_SDOGEOM\" where SDO_GID in (select GDO_GID from "
                                   "\"Flur\"\"stück\")")));
    EXPECT_EQ(Keys(*rs), (std::vector<int>{1, 2}));
}

} // namespace
} // namespace qz
