// The Oracle database base and the MDSYS server over the stand-in's Oracle role: the
// connect string, connecting and the metadata reads, key lookups through views and
// synonyms, the modification log, key values from sequences, and the small text rules.
#include "backends/oracle/GDatabaseOra.h"
#include "backends/oracle/OracleMDSYS.h"
#include "backends/oracle/OracleO.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/server/OracleConnection.h"
#include "platform/server/ServerDirectory.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Exercises the Oracle database base and the MDSYS server against a database the fixture creates
// on host kHost. OracleFixture builds tables, a view, a table with '$' in its name, geometry
// metadata and rows over its own connection; each test then opens an OraProbe with a connect
// string and compares the probe's session log, formatted by Shown, with the expected statements.
// OracleLog adds the GDOSYS modification-log tables and a sequence, and the OraConnectString and
// OraText tests call text helpers without any fixture.
constexpr const char* kHost = "ora-gis";
// Holds '/' and '#': the connect string must be cut at the first slash only, and the
// failed-connect test checks that no error text contains this value.
constexpr const char* kPassword = "pa/ss#1";

// The MDSYS server with its protected state in view, and the base's log writing switched
// back on (the MDSYS server writes none).
class OraProbe : public TOracleMDSYS {
public:
    using TOracleMDSYS::FDefaultSchema;
    using TOracleMDSYS::FHasKennung;
    using TOracleMDSYS::FModLogT;
    using TOracleMDSYS::FModTablesT;
    using TOracleMDSYS::FSchema;
    using TOracleMDSYS::FSchemaUpdatable;
    // The qualified call is not virtual, so it runs TGDatabaseOra's setup rather than
    // TOracleMDSYS's override.
    void InitModificationLog() override { TGDatabaseOra::InitModificationLog(); }
};

// One line per statement: the SQL, then " |name=value" for each bound parameter in order, so a
// bound value can be told apart from text spliced into the SQL, e.g. "... TableName = :1
// |1=PARCELS".
std::string Shown(const dac::LoggedStatement& s) {
    std::string text = s.sql;
    for (const auto& [name, value] : s.params) text += " |" + name + "=" + value;
    return text;
}

