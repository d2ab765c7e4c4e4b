// The SQL Server recordset and its fields over the stand-in: the statements it sends, the
// values and geometries it reads (a raster under a mapped share too), its edits with their log
// rows, and hostile names and values.
#include "backends/sqlserver/GFieldMS.h"
#include "backends/sqlserver/GFieldSQLGeom.h"
#include "backends/sqlserver/GRecordSetMS.h"
#include "core/base/GdoArguments.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/recordsets/BlobMBR.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/DacRecordsetFields.h"
#include "tests/support/Hex.h"
#include "tests/support/QuotedNames.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// Point (1 2) and point (3 4), SRID 31256, as the server serialises them.
const std::string kPoint12 = "18 7A 00 00 01 0C 000000000000F03F 0000000000000040";
// The spaces only group the bytes for reading; Compact removes them before the text goes into an
// X'...' literal.
const std::string kPoint34 = "18 7A 00 00 01 0C 0000000000000840 0000000000001040";

// Each test gets a fresh PTS table with two rows registered in GEOMETRY_COLUMNS, and db_ is opened
// only after that, so it sees the registration.
class RecordSetMSTest : public SQLServerFixture, protected DacRecordsetFields {
protected:
    void SetUp() override {
        SQLServerFixture::SetUp();
        Standard();
        admin_->ExecSQL("CREATE TABLE dbo.PTS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(MAX), "
                        "GEOM geometry, GEOM_OR FLOAT, GEOM_L FLOAT)");
        // GEOM_OR is named as GDO_ORIENTATION here, which is why the second row reads as an
        // oriented point; GEOM_L is not named anywhere in this row.
        admin_->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                        "GEOMETRY_TYPE, SRID, QGIS_PKEY, TOLERANCE, VERSION, GDO_ORIENTATION) VALUES ('dbo', "
                        "'PTS', 'GEOM', 'POINT', 31256, 'ID', 0.001, 1, 'GEOM_OR')");
        // The doubled quote stores it's; the identity column numbers the rows 1 and 2 in this
        // order, and later tests rely on those IDs.
        admin_->ExecSQL("INSERT INTO dbo.PTS (NAME, GEOM, GEOM_OR, GEOM_L) VALUES ('first', X'" +
                        Compact(kPoint12) + "', 0, 1.5), ('it''s', X'" + Compact(kPoint34) + "', 90, 2.5)");
        db_ = Open();
        // Clearing the log after Open leaves only the statements the test itself causes for
        // Selects, Log and LogHolds to check.
        db_->Connection().ClearLog();
    }
    void TearDown() override {
        // db_ is released before the fixture's own teardown runs.
        db_.Reset();
        SQLServerFixture::TearDown();
    }
    // Drops every space, e.g. "18 7A 00" becomes "187A00".
    static std::string Compact(const std::string& hex) {
        std::string out;
        for (char c : hex)
            if (c != ' ') out += c;
        return out;
    }
    // The casts through TGRecordSetQZ to TGRecordSetDAC are static and unchecked, so they require
    // that OpenRecordset returns a TGRecordSetDAC.
    ComPtr<TGRecordSetDAC> OpenRs(const std::string& name, const VARIANT& geometryField = Variant()) {
        ComPtr<gdo::GRecordset> rs =
            db_->OpenRecordset(name, Variant(), Variant(), Variant(), Variant(), geometryField);
        return ComPtr<TGRecordSetDAC>(static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(rs.get())));
    }
    // The operator goes in as an I4 in the fourth argument and the filter geometry in the fifth;
    // in the cases below, 1 sends STWithin, 2 Filter and 3 STIntersects.
    ComPtr<TGRecordSetDAC> OpenRsFiltered(const std::string& name, int32_t op, const VARIANT& filter) {
        ComPtr<gdo::GRecordset> rs =
            db_->OpenRecordset(name, Variant(), Variant(), Variant::FromI4(op), filter, Variant());
        return ComPtr<TGRecordSetDAC>(static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(rs.get())));
    }
    // Keeps only the statements containing " FROM  PTS" with two spaces, the form the recordset
    // writes, so any other statement in the log is ignored.
    std::vector<std::string> Selects() {
        std::vector<std::string> out;
        for (const std::string& s : Log(*db_))
            if (s.find(" FROM  PTS") != std::string::npos) out.push_back(s);
        return out;
    }

    ComPtr<TSQLServerProbe> db_;
};

