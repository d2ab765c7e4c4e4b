// The utility routines of the command libraries, run by the test command library's probe
// through `gmhost run` over the data server the tree builds: a GeoPackage file written by
// ogr2ogr, SQL Server databases on the server stand-in (open, read-only, status 2, closed),
// the host's Access data server on a file made by SQLite's own shell, and equal query names
// in two sub-folders. The transcript says what each routine returned.
#include "host/access/AccessDataServer.h"
#include "platform/ole/types/OleTypes.h"
#include "platform/registry/Registry.h"
#include "tests/e2e/GisUserDatabase.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The login's password holds "/": a SQL Server connect text that must not be read as an
// Oracle one.
constexpr const char* kLoginPassword = "ge/heim";

class GmHostUtilitiesTest : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZE2E_COMMANDS}));
        SQLServerStore();
        gpkg_ = files_.Dir() + "kataster.gpkg";
        files_.AddLayer(gpkg_, "grenze",
                        "WKT,art\n\"LINESTRING(0 0,10 0)\",Mauer\n\"LINESTRING(0 5,10 5)\",Zaun\n",
                        "EPSG:31256", "-nlt LINESTRING");
        files_.AddLayer(gpkg_, "punkte", "WKT,nr\n\"POINT(1 2)\",7\n", "EPSG:31256", "-nlt POINT");
        AccessFile();
    }

    // Database GIS of server SRV\INST: the login gis_user with the default schema dbo, the
    // geometry table PARCELS with two rows and the attribute table STREETS.
    void SQLServerStore() {
        auto admin = GisUserDatabase(servers_, "GIS", kLoginPassword);
        admin->ExecSQL("CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(50), "
                       "GEOM geometry)");
        admin->ExecSQL("INSERT INTO dbo.PARCELS (NAME) VALUES ('Nord'), ('Sued')");
        admin->ExecSQL("CREATE TABLE dbo.STREETS (STREET_NO NVARCHAR(10) PRIMARY KEY, LABEL NVARCHAR(40))");
        admin->ExecSQL("INSERT INTO dbo.STREETS VALUES ('1', 'Hauptplatz')");
        admin->ExecSQL(
            "INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
            "GEOMETRY_TYPE, SRID, QGIS_PKEY) VALUES ('dbo', 'PARCELS', 'GEOM', 'MULTIPOLYGON', 31256, "
            "'ID')");
    }

    // The metadata tables an Access store keeps, for the feature PAR'CEL (its name holds a
    // quote) whose key field is PARCEL_ID.
    void AccessFile() {
        access_ = files_.Dir() + "ablage.mdb";
        const CommandResult r = RunCommand(
            "sqlite3 " + ShellQuote(access_) + " " +
            ShellQuote(
                "CREATE TABLE GAliasTable (TableType TEXT, TableName TEXT);"
                "INSERT INTO GAliasTable VALUES ('INGRFeatures', 'GFeatures'), "
                "('INGRFieldLookup', 'FieldLookup'), ('INGRAttributeProperties', 'AttributeProperties');"
                "CREATE TABLE GFeatures (FeatureName TEXT, GeometryType INTEGER, "
                "PrimaryGeometryFieldName TEXT, FeatureDescription TEXT);"
                "INSERT INTO GFeatures VALUES ('PAR''CEL', 2, NULL, 'Parzellen');"
                "CREATE TABLE AttributeProperties (IndexID INTEGER, IsKeyField INTEGER, "
                "IsFieldDisplayable INTEGER);"
                "CREATE TABLE FieldLookup (IndexID INTEGER, FeatureName TEXT, FieldName TEXT);"
                "INSERT INTO AttributeProperties VALUES (1, 0, -1), (2, -1, -1), (3, -1, 0);"
                "INSERT INTO FieldLookup VALUES (1, 'PAR''CEL', 'FLAECHE'), (2, 'PAR''CEL', 'PARCEL_ID'),"
                " (3, 'ANDERE', 'ANDERE_ID');"
                "CREATE TABLE \"PAR'CEL\" (PARCEL_ID INTEGER PRIMARY KEY, FLAECHE REAL);"));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    std::string Workspace(const std::string& more = {}) const {
        const std::string connect = "SRV\\INST@gis_user@" + std::string(kLoginPassword) + "@GIS@dbo@@";
        return "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
               "connection GP type=QZGDO.GeoPackage location=" +
               gpkg_ +
               "\n"
               "connection Kataster type=QZGDO.SQLServer location=GIS connect=\"" +
               connect +
               "\"\n"
               "connection Lesen type=QZGDO.SQLServer location=GIS mode=0 connect=\"" +
               connect +
               "\"\n"
               "connection Zwei type=QZGDO.SQLServer location=GIS status=2 connect=\"" +
               connect +
               "\"\n"
               "connection Zu type=QZGDO.SQLServer location=GIS status=0 "
               "connect=\"SRV\\INST@amt@p@ss@GIS@@\"\n"
               "connection Leer type=QZGDO.SQLServer location=GIS status=0 connect=\"SRV\\INST@@@@@@\"\n"
               "connection Acc type=Access.GDatabase location=" +
               access_ +
               "\n"
               "query Parzellen Kataster PARCELS folder=Queries folder=Nord\n"
               "query Parzellen GP grenze folder=Queries folder=Sued\n"
               "query Alle Kataster PARCELS\n"
               "query \"Nord\\Parzellen\" GP punkte\n" +
               more;
    }

    CommandResult Run(const std::string& workspace, const std::string& script = {}) {
        return GmHostRun::Run("QZE2ECommands.Probe", workspace, script);
    }

    ServerStandIn servers_;
    GPFolder files_;
    std::string gpkg_, access_;
};

