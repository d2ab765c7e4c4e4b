// Schema changes of the object-model Oracle server: the DDL a new table sends, the rows it
// leaves in USER_SDO_GEOM_METADATA and the field mapping, the key sequence it numbers rows
// from, and a drop that fails leaving every registration in place.
#include "backends/oracle/GRecordSetOra.h"
#include "backends/oracle/OracleO.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/settings/ServerSettings.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/OracleConnection.h"
#include "platform/server/OracleDialect.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/backends/oracle/support/OracleSuite.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;

// Each test gets a fresh GIS store built from the parcel schema, plus a GPARAMETERS table in which
// Z values are off and the X minimum is set, plus an opened server object db_. The members are
// protected so that derived fixtures can use the same store, connection and helpers.
class OracleOSchemaTest : public test::OracleSuite {
protected:
    // The parameter rows are written before Open, so the results do not depend on when the server
    // reads its parameters.
    void SetUp() override {
        OracleSuite::SetUp();
        gis_ = test::NewOracleStore(test::kOraHost, "GIS");
        test::BuildParcelStore(*gis_);
        gis_->ExecSQL("CREATE TABLE GPARAMETERS (GPARAMETER VARCHAR2(64), GVALUE VARCHAR2(255))");
        // This row lists GPARAMETERS in GALIASTABLE under the name GParameters.
        gis_->ExecSQL("INSERT INTO GALIASTABLE VALUES ('GParameters', 'GPARAMETERS')");
        // With CreateZValues set to FALSE, a new geometry column gets only X and Y dimension
        // elements. The first test checks this by matching the closing parenthesis right after the
        // Y element.
        gis_->ExecSQL("INSERT INTO GPARAMETERS VALUES ('CreateZValues', 'FALSE')");
        // MINX reappears as the lower bound of the X dimension element. The other bounds in the
        // new table's metadata stay at plus or minus 999999999.
        gis_->ExecSQL("INSERT INTO GPARAMETERS VALUES ('MINX', '-1000.5')");
        db_ = Open();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: first the server object, then the store
        // connection, then the suite.
        db_.Reset();
        gis_.reset();
        OracleSuite::TearDown();
    }
    // Opens the GIS database as user gis on kOraHost, leaving the three optional OpenDatabase
    // arguments empty.
    ComPtr<TOracleO> Open() {
        ComPtr<TOracleO> db = ole::MakeComObject<TOracleO>();
        db->OpenDatabase("GIS", Variant(), Variant(), Variant(),
                         Login("gis", test::kOraPassword, test::kOraHost));
        return db;
    }
    // A new definition: an auto-increment key (primary), a text and an area geometry.
    void CreateTable(const std::string& name) {
        // CreateTableDef only builds a definition. The server sees nothing until the Append at the
        // end of this helper, as the pending-table test shows.
        ComPtr<gdo::GTableDef> def = db_->CreateTableDef(Variant::FromString(name));
        auto* tableDef = dynamic_cast<TGTableDefQZ*>(def.get());
        ASSERT_NE(tableDef, nullptr);
        // Creates a field through raw_CreateField and expects S_OK. It appends the concrete
        // TGFieldQZ to the definition and returns it, so the caller can still set attributes. A
        // size of 0 is used for types that have no length.
        const auto field = [&](const char* fieldName, int32_t type, int32_t size = 0) {
            ComPtr<gdo::GField> f;
            EXPECT_EQ(tableDef->raw_CreateField(Variant::FromString(fieldName), Variant::FromI4(type),
                                                Variant::FromI4(size), f.out()),
                      S_OK);
            ComPtr<TGFieldQZ> qz(dynamic_cast<TGFieldQZ*>(f.get()));
            tableDef->Fields()->Append(qz);
            return qz;
        };
        ComPtr<TGFieldQZ> key = field("ID", gdo::GdoType::Long);
        // The auto-increment attribute is what gives the table its key sequence
        // SEQ_<table>_<column> and its row in GORACLEFIELDMAPPING.
        key->put_Attributes(gdo::GdoAttribute::AutoIncrField | gdo::GdoAttribute::FixedField);
        field("BEZEICHNUNG", gdo::GdoType::Text, 40);
        ComPtr<TGFieldQZ> geometry = field("GEOMETRIE", gdo::GdoType::SpatialGeometry);
        // Subtype 2 reaches the ArcSDE package unchanged as GEOMETRY_TYPE 2.
        ASSERT_EQ(geometry->put_SubType(2), S_OK);
        // Both the SRID 31256 in USER_SDO_GEOM_METADATA and the coordinate system name passed as
        // CS_NAME come from this GUID.
        ASSERT_EQ(geometry->put_CoordSystemGUID(Variant::FromString(test::kOraCSGUID)), S_OK);
        ComPtr<gdo::GIndex> index;
        // The index is created without a name. The constraint in the DDL is still named
        // PK_<table>, as built by PrimaryKeyName.
        ASSERT_EQ(tableDef->raw_CreateIndex(Variant(), index.out()), S_OK);
        auto* primary = dynamic_cast<TGIndexQZ*>(index.get());
        primary->put_Primary(VARIANT_TRUE);
        primary->Fields()->Append(key);
        tableDef->Indexes()->Append(ComPtr<TGIndexQZ>(primary));
        // The log is cleared right before the Append, so it holds only the statements of the
        // table's creation. This is why the first test can read sent[0] as the CREATE TABLE.
        db_->Session().ClearLog();
        db_->TableDefs().Append(ComPtr<TGTableDefQZ>(tableDef));
    }
    // Returns each result row as its columns joined by "|", with a null shown as NULL.
    std::vector<std::string> Rows(const std::string& sql) { return test::QueryRows(*gis_, sql); }

