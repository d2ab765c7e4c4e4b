// Opening a SQL Server database over the stand-in: the connect string, the login, the
// statements sent while opening, the schema and version, the log tables, and the metadata
// by both roads.
#include "core/database/GErrorsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "platform/ole/values/Bstr.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/MetadataView.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace qz::test {
namespace {

using ConnectTest = SQLServerFixture;

// A point of the server's serialisation: SRID, version 1, "valid, single point", X, Y.
std::string PointValue(int32_t srid, double x, double y) {
    // The SRID and both coordinates are copied in the host's own byte order, straight from their
    // memory representation.
    std::string bytes(reinterpret_cast<const char*>(&srid), 4);
    bytes += '\x01';
    bytes += '\x0C';
    bytes.append(reinterpret_cast<const char*>(&x), 8);
    bytes.append(reinterpret_cast<const char*>(&y), 8);
    return bytes;
}

// Returns the description of the first entry in the database's error list, as UTF-8. Callers
// assert the error count before calling it.
std::string ErrorText(TSQLServer& db) {
    ole::Bstr text;
    ole::OleCheck(db.Errors().At(0)->get_Description(text.out()));
    return text.utf8();
}

// After Standard(), opening must begin with exactly these statements in this order. A bound
// parameter is logged after " |" as name=value, for example name=gis_user for the default-schema
// lookup.
TEST_F(ConnectTest, OpeningSendsTheConnectAndMetadataStatementsWithBoundValues) {
    Standard();
    auto db = Open();
    const std::vector<std::string> log = Log(*db);
    const std::vector<std::string> golden = {
        "Select User",
        "SELECT default_schema_name from sys.database_principals where name = :name |name=gis_user",
        "SELECT SERVERPROPERTY('ProductVersion')",
        "Select * from [dbo].[GM_MODIFICATIONLOG] where 1=2",
        "Select * from [dbo].[GM_MODIFIEDTABLES] where 1=2",
        "Select * from [dbo].[GEOMETRY_COLUMNS] where 1=2",
        "Select * from [OV_System].[Orvada_Kennung] where 1=2",
        "SELECT * from dbo.GEOMETRY_COLUMNS where F_GEOMETRY_COLUMN is not NULL\n"
        " and F_TABLE_SCHEMA = :F_TABLE_SCHEMA |F_TABLE_SCHEMA=dbo",
        "select * from [dbo].[GM_MODIFICATIONLOG] where 1 = 2",
        "select * from [dbo].[GM_MODIFIEDTABLES] where 1 = 2",
        std::string(sqlserver_catalog::kRegisteredTablesOfSchema) + " |TABLE_SCHEMA=dbo"};
    // Stops the test before the slice below could run past the end of a shorter log.
    ASSERT_GE(log.size(), golden.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(golden.size())),
              golden);
    // The session query comes last, and its answer is where SessionID 51, checked below, comes
    // from.
    EXPECT_EQ(log.back(), "SELECT @@SPID AS 'ID', SYSTEM_USER AS 'Login Name', USER AS 'User Name'");
    // The key of PARCELS came from QGIS_PKEY; that of streets from the catalogue, by name.
    EXPECT_TRUE(LogHolds(*db, "ORDER BY ic.key_ordinal |schema=dbo |table=streets"));
    EXPECT_FALSE(LogHolds(*db, "|table=PARCELS"));
    EXPECT_TRUE(LogHolds(*db, "Select [street_no] FROM [dbo].[streets]\nWHERE 1=2"));
    EXPECT_EQ(db->SessionID(), 51);
}