// The point a geometry field's value holds.
XYZ PointOf(const Variant& value) {
    // An oriented point is tried before a plain one; any other body fails the test and returns a
    // default XYZ, so the caller's comparison fails as well.
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(value));
    if (const auto* o = std::get_if<OrientedPointBody>(&g.Body)) return o->Ort;
    if (const auto* p = std::get_if<PointBody>(&g.Body)) return p->Ort;
    ADD_FAILURE() << "no point";
    return {};
}

TEST_F(RecordSetMSTest, TableReadsAttributesAndGeometriesThroughOneSelect) {
    auto rs = OpenRs("PTS");
    EXPECT_EQ(Selects(), (std::vector<std::string>{"SELECT * FROM  PTS"}));
    EXPECT_EQ(Names(*rs), (std::vector<std::string>{"ID", "NAME", "GEOM", "GEOM_OR", "GEOM_L"}));
    EXPECT_EQ(rs->Get_RecordCount(), 2);
    EXPECT_EQ(rs->GeomFieldName(), "GEOM");
    // Only the geometry column gets TGFieldSQLGeom; the attribute column NAME gets TGFieldMS.
    EXPECT_STREQ(Field(*rs, "GEOM").ClassName(), "TGFieldSQLGeom");
    EXPECT_EQ(Field(*rs, "GEOM").Type(), gdo::GdoType::SpatialGeometry);
    EXPECT_EQ(Field(*rs, "GEOM").SubType(), GDOGeometryType::Point);
    EXPECT_STREQ(Field(*rs, "NAME").ClassName(), "TGFieldMS");

    EXPECT_EQ(VarAlsText(Field(*rs, "NAME").GetValue()), "first");
    const Variant first = Field(*rs, "GEOM").GetValue();
    EXPECT_EQ(PointOf(first).X, 1.0);
    EXPECT_EQ(PointOf(first).Y, 2.0);
    rs->MoveNext();
    EXPECT_EQ(VarAlsText(Field(*rs, "NAME").GetValue()), "it's");
    const BlobGeometry second = DecodeGeometryBlob(VarByteArrayAlsString(Field(*rs, "GEOM").GetValue()));
    const auto* oriented = std::get_if<OrientedPointBody>(&second.Body);
    ASSERT_NE(oriented, nullptr) << "the orientation column makes an oriented point";
    EXPECT_EQ(oriented->Ort.X, 3.0);
    EXPECT_EQ(oriented->Ort.Y, 4.0);
    // GEOM_OR stores 90 for this row, and the direction's Y comes out as 1; it is compared within
    // 1e-12 because the direction is computed, not stored.
    EXPECT_NEAR(oriented->Orientierung.Y, 1.0, 1e-12);
}

TEST_F(RecordSetMSTest, SelectListGainsTheSideColumnsOfItsGeometryByWholeName) {
    // GEOM_L begins with GEOM but is not GEOM_OR, so GEOM_OR is still appended after GEOM, with a
    // comma and no space.
    auto rs = OpenRs("SELECT ID, GEOM_L, GEOM FROM PTS WHERE ID = 2");
    EXPECT_EQ(Selects(),
              (std::vector<std::string>{"SELECT ID, GEOM_L, GEOM,GEOM_OR FROM  PTS  WHERE ID = 2"}));
    EXPECT_EQ(Names(*rs), (std::vector<std::string>{"ID", "GEOM_L", "GEOM", "GEOM_OR"}));
    EXPECT_EQ(rs->Get_RecordCount(), 1);
    EXPECT_EQ(PointOf(Field(*rs, "GEOM").GetValue()).X, 3.0);
    // The field keeps the request's WHERE clause with its leading space, for statements it builds
    // later.
    EXPECT_EQ(Field(*rs, "GEOM").SQLWhere(), " WHERE ID = 2");
}