    // servers_ is declared before gis_ and db_, so it is destroyed after both.
    test::ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> gis_;
    ComPtr<TOracleO> db_;
};

// Only the CREATE TABLE's position is pinned (first). The sequence, spatial index and metadata
// statements are checked with Contains, in any order after it.
TEST_F(OracleOSchemaTest, ANewTableSendsItsDdlAndRegistersGeometryAndSequence) {
    CreateTable("GEBAEUDE");
    std::vector<std::string> sent;
    for (const dac::LoggedStatement& s : db_->Session().Log()) sent.push_back(s.sql);
    // At least four statements are required: table, sequence, index and metadata. This also guards
    // the sent[0] access.
    ASSERT_GE(sent.size(), 4u);
    // Columns keep their definition order. Long becomes NUMBER(10,0), the 40-character text
    // becomes VARCHAR2(40), and the geometry becomes MDSYS.SDO_GEOMETRY. The primary key is an
    // inline constraint named PK_GEBAEUDE.
    EXPECT_EQ(sent[0], "CREATE TABLE GEBAEUDE\n(\nID NUMBER(10,0),\nBEZEICHNUNG VARCHAR2(40),\nGEOMETRIE "
                       "MDSYS.SDO_GEOMETRY,\nCONSTRAINT PK_GEBAEUDE PRIMARY KEY (ID)\n)");
    EXPECT_THAT(sent, Contains("CREATE SEQUENCE SEQ_GEBAEUDE_ID\nSTART WITH 1\nINCREMENT BY 1\nNOMAXVALUE\n"
                               "MINVALUE 1\nNOCYCLE\nCACHE 10\nORDER"));
    EXPECT_THAT(sent, Contains("Create Index GIDX_GEBAEUDE_GEOMETRIE\non GEBAEUDE(GEOMETRIE)\nIndexType is "
                               "MDSYS.SPATIAL_INDEX"));
    // The SRID from the coordinate system's name; no Z (switched off), the X bound from GPARAMETERS.
    EXPECT_THAT(Rows("SELECT TABLE_NAME, COLUMN_NAME, SRID FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = "
                     "'GEBAEUDE'"),
                ElementsAre("GEBAEUDE|GEOMETRIE|31256"));
    // The metadata insert carries the X element with MINX -1000.5 as its lower bound and the Y
    // element with the default bounds, both with tolerance 5e-06. It has no Z element.
    EXPECT_THAT(sent,
                Contains(::testing::HasSubstr("SDO_DIM_ELEMENT('X', -1000.5, 999999999, 5e-06)\n,"
                                              "SDO_DIM_ELEMENT('Y', -999999999, 999999999, 5e-06)\n)")));
    // The mapping row ties the auto-increment ID column of schema GIS to the sequence
    // SEQ_GEBAEUDE_ID in the same schema.
    EXPECT_THAT(Rows("SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, SEQUENCE_OWNER, SEQUENCE_NAME FROM "
                     "GORACLEFIELDMAPPING WHERE TABLE_NAME = 'GEBAEUDE'"),
                ElementsAre("GIS|GEBAEUDE|ID|4|GIS|SEQ_GEBAEUDE_ID"));

    // The new table takes rows at once, numbered from its sequence.
    ComPtr<gdo::GRecordset> opened =
        db_->OpenRecordset("GEBAEUDE", Variant(), Variant(), Variant(), Variant(), Variant());
    // OpenRecordset returns the interface. The object is a TGRecordSetQZ, which is cast down to
    // the DAC recordset to reach AddNew, Update and LastEditError.
    auto* rs = static_cast<TGRecordSetDAC*>(static_cast<TGRecordSetQZ*>(opened.get()));
    // AddNew fills ID at once from the sequence. Because of START WITH 1, the first row gets 1.
    rs->AddNew();
    // Looks a field up by name in the recordset's own field list.
    const auto at = [&](const char* name) {
        return rs->Fields()->At(std::size_t(rs->Fields()->IndexOfName(name)));
    };
    EXPECT_EQ(VarAlsInteger(at("ID")->GetValue()), 1);
    at("BEZEICHNUNG")->SetValue(Variant::FromString("Haus"));
    at("GEOMETRIE")
        ->SetValue(StringAlsVarByteArray(test::blob::Polygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}})));
    rs->Update();
    // An empty LastEditError means the Update reached the table; the following row check confirms
    // it.
    EXPECT_EQ(rs->LastEditError(), "");
    // GEOMETRIE IS NOT NULL yields 1, so "1|Haus|1" shows that the key, the text and a geometry
    // were all stored.
    EXPECT_THAT(Rows("SELECT ID, BEZEICHNUNG, GEOMETRIE IS NOT NULL FROM GEBAEUDE"), ElementsAre("1|Haus|1"));
}

