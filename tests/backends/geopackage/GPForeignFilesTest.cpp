// GeoPackages as GDAL and other tools write them: names of tables and columns longer than a
// hundred characters keep their geometry, key and side columns.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/GErrorsQZ.h"
#include "core/GFieldQZ.h"
#include "core/GFieldsQZ.h"
#include "core/GIndexQZ.h"
#include "core/GTableDefQZ.h"
#include "core/GTableDefsQZ.h"
#include "core/ServerSettings.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "host/AccessDataServer.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

// Besides ogr2ogr's layer "points" (fid INTEGER PRIMARY KEY), tables and views as other
// writers leave them, each listed in gpkg_contents.
constexpr const char* kForeignClasses = R"sql(
CREATE TABLE comp (a INTEGER, b TEXT, v TEXT, geom POINT, PRIMARY KEY (a, b));
INSERT INTO comp SELECT 1, 'x', 'first', geom FROM points WHERE fid = 1;
INSERT INTO comp SELECT 1, 'y', 'second', geom FROM points WHERE fid = 2;
CREATE TABLE textkey (code TEXT PRIMARY KEY, v REAL);
INSERT INTO textkey VALUES ('K1', 1.5), ('K2', 2.5);
CREATE TABLE nokey (name TEXT, n INTEGER);
INSERT INTO nokey VALUES ('p', 1), ('q', 2);
CREATE TABLE bigkey (k BIGINT PRIMARY KEY, name TEXT);
INSERT INTO bigkey VALUES (10, 'a'), (20, 'b');
CREATE TABLE colnames (rowid TEXT, _rowid_ TEXT, name TEXT);
INSERT INTO colnames VALUES ('r', 'u', 'n');
CREATE TABLE norowid (code TEXT PRIMARY KEY, v REAL) WITHOUT ROWID;
INSERT INTO norowid VALUES ('A', 1), ('B', 2);
CREATE VIEW keyview AS SELECT fid, name, geom FROM points WHERE height > 10;
CREATE VIEW plainview AS SELECT name, geom FROM points;
CREATE VIEW keylaterview AS SELECT name, fid, geom FROM points;
INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES
  ('comp', 'features', 'comp', 31256), ('keyview', 'features', 'keyview', 31256),
  ('plainview', 'features', 'plainview', 31256), ('keylaterview', 'features', 'keylaterview', 31256);
INSERT INTO gpkg_geometry_columns VALUES ('comp', 'geom', 'POINT', 31256, 0, 0),
  ('keyview', 'geom', 'POINT', 31256, 0, 0), ('plainview', 'geom', 'POINT', 31256, 0, 0),
  ('keylaterview', 'geom', 'POINT', 31256, 0, 0);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('textkey', 'attributes', 'textkey'),
  ('nokey', 'attributes', 'nokey'), ('bigkey', 'attributes', 'bigkey'), ('colnames', 'attributes', 'colnames'),
  ('norowid', 'attributes', 'norowid');
CREATE TABLE bad (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, b BOOLEAN, i INTEGER, r REAL, d DATE);
INSERT INTO bad (b, i, r, d) VALUES (1, 5, 1.5, '2024-01-02'), ('yes', 'x', 'y', 'nodate'),
  ('TRUE', 1.5, x'01', '1999-12-31'), (0, 7, '', NULL);
INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('bad', 'attributes', 'bad');
)sql";

class GPForeignFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "foreign.gpkg";
        folder_.AddLayer(
            gpkg_, "points",
            "WKT,name,height\n\"POINT (1 2)\",a,10\n\"POINT (3 4)\",b,20\n\"POINT (5 6)\",c,30\n",
            "EPSG:31256", "-nlt POINT -lco GEOMETRY_NAME=geom -oo AUTODETECT_TYPE=YES");
        Sql(kForeignClasses);
    }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    ComPtr<TGeoPackage> Open(bool readOnly) {
        host::RegisterAccessDataServer();
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
        return db;
    }
    static ComPtr<TGRecordSetGP> OpenRs(TGeoPackage& db, const std::string& request) {
        ComPtr<gdo::GRecordset> rs =
            db.OpenRecordset(request, Variant(), Variant(), Variant(), Variant(), Variant());
        auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
        if (!gp) throw std::runtime_error("not a GeoPackage recordset");
        return ComPtr<TGRecordSetGP>(gp);
    }
    static TGFieldQZ& Field(TGRecordSetGP& rs, const std::string& name) {
        const int32_t i = rs.Fields()->IndexOfName(name);
        if (i < 0) throw std::runtime_error("no field " + name);
        return *rs.Fields()->At(static_cast<std::size_t>(i));
    }
    std::string Sql(const std::string& statement) {
        const test::CommandResult r =
            test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }

    test::GPFolder folder_;
    std::string gpkg_;
};

int32_t AttributesOf(TGFieldQZ& field) {
    LONG attributes = 0;
    ole::OleCheck(field.get_Attributes(&attributes));
    return attributes;
}

std::string SourceTableOf(TGFieldQZ& field) {
    ole::Bstr table;
    ole::OleCheck(field.get_SourceTable(table.out()));
    return table.utf8();
}

// ---- names ------------------------------------------------------------------------

// Table and column names past a hundred characters stay whole: two long names that begin
// alike keep their own geometry and key, a side column beyond thirty characters is found.
TEST_F(GPForeignFilesTest, LongNamesKeepTheirGeometryKeyAndSideColumns) {
    const std::string stem(110, 'f');
    const std::string geometry = std::string(40, 'g');
    for (const char* end : {"_one", "_two"})
        folder_.AddLayer(gpkg_, stem + end, "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n", "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=" + geometry + end);
    Sql("ALTER TABLE " + stem + "_two ADD " + geometry + "_two_TEXT TEXT");
    ComPtr<TGeoPackage> db = Open(true);
    for (const char* end : {"_one", "_two"}) {
        const std::string table = stem + end;
        SCOPED_TRACE(end);
        EXPECT_EQ(db->GetPrimGeomFieldName(table), geometry + end);
        EXPECT_EQ(db->GetPrimKeyFieldName(table), "FID");
        ComPtr<TGTableDefQZ> def = db->TableDefs().Find(table);
        ASSERT_TRUE(def);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM " + table);
        const int32_t g = rs->Fields()->IndexOfName(geometry + end);
        ASSERT_GE(g, 0);
        TGFieldQZ& field = *rs->Fields()->At(static_cast<std::size_t>(g));
        EXPECT_EQ(SourceTableOf(field), table);
        EXPECT_TRUE(gdo::IsAutoIncrAttribute(AttributesOf(Field(*rs, "fid"))));
        rs->MoveFirst();
        EXPECT_EQ(Variant(field.GetValue()).vt, VT_ARRAY | VT_UI1);
    }
    TGeomProp props;
    ASSERT_TRUE(db->GetGeomProp(stem + "_two", geometry + "_two", props));
    EXPECT_EQ(props.Text, geometry + "_two_TEXT");
    EXPECT_EQ(props.GeomTyp, GDOGeometryType::GraphicsText);
}

} // namespace
} // namespace qz
