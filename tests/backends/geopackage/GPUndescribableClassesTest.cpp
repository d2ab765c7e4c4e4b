// Classes the connection cannot describe, each of its own kind: a view calling a function no
// connection has, one calling a function of SpatiaLite's that reads or writes files (which a
// GeoPackage connection does not have, whatever SPATIALITE_SECURITY says), one calling a
// SpatiaLite function that parses stored bytes. Each is named in a warning with its reason and
// served no further; a view calling load_extension is described but refuses to be read, naming
// it; every other class opens, reads and takes edits as in a file without them.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/access/AccessDataServer.h"
#include "platform/ole/values/Bstr.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

// Builds one GeoPackage holding two good classes and several views whose select lists call
// functions the connection lacks, then checks what opening it reports and serves. SetUp writes the
// file through the sqlite3 shell, and Warnings reads back the connection's error list after
// OpenDatabase. kSpoilers drives both the view creation and the check that each such view is named
// exactly once with its SQLite reason and is not served. The remaining classes are then read and
// edited, and the results are checked through sqlite3 after Close.
struct Spoiler {
    const char* view;
    const char* call;   // the select-list item that spoils it
    const char* reason; // what SQLite says of it
};

// Each reason is the text SQLite gives for the missing function; the warning for that view must
// contain it.
const Spoiler kSpoilers[] = {
    {"v_unknown", "no_such_function(name)", "no such function: no_such_function"},
    {"v_file", "BlobToFile(geom, '/tmp/qz_never_written')", "no such function: BlobToFile"},
    {"v_spatialite", "ST_Area(GeomFromGPB(geom))", "no such function: ST_Area"},
};

class GPUndescribableClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SPATIALITE_SECURITY", "relaxed", 1);
        gpkg_ = folder_.Dir() + "spoiled.gpkg";
        folder_.AddLayer(gpkg_, "points", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n", "EPSG:31256",
                         "-nlt POINT -lco GEOMETRY_NAME=geom");
        folder_.AddLayer(gpkg_, "plain", "name,n\nx,1\ny,2\n", "");
        std::string sql;
        // Each view is registered in both gpkg_contents and gpkg_geometry_columns as a features
        // class with srs 31256, so it is offered as a feature class like points.
        for (const Spoiler& s : kSpoilers)
            sql += std::string("CREATE VIEW ") + s.view + " AS SELECT fid, geom, " + s.call +
                   " AS n FROM points; INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
                   "VALUES ('" +
                   s.view + "', 'features', '" + s.view +
                   "', 31256); INSERT INTO gpkg_geometry_columns VALUES ('" + s.view +
                   "', 'geom', 'POINT', 31256, 0, 0);";
        // v_load is registered as an attributes class without a geometry column.
        sql +=
            "CREATE VIEW v_load AS SELECT fid, name, load_extension('libqz_nothing') AS n FROM points; "
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('v_load', 'attributes', "
            "'v_load');";
        // An attributes class spoiled alike, known to gpkg_contents alone.
        sql += "CREATE VIEW v_attributes AS SELECT name, no_such_function(n) AS m FROM plain; INSERT INTO "
               "gpkg_contents (table_name, data_type, identifier) VALUES ('v_attributes', 'attributes', "
               "'v_attributes');";
        // The shell must exit with status 0, or the test stops before any class is opened.
        const test::CommandResult made =
            test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(sql));
        ASSERT_EQ(made.status, 0) << made.output;
        host::RegisterAccessDataServer();
    }
    // Unset so the setting does not reach later tests in the same process.
    void TearDown() override { ::unsetenv("SPATIALITE_SECURITY"); }

    // Returns the shell's output with its trailing newline, which the final comparisons include.
    std::string Sql(const std::string& statement) const {
        return test::RunCommand("sqlite3 " + test::ShellQuote(gpkg_) + " " + test::ShellQuote(statement))
            .output;
    }
    static TGFieldQZ& Field(TGRecordSetGP& rs, const char* name) {
        return *rs.Fields()->At(static_cast<std::size_t>(rs.Fields()->IndexOfName(name)));
    }
    // Throws rather than returning null; inside the v_load try block, a throw from here would be
    // caught and fail the message check.
    static TGRecordSetGP& AsGP(const ComPtr<gdo::GRecordset>& opened) {
        auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
        if (!rs) throw std::runtime_error("not a GeoPackage recordset");
        return *rs;
    }
    static std::vector<std::string> Warnings(TGeoPackage& db) {
        std::vector<std::string> texts;
        ComPtr<gdo::GErrors> errors;
        EXPECT_EQ(db.get_GErrors(errors.out()), S_OK);
        LONG count = 0;
        errors->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ComPtr<gdo::GError> error;
            // Items are fetched by a zero-based I4 index, up to the count the collection reports.
            errors->get_Item(Variant::FromI4(i), error.out());
            BSTR description = nullptr;
            error->get_Description(&description);
            texts.push_back(ole::Utf8FromBstr(description));
            // The BSTR is freed only after it has been converted to UTF-8.
            SysFreeString(description);
        }
        return texts;
    }

    test::GPFolder folder_;
    std::string gpkg_;
};