// The name builders are static and need no connection. Each result must fit Oracle's 30-character
// identifier limit. Example: "SEQ_" plus the 28-character table name is 32 characters, so the
// table part is cut to 26, giving SEQ_A_TABLE_NAME_OF_28_CHARACT. PK_ keeps 27 characters of the
// table name.
TEST_F(OracleOSchemaTest, BuiltNamesStayWithinThirtyCharacters) {
    const struct {
        const char* table;
        const char* column;
        const char* index;
        const char* sequence;
        const char* key;
    } cases[] = {
        {"A_TABLE_NAME_OF_28_CHARACTER", "GEOMETRY", "GIDX_A_TABLE_NAME_OF__",
         "SEQ_A_TABLE_NAME_OF_28_CHARACT", "PK_A_TABLE_NAME_OF_28_CHARACTE"},
        {"SHORT", "GEOM", "GIDX_SHORT_GEOM", "SEQ_SHORT_GEOM", "PK_SHORT"},
    };
    // For the index name only a prefix is fixed: 22 characters for the long table, the full name
    // for SHORT. What follows the prefix is left open, but it must keep the length within 30.
    for (const auto& c : cases) {
        const std::string index = TOracleO::GeomIndexName(c.table, c.column);
        EXPECT_LE(index.size(), 30u) << c.table;
        EXPECT_EQ(index.substr(0, std::string(c.index).size()), c.index) << c.table;
        EXPECT_EQ(TOracleO::KeySequenceName(c.table, c.column), c.sequence) << c.table;
        EXPECT_EQ(TOracleO::PrimaryKeyName(c.table), c.key) << c.table;
    }
    // Two long names that share their start get two indexes.
    EXPECT_NE(TOracleO::GeomIndexName("A_TABLE_NAME_OF_28_CHARACTER", "GEOMETRY1"),
              TOracleO::GeomIndexName("A_TABLE_NAME_OF_28_CHARACTER", "GEOMETRY2"));
}

