// The relational Oracle server: the quoting of the metadata identifiers, connecting to a
// store with quoted mixed-case metadata tables, what it learns from them, keys from the one
// sequence, and the optional tile component.
#include "backends/oracle/OracleR.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "host/application/HostClasses.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/server/OracleConnection.h"
#include "platform/server/ServerDirectory.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- The quoting of the metadata identifiers.

struct FormatCase {
    // name labels the instance, through the lambda that names the test and through operator<<; sql
    // goes to FormatSQL, and expected is the exact string it must return.
    const char* name;
    const char* sql;
    const char* expected;
};

// Lets gtest print a failing case by its name rather than as the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.name;
}

class FormatSQLTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatSQLTest, QuotesTheMetadataIdentifiersOnly) {
    // No database is opened: a default-constructed TOracleR is enough for FormatSQL.
    TOracleR db;
    EXPECT_EQ(db.FormatSQL(GetParam().sql, false), GetParam().expected);
}

// The cases together fix the rules. Keywords are uppercased. Only the metadata identifiers get
// double quotes, and whole words only: Type, TypeCode, SESSIONID and ModifiedDate stay bare, and
// KeyValue1 does not swallow KeyValue10. Text inside single quotes and names already quoted are
// left alone, even when they hold an identifier or a word. Both parts of a qualified name such as
// FieldLookup.IndexID are quoted.
INSTANTIATE_TEST_SUITE_P(
    OracleR, FormatSQLTest,
    ::testing::Values(
        FormatCase{"FeaturesOfTheStore", "Select FeatureName, FeatureDescription from GFeatures",
                   "SELECT \"FeatureName\", \"FeatureDescription\" FROM \"GFeatures\""},
        FormatCase{"LiteralUntouched", "select * from GFeatures where FeatureName = 'Parcels'",
                   "SELECT * FROM \"GFeatures\" WHERE \"FeatureName\" = 'Parcels'"},
        FormatCase{"LiteralHoldingAnIdentifier",
                   "select * from GFeatures where FeatureDescription = 'x FeatureName y'",
                   "SELECT * FROM \"GFeatures\" WHERE \"FeatureDescription\" = 'x FeatureName y'"},
        FormatCase{"AlreadyQuotedLeftAlone", "select * from GFeatures where \"FeatureName\" = 'A'",
                   "SELECT * FROM \"GFeatures\" WHERE \"FeatureName\" = 'A'"},
        FormatCase{"QuotedFieldTypeKeepsBareTypeBare",
                   "select FieldType, GeometryType, Type from AttributeProperties",
                   "SELECT \"FieldType\", \"GeometryType\", Type FROM \"AttributeProperties\""},
        FormatCase{"ColumnThatStartsWithAnIdentifier", "select TypeCode, FieldName from FieldLookup",
                   "SELECT TypeCode, \"FieldName\" FROM \"FieldLookup\""},
        FormatCase{"KeyValue1AndKeyValue10Apart",
                   "select KeyValue1, KeyValue10, KeyField16 from ModificationLog",
                   "SELECT \"KeyValue1\", \"KeyValue10\", \"KeyField16\" FROM \"ModificationLog\""},
        FormatCase{"QualifiedNames",
                   "select FeatureName from FieldLookup, GeometryProperties where FieldLookup.IndexID = "
                   "GeometryProperties.IndexID",
                   "SELECT \"FeatureName\" FROM \"FieldLookup\", \"GeometryProperties\" WHERE "
                   "\"FieldLookup\".\"IndexID\" = \"GeometryProperties\".\"IndexID\""},
        FormatCase{"QuotedNameHoldingAWord", "select \"My Type Column\", TableName from GAliasTable",
                   "SELECT \"My Type Column\", \"TableName\" FROM \"GAliasTable\""},
        FormatCase{"UnquotedLogColumnsStay", "select SESSIONID, ModifiedDate from ModificationLog",
                   "SELECT SESSIONID, ModifiedDate FROM \"ModificationLog\""}),
    [](const ::testing::TestParamInfo<FormatCase>& c) { return std::string(c.param.name); });

// ---- A relational store on the stand-in.

constexpr const char* kHost = "ora-rel";
// Holds a '/', the same character Connect uses to separate the user from the password, so the
// connect string is "gis/rel/pw#7@ora-rel".
constexpr const char* kPassword = "rel/pw#7";

