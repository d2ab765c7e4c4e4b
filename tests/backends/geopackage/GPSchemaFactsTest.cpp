// What a connection keeps of a file's classes between recordset opens (their columns, which
// are views, their R-trees, their geometry columns' catalogue rows) is never served once the
// file changed: not after another program's change of it (a column added, an R-tree dropped,
// a table dropped and made again without its index, a view made a table, a catalogue row
// rewritten), whether the database was opened for writing or only reading, nor after one of
// our own.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

struct ChangeCase {
    const char* name;
    const char* change; // run by another program while the database stays open
    const char* request;
    const char* fields; // the recordset's fields after the change, in order
    const char* rows;   // the rows in the window (0 0 .. 10 10): the field after key and geometry
    const char* edited; // that field's column
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

const ChangeCase kChanges[] = {
    {"column_added", "ALTER TABLE points ADD COLUMN extra TEXT DEFAULT 'x';", "points", "fid,geom,name,extra",
     "a,b,", "name"},
    // Without its R-tree: a query still naming the tree would fail.
    {"table_made_again_without_rtree",
     "CREATE TABLE kept AS SELECT * FROM points; DROP TABLE rtree_points_geom; DROP TABLE points; "
     "CREATE TABLE points (fid INTEGER PRIMARY KEY AUTOINCREMENT, geom POINT, label TEXT); "
     "INSERT INTO points SELECT fid, geom, upper(name) FROM kept; DROP TABLE kept;",
     "points", "fid,geom,label", "A,B,", "label"},
    // The table stays; its R-tree and the triggers that keep it go.
    {"rtree_dropped",
     "DROP TRIGGER IF EXISTS rtree_points_geom_insert; DROP TRIGGER IF EXISTS rtree_points_geom_update1; "
     "DROP TRIGGER IF EXISTS rtree_points_geom_update2; DROP TRIGGER IF EXISTS rtree_points_geom_update3; "
     "DROP TRIGGER IF EXISTS rtree_points_geom_update4; DROP TRIGGER IF EXISTS rtree_points_geom_update5; "
     "DROP TRIGGER IF EXISTS rtree_points_geom_update6; DROP TRIGGER IF EXISTS rtree_points_geom_update7; "
     "DROP TRIGGER IF EXISTS rtree_points_geom_delete; DROP TABLE rtree_points_geom; "
     "DELETE FROM gpkg_extensions WHERE extension_name = 'gpkg_rtree_index';",
     "points", "fid,geom,name", "a,b,", "name"},
    {"view_made_a_table",
     "DROP VIEW v; CREATE TABLE v (fid INTEGER PRIMARY KEY, geom POINT, name TEXT); "
     "INSERT INTO v SELECT fid, geom, name FROM points;",
     "v", "fid,geom,name", "a,b,", "name"},
};

class GPSchemaFactsTest : public ::testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "facts.gpkg";
        folder_.AddLayer(gpkg_, "points",
                         "WKT,name\n\"POINT (1 1)\",a\n\"POINT (2 2)\",b\n\"POINT (50 50)\",c\n",
                         "EPSG:31256", "-nlt POINT -lco GEOMETRY_NAME=geom");
        // A view of the layer, known to the catalogue as a class of its own.
        ASSERT_EQ(Sql("CREATE VIEW v AS SELECT fid, geom, name FROM points; INSERT INTO gpkg_contents "
                      "(table_name, data_type, identifier, srs_id) VALUES ('v', 'features', 'v', 31256); "
                      "INSERT INTO gpkg_geometry_columns VALUES ('v', 'geom', 'POINT', 31256, 0, 0);"),
                  "");
        const std::string box = EncodeGeometryBlob(
            BlobGeometry{PolygonBody{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}}});
        window_ = Variant::FromBytes(box.data(), box.size());
    }

    std::string Sql(const std::string& statement) const {
        const test::CommandResult r =
            test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement));
        return r.status == 0 ? r.output : "failed: " + r.output;
    }
    static TGRecordSetGP& AsGP(const ComPtr<gdo::GRecordset>& opened) {
        auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
        if (!rs) throw std::runtime_error("not a GeoPackage recordset");
        return *rs;
    }
    ComPtr<gdo::GRecordset> OpenWindow(TGeoPackage& db, const std::string& table) const {
        return db.OpenRecordset(table, Variant(), Variant(), Variant::FromI4(3), window_, Variant());
    }
    static std::string FieldNames(TGRecordSetGP& rs) {
        std::string names;
        for (std::size_t i = 0; i < rs.Fields()->Count(); ++i)
            names += (i ? "," : "") + rs.Fields()->At(i)->Name();
        return names;
    }
    // The third field of every row (the first attribute after key and geometry).
    static std::string Rows(TGRecordSetGP& rs) {
        std::string rows;
        for (; !rs.Get_EOF(); rs.MoveNext()) {
            const Variant v = rs.Fields()->At(2)->GetValue();
            rows += (v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string("?")) + ",";
        }
        return rows;
    }
    // Renames the first row in the window; the error when the class refuses it.
    static std::string EditFirst(TGRecordSetGP& rs) {
        try {
            rs.MoveFirst();
            rs.Edit();
            rs.Fields()->At(2)->SetValue(Variant::FromString("edited"));
            rs.Update();
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    test::GPFolder folder_;
    std::string gpkg_;
    Variant window_;
};

TEST_P(GPSchemaFactsTest, AClassChangedByAnotherProgramIsDescribedAfresh) {
    const ChangeCase& c = GetParam();
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(false), Variant(), Variant());
    // Every fact of both classes read once, as the file stood.
    for (const char* table : {"points", "v"}) {
        ComPtr<gdo::GRecordset> before = OpenWindow(*db, table);
        EXPECT_EQ(Rows(AsGP(before)), "a,b,") << table;
    }
    {
        ComPtr<gdo::GRecordset> view = OpenWindow(*db, "v");
        EXPECT_THAT(EditFirst(AsGP(view)), ::testing::HasSubstr(cGPSichtNurLesen));
    }
    ASSERT_EQ(Sql(c.change), "");

    ComPtr<gdo::GRecordset> after = OpenWindow(*db, c.request);
    TGRecordSetGP& rs = AsGP(after);
    EXPECT_EQ(FieldNames(rs), c.fields);
    EXPECT_EQ(Rows(rs), c.rows);
    EXPECT_EQ(EditFirst(rs), "");
    after = nullptr;
    db->Close();
    EXPECT_EQ(Sql(std::string("SELECT count(*) FROM ") + c.request + " WHERE fid = 1 AND " + c.edited +
                  " = 'edited'"),
              "1\n");
}