// The rename makes DROP TABLE fail. Because the metadata row, the field mapping and its sequence
// entry all survive, the table is dropped before any registration is removed.
TEST_F(OracleOSchemaTest, DropTableDropsTheTableFirstAndAFailedDropTouchesNoMetadata) {
    CreateTable("GEBAEUDE");
    ComPtr<TGTableDefQZ> def = db_->TableDefs().Find("GEBAEUDE");
    ASSERT_TRUE(def);
    // Another session renamed the table: the drop fails.
    gis_->ExecSQL("ALTER TABLE GEBAEUDE RENAME TO GEBAEUDE_ALT");
    // DropTable reports the failure by throwing, not through a return code.
    EXPECT_THROW(db_->DropTable(*def), std::exception);
    EXPECT_EQ(Rows("SELECT COLUMN_NAME FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = 'GEBAEUDE'").size(),
              1u);
    EXPECT_EQ(Rows("SELECT COLUMN_NAME FROM GORACLEFIELDMAPPING WHERE TABLE_NAME = 'GEBAEUDE'").size(), 1u);
    EXPECT_EQ(Rows("SELECT SEQUENCE_NAME FROM GORACLEFIELDMAPPING WHERE TABLE_NAME = 'GEBAEUDE'").size(), 1u);

    // The same definition object is dropped again once the table has its old name back.
    gis_->ExecSQL("ALTER TABLE GEBAEUDE_ALT RENAME TO GEBAEUDE");
    db_->DropTable(*def);
    EXPECT_TRUE(Rows("SELECT COLUMN_NAME FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = 'GEBAEUDE'").empty());
    EXPECT_TRUE(Rows("SELECT COLUMN_NAME FROM GORACLEFIELDMAPPING WHERE TABLE_NAME = 'GEBAEUDE'").empty());
    // CAT lists both tables and sequences, so a single query checks that the table and its key
    // sequence are both gone.
    EXPECT_TRUE(
        Rows("SELECT TABLE_NAME FROM CAT WHERE TABLE_NAME IN ('GEBAEUDE', 'SEQ_GEBAEUDE_ID')").empty());
}

// GIDX_PARCELS is a spatial index on GEOMETRY whose name begins like the names built for PARCELS'
// columns. Unregistering GEOM2 must drop GEOM2's own index and leave this one in place.
TEST_F(OracleOSchemaTest, UnregisteringAColumnDropsOnlyItsOwnIndex) {
    gis_->ExecSQL("ALTER TABLE PARCELS ADD (GEOM2 MDSYS.SDO_GEOMETRY)");
    gis_->ExecSQL("CREATE INDEX GIDX_PARCELS ON PARCELS(GEOMETRY) INDEXTYPE IS MDSYS.SPATIAL_INDEX");
    db_->RegisterGeomColumn("PARCELS", "GEOM2", 0, {{"X", 0, 1, 0.1}, {"Y", 0, 1, 0.1}});
    db_->UnregisterGeomColumn("PARCELS", "GEOM2");
    // This lists the columns of every domain index on PARCELS. Only GEOMETRY may remain.
    EXPECT_THAT(Rows("SELECT b.COLUMN_NAME FROM ALL_INDEXES a, ALL_IND_COLUMNS b WHERE a.INDEX_NAME = "
                     "b.INDEX_NAME AND a.INDEX_TYPE = 'DOMAIN' AND b.TABLE_NAME = 'PARCELS'"),
                ElementsAre("GEOMETRY"));
}