class OracleFixture : public registry::test::TempRegistry {
protected:
    // The registry and settings are reset before the database file is created, and StoreUser makes
    // GIS with kPassword a login that Open's connect string can pass.
    void SetUp() override {
        TempRegistry::SetUp();
        ResetOrvadaSettings();
        const std::string file = server::ServerDirectory().CreateDatabase(kHost, server::kOracleDatabase);
        gis_ = std::make_unique<server::OracleConnection>(file, "GIS");
        gis_->Connect();
        gis_->SetLogging(false);
        gis_->StoreUser("GIS", kPassword);
        gis_->ExecSQL(
            "CREATE TABLE PARCELS (ID NUMBER(10) NOT NULL, NAME VARCHAR2(40), GEOMETRY "
            "MDSYS.SDO_GEOMETRY, GEOMETRY2 MDSYS.SDO_GEOMETRY, CONSTRAINT PK_PARCELS PRIMARY KEY (ID))");
        gis_->ExecSQL("CREATE TABLE ROADS (ROAD_NO VARCHAR2(10) NOT NULL, SHAPE MDSYS.SDO_GEOMETRY)");
        gis_->ExecSQL("CREATE UNIQUE INDEX ROADS_NO ON ROADS (ROAD_NO)");
        gis_->ExecSQL("CREATE VIEW V_PARCELS AS\nSELECT ID, NAME\nFROM PARCELS");
        // Its name holds '$', which the catalogue read filters out, so it never becomes a table
        // definition.
        gis_->ExecSQL("CREATE TABLE BIN$X (ID NUMBER(10))");
        // Both PARCELS columns get SRID 31256 and one dimension element; ROADS.SHAPE gets NULL
        // dimension info and a NULL SRID.
        for (const char* column : {"GEOMETRY", "GEOMETRY2"})
            gis_->ExecSQL(std::string("INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, "
                                      "SRID) VALUES ('PARCELS', '") +
                          column + "', SDO_DIM_ARRAY(SDO_DIM_ELEMENT('X', 0, 1, 0.001)), 31256)");
        gis_->ExecSQL("INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, SRID) VALUES "
                      "('ROADS', 'SHAPE', NULL, NULL)");
        // Rows 1 and 2 give GEOMETRY a point (2001) and a multipoint (2005) and leave GEOMETRY2
        // null; ROADS gets a line (2002) and a polygon (2003). These rows decide the types read
        // while connecting.
        Point(1, 2001);
        Point(2, 2005);
        gis_->ExecSQL(
            "INSERT INTO ROADS VALUES ('A1', SDO_GEOMETRY(2002, NULL, NULL, SDO_ELEM_INFO_ARRAY(1,2,1), "
            "SDO_ORDINATE_ARRAY(0,0,1,1)))");
        gis_->ExecSQL("INSERT INTO ROADS VALUES ('A2', SDO_GEOMETRY(2003, NULL, NULL, "
                      "SDO_ELEM_INFO_ARRAY(1,1003,3), SDO_ORDINATE_ARRAY(0,0,1,1)))");
    }
    // Reverse of SetUp: the connection goes first, then the global server and Orvada settings are
    // reset so no test sees another's, then the registry.
    void TearDown() override {
        gis_.reset();
        ServerSettings() = TServerSettings{};
        ResetOrvadaSettings();
        TempRegistry::TearDown();
    }
    void Point(int id, int gtype) {
        gis_->ExecSQL("INSERT INTO PARCELS (ID, GEOMETRY) VALUES (" + std::to_string(id) + ", SDO_GEOMETRY(" +
                      std::to_string(gtype) + ", 31256, SDO_POINT_TYPE(1, 2, NULL), NULL, NULL))");
    }
    // With a schema the result is gis/<kPassword>@ora-gis@<schema>; without one the last '@' is
    // left out.
    static std::string Connect(const std::string& schema = "") {
        return std::string("gis/") + kPassword + "@" + kHost + (schema.empty() ? "" : "@" + schema);
    }
    ole::ComPtr<OraProbe> Open(const std::string& connect = Connect()) {
        ole::ComPtr<OraProbe> db = ole::MakeComObject<OraProbe>();
        db->OpenDatabase("GIS", ole::Variant(), ole::Variant(), ole::Variant(),
                         ole::Variant::FromString(connect));
        return db;
    }
    // The probe's session statements, in the order they were logged.
    static std::vector<std::string> Log(TGDatabaseOra& db) {
        std::vector<std::string> shown;
        for (const dac::LoggedStatement& s : db.Session().Log()) shown.push_back(Shown(s));
        return shown;
    }

    // Declared before gis_, so it is destroyed after gis_.
    qz::test::ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> gis_;
};

// Connecting uppercases the user, takes the schema from it, reads the catalogue once and then
// probes SDO_GTYPE once per registered geometry column, hence three probes for two tables.
TEST_F(OracleFixture, ConnectingReadsUserAliasTablesAndOneDefinitionPerTable) {
    auto db = Open();
    EXPECT_EQ(db->User(), "GIS");
    EXPECT_EQ(db->FSchema, "GIS");
    EXPECT_TRUE(db->FSchemaUpdatable);
    EXPECT_THAT(
        Log(*db),
        // The alias-table reads fail here (there is none) and failed reads are not logged.
        ElementsAre("Select USER from DUAL",
                    "select a.Table_Name, b.column_name from cat a left outer join user_sdo_geom_metadata b "
                    "on (b.table_name = a.table_name) where a.Table_Type in ('TABLE', 'VIEW') and "
                    "a.Table_Name not like '%$%'",
                    "SELECT DISTINCT(a.GEOMETRY.SDO_GTYPE) from PARCELS a",
                    "SELECT DISTINCT(a.GEOMETRY2.SDO_GTYPE) from PARCELS a",
                    "SELECT DISTINCT(a.SHAPE.SDO_GTYPE) from ROADS a"));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < db->TableDefs().Count(); ++i) names.push_back(db->TableDefs().At(i)->Name());
    // PARCELS has two geometry columns and is offered once; BIN$X is Oracle's own.
    EXPECT_THAT(names, ElementsAre("PARCELS", "ROADS", "V_PARCELS"));

    // Expected types from the SetUp rows: GEOMETRY holds 2001 and 2005, giving 10; GEOMETRY2 holds
    // only NULL and ROADS.SHAPE mixes 2002 with 2003, both giving 3.
    const struct {
        const char* table;
        const char* column;
        int32_t type;
    } probes[] = {{"PARCELS", "GEOMETRY", 10}, {"PARCELS", "GEOMETRY2", 3}, {"ROADS", "SHAPE", 3}};
    for (const auto& p : probes) {
        TGeomProp prop;
        ASSERT_TRUE(db->GetGeomProp(p.table, p.column, prop)) << p.column;
        EXPECT_EQ(prop.GeomTyp, p.type)
            << p.column << ": points and multipoints are points; none or mixed any";
        EXPECT_EQ(prop.SRID, -1);
    }
    // A table that does not exist yields 3, the same as a column with no geometry.
    EXPECT_EQ(db->ProbeGeometryType("NOSUCH", "GEOMETRY"), 3);
}