// A reader that opened the file read only, as a viewer does, sees the change as well: its
// recordsets ask no more of the file than their own statements read.
TEST_P(GPSchemaFactsTest, AReaderSeesTheChangeOfAnotherProgram) {
    const ChangeCase& c = GetParam();
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(true), Variant(), Variant());
    for (const char* table : {"points", "v", "points"}) {
        ComPtr<gdo::GRecordset> before = OpenWindow(*db, table);
        EXPECT_EQ(Rows(AsGP(before)), "a,b,") << table;
    }
    ASSERT_EQ(Sql(c.change), "");
    for (int open = 1; open <= 2; ++open) {
        ComPtr<gdo::GRecordset> after = OpenWindow(*db, c.request);
        TGRecordSetGP& rs = AsGP(after);
        EXPECT_EQ(FieldNames(rs), c.fields) << "open " << open;
        EXPECT_EQ(Rows(rs), c.rows) << "open " << open;
    }
    EXPECT_EQ(db->Errors().Count(), 0u);
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Changes, GPSchemaFactsTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& change) {
                             return change.param.name;
                         });

// The catalogue's row of a geometry column changed by another program, the schema untouched,
// is what the next recordset's geometry field goes by: a point read from a column now declared
// for lines is warned of.
TEST(GPCatalogueFactsTest, ADeclarationChangedByAnotherProgramIsReadAfresh) {
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read only" : "read and write");
        test::GPFolder folder;
        const std::string gpkg = folder.Dir() + "declared.gpkg";
        folder.AddLayer(gpkg, "points", "WKT,name\n\"POINT (1 1)\",a\n", "EPSG:31256",
                        "-nlt POINT -lco GEOMETRY_NAME=geom");
        const std::string box = EncodeGeometryBlob(
            BlobGeometry{PolygonBody{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}}});
        const Variant window = Variant::FromBytes(box.data(), box.size());
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
        const auto readAll = [&] {
            ComPtr<gdo::GRecordset> opened =
                db->OpenRecordset("points", Variant(), Variant(), Variant::FromI4(3), window, Variant());
            auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
            ASSERT_TRUE(rs);
            const int32_t geom = rs->Fields()->IndexOfName("geom");
            ASSERT_GE(geom, 0);
            int rows = 0;
            for (; !rs->Get_EOF(); rs->MoveNext(), ++rows)
                rs->Fields()->At(static_cast<std::size_t>(geom))->GetValue();
            EXPECT_EQ(rows, 1);
        };
        readAll();
        readAll();
        EXPECT_EQ(db->Errors().Count(), 0u);
        const test::CommandResult changed = test::RunCommand(
            "sqlite3 " + test::ShellQuote(gpkg) + " " +
            test::ShellQuote("UPDATE gpkg_geometry_columns SET geometry_type_name = 'LINESTRING' "
                             "WHERE table_name = 'points'"));
        ASSERT_EQ(changed.status, 0) << changed.output;
        readAll();
        ASSERT_EQ(db->Errors().Count(), 1u);
        ole::Bstr description;
        ole::OleCheck(db->Errors().At(0)->get_Description(description.out()));
        EXPECT_THAT(description.utf8(), ::testing::HasSubstr("als LINESTRING deklarierten Spalte"));
        db->Close();
    }
}