// An index the server will not drop does not keep its column's metadata row: the row goes,
// the failure is reported, and the column can be registered again.
TEST_F(OracleOSchemaTest, AnIndexThatCannotBeDroppedStillLetsTheMetadataRowGo) {
    // The same dimensions are used for the first registration and for registering again after the
    // failure.
    const std::vector<TOracleO::TDimElement> dims = {{"X", 0, 1, 0.1}, {"Y", 0, 1, 0.1}};
    gis_->ExecSQL("ALTER TABLE PARCELS ADD (GEOM2 MDSYS.SDO_GEOMETRY)");
    db_->RegisterGeomColumn("PARCELS", "GEOM2", 0, dims);
    // The catalogue shows the column's index under a name longer than a drop may name.
    gis_->ExecSQL("UPDATE main.qz_spatial_index SET index_name = 'GIDX_PARCELS_GEOM2_RENAMED_BEYOND_30' "
                  "WHERE column_name = 'GEOM2'");
    // The failed index drop is reported as an exception.
    EXPECT_THROW(db_->UnregisterGeomColumn("PARCELS", "GEOM2"), std::exception);
    const char* row = "SELECT COLUMN_NAME FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = 'PARCELS' AND "
                      "COLUMN_NAME = 'GEOM2'";
    // The metadata row is gone even though the index drop failed.
    EXPECT_TRUE(Rows(row).empty());
    // Registering again must not clash with any leftover metadata row.
    EXPECT_NO_THROW(db_->RegisterGeomColumn("PARCELS", "GEOM2", 0, dims));
    // Exactly one metadata row exists after registering again.
    EXPECT_THAT(Rows(row), ElementsAre("GEOM2"));
}

// A new table pending (defined, not yet appended) holds back the changes of its own fields
// only, which its CREATE TABLE makes: a field added to another table, or another table's
// geometry registered again, is changed at once.
TEST_F(OracleOSchemaTest, APendingNewTableHoldsBackOnlyItsOwnFieldChanges) {
    // GEBAEUDE is created and appended first, so it exists on the server while SCHUPPEN is only
    // defined.
    CreateTable("GEBAEUDE");
    ComPtr<TGTableDefQZ> other = db_->TableDefs().Find("GEBAEUDE");
    ASSERT_TRUE(other);
    ComPtr<gdo::GTableDef> pending = db_->CreateTableDef(Variant::FromString("SCHUPPEN"));
    auto* pendingDef = dynamic_cast<TGTableDefQZ*>(pending.get());
    ASSERT_NE(pendingDef, nullptr);

    ComPtr<gdo::GField> added;
    // A field created on an appended table is added to the server table at once, without a
    // separate Append.
    ASSERT_EQ(other->raw_CreateField(Variant::FromString("ZUSATZ"), Variant::FromI4(gdo::GdoType::Text),
                                     Variant::FromI4(20), added.out()),
              S_OK);
    EXPECT_THAT(Rows("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'GEBAEUDE' AND "
                     "COLUMN_NAME = 'ZUSATZ'"),
                ElementsAre("ZUSATZ"));

    // The geometry is the third field (index 2), after ID and BEZEICHNUNG, as CreateTable appends
    // them.
    ComPtr<TGFieldQZ> geometry = other->Fields()->At(2);
    ASSERT_EQ(geometry->Name(), "GEOMETRIE");
    // The log is cleared so the check below sees only the statements of ModifyField.
    db_->Session().ClearLog();
    db_->ModifyField(*other, *geometry);
    bool registered = false;
    for (const auto& entry : db_->Session().Log())
        registered = registered || entry.sql.rfind("insert into USER_SDO_GEOM_METADATA", 0) == 0;
    EXPECT_TRUE(registered);

    // The pending table's own field waits for the table.
    ComPtr<gdo::GField> own;
    ASSERT_EQ(pendingDef->raw_CreateField(Variant::FromString("NAME"), Variant::FromI4(gdo::GdoType::Text),
                                          Variant::FromI4(20), own.out()),
              S_OK);
    pendingDef->Fields()->Append(ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(own.get())));
    // Creating and appending the field has not created SCHUPPEN; its column waits for the table's
    // own CREATE TABLE.
    EXPECT_TRUE(Rows("SELECT TABLE_NAME FROM CAT WHERE TABLE_NAME = 'SCHUPPEN'").empty());
    db_->TableDefs().Append(ComPtr<TGTableDefQZ>(pendingDef));
    // After the Append, SCHUPPEN exists with the single column NAME.
    EXPECT_THAT(Rows("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'SCHUPPEN'"),
                ElementsAre("NAME"));
}

// A field added to a table that exists: one ALTER TABLE, whichever order the geometry
// field's type and coordinate system come in.
struct AddFieldCase {
    const char* name;
    int32_t type;
    // Only read when type is SpatialGeometry; it chooses whether the subtype or the coordinate
    // system is set first.
    bool subTypeFirst; // geometry only
};
// gtest prints a parameter through this overload, so failure messages show the case name.
void PrintTo(const AddFieldCase& c, std::ostream* os) {
    *os << c.name;
}