// A schema named in the connect string is uppercased and makes schema changes unavailable; gdosys
// instead resolves to the user's own schema GIS, which stays updatable.
TEST_F(OracleFixture, AnotherSchemaIsReadOnlyForSchemaChangesAndGdosysIsTheUsersOwn) {
    auto other = Open(Connect("other"));
    EXPECT_EQ(other->FSchema, "OTHER");
    EXPECT_FALSE(other->FSchemaUpdatable);
    // The catalogue is the user's: its tables are probed under their own names.
    EXPECT_THAT(Log(*other), ::testing::Contains("SELECT DISTINCT(a.SHAPE.SDO_GTYPE) from ROADS a"));
    auto gdosys = Open(Connect("gdosys"));
    EXPECT_EQ(gdosys->FSchema, "GIS");
    EXPECT_TRUE(gdosys->FSchemaUpdatable);
}

// Keys come from the primary-key constraint for PARCELS, the unique index for ROADS, and the table
// behind the view for V_PARCELS.
TEST_F(OracleFixture, KeysComeFromConstraintUniqueIndexViewAndSynonymWithValuesBound) {
    auto db = Open();
    // Clearing the log after Open leaves only the statements of the key lookups.
    db->Session().ClearLog();
    EXPECT_EQ(db->GetNativePrimKeyFieldName("PARCELS"), "ID");
    EXPECT_EQ(db->GetNativePrimKeyFieldName("ROADS"), "ROAD_NO");
    EXPECT_EQ(db->GetNativePrimKeyFieldName("V_PARCELS"), "ID");
    // Created after Open, so the lookup has to read views and synonyms at call time: V_ROADS leads
    // to S_ROADS, then to GIS.ROADS and its unique index on ROAD_NO.
    gis_->ExecSQL("CREATE VIEW V_ROADS AS SELECT * FROM S_ROADS");
    gis_->ExecSQL("CREATE SYNONYM S_ROADS FOR GIS.ROADS");
    EXPECT_EQ(db->GetNativePrimKeyFieldName("V_ROADS"), "ROAD_NO");
    // A name containing a quote finds no key and returns an empty string.
    EXPECT_EQ(db->GetNativePrimKeyFieldName("O'Brien"), "");

    const std::vector<std::string> log = Log(*db);
    // PARCELS is looked up first through its primary-key constraint, with owner and table name
    // bound.
    EXPECT_EQ(log.front(),
              "Select b.column_name from all_constraints a, all_cons_columns b where a.owner = :Owner "
              "and b.owner = :Owner and a.constraint_name = b.constraint_name and a.constraint_type = "
              "'P' and a.table_name = :TableName |Owner=GIS |TableName=PARCELS");
    EXPECT_THAT(log, ::testing::Contains(
                         "Select Text from User_Views where View_Name = :ViewName |ViewName=V_ROADS"));
    EXPECT_THAT(log,
                ::testing::Contains("Select Table_Owner, Table_Name from All_Synonyms where Synonym_Name = "
                                    ":SynonymName |SynonymName=S_ROADS"));
    // The quoted name may reach the server only as a bound value, never inside an SQL literal.
    for (const std::string& s : log) EXPECT_THAT(s, Not(HasSubstr("O'Brien'"))) << "spliced: " << s;
}