// Makes the protected schema fields public so the tests can read what OpenDatabase learned.
class OracleRProbe : public TOracleR {
public:
    using TOracleR::FDefaultSchema;
    using TOracleR::FSchema;
};

class OracleRStore : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        const std::string file = server::ServerDirectory().CreateDatabase(kHost, server::kOracleDatabase);
        store_ = std::make_unique<server::OracleConnection>(file, "GIS");
        store_->Connect();
        store_->SetLogging(false);
        store_->StoreUser("GIS", kPassword);
        for (const char* sql : {
                 "CREATE TABLE \"GAliasTable\" (\"TableType\" VARCHAR2(255), \"TableName\" VARCHAR2(255))",
                 "INSERT INTO \"GAliasTable\" VALUES ('INGRFeatures', 'GFeatures')",
                 "INSERT INTO \"GAliasTable\" VALUES ('INGRFieldLookup', 'FieldLookup')",
                 "INSERT INTO \"GAliasTable\" VALUES ('INGRAttributeProperties', 'AttributeProperties')",
                 "INSERT INTO \"GAliasTable\" VALUES ('INGRGeometryProperties', 'GeometryProperties')",
                 "INSERT INTO \"GAliasTable\" VALUES ('GCoordSystemTable', 'GCoordSystem')",
                 "CREATE TABLE \"GFeatures\" (\"FeatureName\" VARCHAR2(255), \"FeatureDescription\" "
                 "VARCHAR2(255), \"GeometryType\" NUMBER(10), \"PrimaryGeometryFieldName\" VARCHAR2(255))",
                 "INSERT INTO \"GFeatures\" VALUES ('PARCELS', 'Grundstücke', 2, 'GEOMETRY')",
                 "INSERT INTO \"GFeatures\" VALUES ('LABELS', NULL, 5, 'GEOMETRY')",
                 "CREATE TABLE \"FieldLookup\" (\"IndexID\" NUMBER(10), \"FeatureName\" VARCHAR2(255), "
                 "\"FieldName\" VARCHAR2(255))",
                 "INSERT INTO \"FieldLookup\" VALUES (1, 'PARCELS', 'GDO_GID')",
                 "INSERT INTO \"FieldLookup\" VALUES (2, 'PARCELS', 'NAME')",
                 "INSERT INTO \"FieldLookup\" VALUES (3, 'PARCELS', 'GEOMETRY')",
                 "INSERT INTO \"FieldLookup\" VALUES (4, 'LABELS', 'GEOMETRY')",
                 "CREATE TABLE \"AttributeProperties\" (\"IndexID\" NUMBER(10), \"IsKeyField\" NUMBER(1), "
                 "\"FieldType\" NUMBER(10))",
                 "INSERT INTO \"AttributeProperties\" VALUES (1, 1, 4)",
                 "INSERT INTO \"AttributeProperties\" VALUES (2, 0, 10)",
                 "CREATE TABLE \"GeometryProperties\" (\"IndexID\" NUMBER(10), \"GeometryType\" NUMBER(10), "
                 "\"GCoordSystemGUID\" VARCHAR2(64), \"PrimaryGeometryFlag\" NUMBER(1))",
                 "INSERT INTO \"GeometryProperties\" VALUES (3, 2, '{CS-1}', 1)",
                 "INSERT INTO \"GeometryProperties\" VALUES (4, 5, '{CS-2}', 1)",
                 "CREATE TABLE \"ColumnMetadata\" (\"TableName\" VARCHAR2(255), \"ColumnName\" "
                 "VARCHAR2(255), "
                 "\"ColumnType\" NUMBER(10), \"Attributes\" NUMBER(10))",
                 "INSERT INTO \"ColumnMetadata\" VALUES ('PARCELS', 'GDO_GID', 4, 17)",
                 "INSERT INTO \"ColumnMetadata\" VALUES ('LABELS', 'GDO_GID', 4, 17)",
                 "INSERT INTO \"ColumnMetadata\" VALUES ('PARCELS', 'NAME', 10, 0)",
                 "CREATE TABLE \"GCoordSystem\" (\"CSGUID\" VARCHAR2(64))",
                 "CREATE SEQUENCE GEOMEDIA_SEQ START WITH 500",
             })
            store_->ExecSQL(sql);
    }
    // The connection goes first, then the server settings are reset to a default TServerSettings
    // so one test's settings do not reach the next, and the registry is torn down last.
    void TearDown() override {
        store_.reset();
        ServerSettings() = TServerSettings{};
        TempRegistry::TearDown();
    }
    // Adds the tile table with one row, and lowerLeftX becomes its SMERLLXFN. "MER_LLX" gives a
    // component that HasQT reports. An empty string makes the component refuse the row. No PARCELS
    // table with MER columns exists in this fixture: the tile test only checks the text of the
    // clause.
    void AddMsgis(const char* lowerLeftX) {
        store_->ExecSQL("CREATE TABLE MSGIS (SINDEXML NUMBER(10), SINDEXTX NUMBER(10), SINDEXTY NUMBER(10), "
                        "SINDEXDT NUMBER(10), SINDEXFN VARCHAR2(30), SMERLLXFN VARCHAR2(30), SMERLLYFN "
                        "VARCHAR2(30), SMERURXFN VARCHAR2(30), SMERURYFN VARCHAR2(30))");
        store_->ExecSQL(std::string("INSERT INTO MSGIS VALUES (8, 16, 16, 4, 'TILE', '") + lowerLeftX +
                        "', 'MER_LLY', 'MER_URX', 'MER_URY')");
    }
    // Appends tail after the host; for example, Connect("@OTHER") gives
    // "gis/rel/pw#7@ora-rel@OTHER", a schema field that must not change the schema.
    static std::string Connect(const std::string& tail = "") {
        return std::string("gis/") + kPassword + "@" + kHost + tail;
    }
    // The third argument is true here but empty in the failed-login test. The connect string goes
    // in as the fifth argument.
    ole::ComPtr<OracleRProbe> Open(const std::string& connect = Connect()) {
        ole::ComPtr<OracleRProbe> db = ole::MakeComObject<OracleRProbe>();
        db->OpenDatabase("GIS", ole::Variant(), ole::Variant::FromBool(true), ole::Variant(),
                         ole::Variant::FromString(connect));
        return db;
    }

    // Declared before store_, so it is destroyed after the connection, even though TearDown
    // already resets store_ explicitly.
    qz::test::ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> store_;
};