class OracleOAddField : public OracleOSchemaTest, public ::testing::WithParamInterface<AddFieldCase> {};

// The field is created on the existing PARCELS table with no size. For a geometry, subtype and
// coordinate system are set afterwards in either order, then the subtype once more. Exactly one
// ALTER TABLE may appear in the log.
TEST_P(OracleOAddField, AddsTheColumnOnceAndRegistersAGeometry) {
    const AddFieldCase& c = GetParam();
    ComPtr<TGTableDefQZ> def = db_->TableDefs().Find("PARCELS");
    ASSERT_TRUE(def);
    db_->Session().ClearLog();
    ComPtr<gdo::GField> created;
    ASSERT_EQ(def->raw_CreateField(Variant::FromString("ZUSATZ"), Variant::FromI4(c.type), Variant(),
                                   created.out()),
              S_OK);
    const bool geometry = c.type == gdo::GdoType::SpatialGeometry;
    if (geometry) {
        // ASSERT_EQ needs a function returning void, hence the lambdas. A failing assertion ends
        // only the lambda, not the test.
        const auto subType = [&] { ASSERT_EQ(created->put_SubType(2), S_OK); };
        const auto cs = [&] {
            ASSERT_EQ(created->put_CoordSystemGUID(Variant::FromString(test::kOraCSGUID)), S_OK);
        };
        if (c.subTypeFirst) {
            subType();
            cs();
        } else {
            cs();
            subType();
        }
        // Set again: nothing more is created.
        subType();
    }
    std::vector<std::string> alters;
    for (const auto& entry : db_->Session().Log())
        if (entry.sql.rfind("ALTER TABLE", 0) == 0) alters.push_back(entry.sql);
    EXPECT_EQ(alters.size(), 1u) << ::testing::PrintToString(alters);
    EXPECT_THAT(
        Rows("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'PARCELS' AND COLUMN_NAME = "
             "'ZUSATZ'"),
        ElementsAre("ZUSATZ"));
    // A metadata row exists only for the geometry cases; the text field gets none.
    EXPECT_EQ(Rows("SELECT COLUMN_NAME FROM USER_SDO_GEOM_METADATA WHERE TABLE_NAME = 'PARCELS' AND "
                   "COLUMN_NAME = 'ZUSATZ'")
                  .size(),
              geometry ? 1u : 0u);
}

// Each instance is named after its case, e.g.
// ExistingTable/OracleOAddField.AddsTheColumnOnceAndRegistersAGeometry/Text.
INSTANTIATE_TEST_SUITE_P(
    ExistingTable, OracleOAddField,
    ::testing::Values(AddFieldCase{"GeometrySubTypeThenCoordSystem", gdo::GdoType::SpatialGeometry, true},
                      AddFieldCase{"GeometryCoordSystemThenSubType", gdo::GdoType::SpatialGeometry, false},
                      AddFieldCase{"Text", gdo::GdoType::Text, false}),
    [](const ::testing::TestParamInfo<AddFieldCase>& i) { return std::string(i.param.name); });

// ---- ArcSDE registration: the package's procedures write each call into a table of the
// user's schema, so the calls the server makes can be read back in order.