TEST_F(GPUndescribableClassesTest, EachIsNamedWithItsReasonAndEveryOtherClassReadsAndEdits) {
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    // The third argument is false here and true in the read-only test.
    db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(false), Variant(), Variant());

    const std::vector<std::string> warnings = Warnings(*db);
    std::vector<Spoiler> all(std::begin(kSpoilers), std::end(kSpoilers));
    // v_attributes is not in kSpoilers because its SQL is built separately, so it is appended with
    // an empty call.
    all.push_back({"v_attributes", "", "no such function: no_such_function"});
    for (const Spoiler& s : all) {
        SCOPED_TRACE(s.view);
        int naming = 0;
        for (const std::string& w : warnings)
            if (w.find(std::string("\"") + s.view + "\"") != std::string::npos) {
                ++naming;
                EXPECT_THAT(w, HasSubstr("wird nicht angeboten"));
                EXPECT_THAT(w, HasSubstr(s.reason));
                // The warning carries SQLite's reason but not the failing statement.
                EXPECT_THAT(w, ::testing::Not(HasSubstr("in statement")));
            }
        EXPECT_EQ(naming, 1) << "one warning names the class";
        EXPECT_FALSE(db->TableDefExists(s.view)) << "the class is not served";
    }
    EXPECT_TRUE(db->TableDefExists("points"));
    EXPECT_TRUE(db->TableDefExists("plain"));
    EXPECT_TRUE(db->TableDefExists("v_load"));
    try {
        ComPtr<gdo::GRecordset> opened =
            db->OpenRecordset("v_load", Variant(), Variant(), Variant(), Variant(), Variant());
        // v_load must be described but must throw while being read; if the loop ends without a
        // throw, the test fails.
        for (TGRecordSetGP& rs = AsGP(opened); !rs.Get_EOF(); rs.MoveNext()) {
        }
        ADD_FAILURE() << "v_load was read";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("load_extension is not authorized"));
    }

    {
        ComPtr<gdo::GRecordset> opened =
            db->OpenRecordset("points", Variant(), Variant(), Variant(), Variant(), Variant());
        TGRecordSetGP& rs = AsGP(opened);
        int rows = 0;
        // Two rows are expected, one for each point the fixture wrote.
        for (; !rs.Get_EOF(); rs.MoveNext()) ++rows;
        EXPECT_EQ(rows, 2);
        rs.MoveFirst();
        rs.Edit();
        Field(rs, "name").SetValue(Variant::FromString("renamed"));
        rs.Update();
        rs.AddNew();
        Field(rs, "name").SetValue(Variant::FromString("new"));
        // The new feature gets a point geometry at (5, 6), which should add a third entry to the
        // spatial index checked below.
        const std::string point = EncodeGeometryBlob(BlobGeometry{PointBody{{5, 6, 0}}});
        Field(rs, "geom").SetValue(Variant::FromBytes(point.data(), point.size()));
        rs.Update();
    }
    {
        ComPtr<gdo::GRecordset> opened =
            db->OpenRecordset("plain", Variant(), Variant(), Variant(), Variant(), Variant());
        TGRecordSetGP& rs = AsGP(opened);
        rs.MoveFirst();
        // Deletes x, the first row of plain, leaving only y.
        rs.Delete();
    }
    db->Close();
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM points"), "renamed,b,new\n");
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM plain"), "y\n");
    // Three index entries are expected: the two original points plus the one added.
    EXPECT_EQ(Sql("SELECT count(*) FROM rtree_points_geom"), "3\n");
    // The three changes (one edit, one insert and one delete) are expected to leave three log
    // entries.
    EXPECT_EQ(Sql("SELECT count(*) FROM GM_MODIFICATIONLOG"), "3\n");
}

// A read-only open takes the same road.
TEST_F(GPUndescribableClassesTest, AReadOnlyOpenServesTheOthersToo) {
    ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(true), Variant(), Variant());
    EXPECT_TRUE(db->TableDefExists("points"));
    EXPECT_FALSE(db->TableDefExists("v_unknown"));
    // The read-only open still counts the two original points of the points class.
    EXPECT_EQ(db->GetTableRecordCount("points"), 2);
}

} // namespace
} // namespace qz