TEST_F(OracleRStore, ConnectsAsTheUserAndIgnoresASchemaField) {
    // The schema comes from the user GIS, not from the trailing "@OTHER". This fixture creates no
    // GDOO_MODLOGSEQUENCE, yet ModLogSequence still names it.
    auto db = Open(Connect("@OTHER"));
    EXPECT_EQ(db->FSchema, "GIS");
    EXPECT_EQ(db->FDefaultSchema, "GIS");
    EXPECT_FALSE(db->Updatable());
    EXPECT_FALSE(db->SchemaUpdatable());
    EXPECT_EQ(db->ModLogSequence(), "GDOO_MODLOGSEQUENCE");
}

TEST_F(OracleRStore, TableDefinitionsAreTheMetadataTablesAndTheFeatures) {
    // Both the feature classes listed in GFeatures and the metadata table GFeatures itself count
    // as table definitions; MSGIS was not created in this test.
    auto db = Open();
    EXPECT_TRUE(db->TableDefExists("PARCELS"));
    EXPECT_TRUE(db->TableDefExists("LABELS"));
    EXPECT_TRUE(db->TableDefExists("GFeatures"));
    EXPECT_FALSE(db->TableDefExists("MSGIS"));
}

TEST_F(OracleRStore, LearnsAttributesKeysAndGeometriesFromTheQuotedTables) {
    // PARCELS.GDO_GID reaches AttributeProperties through FieldLookup index 1, giving IsKey 1 and
    // Typ 4, while Attributes 17 comes from ColumnMetadata. ColumnMetadata's row for NAME carries
    // 0, yet the test expects -1. LABELS.GDO_GID has no FieldLookup row, so IsKey is 0 and Typ 4
    // comes from ColumnType. The geometry comes from GeometryProperties row 4 by way of
    // FieldLookup index 4, and SRID stays 0 because no spatial metadata is registered.
    auto db = Open();
    TAttProp key;
    ASSERT_TRUE(db->GetAttProp("PARCELS", "GDO_GID", key));
    EXPECT_EQ(key.IsKey, 1);
    EXPECT_EQ(key.Typ, 4);
    EXPECT_EQ(key.Attributes, 17) << "ColumnMetadata marks the key as filled from the sequence";
    TAttProp name;
    ASSERT_TRUE(db->GetAttProp("PARCELS", "NAME", name));
    EXPECT_EQ(name.Attributes, -1) << "not known: the field keeps its own";
    TAttProp labelKey;
    ASSERT_TRUE(db->GetAttProp("LABELS", "GDO_GID", labelKey)) << "a column only ColumnMetadata names";
    EXPECT_EQ(labelKey.IsKey, 0);
    EXPECT_EQ(labelKey.Typ, 4);
    EXPECT_EQ(labelKey.Attributes, 17);
    TGeomProp geometry;
    ASSERT_TRUE(db->GetGeomProp("LABELS", "GEOMETRY", geometry));
    EXPECT_EQ(geometry.GeomTyp, 5);
    EXPECT_EQ(geometry.GUID, "{CS-2}");
    EXPECT_EQ(geometry.PrimGeom, 1);
    EXPECT_EQ(geometry.SRID, 0);
}

