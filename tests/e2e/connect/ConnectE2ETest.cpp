// `gmhost connect` over the built libraries in a fresh registry: the SQL Server entry's page
// from QZGDODialogs.so filled in by a script, its ConnectInfo opened by "QZGDO.SQLServer" on a
// stand-in server, the feature classes listed, and the query page over that connection asking
// the data server for the features of one class that intersect another's. The password comes
// from the environment and shows up in no output, hive or record.
#include "backends/sqlserver/SQLServerStandIn.h"
#include "host/application/HostClasses.h"
#include "host/connections/Connection.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/support/RegisteredHostTest.h"
#include "tests/e2e/support/SQLServerGisStore.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The instance name ends up in every answers script as "SRV\E2E": the C++ escape leaves one
// backslash in the string.
constexpr const char* kServer = "SRV\\E2E";
constexpr const char* kPassword = "Zq7!distinctive-Pw";
constexpr int32_t kSrid = 31256;

// Each test gets a freshly registered host with QZGDO and QZGDODialogs, a SQL Server database
// filled with PTS and ZONE, and the password in the environment. Tests then write answer scripts
// into the registry directory and run the host over them.
class ConnectE2E : public RegisteredHostTest {
protected:
    // The order matters: the base registry comes first, then the settings and registrations that
    // need it, then the server database, and the environment last.
    void SetUp() override {
        RegisteredHostTest::SetUp();
        // The string literals join at compile time, so the folder always ends in '/'.
        WriteServerSetting("EPSGFolder", QZ_CATALOG_DIR "/");
        // ASSERT_NO_FATAL_FAILURE stops SetUp at the first failed registration, so no test runs
        // against a host that lacks a library.
        ASSERT_NO_FATAL_FAILURE(RegisterWithHost({QZGDO_LIBRARY, QZGDODIALOGS_LIBRARY}));

        // admin_ is the connection the test keeps for itself. It builds the tables, answers Ask
        // and holds the connect records that ExpectNoPassword scans.
        admin_ = NewGisDatabase(servers_, kServer, kPassword);

        // Points on a diagonal, and one zone that covers the first three.
        admin_->ExecSQL(
            "CREATE TABLE dbo.PTS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(MAX), GEOM geometry)");
        RegisterGeomColumn(*admin_, "PTS", "POINT", kSrid);
        // The points sit at (10,10), (20,20) … (60,60), with IDs 1 to 6 from the identity column.
        // The query tests expect exactly IDs 1–3 inside the zone.
        for (int i = 1; i <= 6; ++i)
            InsertGeometry(*admin_,
                           "INSERT INTO dbo.PTS (NAME, GEOM) VALUES ('p" + std::to_string(i) + "', :g)",
                           sqlgeometry::Point(kSrid, i * 10.0, i * 10.0));
        admin_->ExecSQL("CREATE TABLE dbo.ZONE (ID INT IDENTITY(1,1) PRIMARY KEY, GEOM geometry)");
        RegisterGeomColumn(*admin_, "ZONE", "POLYGON", kSrid);
        InsertGeometry(*admin_, "INSERT INTO dbo.ZONE (GEOM) VALUES (:g)",
                       sqlgeometry::Square(kSrid, 5, 5, 30));

        ::setenv("QZ_E2E_PASSWORD", kPassword, 1);
        // If QZ_REGISTRY_DIR is unset, dir_ is empty and Write puts files at "/" + name.
        dir_ = registryDir();
    }
    // admin_ is released before the registry is taken down, so no server connection outlives the
    // test's registry.
    void TearDown() override {
        ::unsetenv("QZ_E2E_PASSWORD");
        admin_.reset();
        TempRegistry::TearDown();
    }