class OracleLog : public OracleFixture {
protected:
    // The GDOSYS tables exist before Open, the probe's table names are set before
    // InitModificationLog runs, and the log is cleared so each test sees only its own statements.
    // The sequence starts at 100, so its number cannot be confused with table ID 1 in the checks.
    void SetUp() override {
        OracleFixture::SetUp();
        gis_->AttachSchema("GDOSYS");
        gis_->ExecSQL(
            "CREATE TABLE GDOSYS.GMODIFICATIONLOG (ModificationNumber NUMBER(10) PRIMARY KEY, Type "
            "NUMBER(5), ModifiedTableID NUMBER(10), SESSIONID NUMBER(10), ModifiedDate DATE, KeyValue1 "
            "VARCHAR2(255), KeyValue2 VARCHAR2(255), KeyValue3 VARCHAR2(255), KeyValue4 VARCHAR2(255), "
            "KeyValue5 VARCHAR2(255), KeyValue6 VARCHAR2(255), KeyValue7 VARCHAR2(255), KeyValue8 "
            "VARCHAR2(255))");
        gis_->ExecSQL(
            "CREATE TABLE GDOSYS.GMODIFIEDTABLES (ModifiedTableID NUMBER(10) PRIMARY KEY, TableName "
            "VARCHAR2(255), KeyField1 VARCHAR2(255))");
        gis_->ExecSQL("CREATE SEQUENCE GDOSYS.MODIFICATIONLOG_SEQ START WITH 100");
        db_ = Open();
        db_->FModLogT = "GDOSYS.GMODIFICATIONLOG";
        db_->FModTablesT = "GDOSYS.GMODIFIEDTABLES";
        db_->InitModificationLog();
        db_->Session().ClearLog();
    }
    ole::ComPtr<OraProbe> db_;
};

// An empty GMODIFIEDTABLES makes PARCELS table 1, registered with its primary key ID as KeyField1;
// the log row then takes 100 from the sequence along with the session's ID, and the second lookup
// returns 1 without registering again.
TEST_F(OracleLog, FirstEditOfATableNumbersItAndLogsTheRowWithBoundValues) {
    db_->SetModLogSequence("GDOSYS.MODIFICATIONLOG_SEQ");
    const int32_t id = db_->GetModifiedTableID("PARCELS");
    EXPECT_EQ(id, 1);
    db_->InsertModificationLog(2, id, "7");
    const std::vector<std::string> log = Log(*db_);
    // The checks below pick statements by their content, so only a lower bound is set on the
    // count.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "SELECT ModifiedTableID FROM GDOSYS.GMODIFIEDTABLES WHERE TableName = :1 |1=PARCELS");
    EXPECT_THAT(
        log, ::testing::Contains("INSERT INTO GDOSYS.GMODIFIEDTABLES(ModifiedTableID,TableName,KeyField1)\n"
                                 "Values(:ModifiedTableID, :TableName, :KeyField1) |ModifiedTableID=1 "
                                 "|TableName=PARCELS |KeyField1=ID"));
    EXPECT_THAT(log, ::testing::Contains("SELECT GDOSYS.MODIFICATIONLOG_SEQ.NEXTVAL FROM DUAL"));
    EXPECT_THAT(log.back(), HasSubstr("INSERT INTO"));
    EXPECT_THAT(log.back(), HasSubstr("=100 "));
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT ModificationNumber, Type, ModifiedTableID, KeyValue1, SESSIONID FROM "
                    "GDOSYS.GMODIFICATIONLOG");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 100);
    EXPECT_EQ(q.Fields(1).AsInteger(), 2);
    EXPECT_EQ(q.Fields(2).AsInteger(), 1);
    EXPECT_EQ(q.Fields(3).AsString(), "7");
    EXPECT_EQ(q.Fields(4).AsLargeInt(), db_->Session().SessionId());
    EXPECT_EQ(db_->GetModifiedTableID("PARCELS"), 1);
}

// Without a log sequence the server refuses the number's statement; the row begun for it is
// dropped, so the next log row fails the same way rather than on a row left half made, and
// no row is written.
TEST_F(OracleLog, WithoutALogSequenceTheServerRefusesTheNumberAndNoRowIsLeft) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            db_->InsertModificationLog(1, 1, "7");
            ADD_FAILURE() << "a log row without a sequence was written";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr(".NEXTVAL")) << attempt;
        }
    }
    // Read over the fixture's own connection, so the count is what the server holds.
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT count(*) FROM GDOSYS.GMODIFICATIONLOG");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