// With GEOMETRY_COLUMNS present, the geometry properties come from that table. SRID 31256 is
// mapped through the coordinate-system list to a non-empty GUID, which is also the database's
// default coordinate system.
TEST_F(ConnectTest, MetadataFromGeometryColumnsFillsFeaturesAndProperties) {
    Standard();
    auto db = Open();
    EXPECT_TRUE(db->HasGeometryColumns());
    EXPECT_TRUE(db->FSchemaUpdatable);
    EXPECT_FALSE(db->FReadOnly);
    TGeomProp prop;
    ASSERT_TRUE(db->GetGeomProp("PARCELS", "GEOM", prop));
    EXPECT_EQ(prop.SRID, 31256);
    EXPECT_EQ(prop.GUID, SucheCSCode(db->CSArray(), 31256));
    EXPECT_FALSE(prop.GUID.empty());
    EXPECT_EQ(prop.GeomTyp, GDOGeometryType::Areal);
    EXPECT_EQ(prop.Version, 2);
    EXPECT_DOUBLE_EQ(prop.Tolerance, 0.001);
    EXPECT_EQ(prop.Area, "GEOM_A");
    EXPECT_EQ(db->DefaultCSS(), prop.GUID);

    // Feature rows are compared as '|'-joined text: PARCELS appears with 2 and GEOM, while streets
    // appears with -1 and an empty third field.
    const std::vector<std::string> features = ReadMetadataView(*db).features;
    EXPECT_THAT(features, ::testing::Contains("PARCELS|2|GEOM|"));
    EXPECT_THAT(features, ::testing::Contains("streets|-1||"));
    // The identity key is a server-numbered Long (attributes 17).
    int32_t attributes = 0;
    EXPECT_TRUE(db->GetAttributes("PARCELS", "ID", attributes));
    EXPECT_EQ(attributes, 17);
    // The definition of streets must hold 3 fields and 1 index.
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    ASSERT_TRUE(streets);
    EXPECT_EQ(streets->Fields()->Count(), 3u);
    EXPECT_EQ(streets->Indexes()->Count(), 1u);
}

// No Standard() here: only the log tables and a table with two geometry columns, where only shape
// holds a value. The point is inserted as bound bytes built by PointValue.
TEST_F(ConnectTest, WithoutGeometryColumnsThePropertiesComeFromTheCatalogueAndTheData) {
    CreateLogTables(*admin_, "dbo");
    admin_->ExecSQL(
        "CREATE TABLE dbo.wells (id INT IDENTITY(1,1) PRIMARY KEY, shape geometry, other geometry)");
    dac::ParamList p;
    p.CreateParam("g").SetAsBytes(PointValue(31256, 10.5, 20.25));
    admin_->ExecSQL("INSERT INTO dbo.wells (shape) VALUES (:g)", p);
    auto db = Open();
    // Without GEOMETRY_COLUMNS the schema is not updatable, and the geometry columns are found
    // through the catalogue query bound to schema dbo.
    EXPECT_FALSE(db->HasGeometryColumns());
    EXPECT_FALSE(db->FSchemaUpdatable);
    EXPECT_TRUE(
        LogHolds(*db, std::string(sqlserver_catalog::kGeometryColumnsOfSchema) + " |TABLE_SCHEMA=dbo"));
    TGeomProp shape, other;
    ASSERT_TRUE(db->GetGeomProp("wells", "shape", shape));
    ASSERT_TRUE(db->GetGeomProp("wells", "other", other));
    // The first geometry column by name is the table's primary geometry; the type probe
    // read the point.
    EXPECT_EQ(other.PrimGeom, -1);
    EXPECT_EQ(shape.PrimGeom, 0);
    EXPECT_EQ(shape.GeomTyp, GDOGeometryType::Point);
    EXPECT_EQ(shape.SRID, 31256);
    EXPECT_EQ(shape.GUID, SucheCSCode(db->CSArray(), 31256));
    // No value to probe: any spatial, no coordinate system.
    EXPECT_EQ(other.GeomTyp, GDOGeometryType::AnySpatial);
    EXPECT_EQ(other.SRID, -1);
    // The type probe reads one non-null value of the column. For shape it found the point and its
    // SRID.
    EXPECT_TRUE(LogHolds(*db, "SELECT TOP 1 [shape]\nFROM [dbo].[wells]\nWHERE [shape] IS NOT NULL"));
}