TEST_F(RecordSetMSTest, SelectWithoutTheGeometryOpensWithout) {
    // With GEOM absent from the list, no side column is appended and the recordset has no geometry
    // field.
    auto rs = OpenRs("SELECT ID, NAME FROM PTS");
    EXPECT_EQ(Names(*rs), (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_EQ(rs->GeomFieldName(), "");
}

TEST_F(RecordSetMSTest, ChunksAreRefused) {
    auto rs = OpenRs("PTS");
    Variant data;
    // The refused GetChunk leaves exactly one entry in the database's error collection.
    EXPECT_NE(Field(*rs, "NAME").raw_GetChunk(0, 10, &data), S_OK);
    EXPECT_EQ(db_->Errors().Count(), 1);
    EXPECT_NE(Field(*rs, "NAME").raw_AppendChunk(Variant::FromString("x")), S_OK);
}

// The log rows are Type:KeyValue1 in ModificationNumber order: "2:2" for the edit of ID 2, "1:3"
// for the insert that received ID 3, and "3:1" for the deletion of ID 1.
TEST_F(RecordSetMSTest, EditInsertAndDeleteReachTheTableAndTheLog) {
    auto rs = OpenRs("PTS");
    // MoveNext moves to ID 2, so the edit renames the second row.
    rs->MoveNext();
    rs->Edit();
    Field(*rs, "NAME").SetValue(Variant::FromString("renamed"));
    rs->Update();
    EXPECT_EQ(rs->LastEditError(), "");
    EXPECT_EQ(Ask("SELECT NAME FROM dbo.PTS WHERE ID = 2"), "renamed");

    rs->AddNew();
    const std::string blob = EncodeGeometryBlob({PointBody{{5, 6, 0}}});
    Field(*rs, "NAME").SetValue(Variant::FromString("new"));
    Field(*rs, "GEOM").SetValue(StringAlsVarByteArray(blob));
    rs->Update();
    EXPECT_EQ(rs->LastEditError(), "");
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.PTS WHERE NAME = 'new' AND GEOM IS NOT NULL"), "1");

    // Back to ID 1, which is the row that Delete removes.
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.PTS WHERE ID = 1"), "0");
    EXPECT_EQ(Ask("SELECT group_concat(Type || ':' || KeyValue1, ',') FROM (SELECT Type, KeyValue1 FROM "
                  "dbo.GM_MODIFICATIONLOG ORDER BY ModificationNumber)"),
              "2:2,1:3,3:1");
}

TEST_F(RecordSetMSTest, WrittenGeometryReadsBackAsWrittenUntilCancelled) {
    auto rs = OpenRs("PTS");
    rs->Edit();
    const Variant written = StringAlsVarByteArray(EncodeGeometryBlob({PointBody{{7, 8, 0}}}));
    Field(*rs, "GEOM").SetValue(written);
    // Before Update, GetValue returns the pending bytes exactly as they were set.
    EXPECT_EQ(VarByteArrayAlsString(Field(*rs, "GEOM").GetValue()), VarByteArrayAlsString(written));
    rs->CancelUpdate();
    // CancelUpdate drops the pending value, so the stored point (1 2) shows again.
    EXPECT_EQ(PointOf(Field(*rs, "GEOM").GetValue()).X, 1.0);
}

TEST_F(RecordSetMSTest, FailedGeometryWriteIsNoErrorButLeavesItsReason) {
    auto rs = OpenRs("PTS");
    rs->Edit();
    // Bytes that are no geometry blob still return S_OK; the reason is left in LastEditError, and
    // the field keeps its stored point.
    EXPECT_EQ(Field(*rs, "GEOM").put_Value(StringAlsVarByteArray("not a blob")), S_OK);
    EXPECT_NE(rs->LastEditError(), "");
    EXPECT_EQ(PointOf(Field(*rs, "GEOM").GetValue()).X, 1.0);
}

TEST_F(RecordSetMSTest, QuotesAndLongValuesArriveWhole) {
    auto rs = OpenRs("PTS");
    rs->Edit();
    // 33 characters with quotes and a statement separator, followed by 10000 'x'; the exact
    // comparison below allows no quote doubling and no truncation.
    const std::string value = "O'Brien'); DROP TABLE dbo.PTS; --" + std::string(10000, 'x');
    Field(*rs, "NAME").SetValue(Variant::FromString(value));
    rs->Update();
    EXPECT_EQ(Ask("SELECT NAME FROM dbo.PTS WHERE ID = 1"), value);
}

// A raster stored under its Windows share is found under the folder the share is mapped onto,
// and placed by its world file there: the rest of the stored path keeps "\\" as a delimiter.
TEST_F(RecordSetMSTest, ImageUnderAMappedShareIsPlacedByItsWorldFile) {
    std::string muster = qz::test::TempPattern("qz_mapped_");
    // mkdtemp fills in the pattern in place, so muster then names the folder it created.
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    // The destructor removes the folder, also when an ASSERT returns early.
    const struct Weg {
        std::filesystem::path ordner;
        ~Weg() { std::filesystem::remove_all(ordner); }
    } weg{muster};
    const std::filesystem::path bilder = weg.ordner / "bilder";
    std::filesystem::create_directories(bilder / "2020");
    // Only the file's presence matters to the checks below; the placement comes from a.tfw.
    std::ofstream(bilder / "2020" / "a.tif") << "II*";
    std::ofstream(bilder / "2020" / "a.tfw") << "2.5\n0\n0\n-2.5\n1000\n2000\n";
    // These settings switch path changing on, give the share prefix to replace and the folder that
    // takes its place; the reset then drops settings read earlier.
    registry::TRegistry ov(registry::HKey::CurrentUser);
    ov.OpenKey("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", true);
    ov.WriteString("cOV_CHANGEIMAGEPATH", "True");
    // In C++ this literal is \\server\bilder.
    ov.WriteString("cOV_CHANGEIMAGEPATH_S", "\\\\server\\bilder");
    ov.WriteString("cOV_CHANGEIMAGEPATH_D", bilder.string());
    ResetOrvadaSettings();
    admin_->ExecSQL(
        "CREATE TABLE dbo.PLAENE (ID INT IDENTITY(1,1) PRIMARY KEY, GEOM geometry, RFILE NVARCHAR(260), "
        "XMIN FLOAT, YMIN FLOAT, XMAX FLOAT, YMAX FLOAT)");
    admin_->ExecSQL(
        "INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
        "GEOMETRY_TYPE, SRID, QGIS_PKEY, GEOM_XMIN, GEOM_YMIN, GEOM_XMAX, GEOM_YMAX, GDO_RASTER_FILE) "
        "VALUES ('dbo', 'PLAENE', 'GEOM', 'POLYGON', 31256, 'ID', 'XMIN', 'YMIN', 'XMAX', 'YMAX', "
        "'RFILE')");
    // After the prefix is replaced, the rest of the path, \2020\a.tif, is split at each backslash,
    // giving bilder/2020/a.tif; the corners come from the XMIN..YMAX columns (1000, 1750, 1250,
    // 2000).
    admin_->ExecSQL("INSERT INTO dbo.PLAENE (RFILE, XMIN, YMIN, XMAX, YMAX) VALUES "
                    "('\\\\server\\bilder\\2020\\a.tif', 1000, 1750, 1250, 2000)");
    // Reopening lets the new table's registration and the changed settings take effect.
    db_ = Open();

    auto rs = OpenRs("PLAENE");
    const BlobGeometry g = DecodeGeometryBlob(VarByteArrayAlsString(Field(*rs, "GEOM").GetValue()));
    const auto* raster = std::get_if<RasterBody>(&g.Body);
    ASSERT_NE(raster, nullptr);
    const std::array<double, 16> placement{2.5, 0, 0, 1000, 0, 2.5, 0, 2000, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(raster->Matrix, placement) << "the world file's placement";
    EXPECT_EQ(raster->Dateiname, ole::Utf8ToUtf16((bilder / "2020" / "a.tif").string()));
    EXPECT_EQ(raster->Ecken[0].X, 1000.0);
    EXPECT_EQ(raster->Ecken[2].Y, 2000.0);
}

TEST_F(RecordSetMSTest, HostileTableNameFailsClearlyAndChangesNothing) {
    admin_->ExecSQL("CREATE TABLE dbo.x (a INT)");
    ComPtr<gdo::GRecordset> rs;
    const HRESULT hr = db_->raw_OpenRecordset(ole::Bstr("a]; DROP TABLE x; --").get(), Variant(), Variant(),
                                              Variant(), Variant(), Variant(), rs.out());
    EXPECT_NE(hr, S_OK);
    EXPECT_EQ(rs.get(), nullptr);
    // The count can only answer "0" if table x still exists, so this also shows nothing was
    // dropped.
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.x"), "0");
    // The name reaches the server as a quoted identifier or a bound value, never as SQL.
    for (const dac::LoggedStatement& s : db_->Connection().Log())
        EXPECT_EQ(test::OutsideQuotedNames(s.sql).find("DROP"), std::string::npos) << s.sql;
}

TEST_F(RecordSetMSTest, AreaFilterJoinsTheConditionAsAKnownMethod) {
    // The triangle spans x 0..10 and y 0..5, so its closed rectangle (0 0,10 0,10 5,0 5,0 0) is
    // what gets sent; the vertex 0 5 is not in the input.
    const Variant area = StringAlsVarByteArray(
        EncodeGeometryBlob({PolygonBody{{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}}}}));
    // The request's own condition is wrapped in parentheses and joined with AND in front of the
    // spatial condition.
    auto rs = OpenRsFiltered("SELECT * FROM PTS WHERE NAME = 'it''s'", 3, area);
    EXPECT_TRUE(LogHolds(*db_,
                         "SELECT * FROM  PTS  WHERE (NAME = 'it''s') AND ([GEOM].STIntersects(geometry::"
                         "STPolyFromText('POLYGON ((0 0,10 0,10 5,0 5,0 0))',31256))='TRUE')"));
    EXPECT_EQ(rs->Get_RecordCount(), 1);
}

// The filter joins the request's own condition at the statement's top level: a clause word
// inside a literal cuts nothing, and the ordering stays behind the condition.
TEST_F(RecordSetMSTest, AreaFilterJoinsTheConditionBeforeTheOrdering) {
    const Variant area = StringAlsVarByteArray(
        EncodeGeometryBlob({PolygonBody{{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}}}}));
    // Neither name equals ' WHERE ' and both points lie in the rectangle, so both rows return, in
    // descending ID order: 2, then 1.
    auto rs = OpenRsFiltered("SELECT * FROM PTS WHERE NAME <> ' WHERE ' ORDER BY ID DESC", 3, area);
    EXPECT_TRUE(
        LogHolds(*db_, "SELECT * FROM  PTS  WHERE (NAME <> ' WHERE ') AND ([GEOM].STIntersects(geometry::"
                       "STPolyFromText('POLYGON ((0 0,10 0,10 5,0 5,0 0))',31256))='TRUE') ORDER BY ID DESC"))
        << testing::PrintToString(Log(*db_));
    std::vector<int32_t> ids;
    for (; !rs->Get_EOF(); rs->MoveNext()) ids.push_back(VarAlsInteger(Field(*rs, "ID").GetValue()));
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1}));
}