// A number another connection took between the maximum and the insert fails the
// registration with the server's error; the table is registered once, by the other one.
TEST_F(OracleLog, ANumberTakenMeanwhileFailsWithTheServersError) {
    // Inserted over the fixture's connection, not through db_, as another session would insert it.
    gis_->ExecSQL("INSERT INTO GDOSYS.GMODIFIEDTABLES VALUES (1, 'ROADS', 'ROAD_NO')");
    // The maximum is read before the other connection's row came in.
    int reads = 0;
    // The scripted answer replaces the server's result for this SQL text: the first read returns
    // NULL, as for an empty table, so db_ picks ID 1 and its insert collides with the row inserted
    // above.
    db_->Session().Script("Select max(ModifiedTableID) from GDOSYS.GMODIFIEDTABLES",
                          [&](const dac::ParamList&) {
                              server::ScriptedAnswer a;
                              a.columns = {{"MAX", dac::FieldKind::Integer}};
                              a.rows = {{++reads == 1 ? dac::DbValue() : dac::DbValue::Int(1)}};
                              return a;
                          });
    EXPECT_THROW(db_->InsertModifiedTable("PARCELS"), Exception);
    // A single read shows the failure is not retried with a fresh maximum.
    EXPECT_EQ(reads, 1);
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT count(*) FROM GDOSYS.GMODIFIEDTABLES");
    q.Open();
    // Only the other session's row remains.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

// Only an attribute property that names a sequence yields a value: PARCELS/ID names
// GIS.SEQ_PARCELS and returns its first value, 41, while ROADS/ROAD_NO names none and V_PARCELS
// has no cached property, so both return false without sending a statement.
TEST_F(OracleFixture, KeyValuesComeFromTheMappedSequenceOnly) {
    auto db = Open();
    gis_->ExecSQL("CREATE SEQUENCE SEQ_PARCELS START WITH 41");
    TAttProp mapped{"PARCELS/ID", -1, 4, 17, "GIS.SEQ_PARCELS"};
    TAttProp none{"ROADS/ROAD_NO", -1, 4, 1, ""};
    db->PropCaches()->InsertAttProp(mapped);
    db->PropCaches()->InsertAttProp(none);
    db->Session().ClearLog();
    int32_t next = 0;
    EXPECT_TRUE(db->NextAutoIncr("PARCELS", "ID", next));
    EXPECT_EQ(next, 41);
    EXPECT_FALSE(db->NextAutoIncr("ROADS", "ROAD_NO", next));
    EXPECT_FALSE(db->NextAutoIncr("V_PARCELS", "ID", next));
    EXPECT_THAT(Log(*db), ElementsAre("SELECT GIS.SEQ_PARCELS.NEXTVAL FROM DUAL"));

    // With FHasKennung set, the expression is SEQ_<table>_<field> in ORVADA unless the table is
    // qualified, cut to 30 characters: SEQ_A_TABLE_NAME_OF_28_CHARACTER_ID has 35, so the first 30
    // remain and _ID is lost.
    db->FHasKennung = true;
    const struct {
        const char* table;
        const char* field;
        const char* expr;
    } kennung[] = {{"BAUM", "ID", "ORVADA.SEQ_BAUM_ID.NEXTVAL"},
                   {"GIS.BAUM", "ID", "GIS.SEQ_BAUM_ID.NEXTVAL"},
                   {"A_TABLE_NAME_OF_28_CHARACTER", "ID", "ORVADA.SEQ_A_TABLE_NAME_OF_28_CHARACT.NEXTVAL"}};
    for (const auto& c : kennung) EXPECT_EQ(db->SQLNextAutoIncr(c.table, c.field), c.expr) << c.table;
}

// raw_OpenDatabase returns the HRESULT instead of throwing, so both the failure code and the
// single recorded error can be checked.
TEST_F(OracleFixture, AFailedConnectNamesTheCauseButNeverThePassword) {
    const struct {
        const char* what;
        std::string connect;
        const char* error;
    } cases[] = {
        {"wrongPassword", std::string("gis/") + kPassword + "x@" + kHost, "Login failed for user 'gis'."},
        {"unknownHost", std::string("gis/") + kPassword + "@nohost", "nohost"},
        {"noHost", std::string("gis/") + kPassword, cOraVerbindungUnvollstaendig},
        {"tooLong", std::string("gis/") + kPassword + "@" + kHost + "@" + std::string(2000, 'S'),
         cOraVerbindungZuLang},
    };
    // A new probe for each case keeps an earlier case's error out of Errors().
    for (const auto& c : cases) {
        ole::ComPtr<OraProbe> db = ole::MakeComObject<OraProbe>();
        const HRESULT hr = db->raw_OpenDatabase(ole::Bstr("GIS").get(), ole::Variant(), ole::Variant(),
                                                ole::Variant(), ole::Variant::FromString(c.connect));
        EXPECT_TRUE(FAILED(hr)) << c.what;
        ASSERT_EQ(db->Errors().Count(), 1u) << c.what;
        ole::Bstr text;
        ole::OleCheck(db->Errors().At(0)->get_Description(text.out()));
        const std::string message = text.utf8();
        EXPECT_THAT(message, HasSubstr(c.error)) << c.what;
        EXPECT_THAT(message, Not(HasSubstr(kPassword))) << c.what;
    }
}

// The 28-character table name forces the index names to be shortened; they are checked to stay
// within 30 characters and to differ per column.
TEST_F(OracleFixture, GeometryColumnsRegisterWithExactBoundsAndAnIndexEach) {
    gis_->ExecSQL("CREATE TABLE A_TABLE_NAME_OF_28_CHARACTER (ID NUMBER(10) PRIMARY KEY, GEOM1 "
                  "MDSYS.SDO_GEOMETRY, GEOM2 MDSYS.SDO_GEOMETRY)");
    auto db = Open();
    rtl::FormatSettings().DecimalSeparator = ','; // the process's number format plays no part
    db->Session().ClearLog();
    // Bounds are written as the shortest text that reads back as the same double, e.g. 0.1 + 0.2
    // as 0.30000000000000004 and 0.000005 as 5e-06, so the values read from DIMINFO below compare
    // exactly.
    const std::vector<TOracleO::TDimElement> dims = {{"X", -999999999, 999999999, 0.1 + 0.2},
                                                     {"Y", -1e-300, 1.5e300, 0.000005}};
    db->RegisterGeomColumn("A_TABLE_NAME_OF_28_CHARACTER", "GEOM1", 31256, dims);
    db->RegisterGeomColumn("A_TABLE_NAME_OF_28_CHARACTER", "GEOM2", 0, dims);
    const std::vector<std::string> log = Log(*db);
    // Each column produces two statements, the metadata insert and then its spatial index; SRID 0
    // is written as NULL.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0],
              "insert into USER_SDO_GEOM_METADATA(TABLE_NAME, COLUMN_NAME, DIMINFO, SRID)\nVALUES\n(\n"
              ":TableName,\n:ColumnName,\nMDSYS.SDO_DIM_ARRAY(\nSDO_DIM_ELEMENT('X', -999999999, 999999999, "
              "0.30000000000000004)\n,SDO_DIM_ELEMENT('Y', -1e-300, 1.5e+300, 5e-06)\n),\n:SRID\n) "
              "|TableName=A_TABLE_NAME_OF_28_CHARACTER |ColumnName=GEOM1 |SRID=31256");
    EXPECT_THAT(log[2], HasSubstr("|SRID=NULL"));
    const std::string index1 = TOracleO::GeomIndexName("A_TABLE_NAME_OF_28_CHARACTER", "GEOM1");
    const std::string index2 = TOracleO::GeomIndexName("A_TABLE_NAME_OF_28_CHARACTER", "GEOM2");
    EXPECT_LE(index1.size(), 30u);
    EXPECT_NE(index1, index2);
    EXPECT_EQ(log[1], "Create Index " + index1 +
                          "\non A_TABLE_NAME_OF_28_CHARACTER(GEOM1)\nIndexType is "
                          "MDSYS.SPATIAL_INDEX");
    EXPECT_EQ(TOracleO::GeomIndexName("PARCELS", "GEOMETRY"), "GIDX_PARCELS_GEOMETRY");

    // The rows left in the user's metadata, read back as numbers.
    dac::Query q(*gis_);
    q.SQL().SetText("SELECT COLUMN_NAME, SRID, DIMINFO FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = "
                    "'A_TABLE_NAME_OF_28_CHARACTER' ORDER BY COLUMN_NAME");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(1).AsInteger(), 31256);
    const auto items = server::ObjectArrayItems(*q.Fields(2).AsObject());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Get("SDO_TOLERANCE")->AsDouble(), 0.1 + 0.2);
    EXPECT_EQ(items[1]->Get("SDO_UB")->AsDouble(), 1.5e300);
    q.Next();
    EXPECT_TRUE(q.Fields(1).IsNull());

    // Unregistering one column drops that column's index only, and again finds nothing to drop.
    db->UnregisterGeomColumn("A_TABLE_NAME_OF_28_CHARACTER", "GEOM1");
    // The second call finds no index to drop and must not throw.
    db->UnregisterGeomColumn("A_TABLE_NAME_OF_28_CHARACTER", "GEOM1");
    q.Close();
    q.SQL().SetText("SELECT INDEX_NAME FROM ALL_INDEXES WHERE INDEX_TYPE = 'DOMAIN'");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), index2);
    q.Next();
    EXPECT_TRUE(q.Eof());
    // NaN has no SQL number and is refused.
    EXPECT_THROW(TOracleO::SQLNumber(std::nan("")), Exception);
}