    std::string registryDir() const {
        // getenv may return null; that case becomes an empty string rather than a std::string
        // built from a null pointer.
        const char* d = std::getenv("QZ_REGISTRY_DIR");
        return d ? d : "";
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // RunHost reads it.
        std::ofstream(path) << text;
        return path;
    }
    // The password line reads "env:QZ_E2E_PASSWORD" rather than the value itself, which keeps the
    // secret out of the answers file. It is why SetUp exports the variable.
    static std::string Answers() {
        return "# the SQL Server page, as a user fills it in\n"
               "text cbServer SRV\\E2E\n"
               "click rgAuthentication SQL Server Authentic.\n"
               "text edUser gis_user\n"
               "text edPassword env:QZ_E2E_PASSWORD\n"
               "text cbDatabase GIS\n"
               "text cbSchema dbo\n";
    }
    // Row 4 of the operators is STIntersects with "= 'TRUE'"; an empty compare keeps it.
    static std::string Query(const std::string& compare) {
        // For example, Query("= 1") yields "pick cbFC1 PTS\nselect vlOperators 4\ntext edCompare =
        // 1\npick cbFC2 ZONE\n". Query("") skips the edCompare line, so the row's own comparison
        // stays in place.
        return "pick cbFC1 PTS\n"
               "select vlOperators 4\n" +
               (compare.empty() ? std::string() : "text edCompare " + compare + "\n") + "pick cbFC2 ZONE\n";
    }
    // The password is in no output, hive file or connect record.
    void ExpectNoPassword(const std::string& output) {
        EXPECT_THAT(output, Not(HasSubstr(kPassword)));
        // Both hive files are read back from disk, so a password the host stored under either root
        // would show here. The hive name is streamed into the failure message.
        for (const char* hive : {"HKLM", "HKCU"}) {
            const std::string text = ReadFile(HiveFile(hive));
            EXPECT_THAT(text, Not(HasSubstr(kPassword))) << hive;
        }
        // Each login the data server recorded is checked too, not only what the host printed.
        for (const auto& record : admin_->ConnectRecords())
            EXPECT_THAT(record.login, Not(HasSubstr(kPassword)));
    }
    // The result is the first column of the first row as a string. It is empty when there is no
    // row or the value is NULL.
    std::string Ask(const std::string& sql) {
        dac::Query q(*admin_);
        q.SQL().SetText(sql);
        q.Open();
        return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
    }

    ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_;
    std::string dir_;
};

// The full path: page answers → ConnectInfo → open → feature class listing → STIntersects query →
// reopening the query's page.
TEST_F(ConnectE2E, ThePageFillsAConnectionTheDataServerOpensAndTheQueryPageAsksIt) {
    const std::string answers = Write("answers.txt", Answers());
    const std::string query = Write("query.txt", Query("= 1"));
    int rc = 0;
    const std::string out =
        RunHost("connect \"QZ SQLServer\" --answers " + answers + " --open --query " + query, rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("Type: QZGDO.SQLServer\n"));
    // The password position in ConnectInfo prints as "***". Everything else matches the page's
    // answers.
    EXPECT_THAT(out, HasSubstr("ConnectInfo: SRV\\E2E@gis_user@***@GIS@dbo@0,01@X Y\n"));
    EXPECT_THAT(out, HasSubstr("Opened: yes\n"));
    EXPECT_THAT(
        out, HasSubstr("Feature class: PTS\nGeometry: Point (field GEOM)\nKey field: ID\nRecord count: 6\n"));
    EXPECT_THAT(out, HasSubstr("Feature class: ZONE\n"));
    // The three points inside the zone, and the query's stamped page reads it back.
    EXPECT_THAT(out, HasSubstr("Query: STIntersects|= 1\n"));
    // The tab-separated table must list exactly p1–p3 and a count of 3. A fourth point or a
    // missing one fails the match.
    EXPECT_THAT(out, HasSubstr("ID\tNAME\n1\tp1\n2\tp2\n3\tp3\nRows: 3\n"));
    // The query the page stamped is read back by the dialogs library's query page unchanged,
    // comparison included.
    EXPECT_THAT(out, HasSubstr("Reopened in QZGDODialogs.SQLServerQueryProp: STIntersects|= 1\n"));
    ExpectNoPassword(out);
}

// The row as the page offers it, comparison and all, is a query the data server runs.
TEST_F(ConnectE2E, ThePagesOwnOperatorRowGivesTheIntersectingFeatures) {
    const std::string answers = Write("answers.txt", Answers());
    const std::string query = Write("query.txt", Query(""));
    int rc = 0;
    const std::string out =
        RunHost("connect \"QZ SQLServer\" --answers " + answers + " --open --query " + query, rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("Query: STIntersects|= 'TRUE'\n"));
    EXPECT_THAT(out, HasSubstr("ID\tNAME\n1\tp1\n2\tp2\n3\tp3\nRows: 3\n"));
}

TEST_F(ConnectE2E, AHostileComparisonIsRefusedByTheDataServer) {
    const std::string answers = Write("answers.txt", Answers());
    // The comparison text carries a second statement after the condition.
    const std::string query = Write("query.txt", Query("= 1 OR 1=1; DROP TABLE dbo.PTS--"));
    int rc = 0;
    const std::string out =
        RunHost("connect \"QZ SQLServer\" --answers " + answers + " --open --query " + query, rc);
    // Only exit 1 is accepted, and no result table may appear.
    EXPECT_EQ(rc, 1) << out;
    EXPECT_THAT(out, Not(HasSubstr("Rows:")));
    // The table still holding all six rows shows the trailing DROP never ran. If the table were
    // gone, stoi would throw on Ask's empty result.
    EXPECT_EQ(std::stoi(Ask("SELECT COUNT(*) FROM dbo.PTS")), 6);
    ExpectNoPassword(out);
}