// A spatial filter by each kind of filter geometry: the condition sent, and the rows the
// stand-in answers by evaluating it on the stored points (1 2) (ID 1) and (3 4) (ID 2).
struct FilterGeometryCase {
    const char* name;
    BlobGeometry filter;
    int32_t op;
    const char* condition;
    std::vector<int32_t> ids;
};
// Makes failure output show the case name instead of the struct's bytes.
void PrintTo(const FilterGeometryCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterGeometryTest : public RecordSetMSTest,
                           public ::testing::WithParamInterface<FilterGeometryCase> {};

TEST_P(FilterGeometryTest, SendsItsRectangleAndAnswersTheRowsInTheRelation) {
    const FilterGeometryCase& c = GetParam();
    auto rs = OpenRsFiltered("PTS", c.op, StringAlsVarByteArray(EncodeGeometryBlob(c.filter)));
    // The spacing is part of the comparison: here only one space stands before WHERE.
    EXPECT_TRUE(LogHolds(*db_, std::string("SELECT * FROM  PTS WHERE (") + c.condition + ")"))
        << testing::PrintToString(Log(*db_));
    std::vector<int32_t> ids;
    for (; !rs->Get_EOF(); rs->MoveNext()) ids.push_back(VarAlsInteger(Field(*rs, "ID").GetValue()));
    EXPECT_EQ(ids, c.ids);
}

// A filter whose rectangle has both sides zero is sent as POINT, one with a single zero side as
// LINESTRING (x = 3 from y 0 to 10), and any other as POLYGON; the diagonal line from (0 0) to (2
// 3) becomes the rectangle 0..2 by 0..3, which holds (1 2) but not (3 4).
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterGeometryTest,
    ::testing::Values(
        FilterGeometryCase{"AreaAroundBoth",
                           {PolygonBody{{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 0, 0}}}},
                           3,
                           "[GEOM].STIntersects(geometry::STPolyFromText('POLYGON ((0 0,10 0,10 5,0 5,0 "
                           "0))',31256))='TRUE'",
                           {1, 2}},
        FilterGeometryCase{
            "AreaWithinAroundOne",
            {PolygonBody{{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 0, 0}}}},
            1,
            "[GEOM].STWithin(geometry::STPolyFromText('POLYGON ((0 0,2 0,2 3,0 3,0 0))',31256))"
            "='TRUE'",
            {1}},
        FilterGeometryCase{"PointOnOne",
                           {PointBody{{3, 4, 0}}},
                           3,
                           "[GEOM].STIntersects(geometry::STPointFromText('POINT (3 4)',31256))='TRUE'",
                           {2}},
        FilterGeometryCase{"PointBesideBoth",
                           {PointBody{{5, 5, 0}}},
                           2,
                           "[GEOM].Filter(geometry::STPointFromText('POINT (5 5)',31256))='TRUE'",
                           {}},
        FilterGeometryCase{"DiagonalLineSendsItsRectangle",
                           {PolylineBody{{{0, 0, 0}, {2, 3, 0}}}},
                           3,
                           "[GEOM].STIntersects(geometry::STPolyFromText('POLYGON ((0 0,2 0,2 3,0 3,0 "
                           "0))',31256))='TRUE'",
                           {1}},
        FilterGeometryCase{
            "VerticalLineThroughOne",
            {LineBody{{3, 0, 0}, {3, 10, 0}, std::nullopt}},
            3,
            "[GEOM].STIntersects(geometry::STLineFromText('LINESTRING (3 0,3 10)',31256))='TRUE'",
            {2}}),
    [](const ::testing::TestParamInfo<FilterGeometryCase>& param) { return std::string(param.param.name); });