class OracleOSDETest : public OracleOSchemaTest {
protected:
    // Every ArcSDE package procedure is stored as an insert into SDE_CALLS. NR is the current row
    // count plus one, so ordering by NR gives the order of the calls.
    void SetUp() override {
        OracleOSchemaTest::SetUp();
        gis_->ExecSQL("CREATE TABLE SDE_CALLS (NR NUMBER(10), PROC VARCHAR2(30), P0 VARCHAR2(255), "
                      "P1 VARCHAR2(255), P2 VARCHAR2(255), P3 VARCHAR2(255), P4 VARCHAR2(255))");
        using dac::FieldKind;
        // Builds the column list P0 to P4 and binds the declared parameters by name, filling the
        // rest with NULL. Example: Delete_Metadata with one parameter gives ", P0, P1, P2, P3, P4"
        // and ", :TABLE_NAME, NULL, NULL, NULL, NULL".
        const auto store = [&](const char* proc, const std::vector<dac::Param>& declared) {
            std::string names, values;
            for (std::size_t i = 0; i < 5; ++i) {
                names += ", P" + std::to_string(i);
                values += i < declared.size() ? ", :" + declared[i].Name() : std::string(", NULL");
            }
            // Registers the statement the store runs when the server calls the package procedure
            // under this qualified name.
            gis_->StoreProcedure(std::string("SDE.Orvada_SDE_Utilities.") + proc, declared,
                                 {"INSERT INTO SDE_CALLS (NR, PROC" + names +
                                  ") VALUES ((SELECT COUNT(*) + 1 FROM SDE_CALLS), '" + proc + "'" + values +
                                  ")"});
        };
        store("Delete_Metadata", {dac::Param("TABLE_NAME", FieldKind::String)});
        store("Insert_Feature",
              {dac::Param("TABLE_NAME", FieldKind::String), dac::Param("GEOMETRY_COLUMN", FieldKind::String),
               dac::Param("ANNOTATION", FieldKind::String), dac::Param("GEOMETRY_TYPE", FieldKind::Integer),
               dac::Param("CS_NAME", FieldKind::String)});
        store("Insert_FeatureKey",
              {dac::Param("TABLE_NAME", FieldKind::String), dac::Param("COLUMN_NAME", FieldKind::String),
               dac::Param("DESCRIPTION", FieldKind::String)});
    }
    // A null value only deletes the row. Any other value replaces it, so each call leaves at most
    // one DoSDEMetadata row.
    void Switch(const char* value) {
        gis_->ExecSQL("DELETE FROM GPARAMETERS WHERE GPARAMETER = 'DoSDEMetadata'");
        if (value)
            gis_->ExecSQL(std::string("INSERT INTO GPARAMETERS VALUES ('DoSDEMetadata', '") + value + "')");
    }
    // One string per call: the procedure name and P0 to P4 joined by "|", in call order.
    std::vector<std::string> Calls() {
        return Rows("SELECT PROC, P0, P1, P2, P3, P4 FROM SDE_CALLS ORDER BY NR");
    }
    // Lets a test check only the calls made after this point.
    void ClearCalls() { gis_->ExecSQL("DELETE FROM SDE_CALLS"); }
    // Creates a field with no size and returns it without appending it; the caller decides where
    // it goes.
    ComPtr<TGFieldQZ> NewField(TGTableDefQZ& def, const char* name, int32_t type) {
        ComPtr<gdo::GField> f;
        EXPECT_EQ(def.raw_CreateField(Variant::FromString(name), Variant::FromI4(type), Variant(), f.out()),
                  S_OK);
        return ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(f.get()));
    }
};

// The name the package receives as CS_NAME for the coordinate system of test::kOraCSGUID.
constexpr const char* kCSName = "EPSG:31256 MGI / Austria GK East";