TEST_F(ConnectE2E, APageLeftInvalidEndsWithExitOneAndShowsItsBox) {
    // The password and schema lines are left out. The page's check must show its box, the host
    // must exit 1, and no ConnectInfo may be printed.
    const std::string answers = Write("answers.txt", "text cbServer SRV\\E2E\n"
                                                     "click rgAuthentication SQL Server Authentic.\n"
                                                     "text edUser gis_user\n"
                                                     "text cbDatabase GIS\n");
    int rc = 0;
    const std::string out = RunHost("connect \"QZ SQLServer\" --answers " + answers, rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_THAT(out, HasSubstr("box: User/Password not correct!"));
    EXPECT_THAT(out, HasSubstr("The connection is not valid."));
    EXPECT_THAT(out, Not(HasSubstr("ConnectInfo:")));
}

// The metadata form, reached through the page's button, prepares a database that holds only a
// table of the server's geometries; the data server then serves it as the form described it.
TEST_F(ConnectE2E, TheMetadataFormPreparesADatabaseTheDataServerThenServes) {
    // NEU starts with only the catalogue objects, a principal and the PARCELS table. Everything
    // the form creates is checked against it afterwards.
    auto fresh = servers_.CreateDatabase(kServer, "NEU", {"dbo"});
    fresh->StoreLogin("gis_user", server::ServerAuthentication::Server, kPassword);
    InstallSQLServerCatalog(*fresh);
    AddPrincipal(*fresh, "gis_user", "gis_user", "dbo");
    // What the form asks of the catalogue, answered from SQLite's own.
    const std::string columns =
        "SELECT t.schema AS TABLE_SCHEMA, t.name AS TABLE_NAME, c.name AS COLUMN_NAME "
        "FROM pragma_table_list AS t JOIN pragma_table_info(t.name, t.schema) AS c "
        "WHERE t.type = 'table' AND t.schema NOT IN ('main', 'temp') "
        "AND lower(c.type) IN ('geometry', 'geography') ";
    // Each StoreScript pairs the exact SQL Server catalogue text the form sends with a SQLite
    // query giving the same columns. The first text must match character for character for the
    // second to be used.
    fresh->StoreScript("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                       "TABLE_SCHEMA = :TABLE_SCHEMA AND (DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography') "
                       "ORDER BY TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION",
                       columns + "AND t.schema = :TABLE_SCHEMA COLLATE NOCASE ORDER BY 1, 2, 3, c.cid");
    fresh->StoreScript(
        "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c JOIN "
        "INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND "
        "k.CONSTRAINT_NAME = c.CONSTRAINT_NAME WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
        "c.TABLE_SCHEMA = :TABLE_SCHEMA AND c.TABLE_NAME = :TABLE_NAME",
        "SELECT name AS COLUMN_NAME FROM pragma_table_info(:TABLE_NAME, :TABLE_SCHEMA) WHERE pk > 0 "
        "ORDER BY pk");
    fresh->ExecSQL(
        "CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(MAX), GEOM geometry)");
    // Two rows, so the listing must report "Record count: 2".
    for (int i = 0; i < 2; ++i) {
        InsertGeometry(*fresh,
                       "INSERT INTO dbo.PARCELS (NAME, GEOM) VALUES ('f" + std::to_string(i) + "', :g)",
                       sqlgeometry::Square(kSrid, 100.0 * i, 0, 50));
    }
    // A catalogue whose entry for the class's SRID has an extent of its own, so the bounds the
    // form writes can only have come from it.
    const std::string epsg = dir_ + "/epsg";
    std::filesystem::create_directories(epsg);
    std::filesystem::copy_file(QZ_CATALOG_DIR "/EPSG31256.CSF", epsg + "/EPSG31256.CSF");
    // These four values differ from anything the CSF file holds, so matching them proves the form
    // took its bounds from this file.
    std::ofstream(epsg + "/EPSG31256.txt") << "XMIN\t-71000\nYMIN\t180000\nXMAX\t150000\nYMAX\t420000\n";
    {
        // The braces close the registry object before RunHost starts, so the host reads the new
        // EPSGFolder.
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true);
        reg.WriteString("EPSGFolder", epsg + "/");
    }
    // The answers open the metadata form as a modal, press its create and fill buttons for the
    // geometry and modification-log tables, close it, and end the script.
    const std::string answers = Write("answers.txt", "text cbServer SRV\\E2E\n"
                                                     "click rgAuthentication SQL Server Authentic.\n"
                                                     "text edUser gis_user\n"
                                                     "text edPassword env:QZ_E2E_PASSWORD\n"
                                                     "text cbDatabase NEU\n"
                                                     "text cbSchema dbo\n"
                                                     "click btMetadata\n"
                                                     "modal Edit/Check SQLServer Metadata\n"
                                                     "click btCreateGeom\n"
                                                     "click btFillGeom\n"
                                                     "click btCreateModLog\n"
                                                     "click btInstallModLog\n"
                                                     "click btClose\n"
                                                     "end\n");
    int rc = 0;
    const std::string out = RunHost("connect \"QZ SQLServer\" --answers " + answers + " --open", rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("form: Edit/Check SQLServer Metadata"));
    EXPECT_THAT(
        out,
        HasSubstr("Feature class: PARCELS\nGeometry: Areal (field GEOM)\nKey field: ID\nRecord count: 2\n"))
        << out;
    // The form's GEOMETRY_COLUMNS row must carry the SRID and the key field it detected. The
    // extent query below checks the bounds from the text file.
    dac::Query row(*fresh);
    row.SQL().SetText(
        "SELECT GEOMETRY_TYPE, SRID, QGIS_PKEY FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'PARCELS'");
    row.Open();
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.Fields(1).AsString(), std::to_string(kSrid));
    EXPECT_EQ(row.Fields(2).AsString(), "ID");
    dac::Query extent(*fresh);
    extent.SQL().SetText("SELECT QGIS_XMIN, QGIS_YMIN, QGIS_XMAX, QGIS_YMAX FROM dbo.GEOMETRY_COLUMNS "
                         "WHERE F_TABLE_NAME = 'PARCELS'");
    extent.Open();
    ASSERT_FALSE(extent.Eof());
    EXPECT_DOUBLE_EQ(extent.Fields(0).AsFloat(), -71000.0);
    EXPECT_DOUBLE_EQ(extent.Fields(1).AsFloat(), 180000.0);
    EXPECT_DOUBLE_EQ(extent.Fields(2).AsFloat(), 150000.0);
    EXPECT_DOUBLE_EQ(extent.Fields(3).AsFloat(), 420000.0);
    ExpectNoPassword(out);

    // The connection the page described opens writable, and an edit of the class is logged.
    host::ConnectionSettings settings;
    settings.name = "NEU";
    settings.type = "QZGDO.SQLServer";
    settings.location = "SRV\\E2E@gis_user@NEU@dbo";
    // The password goes straight into the in-process settings; it never reaches the host's output
    // or the hive.
    settings.connectInfo = std::string(kServer) + "@gis_user@" + kPassword + "@NEU@dbo@0,01@X Y";
    auto connection = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
    connection->Open(1);
    ole::ComPtr<gdo::GDatabase> db = connection->Database();
    ASSERT_TRUE(db);
    VARIANT_BOOL updatable = VARIANT_FALSE;
    // get_Updatable must report true, since the edit below depends on a writable database.
    ASSERT_EQ(db->get_Updatable(&updatable), S_OK);
    EXPECT_EQ(updatable, VARIANT_TRUE);
    ole::ComPtr<gdo::GRecordset> rs;
    const ole::Variant none;
    ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr("PARCELS").get(), ole::Variant::FromI4(2), none, none, none,
                                    none, rs.out()),
              S_OK);
    ole::ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    // The class is served in the catalogue entry whose extent the form wrote into its row.
    ole::ComPtr<gdo::GField> geometry;
    ASSERT_EQ(fields->get_Item(ole::Variant::FromString("GEOM"), geometry.out()), S_OK);
    ole::Variant guid;
    ASSERT_EQ(geometry->get_CoordSystemGUID(&guid), S_OK);
    ASSERT_EQ(guid.vt, VT_BSTR);
    // The GUID is compared as an exact string, so a different catalogue entry for the field fails
    // here.
    EXPECT_EQ(ole::Utf8FromBstr(guid.bstrVal), "{E9560000-0000-4000-8000-000000031256}");
    // The order is Edit, then put_Value, then Update; the NAME change is only written by
    // raw_Update.
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    ole::ComPtr<gdo::GField> name;
    ASSERT_EQ(fields->get_Item(ole::Variant::FromString("NAME"), name.out()), S_OK);
    ASSERT_EQ(name->put_Value(ole::Variant::FromString("edited")), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    // The recordset, database and connection are released in reverse order of acquisition before
    // the log is read through fresh.
    rs.Reset();
    db.Reset();
    connection.Reset();
    dac::Query logged(*fresh);
    logged.SQL().SetText("SELECT COUNT(*) FROM dbo.GM_ModificationLog");
    logged.Open();
    // One Update of one row must leave exactly one entry in GM_ModificationLog.
    EXPECT_EQ(logged.Fields(0).AsString(), "1");
}

} // namespace
} // namespace qz::test