// A square of one ring, SRID 31256, in the server's serialisation.
std::string SquareValue(double x0, double y0, double x1, double y1) {
    // put copies each value's bytes in host order; the ten doubles are the four corners followed
    // by the first corner again, which closes the ring.
    std::string v;
    const auto put = [&v](const void* p, std::size_t n) { v.append(static_cast<const char*>(p), n); };
    const int32_t srid = 31256, points = 5, one = 1, zero = 0, top = -1;
    put(&srid, 4);
    v += "\x01\x04";
    put(&points, 4);
    const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    put(xy, sizeof xy);
    put(&one, 4);
    v += '\x02';
    put(&zero, 4);
    put(&one, 4);
    put(&top, 4);
    put(&zero, 4);
    v += '\x03';
    return v;
}

TEST_F(RecordSetMSTest, TwoTableQueryNamesOnlyAKnownRelationAndAnswersItsRows) {
    // The square 2..5 by 3..5 holds (3 4) but not (1 2), so the STIntersects relation answers one
    // row.
    admin_->ExecSQL("INSERT INTO dbo.PARCELS (NAME, GEOM) VALUES ('around (3 4)', X'" +
                    Hex(SquareValue(2, 3, 5, 5)) + "')");
    auto rs =
        db_->NSQ_OpenRecordset("PTS", Variant(), Variant(), Variant::FromString("STIntersects|=1"), Variant(),
                               "PARCELS", Variant(), Variant(), Variant(), Variant(), Variant(), Variant());
    EXPECT_TRUE(LogHolds(
        *db_, "SELECT A.* FROM [dbo].[PTS] A, [dbo].[PARCELS] B  WHERE  A.[GEOM].STIntersects(B.[GEOM])=1"));
    LONG count = -1;
    rs->get_RecordCount(&count);
    EXPECT_EQ(count, 1);

    // With a filter text and a filter geometry besides: the rectangle of a point misses (3 4).
    // Both tables have GEOM: the filter names the first table's.
    db_->Connection().ClearLog();
    // The order is relation, then the filter text in parentheses, then the geometry filter on
    // A.[GEOM]: the text keeps only ID 2 at (3 4), the point filter only (1 2), so no row is left.
    auto none = db_->NSQ_OpenRecordset(
        "PTS", Variant::FromString("A.NAME = 'it''s'"), Variant(), Variant::FromString("STIntersects|=1"),
        Variant(), "PARCELS", Variant(), Variant(), Variant::FromI4(3),
        StringAlsVarByteArray(EncodeGeometryBlob({PointBody{{1, 2, 0}}})), Variant(), Variant());
    EXPECT_TRUE(LogHolds(*db_,
                         "SELECT A.* FROM [dbo].[PTS] A, [dbo].[PARCELS] B  WHERE  "
                         "A.[GEOM].STIntersects(B.[GEOM])=1 AND (A.NAME = 'it''s') AND "
                         "(A.[GEOM].STIntersects(geometry::STPointFromText('POINT (1 2)',31256))='TRUE')"))
        << testing::PrintToString(Log(*db_));
    none->get_RecordCount(&count);
    EXPECT_EQ(count, 0);
}