const char* const kProbeKey = "setting SOFTWARE\\QZE2E\\Probe ";

TEST_F(GmHostUtilitiesTest, TheProbeSaysWhatEachRoutineReturns) {
    const CommandResult run = Run(
        Workspace(std::string(kProbeKey) + "Combos True\n" + kProbeKey +
                  "Features \"Kataster.PARCELS;GP.grenze;Acc.PAR'CEL\"\n" + kProbeKey +
                  "Fields \"Kataster.PARCELS;GP.grenze;Acc.PAR'CEL;Queries.Sued\\Parzellen\"\n" + kProbeKey +
                  "Pipes \"Kataster.PARCELS;GP.grenze;Zu.PARCELS;Fremd.PARCELS\"\n" + kProbeKey +
                  "Queries \"Sued\\Parzellen;Nord\\Parzellen;Parzellen;Alle;West\\Parzellen;Sued\\\"\n" +
                  kProbeKey + "Reconnect True\n"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "run QZE2ECommands.Probe\n"
              "> Initialize\n"
              "> CanEnable: True\n"
              "> Activate\n"
              // Status 1 only: Zwei (status 2) and the closed ones are not offered.
              "status: connections: GP, Kataster, Lesen, Acc, Queries\n"
              // Each connect text read in the form of its type: the SQL Server password
              // "ge/heim" holds a "/", Zu's "p@ss" ends at its "@", Leer's fields are empty.
              "status: connection GP: data server no, user , password empty, host , schema , database \n"
              "status: connection Kataster: data server yes, user gis_user, password given, host SRV\\INST, "
              "schema dbo, database GIS\n"
              "status: connection Lesen: data server yes, user gis_user, password given, host SRV\\INST, "
              "schema dbo, database GIS\n"
              "status: connection Zwei: data server yes, user gis_user, password given, host SRV\\INST, "
              "schema dbo, database GIS\n"
              "status: connection Zu: data server yes, user amt, password given, host SRV\\INST, schema GIS, "
              "database ss\n"
              "status: connection Leer: data server yes, user , password empty, host SRV\\INST, schema , "
              "database \n"
              "status: connection Acc: data server no, user , password empty, host , schema , database \n"
              // The data server's own key field; the Access store's through its metadata tables,
              // with the quote of PAR'CEL doubled in the statements SQLite ran.
              "status: key Kataster.PARCELS = ID\n"
              "status: feature classes Kataster: GEOMETRY_COLUMNS, PARCELS, STREETS\n"
              "status: key GP.grenze = FID\n"
              "status: feature classes GP: grenze, punkte\n"
              "status: key Acc.PAR'CEL = PARCEL_ID\n"
              "status: feature classes Acc: PAR'CEL\n"
              "status: connections data server: Kataster, Lesen (text Kataster)\n"
              "status: connections data server writable: Kataster (text Kataster)\n"
              "status: fields Kataster.PARCELS: ID, NAME\n"
              "status: fields Kataster.PARCELS with geometry: ID, NAME, GEOM\n"
              "status: fields GP.grenze: fid, art\n"
              "status: fields GP.grenze with geometry: fid, geom, art\n"
              "status: fields Acc.PAR'CEL: PARCEL_ID, FLAECHE\n"
              "status: fields Acc.PAR'CEL with geometry: PARCEL_ID, FLAECHE\n"
              "status: fields Queries.Sued\\Parzellen: fid, art\n"
              "status: fields Queries.Sued\\Parzellen with geometry: fid, geom, art\n"
              "status: pipe Kataster.PARCELS: geometry field GEOM, type code 2, 2 row(s), origin found\n"
              "status: pipe GP.grenze: geometry field geom, type code 1, 2 row(s), origin found\n"
              "status: pipe Zu.PARCELS: failed: the connection is not open\n"
              "status: pipe Fremd.PARCELS: none\n"
              // Sub-folder queries by their path; the top-level name "Nord\Parzellen" is found
              // before the path of the same text.
              "status: queries: Nord\\Parzellen, Sued\\Parzellen, Alle, Nord\\Parzellen\n"
              "status: query Sued\\Parzellen: found\n"
              "status: query Nord\\Parzellen: found\n"
              "status: query Parzellen: missing\n"
              "status: query Alle: found\n"
              "status: query West\\Parzellen: missing\n"
              "status: query Sued\\: missing\n"
              "status: uncommited: no changes\n"
              // Every open data-server connection in collection order, status 2 included.
              "status: lade Metadaten für Kataster...\n"
              "connection Kataster: disconnect (33)\n"
              "connection Kataster: connect (32)\n"
              "connection Kataster: reload metadata (36)\n"
              "status: lade Metadaten für Lesen...\n"
              "connection Lesen: disconnect (33)\n"
              "connection Lesen: connect (32)\n"
              "connection Lesen: reload metadata (36)\n"
              "status: lade Metadaten für Zwei...\n"
              "connection Zwei: disconnect (33)\n"
              "connection Zwei: connect (32)\n"
              "connection Zwei: reload metadata (36)\n"
              "status cleared\n"
              "run command 40059 (46)\n"
              "document refresh (29)\n"
              "status: reconnect failures: \n"
              "status cleared\n"
              "> Terminate\n"
              "select set: 0\n"
              "query folders:\n"
              "  Queries\n"
              "    Alle (PARCELS)\n"
              "    Nord\\Parzellen (punkte)\n"
              "    Nord\n"
              "      Parzellen (PARCELS)\n"
              "    Sued\n"
              "      Parzellen (grenze)\n");
    EXPECT_THAT(run.output, Not(HasSubstr(kLoginPassword)));
}

struct UncommitedCase {
    const char* name;
    std::string workspace; // added to the common one
    std::string answer;
};
void PrintTo(const UncommitedCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostUncommitedTest : public GmHostUtilitiesTest,
                             public ::testing::WithParamInterface<UncommitedCase> {
protected:
    void SetUp() override {
        GmHostUtilitiesTest::SetUp();
        // A connection of a data-server type that another data server answers (here the
        // host's Access one): it cannot be asked for uncommitted changes.
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        ASSERT_TRUE(reg.OpenKey("\\QZGDO.OracleR\\CLSID", true));
        reg.WriteString("", ole::GuidToString(host::CLSID_AccessGDatabase));
    }
};

TEST_P(GmHostUncommitedTest, EveryOpenDataServerConnectionIsAsked) {
    std::string more = GetParam().workspace;
    if (const std::size_t at = more.find("@FREMD@"); at != std::string::npos)
        more.replace(at, 7, "connection Fremd type=QZGDO.OracleR location=" + access_ + "\n");
    const CommandResult run = Run(Workspace(more));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("status: uncommited: " + GetParam().answer + "\n"));
}

// "@FREMD@" stands for a connection Fremd of the type QZGDO.OracleR on the Access file.
INSTANTIATE_TEST_SUITE_P(
    Cases, GmHostUncommitedTest,
    ::testing::Values(
        UncommitedCase{"None", "", "no changes"},
        UncommitedCase{"AnEditInAnOpenTransaction",
                       std::string(kProbeKey) + "Pending \"Kataster.PARCELS.NAME=offen\"\n", "changes"},
        // Zwei has status 2: open, so it is asked too.
        UncommitedCase{"AnEditOnTheStatusTwoConnection",
                       std::string(kProbeKey) + "Pending \"Zwei.STREETS.LABEL=x\"\n", "changes"},
        UncommitedCase{"OneCannotBeAsked", "@FREMD@", "could not ask"},
        UncommitedCase{"OneCannotBeAskedAnotherChanged",
                       "@FREMD@" + std::string(kProbeKey) + "Pending \"Kataster.PARCELS.NAME=offen\"\n",
                       "changes"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