// Describes of one class through table definitions, another program changing the class
// between them: the second describe goes by the class as it is now, not as the first found it.
struct DescribeCase {
    const char* name;
    const char* change;
    const char* fields; // name:type of each field of the second describe
};

void PrintTo(const DescribeCase& c, std::ostream* os) {
    *os << c.name;
}

const DescribeCase kDescribes[] = {
    {"column_added", "ALTER TABLE points ADD COLUMN extra INTEGER;", "fid:4,geom:32,name:12,extra:7"},
    // fid no longer names a row by itself: it holds any 64-bit integer, a Double field.
    {"key_widened_to_two_columns",
     "CREATE TABLE kept AS SELECT * FROM points; DROP TABLE points; "
     "CREATE TABLE points (fid INTEGER NOT NULL, geom POINT, name TEXT NOT NULL, PRIMARY KEY (fid, name)); "
     "INSERT INTO points SELECT fid, geom, name FROM kept; DROP TABLE kept;",
     "fid:7,geom:32,name:12"},
};

class GPDescribeFactsTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(GPDescribeFactsTest, TheSecondDescribeSeesAnotherProgramsChange) {
    const DescribeCase& c = GetParam();
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "described.gpkg";
    folder.AddLayer(gpkg, "points", "WKT,name\n\"POINT (1 1)\",a\n", "EPSG:31256",
                    "-nlt POINT -lco GEOMETRY_NAME=geom -lco SPATIAL_INDEX=NO");
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg, Variant(), Variant::FromBool(true), Variant(), Variant());
    const auto describe = [&] {
        // A definition of its own each time: one describes its class once.
        ComPtr<TGTableDefQZ> def = ole::MakeComObject<TGTableDefQZ>(db.get(), "points", "");
        std::string fields;
        for (std::size_t i = 0; i < def->Fields()->Count(); ++i)
            fields += (i ? "," : "") + def->Fields()->At(i)->Name() + ":" +
                      std::to_string(def->Fields()->At(i)->Type());
        return fields;
    };
    EXPECT_EQ(describe(), "fid:4,geom:32,name:12");
    const test::CommandResult changed =
        test::RunCommand("sqlite3 " + test::ShellQuote(gpkg) + " " + test::ShellQuote(c.change));
    ASSERT_EQ(changed.status, 0) << changed.output;
    EXPECT_EQ(describe(), c.fields);
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Changes, GPDescribeFactsTest, ::testing::ValuesIn(kDescribes),
                         [](const ::testing::TestParamInfo<DescribeCase>& change) {
                             return change.param.name;
                         });

// A column added through our own table definition is a field of the next recordset at once.
TEST(GPSchemaFactsOwnChangeTest, AFieldAddedThroughTheTableDefinitionIsServed) {
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "own.gpkg";
    folder.AddLayer(gpkg, "points", "WKT,name\n\"POINT (1 1)\",a\n", "EPSG:31256",
                    "-nlt POINT -lco GEOMETRY_NAME=geom");
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg, Variant(), Variant::FromBool(false), Variant(), Variant());
    const auto fields = [&] {
        ComPtr<gdo::GRecordset> rs =
            db->OpenRecordset("points", Variant(), Variant(), Variant(), Variant(), Variant());
        auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
        std::string names;
        for (std::size_t i = 0; gp && i < gp->Fields()->Count(); ++i)
            names += (i ? "," : "") + gp->Fields()->At(i)->Name();
        return names;
    };
    EXPECT_EQ(fields(), "fid,geom,name");
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("points");
    ASSERT_TRUE(def);
    ComPtr<gdo::GField> added;
    ASSERT_EQ(def->raw_CreateField(Variant::FromString("note"), Variant::FromI4(gdo::GdoType::Text),
                                   Variant::FromI4(20), added.out()),
              S_OK);
    def->Fields()->Append(ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(added.get())));
    EXPECT_EQ(fields(), "fid,geom,name,note");
    db->Close();
}

} // namespace
} // namespace qz