// The rectangle a filter geometry covers, whatever its kind.
struct FilterRectangleCase {
    const char* name;
    BlobGeometry filter;
    bool known;
    double x0, y0, x1, y1;
};
void PrintTo(const FilterRectangleCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterRectangleTest : public ::testing::TestWithParam<FilterRectangleCase> {};

TEST_P(FilterRectangleTest, CoversEveryCoordinate) {
    const FilterRectangleCase& c = GetParam();
    // Starting at -1 makes an untouched output visible.
    double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    ASSERT_EQ(BerechneFilterMBR(StringAlsVarByteArray(EncodeGeometryBlob(c.filter)), x0, y0, x1, y1),
              c.known);
    if (!c.known) {
        EXPECT_EQ(x0, -1.0) << "untouched";
        return;
    }
    EXPECT_DOUBLE_EQ(x0, c.x0);
    EXPECT_DOUBLE_EQ(y0, c.y0);
    EXPECT_DOUBLE_EQ(x1, c.x1);
    EXPECT_DOUBLE_EQ(y1, c.y1);
}

// Corners are the minima and maxima over every coordinate: the line (4 9)-(1 2) gives 1 2 4 9, and
// a collection takes the union of its members, 0 0 to 12 20; an empty collection is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterRectangleTest,
    ::testing::Values(
        FilterRectangleCase{"Point", {PointBody{{5, 6, 0}}}, true, 5, 6, 5, 6},
        FilterRectangleCase{"OrientedPoint", {OrientedPointBody{{-2, 3, 0}, {1, 0, 0}}}, true, -2, 3, -2, 3},
        FilterRectangleCase{"Line", {LineBody{{4, 9, 0}, {1, 2, 0}, std::nullopt}}, true, 1, 2, 4, 9},
        FilterRectangleCase{
            "Polyline", {PolylineBody{{{0, 5, 0}, {3, -1, 0}, {7, 2, 0}}}}, true, 0, -1, 7, 5},
        FilterRectangleCase{
            "Polygon", {PolygonBody{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}}}, true, 0, 0, 4, 3},
        FilterRectangleCase{"AreaAndFarLine",
                            {CollectionBody{{{PolygonBody{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 0, 0}}}},
                                             {PolylineBody{{{10, 10, 0}, {12, 20, 0}}}}}}},
                            true,
                            0,
                            0,
                            12,
                            20},
        FilterRectangleCase{"PointsOnly",
                            {CollectionBody{{{PointBody{{1, 8, 0}}}, {PointBody{{-3, 2, 0}}}}}},
                            true,
                            -3,
                            2,
                            1,
                            8},
        FilterRectangleCase{"EmptyCollection", {CollectionBody{}}, false, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<FilterRectangleCase>& i) { return std::string(i.param.name); });