// schemaField is the connect string's schema field, schema and modLogT are the expected results,
// and updatable is the expected FSchemaUpdatable.
struct SchemaCase {
    const char* name;
    const char* schemaField;
    const char* schema;
    const char* modLogT;
    const char* parcels; // the name PARCELS is listed under
    bool updatable;
};
void PrintTo(const SchemaCase& c, std::ostream* os) {
    *os << c.name;
}

class SchemaOfTheConnection : public SQLServerFixture, public ::testing::WithParamInterface<SchemaCase> {};

// An empty field, DEFAULT and dbo all resolve to dbo with plain table names. ALL keeps the schema
// ALL, lists the table as dbo.PARCELS and makes the schema not updatable. The log table is
// dbo.GM_MODIFICATIONLOG in every case.
TEST_P(SchemaOfTheConnection, DecidesNamesAndWhetherTheSchemaCanChange) {
    const SchemaCase& c = GetParam();
    Standard();
    auto db = Open(Connect("gis_user", c.schemaField));
    EXPECT_EQ(db->Schema(), c.schema);
    EXPECT_EQ(db->FModLogT, c.modLogT);
    EXPECT_EQ(db->FSchemaUpdatable, c.updatable);
    EXPECT_TRUE(db->TableDefs().Find(c.parcels)) << c.parcels;
    TGeomProp prop;
    EXPECT_TRUE(db->GetGeomProp(c.parcels, "GEOM", prop));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaOfTheConnection,
    ::testing::Values(SchemaCase{"empty", "", "dbo", "dbo.GM_MODIFICATIONLOG", "PARCELS", true},
                      SchemaCase{"default", "DEFAULT", "dbo", "dbo.GM_MODIFICATIONLOG", "PARCELS", true},
                      SchemaCase{"named", "dbo", "dbo", "dbo.GM_MODIFICATIONLOG", "PARCELS", true},
                      SchemaCase{"all", "ALL", "ALL", "dbo.GM_MODIFICATIONLOG", "dbo.PARCELS", false}),
    [](const auto& param) { return std::string(param.param.name); });

// One case of the product-version answer and the geometry version expected from it.
struct VersionCase {
    const char* name;
    const char* answer; // empty: no row
    int32_t version;
};
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerVersion : public SQLServerFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ServerVersion, GivesTheGeometryVersion) {
    const VersionCase& c = GetParam();
    Standard();
    // Replaces the answer to the version query. An empty answer becomes a query that returns no
    // row.
    admin_->StoreScript(sqlserver_catalog::kProductVersion,
                        *c.answer ? "SELECT '" + std::string(c.answer) + "'" : "SELECT 'x' WHERE 1 = 0");
    auto db = Open();
    EXPECT_EQ(db->GeometryVersion(), c.version);
}