struct SDESwitchCase {
    const char* name;
    const char* value; // GPARAMETERS' DoSDEMetadata; null: no such row
    bool on;
};
void PrintTo(const SDESwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class OracleOSDESwitch : public OracleOSDETest, public ::testing::WithParamInterface<SDESwitchCase> {};

// When the switch is on, the order is: the old metadata is deleted first, then the feature is
// inserted with its geometry column, no annotation, subtype 2 and the coordinate system name, then
// the primary key with its description.
TEST_P(OracleOSDESwitch, ANewTableIsRegisteredWithItsGeometryAndKeyOnlyWhenSwitchedOn) {
    Switch(GetParam().value);
    CreateTable("GEBAEUDE");
    if (GetParam().on)
        EXPECT_THAT(Calls(), ElementsAre("Delete_Metadata|GEBAEUDE|NULL|NULL|NULL|NULL",
                                         std::string("Insert_Feature|GEBAEUDE|GEOMETRIE|NULL|2|") + kCSName,
                                         "Insert_FeatureKey|GEBAEUDE|ID|Primärschlüssel|NULL|NULL"));
    else
        EXPECT_THAT(Calls(), ::testing::IsEmpty());
}

// TRUE and true both switch registration on. FALSE, 1 and a missing row all leave it off.
INSTANTIATE_TEST_SUITE_P(
    Cases, OracleOSDESwitch,
    ::testing::Values(SDESwitchCase{"Upper", "TRUE", true}, SDESwitchCase{"Lower", "true", true},
                      SDESwitchCase{"Off", "FALSE", false}, SDESwitchCase{"OtherText", "1", false},
                      SDESwitchCase{"Missing", nullptr, false}),
    [](const ::testing::TestParamInfo<SDESwitchCase>& i) { return std::string(i.param.name); });

// Registering a geometry again repeats the full sequence of a new table. Dropping the table only
// deletes the metadata.
TEST_F(OracleOSDETest, AReRegisteredGeometryAndADroppedTableReachThePackage) {
    Switch("TRUE");
    CreateTable("GEBAEUDE");
    ComPtr<TGTableDefQZ> def = db_->TableDefs().Find("GEBAEUDE");
    ASSERT_TRUE(def);

    // A geometry column registered again (its coordinate system changed): the feature again
    // with that column, then every key.
    ClearCalls();
    ComPtr<TGFieldQZ> geometry = def->Fields()->At(2);
    ASSERT_EQ(geometry->Name(), "GEOMETRIE");
    db_->ModifyField(*def, *geometry);
    EXPECT_THAT(Calls(), ElementsAre("Delete_Metadata|GEBAEUDE|NULL|NULL|NULL|NULL",
                                     std::string("Insert_Feature|GEBAEUDE|GEOMETRIE|NULL|2|") + kCSName,
                                     "Insert_FeatureKey|GEBAEUDE|ID|Primärschlüssel|NULL|NULL"));

    ClearCalls();
    db_->DropTable(*def);
    EXPECT_THAT(Calls(), ElementsAre("Delete_Metadata|GEBAEUDE|NULL|NULL|NULL|NULL"));
}

// A table with neither geometry nor key gets Insert_Feature with no column, GEOMETRY_TYPE -1 and
// no coordinate system, and no Insert_FeatureKey call.
TEST_F(OracleOSDETest, ATableWithoutGeometryIsAFeatureWithoutOne) {
    Switch("TRUE");
    ComPtr<gdo::GTableDef> created = db_->CreateTableDef(Variant::FromString("EIGENTUEMER"));
    auto* def = dynamic_cast<TGTableDefQZ*>(created.get());
    ASSERT_NE(def, nullptr);
    def->Fields()->Append(NewField(*def, "NAME", gdo::GdoType::Text));
    db_->TableDefs().Append(ComPtr<TGTableDefQZ>(def));
    EXPECT_THAT(Calls(), ElementsAre("Delete_Metadata|EIGENTUEMER|NULL|NULL|NULL|NULL",
                                     "Insert_Feature|EIGENTUEMER|NULL|NULL|-1|NULL"));
}

// Delete_Metadata now writes into a table that does not exist. CreateTable still succeeds and the
// other two calls are recorded. A failing Insert_FeatureKey, in contrast, makes the table creation
// throw.
TEST_F(OracleOSDETest, AFailingDeleteIsSwallowedAndAFailingInsertReported) {
    Switch("TRUE");
    gis_->StoreProcedure("SDE.Orvada_SDE_Utilities.Delete_Metadata",
                         {dac::Param("TABLE_NAME", dac::FieldKind::String)},
                         {"INSERT INTO NO_SUCH_TABLE VALUES (:TABLE_NAME)"});
    CreateTable("GEBAEUDE");
    EXPECT_THAT(Calls(), ElementsAre(std::string("Insert_Feature|GEBAEUDE|GEOMETRIE|NULL|2|") + kCSName,
                                     "Insert_FeatureKey|GEBAEUDE|ID|Primärschlüssel|NULL|NULL"));

    gis_->StoreProcedure("SDE.Orvada_SDE_Utilities.Insert_FeatureKey",
                         {dac::Param("TABLE_NAME", dac::FieldKind::String)},
                         {"INSERT INTO NO_SUCH_TABLE VALUES (:TABLE_NAME)"});
    // SCHUPPEN is used because GEBAEUDE already exists on the server.
    EXPECT_ANY_THROW(CreateTable("SCHUPPEN"));
}

} // namespace
} // namespace qz