// Cases for ReadOraConnectString, which unlike the ConnectInfoOracle readers uppercases the
// schema; a text without a slash, "gis@h", gives User "gis@h", Password "gis" and Host "h".
struct ConnectCase {
    const char* what;
    std::string connect;
    TOraConnectInfo expected;
};
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.what;
}
class OraConnectStrings : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(OraConnectStrings, SplitIntoUserPasswordHostAndSchema) {
    const TOraConnectInfo info = ReadOraConnectString(GetParam().connect);
    EXPECT_EQ(info.User, GetParam().expected.User);
    EXPECT_EQ(info.Password, GetParam().expected.Password);
    EXPECT_EQ(info.Host, GetParam().expected.Host);
    EXPECT_EQ(info.Schema, GetParam().expected.Schema);
}

// The last row's p@h@ plus 1996 characters is exactly 2000 after the slash and is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Oracle, OraConnectStrings,
    ::testing::Values(
        ConnectCase{
            "allFieldsSchemaUpperCased", "gis/Secret@orahost@gdosys", {"gis", "Secret", "orahost", "GDOSYS"}},
        ConnectCase{"directHostWithoutSchema", "gis/pw@db1:1521:ORCL", {"gis", "pw", "db1:1521:ORCL", ""}},
        ConnectCase{"slashInPasswordKept", "gis/a/b@h@s", {"gis", "a/b", "h", "S"}},
        ConnectCase{"withoutSlashTheWholeTextTwice", "gis@h", {"gis@h", "gis", "h", ""}},
        ConnectCase{"exactly2000AfterTheSlash",
                    "u/p@h@" + std::string(1996, 's'),
                    {"u", "p", "h", std::string(1996, 'S')}}),
    [](const auto& c) { return std::string(c.param.what); });