TEST_F(OracleRStore, EveryKeyComesFromTheOneSequence) {
    // Clearing the log first leaves only the statements made by the two NextAutoIncr calls. Two
    // different tables draw 500 and then 501 from GEOMEDIA_SEQ, and exactly one statement is
    // issued per key, with no per-table lookup in between.
    auto db = Open();
    db->Session().ClearLog();
    int32_t first = 0, second = 0;
    ASSERT_TRUE(db->NextAutoIncr("PARCELS", "GDO_GID", first));
    ASSERT_TRUE(db->NextAutoIncr("LABELS", "GDO_GID", second));
    EXPECT_EQ(first, 500);
    EXPECT_EQ(second, 501);
    std::vector<std::string> log;
    for (const dac::LoggedStatement& s : db->Session().Log()) log.push_back(s.sql);
    EXPECT_THAT(
        log, ElementsAre("Select GEOMEDIA_SEQ.NEXTVAL from DUAL", "Select GEOMEDIA_SEQ.NEXTVAL from DUAL"));
}

TEST_F(OracleRStore, WithoutMsgisThereIsNoTileComponent) {
    // With no component, the where clause is empty for any window.
    auto db = Open();
    EXPECT_FALSE(db->HasQT());
    EXPECT_EQ(db->GetQTWhere(0, 0, 1, 1), "");
}

TEST_F(OracleRStore, TheTileComponentAnswersTheWindowOverlapOnTheMerColumns) {
    // The arguments are read as (xmin, ymin, xmax, ymax): the upper-right columns are compared
    // with the minima and the lower-left columns with the maxima. Numbers are printed as given,
    // for example -12.5 and 340000.25. Nothing checks that ymin does not exceed ymax: here
    // 340000.25 is compared against 0.1.
    AddMsgis("MER_LLX");
    auto db = Open();
    ASSERT_TRUE(db->HasQT());
    EXPECT_EQ(db->GetQTWhere(-12.5, 340000.25, 1000, 0.1),
              "MER_URX >= -12.5 AND MER_LLX <= 1000 AND MER_URY >= 340000.25 AND MER_LLY <= 0.1");
}

TEST_F(OracleRStore, AComponentRefusingTheRowIsLeftOutAndConnectingSucceeds) {
    // With an empty lower-left X name, the component is dropped and OpenDatabase still returns
    // normally.
    AddMsgis("");
    auto db = Open();
    EXPECT_FALSE(db->HasQT());
}

TEST_F(OracleRStore, AFailedLoginNamesNoPassword) {
    // The wrong password "wrong-rel/pw#7" contains kPassword, so a message that echoed the
    // password it was given would also fail the check. FAIL() returns from the test body without
    // throwing, so it records a failure only when no exception is raised.
    ole::ComPtr<OracleRProbe> db = ole::MakeComObject<OracleRProbe>();
    try {
        db->OpenDatabase("GIS", ole::Variant(), ole::Variant(), ole::Variant(),
                         ole::Variant::FromString(std::string("gis/wrong-") + kPassword + "@" + kHost));
        FAIL() << "the login must fail";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), Not(HasSubstr(kPassword)));
    }
}

} // namespace
} // namespace qz
