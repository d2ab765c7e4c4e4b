// Declared column types to field kinds, and a GeoPackage written by GDAL read back.
#include "platform/dac/values/DeclaredType.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "tests/platform/dac/TempFolder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

namespace qz::dac {
namespace {

TEST(DeclaredType, MapsGeoPackageAndClientTypes) {
    struct Case {
        const char* declared;
        FieldKind kind;
        int size;
    };
    // Taken together, the cases require the following. Matching ignores case and a space before
    // the parenthesis, as in "text (255)". A length turns TEXT into a String of that size, while
    // bare TEXT is Memo. BLOB keeps size 0 even with a length. Geometry names read as Blob, and
    // GUID gets size 38. An empty declaration is Unknown, but an unrecognised name such as
    // WHATEVER is Float, and one with a length, such as MYCHARS(8), is a String of that length.
    const Case cases[] = {
        {"BOOLEAN", FieldKind::Boolean, 0},
        {"TINYINT", FieldKind::SmallInt, 0},
        {"SMALLINT", FieldKind::SmallInt, 0},
        {"MEDIUMINT", FieldKind::Integer, 0},
        {"INT", FieldKind::LargeInt, 0},
        {"INTEGER", FieldKind::LargeInt, 0},
        {"integer", FieldKind::LargeInt, 0},
        {"FLOAT", FieldKind::Float, 0},
        {"DOUBLE", FieldKind::Float, 0},
        {"REAL", FieldKind::Float, 0},
        {"TEXT", FieldKind::Memo, 0},
        {"TEXT(20)", FieldKind::String, 20},
        {"text (255)", FieldKind::String, 255},
        {"VARCHAR(50)", FieldKind::String, 50},
        {"BLOB", FieldKind::Blob, 0},
        {"BLOB(100)", FieldKind::Blob, 0},
        {"DATE", FieldKind::Date, 0},
        {"DATETIME", FieldKind::DateTime, 0},
        {"POINT", FieldKind::Blob, 0},
        {"MULTIPOLYGON", FieldKind::Blob, 0},
        {"GEOMETRYCOLLECTION", FieldKind::Blob, 0},
        {"GUID", FieldKind::Guid, 38},
        {"BIGINT", FieldKind::LargeInt, 0},
        {"NUMERIC", FieldKind::Float, 0},
        {"UNSIGNED BIG INT", FieldKind::LargeInt, 0},
        {"", FieldKind::Unknown, 0},
        {"WHATEVER", FieldKind::Float, 0},
        {"MYCHARS(8)", FieldKind::String, 8},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the call writes the size on every case, including the many
        // that expect 0.
        int size = -1;
        EXPECT_EQ(KindFromDeclaredType(c.declared, size), c.kind) << c.declared;
        EXPECT_EQ(size, c.size) << c.declared;
    }
}

// The test is skipped rather than failed when the shell cannot find ogr2ogr on the path.
TEST(DeclaredType, GeoPackageWrittenByOgr2ogrReadsWithTheRightKinds) {
    if (qz::test::RunShell("command -v ogr2ogr").exitCode != 0) GTEST_SKIP() << "ogr2ogr is not installed";
    test::TempFolder dir;
    {
        // The .csvt sidecar gives GDAL a type for each CSV column. That is how the GeoPackage gets
        // declared types such as a boolean and a 16-bit integer, which the kinds checked below
        // depend on.
        std::ofstream csv(dir.File("p.csv"));
        // 9007199254740993 is 2^53 + 1, one past the last integer a double holds exactly. Reading
        // it back whole therefore proves the value never passed through a double.
        csv << "WKT,id,name,area,since,stamp,active,big,small\n"
               "\"POINT (1 2)\",1,Alpha,12.5,2024-09-19,2024-09-19 10:15:00,1,9007199254740993,3\n"
               "\"POINT (3 4)\",2,Beta,7.25,2023-01-02,2023-01-02 00:00:00,0,-5,-2\n";
        std::ofstream csvt(dir.File("p.csvt"));
        csvt << "\"WKT\",\"Integer\",\"String(20)\",\"Real\",\"Date\",\"DateTime\",\"Integer(Boolean)\","
                "\"Integer64\",\"Integer(Int16)\"\n";
    }
    const std::string gpkg = dir.File("p.gpkg");
    // The options take the geometry from the WKT column and drop it as an attribute. They write
    // POINT geometry into a column named geom, in a layer named parcels.
    const qz::test::ProcessResult written =
        qz::test::RunProcess({"ogr2ogr", "-f", "GPKG", gpkg, dir.File("p.csv"), "-oo",
                              "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "POINT",
                              "-lco", "GEOMETRY_NAME=geom", "-a_srs", "EPSG:31256", "-nln", "parcels"});
    ASSERT_EQ(written.exitCode, 0) << written.output;

    SQLiteConnection conn(gpkg);
    conn.Connect();
    // The file's R-tree triggers call SpatiaLite's functions, as GDAL's writer has them.
    sqlite3_db_config(conn.Handle(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    // Loading must succeed: without the SpatiaLite functions, the Post below would fail inside the
    // file's triggers.
    ASSERT_EQ(sqlite3_load_extension(conn.Handle(), "mod_spatialite", nullptr, nullptr), SQLITE_OK);
    Query q(conn);
    q.SQL().Add("SELECT * FROM parcels ORDER BY fid");
    q.Open();
    struct Expect {
        const char* field;
        FieldKind kind;
        int size;
    };
    // fid is the primary key GDAL adds, read as LargeInt. name keeps the size 20 given by
    // String(20) in the .csvt.
    const Expect expected[] = {
        {"fid", FieldKind::LargeInt, 0},   {"geom", FieldKind::Blob, 0},      {"id", FieldKind::Integer, 0},
        {"name", FieldKind::String, 20},   {"area", FieldKind::Float, 0},     {"since", FieldKind::Date, 0},
        {"stamp", FieldKind::DateTime, 0}, {"active", FieldKind::Boolean, 0}, {"big", FieldKind::LargeInt, 0},
        {"small", FieldKind::SmallInt, 0},
    };
    // The count check makes sure there is no column beyond these ten, so the loop covers every
    // field.
    ASSERT_EQ(q.FieldCount(), std::size(expected));
    for (const Expect& e : expected) {
        EXPECT_EQ(q.FieldByName(e.field).DataType(), e.kind) << e.field;
        EXPECT_EQ(q.FieldByName(e.field).Size(), e.size) << e.field;
    }
    EXPECT_TRUE(q.FieldByName("fid").Def().rowIdAlias);
    EXPECT_EQ(q.FieldByName("big").AsLargeInt(), 9007199254740993LL) << "64-bit integers stay whole";
    EXPECT_DOUBLE_EQ(q.FieldByName("since").AsDateTime(), 45554.0);
    // 10:15 is 10.25 hours, and 10.25 / 24 is that part of a day added to the date's whole number.
    EXPECT_NEAR(q.FieldByName("stamp").AsDateTime(), 45554.0 + 10.25 / 24, 1e-9);
    EXPECT_TRUE(q.FieldByName("active").AsBoolean());
    // The variant types show each kind is handed out in its own width, not as a generic integer.
    EXPECT_EQ(q.FieldByName("active").Value().vt, VT_BOOL);
    EXPECT_EQ(q.FieldByName("small").Value().vt, VT_I2);
    EXPECT_EQ(q.FieldByName("geom").Value().vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(q.FieldByName("geom").AsBytes().substr(0, 2), "GP") << "a GeoPackage geometry blob";

    // Written back in the GeoPackage forms, and readable by GDAL afterwards.
    q.Edit();
    // 45555.5 is one day after since's 45554 plus half a day. It is expected back as
    // 2024-09-20T12:00:00.000Z, the text form stored in the file.
    q.FieldByName("stamp").SetAsDateTime(45555.5);
    q.FieldByName("active").SetAsBoolean(false);
    q.FieldByName("big").SetAsLargeInt(-9007199254740993LL);
    q.Post();
    Query check(conn);
    // Concatenating with '' makes SQLite return the stored value as text, so the check sees the
    // written form rather than a converted date.
    check.SQL().Add("SELECT stamp || '', active, big FROM parcels WHERE fid = 1"); // the stored text
    check.Open();
    EXPECT_EQ(check.Fields(0).AsBytes(), "2024-09-20T12:00:00.000Z");
    EXPECT_EQ(check.Fields(1).AsLargeInt(), 0);
    EXPECT_EQ(check.Fields(2).AsLargeInt(), -9007199254740993LL);
    // The connection is closed first so ogrinfo opens the file on its own. Its exit code 0 shows
    // GDAL still reads the layer after the writes.
    conn.Disconnect();
    const qz::test::ProcessResult info = qz::test::RunProcess({"ogrinfo", "-q", gpkg, "parcels"});
    EXPECT_EQ(info.exitCode, 0) << info.output;
}

} // namespace
} // namespace qz::dac