// Refused texts throw with exactly the constant's message, and a rest of 2001 characters is
// refused rather than cut down to 2000.
TEST(OraConnectString, IncompleteOrOverlongIsRefusedNotCut) {
    const struct {
        const char* what;
        std::string connect;
        const char* error;
    } cases[] = {{"empty", "", cOraVerbindungUnvollstaendig},
                 {"noUser", "/pw@h", cOraVerbindungUnvollstaendig},
                 {"noHost", "u/pw", cOraVerbindungUnvollstaendig},
                 {"2001AfterTheSlash", "u/p@h@" + std::string(1997, 's'), cOraVerbindungZuLang}};
    for (const auto& c : cases) {
        try {
            ReadOraConnectString(c.connect);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.error) << c.what;
        }
    }
}

// A name stays bare when it starts with a letter and holds only letters, digits, '$' and '#', like
// PARCELS and A$B#1; a space, a leading '_' or digit, or 'Ä' makes it double-quoted, with inner
// quotes doubled, and case is kept either way.
TEST(OraText, NamesQuotedOnlyWhenNotPlain) {
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {{"PARCELS", "PARCELS"},
                 {"parcels", "parcels"},
                 {"A$B#1", "A$B#1"},
                 {"two words", "\"two words\""},
                 {"_X", "\"_X\""},
                 {"1ST", "\"1ST\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"Ä", "\"Ä\""}};
    for (const auto& c : cases) EXPECT_EQ(TGDatabaseOra::OraName(c.name), c.sql) << c.name;
}