// By these cases, 10.50.1600.1 gives 1, 15.0.2000.5 gives 6, 16.0.1000.6 gives 7, and no row gives
// 1.
INSTANTIATE_TEST_SUITE_P(Cases, ServerVersion,
                         ::testing::Values(VersionCase{"sql2008", "10.50.1600.1", 1},
                                           VersionCase{"sql2019", "15.0.2000.5", 6},
                                           VersionCase{"sql2022", "16.0.1000.6", 7},
                                           VersionCase{"none", "", 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// An empty user field makes the connection use the Windows login. That login is stored with
// Windows authentication and mapped to the principal win_user, whose default schema is dbo.
// Exactly one connect attempt may be recorded.
TEST_F(ConnectTest, AnEmptyUserConnectsWithWindowsAuthentication) {
    Standard();
    admin_->StoreLogin(server::ServerConnection::WindowsLogin(), server::ServerAuthentication::Windows);
    AddPrincipal(*admin_, server::ServerConnection::WindowsLogin(), "win_user", "dbo");
    auto db = Open(Connect(""));
    EXPECT_EQ(db->User(), "win_user");
    const std::vector<server::ServerConnectRecord> records = admin_->ConnectRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].authentication, server::ServerAuthentication::Windows);
    EXPECT_EQ(records[0].login, server::ServerConnection::WindowsLogin());
    EXPECT_EQ(records[0].options.trustServerCertificate, true);
}

TEST_F(ConnectTest, AFailedLoginReportsWithoutThePassword) {
    Standard();
    const std::string wrong = "wrong-Pa55word";
    // The raw call returns the HRESULT directly, so a failed open can be inspected through the
    // error list.
    ole::ComPtr<TSQLServerProbe> db = ole::MakeComObject<TSQLServerProbe>();
    // Server, user, the wrong password and database GIS, followed by three empty fields.
    const std::string connect = std::string(kServer) + "@gis_user@" + wrong + "@GIS@@@";
    const HRESULT hr = db->raw_OpenDatabase(ole::Bstr("GIS").get(), ole::Variant(), ole::Variant(),
                                            ole::Variant(), ole::Variant::FromString(connect));
    EXPECT_TRUE(FAILED(hr));
    ASSERT_EQ(db->Errors().Count(), 1u);
    const std::string message = ErrorText(*db);
    // The message names the user, but the password text must not appear anywhere in it.
    EXPECT_NE(message.find("Login failed for user 'gis_user'."), std::string::npos) << message;
    EXPECT_EQ(message.find(wrong), std::string::npos) << message;
}

TEST_F(ConnectTest, AnUnknownServerFailsNamingIt) {
    ole::ComPtr<TSQLServerProbe> db = ole::MakeComObject<TSQLServerProbe>();
    const HRESULT hr =
        db->raw_OpenDatabase(ole::Bstr("GIS").get(), ole::Variant(), ole::Variant(), ole::Variant(),
                             ole::Variant::FromString("NOSUCH@gis_user@pw@GIS@@@"));
    EXPECT_TRUE(FAILED(hr));
    ASSERT_EQ(db->Errors().Count(), 1u);
    // The failure message must contain the unknown server's name as given in the connect text.
    EXPECT_NE(ErrorText(*db).find("NOSUCH"), std::string::npos);
}

// Only GEOMETRY_COLUMNS exists and the log tables are missing. The database opens read-only with
// logging disabled, no table gets a modified-table id (-1), and no alias row mentions the log
// tables.
TEST_F(ConnectTest, WithoutTheLogTablesTheDatabaseIsReadOnly) {
    CreateGeometryColumnsTable(*admin_);
    auto db = Open();
    EXPECT_TRUE(db->FReadOnly);
    EXPECT_TRUE(db->FDisableModLog);
    EXPECT_TRUE(db->FModLogT.empty());
    EXPECT_FALSE(db->FSchemaUpdatable);
    EXPECT_EQ(db->GetModifiedTableID("PARCELS"), -1);
    for (const std::string& row : ReadMetadataView(*db).aliases)
        EXPECT_EQ(row.find("GModif"), std::string::npos) << row;
}

TEST_F(ConnectTest, ToleranceAndDimensionComeFromTheConnectString) {
    Standard();
    // The text after the schema field holds the last two fields. "0,5" is read with a decimal
    // comma as 0.5, and "M" turns on writing M but not Z.
    auto db = Open(Connect("gis_user", "", "0,5@M"));
    EXPECT_DOUBLE_EQ(db->DefaultTolerance(), 0.5);
    EXPECT_FALSE(db->DefaultWriteZ());
    EXPECT_TRUE(db->DefaultWriteM());
    // An unreadable tolerance falls back to 0.01 rather than failing the open.
    auto other = Open(Connect("gis_user", "", "kaputt@"));
    EXPECT_DOUBLE_EQ(other->DefaultTolerance(), 0.01);
}

} // namespace
} // namespace qz::test