struct OperatorCase {
    const char* name;
    const char* op;
    const char* relation; // empty: refused
};
void PrintTo(const OperatorCase& c, std::ostream* os) {
    *os << c.name;
}

class SpatialRelationTest : public ::testing::TestWithParam<OperatorCase> {};

// An accepted relation comes back with B.{G} in place of the second geometry; a refused one
// throws, and its message is cUnbekannterOperator followed by the operator text.
TEST_P(SpatialRelationTest, KnownMethodsPassAndAnythingElseIsRefused) {
    const OperatorCase& c = GetParam();
    if (*c.relation) {
        EXPECT_EQ(SpatialRelation(c.op), c.relation);
    } else {
        try {
            SpatialRelation(c.op);
            ADD_FAILURE() << "accepted " << c.op;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string(cUnbekannterOperator) + c.op);
        }
    }
}

// The form is Method|rest: the method must match exactly in letter case, and the rest is one
// comparison with a number, or with 'TRUE' or 'false' (which become 1 and 0, keeping the spacing
// as written); a bare STWithin has no rest, STDistance needs a number, and anything after the
// value is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialRelationTest,
    ::testing::Values(OperatorCase{"intersects", "STIntersects|=1", ".STIntersects(B.{G})=1"},
                      OperatorCase{"within without rest", "STWithin", ".STWithin(B.{G})"},
                      OperatorCase{"filter", "Filter|= 0", ".Filter(B.{G})= 0"},
                      OperatorCase{"unknown method", "STBuffer|=1", ""},
                      OperatorCase{"pasted condition", "STIntersects(B.GEOM)=1 OR 1=1 --|", ""},
                      OperatorCase{"pasted rest", "STIntersects|=1; DROP TABLE x; --", ""},
                      OperatorCase{"letter case", "stintersects|=1", ""},
                      // The query page's own rows.
                      OperatorCase{"page true", "STIntersects|= 'TRUE'", ".STIntersects(B.{G})= 1"},
                      OperatorCase{"page false", "STWithin|<> 'false'", ".STWithin(B.{G})<> 0"},
                      OperatorCase{"page distance", "STDistance|< 10", ".STDistance(B.{G})< 10"},
                      OperatorCase{"distance decimal", "STDistance|>=2.5", ".STDistance(B.{G})>=2.5"},
                      OperatorCase{"distance without comparison", "STDistance", ""},
                      OperatorCase{"distance against true", "STDistance|= 'TRUE'", ""},
                      OperatorCase{"other word", "STIntersects|= 'YES'", ""},
                      OperatorCase{"unclosed literal", "STIntersects|= 'TRUE", ""},
                      OperatorCase{"literal then more", "STIntersects|= 'TRUE' OR 1=1", ""},
                      OperatorCase{"number then more", "STDistance|< 10 OR 1=1", ""},
                      OperatorCase{"no operator", "STIntersects| 1", ""},
                      OperatorCase{"no value", "STIntersects|=", ""},
                      OperatorCase{"bare point", "STDistance|< .", ""},
                      OperatorCase{"doubled operator", "STIntersects|==1", ""}),
    [](const ::testing::TestParamInfo<OperatorCase>& param) {
        // Spaces become underscores because gtest accepts only letters, digits and underscores in
        // test names.
        std::string n = param.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(RecordSetMSTest, TwoTableQueryWithAnUnknownRelationSendsNothing) {
    db_->Connection().ClearLog();
    // The relation is refused before any statement is built, so no logged statement carries the
    // pasted OR 1=1, and the refusal leaves an error behind.
    EXPECT_ANY_THROW(db_->NSQ_OpenRecordset(
        "PTS", Variant(), Variant(), Variant::FromString("STIntersects(B.GEOM)=1 OR 1=1 --|"), Variant(),
        "PARCELS", Variant(), Variant(), Variant(), Variant(), Variant(), Variant()));
    for (const std::string& s : Log(*db_)) EXPECT_EQ(s.find("OR 1=1"), std::string::npos) << s;
    EXPECT_NE(db_->Errors().Count(), 0u);
}

struct FilterCase {
    const char* name;
    int32_t op;
    int32_t srid;
    double x0, y0, x1, y1;
    const char* expected;
};
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class SpatialFilterTextTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SpatialFilterTextTest, IsTheKnownMethodOverTheClosedRectangle) {
    const FilterCase& c = GetParam();
    // Calls the builder directly, without a database: operator, SRID and rectangle go in, and the
    // condition text comes out.
    EXPECT_EQ(BuildSpatialFilter("GEOM", c.op, c.srid, c.x0, c.y0, c.x1, c.y1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialFilterTextTest,
    ::testing::Values(
        FilterCase{
            "within", 1, 31256, 1, 2, 3, 4,
            "[GEOM].STWithin(geometry::STPolyFromText('POLYGON ((1 2,3 2,3 4,1 4,1 2))',31256))='TRUE'"},
        FilterCase{"intersects", 3, 4326, -0.5, 1.25, 123456.789012345678, 2,
                   "[GEOM].STIntersects(geometry::STPolyFromText('POLYGON ((-0.5 1.25,123456.789012346 "
                   "1.25,123456.789012346 2,-0.5 2,-0.5 1.25))',4326))='TRUE'"},
        FilterCase{"other operator filters", 2, -1, 0, 0, 1, 1,
                   "[GEOM].Filter(geometry::STPolyFromText('POLYGON ((0 0,1 0,1 1,0 1,0 0))',0))='TRUE'"},
        FilterCase{"point", 3, 31256, 1.5, 2, 1.5, 2,
                   "[GEOM].STIntersects(geometry::STPointFromText('POINT (1.5 2)',31256))='TRUE'"},
        FilterCase{"horizontal line", 1, 31256, 1, 2, 7, 2,
                   "[GEOM].STWithin(geometry::STLineFromText('LINESTRING (1 2,7 2)',31256))='TRUE'"}),
    [](const ::testing::TestParamInfo<FilterCase>& param) {
        // Same as for the operator cases: gtest test names cannot contain spaces.
        std::string n = param.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

} // namespace
} // namespace qz::test