// The date is written as YYYY-MM-DD inside TO_DATE, so the text does not depend on locale
// settings.
TEST(OraText, DatesAreIsoWhateverTheLocale) {
    EXPECT_EQ(ole::ComPtr<TOracleMDSYS>(ole::MakeComObject<TOracleMDSYS>())
                  ->DateToSQLStr(rtl::EncodeDate(2024, 9, 19)),
              "TO_DATE('2024-09-19','YYYY-MM-DD')");
}

// The digits after EPSG, following ':' or a space and in either case, are the SRID; no EPSG, no
// digits, or a value beyond int32 such as 12345678901 gives -1.
TEST(OraText, SridIsTheNumberAfterEpsg) {
    const struct {
        const char* text;
        int32_t srid;
    } cases[] = {{"EPSG:4326 WGS 84", 4326},
                 {"EPSG:31256 MGI / Austria GK East", 31256},
                 {"epsg:3857", 3857},
                 {"MGI / Austria GK East", -1},
                 {"EPSG:900913 Web Mercator", 900913},
                 {"EPSG 2056", 2056},
                 {"EPSG:", -1},
                 {"EPSG:12345678901", -1}};
    for (const auto& c : cases) EXPECT_EQ(TOracleO::SRIDFromEPSGText(c.text), c.srid) << c.text;
}

TEST(OraText, LongLinesSplitAtACommaOutsideLiteralsFromPosition1000) {
    // Builds a line of 'x' with commas at the given 1-based positions.
    const auto line = [](std::size_t length, std::vector<std::size_t> commas) {
        std::string s(length, 'x');
        for (std::size_t at : commas) s[at - 1] = ',';
        return s;
    };
    const auto sizes = [](const dac::SqlLines& l) {
        std::vector<std::size_t> r;
        for (const std::string& s : l.Lines()) r.push_back(s.size());
        return r;
    };
    dac::SqlLines sql;
    // Lines over 2000 are cut after the first comma at position 1000 or later that lies outside a
    // literal: the comma at 900 is too early, so the cut is at 1200, and the remaining 1300 has no
    // comma and stays whole.
    sql.Add(line(2500, {900, 1200}));
    TGDatabaseOra::CheckSQL(sql);
    EXPECT_THAT(sizes(sql), ElementsAre(1200, 1300));

    sql.Clear();
    // A line of exactly 2000 is left as it is.
    sql.Add(line(2000, {1500}));
    TGDatabaseOra::CheckSQL(sql);
    EXPECT_THAT(sizes(sql), ElementsAre(2000));

    sql.Clear();
    std::string quoted = line(2500, {1100, 1300, 1700});
    // Quotes at positions 1000 and 1200 enclose the comma at 1100, so the cut moves to 1300,
    // leaving 1200.
    quoted[999] = '\'';
    quoted[1199] = '\''; // the comma at 1,100 is inside a literal
    sql.Add(quoted);
    TGDatabaseOra::CheckSQL(sql);
    EXPECT_THAT(sizes(sql), ElementsAre(1300, 1200));

    sql.Clear();
    // Pieces are cut until the rest is at most 2000, giving 1000, 1000, 1000 and then 2000; the
    // 2100 line has no comma and stays whole.
    sql.Add(line(5000, {1000, 2000, 3000, 4000}));
    sql.Add(line(2100, {}));
    TGDatabaseOra::CheckSQL(sql);
    EXPECT_THAT(sizes(sql), ElementsAre(1000, 1000, 1000, 2000, 2100));
}

} // namespace
} // namespace qz
