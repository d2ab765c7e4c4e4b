// What the SQL Server database writes: the modification log and the temporal log
// procedure, transactions with the bind token, and the schema changes with their golden
// statements, including names that try to break out of their quotes.
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "foundation/coords/KoordinatensystemKatalog.h"
#include "foundation/geom/GeometryUtilities.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/DateTime.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using LogTest = SQLServerFixture;

// GetModifiedTableID is called twice for PARCELS. It must return the same id both times and leave
// only one row in GM_MODIFIEDTABLES, with the table's primary key column ID stored as KeyField1.
TEST_F(LogTest, ModifiedTablesAreRegisteredOnceAndLogRowsCarryTheSession) {
    Standard();
    auto db = Open();
    // ClearLog drops the statements logged while the database opened, so log[0] below is the first
    // lookup made by GetModifiedTableID.
    db->Connection().ClearLog();
    // The first call finds no row and inserts one. The second call only selects. Together with the
    // log insert below, the log therefore holds at least four statements.
    const int32_t id = db->GetModifiedTableID("PARCELS");
    EXPECT_EQ(db->GetModifiedTableID("PARCELS"), id);
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.GM_MODIFIEDTABLES"), "1");
    EXPECT_EQ(Ask("SELECT KeyField1 FROM dbo.GM_MODIFIEDTABLES WHERE TableName = 'PARCELS'"), "ID");
    // The caller passes only the type (2), the table id and the key "7". The database object fills
    // SESSIONID itself, and the check below expects 51 there.
    db->InsertModificationLog(2, id, "7");
    // Joining the columns with `||` lets one comparison check the whole logged row.
    EXPECT_EQ(Ask("SELECT Type || '/' || ModifiedTableId || '/' || SESSIONID || '/' || KeyValue1 FROM "
                  "dbo.GM_MODIFICATIONLOG"),
              "2/" + std::to_string(id) + "/51/7");
    const std::vector<std::string> log = Log(*db);
    ASSERT_GE(log.size(), 4u);
    // Statements are logged with their placeholders still in the text, and each bound value is
    // appended as " |name=value" by Shown.
    EXPECT_EQ(log[0], "SELECT ModifiedTableID from [dbo].[GM_MODIFIEDTABLES] where TableName = :TableName "
                      "|TableName=PARCELS");
    EXPECT_EQ(log[1],
              "INSERT INTO [dbo].[GM_MODIFIEDTABLES](TableName,KeyField1) Values(:TableName,:KeyField1) "
              "|TableName=PARCELS |KeyField1=ID");
    // ModifiedDate is bound to the current time, so only the part of the statement before that
    // parameter is compared.
    EXPECT_EQ(
        log.back().substr(0, log.back().find(" |ModifiedDate=")),
        "INSERT INTO [dbo].[GM_MODIFICATIONLOG] (Type,ModifiedTableId,SESSIONID,ModifiedDate,KeyValue1)\n"
        "VALUES (:Type,:ModifiedTableId,:SESSIONID,:ModifiedDate,:KeyValue1) |Type=2 |ModifiedTableId=" +
            std::to_string(id) + " |SESSIONID=51");
}

TEST_F(LogTest, AHostileKeyValueIsStoredAsItIs) {
    Standard();
    auto db = Open();
    // The key holds a quote, a closing parenthesis, a statement separator and a comment marker,
    // followed by 300 x's. It only arrives unchanged if it is bound as a parameter and not spliced
    // into the text.
    const std::string key = "7'); DELETE FROM dbo.GM_MODIFIEDTABLES; --" + std::string(300, 'x');
    const int32_t id = db->GetModifiedTableID("PARCELS");
    db->InsertModificationLog(1, id, key);
    EXPECT_EQ(Ask("SELECT KeyValue1 FROM dbo.GM_MODIFICATIONLOG"), key);
    // GM_MODIFIEDTABLES still has its single row, so the DELETE inside the key never ran.
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.GM_MODIFIEDTABLES"), "1");
}

TEST_F(LogTest, TheTemporalLogProcedureLogsUnderEachRegisteredView) {
    Standard();
    // The procedure is created in dbo. The row in OV_System.Orvada_Kennung registers the view
    // V_PARCELS for the table PARCELS.
    CreateLogProcedure(*admin_, "dbo");
    admin_->ExecSQL(
        "INSERT INTO OV_System.Orvada_Kennung VALUES ('dbo', 'V_PARCELS', 'Orvada_EditView/PARCELS/x')");
    auto db = Open();
    // The arguments are the table, its key field, type 3 and key value 42. The join below shows
    // the modification was registered under the view's name V_PARCELS, not under PARCELS.
    db->InsertModificationLogOV("PARCELS", "ID", "3", "42");
    EXPECT_EQ(
        Ask("SELECT m.TableName || '/' || m.KeyField1 || '/' || l.Type || '/' || l.SESSIONID || '/' || "
            "l.KeyValue1 FROM dbo.GM_MODIFICATIONLOG l JOIN dbo.GM_MODIFIEDTABLES m ON m.ModifiedTableID = "
            "l.ModifiedTableId"),
        "V_PARCELS/ID/3/51/42");
    // This write goes through EXEC of the stored procedure, whereas InsertModificationLog in the
    // first test issues a direct INSERT.
    EXPECT_TRUE(LogHolds(*db, "EXEC [dbo].[InsertModificationLog]"));
}

TEST_F(LogTest, DatesForStyle104AreWrittenDayMonthYearWhateverTheLocale) {
    Standard();
    auto db = Open();
    // Style 104 of CONVERT reads dd.mm.yyyy. DateToSQLStr builds that text itself, so 7 March 2024
    // becomes '07.03.2024' whatever the locale.
    EXPECT_EQ(db->DateToSQLStr(rtl::EncodeDate(2024, 3, 7)), "CONVERT(Date,'07.03.2024', 104)");
    // Day and month are padded to two digits and the year to four, so year 1 becomes '0001'.
    EXPECT_EQ(db->DateToSQLStr(rtl::EncodeDate(1, 1, 1)), "CONVERT(Date,'01.01.0001', 104)");
    // A day count outside the server's years is refused, not written with a fifth digit.
    EXPECT_ANY_THROW(db->DateToSQLStr(rtl::EncodeDate(9999, 12, 31) + 1.0));
}

class BindTokenTest : public SQLServerFixture {
protected:
    // The fixture's SetUp reads transactionEdit_. Setting it in the constructor makes SetUp write
    // cOV_TRANSACTIONEDIT as True before any database is opened.
    BindTokenTest() { transactionEdit_ = true; }
};

TEST_F(BindTokenTest, ATransactionStartsOnlyAfterTransactionEditAndHandsItsTokenToTheCallerAlone) {
    Standard();
    auto db = Open();
    // Before SetTransactionEdit(true) is called on the object, BeginTrans starts nothing and
    // leaves the bind token empty.
    db->BeginTrans();
    EXPECT_FALSE(db->Connection().InTransaction());
    EXPECT_TRUE(db->BindToken().empty());

    // The flag does not carry over from one call to the next. The CommitTrans below only commits
    // once the flag has been set again.
    db->SetTransactionEdit(true);
    db->BeginTrans();
    EXPECT_TRUE(db->Connection().InTransaction());
    const std::string token = db->BindToken();
    // Only the prefix of the server's token is fixed, so only the prefix is checked.
    EXPECT_EQ(token.substr(0, 4), "tok-");
    // Every logged statement is checked, parameters included, to prove the token is handed to the
    // caller and never written into the statement log.
    for (const dac::LoggedStatement& s : db->Connection().Log()) {
        EXPECT_EQ(Shown(s).find(token), std::string::npos) << Shown(s);
    }
    db->CommitTrans(); // without TransactionEdit: nothing
    EXPECT_TRUE(db->Connection().InTransaction());
    db->SetTransactionEdit(true);
    db->CommitTrans();
    EXPECT_FALSE(db->Connection().InTransaction());
    // Committing ends the transaction and clears the token too.
    EXPECT_TRUE(db->BindToken().empty());
}

TEST_F(BindTokenTest, ATokenTheServerDoesNotGiveFailsTheTransaction) {
    Standard();
    // The server now answers the bind-token script with an error, so the token request made inside
    // BeginTrans fails.
    admin_->StoreScriptError(sqlserver_catalog::kBindToken, "sp_getbindtoken: no transaction");
    auto db = Open();
    db->SetTransactionEdit(true);
    // raw_BeginTrans reports the failure as a failed HRESULT instead of throwing. Afterwards
    // neither the connection nor the database object counts as being in a transaction.
    EXPECT_TRUE(FAILED(db->raw_BeginTrans()));
    EXPECT_FALSE(db->Connection().InTransaction());
    EXPECT_FALSE(db->InTrans());
}

// ---- Schema changes.

class SchemaTest : public SQLServerFixture {
protected:
    // The GUID comes from the database's own coordinate-system array, looked up by code 31256, so
    // it is one the catalogue holds.
    std::string Guid(TSQLServer& db) { return SucheCSCode(db.CSArray(), 31256); }

    // A geometry field made as GeoMedia makes it: created, then given type and system.
    void AddGeometry(TSQLServer& db, TGTableDefQZ& def, const char* name, int32_t subType,
                     const std::string& cs) {
        ole::ComPtr<gdo::GField> created;
        // This follows the same order as the tests below: create the field, set its subtype, then
        // set the coordinate system. Setting the coordinate system is the step that changes the
        // schema, and it is also where an index failure surfaces.
        ASSERT_EQ(def.raw_CreateField(ole::Variant::FromString(name),
                                      ole::Variant::FromI2(gdo::GdoType::SpatialGeometry), ole::Variant(),
                                      created.out()),
                  S_OK);
        // raw_CreateField returns only the GDO interface, so the cast is needed to reach
        // TGFieldQZ's setters.
        auto* field = dynamic_cast<TGFieldQZ*>(created.get());
        ASSERT_EQ(field->put_SubType(subType), S_OK);
        // If this fails, the first error collected by the database is printed with it.
        ASSERT_EQ(field->put_CoordSystemGUID(ole::Variant::FromString(cs)), S_OK) << ErrorOf(db);
        // The field is appended to the definition only after put_CoordSystemGUID has already
        // changed the table.
        def.Fields()->Append(ole::ComPtr<TGFieldQZ>(field));
        (void)db;
    }
    static std::string ErrorOf(TSQLServer& db) {
        // Returns an empty string when no error was collected, otherwise the description of the
        // first error.
        if (db.Errors().Count() == 0) return {};
        ole::Bstr text;
        ole::OleCheck(db.Errors().At(0)->get_Description(text.out()));
        return text.utf8();
    }
    std::string Columns(const std::string& table) {
        // Returns the column names of a dbo table in table order, joined with commas.
        return Ask("SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "', 'dbo')");
    }
};

TEST_F(SchemaTest, AGeometryFieldOfAnyTypeGetsItsSideColumnsRowAndIndex) {
    Standard();
    // The last part of the connection string is "Z". The field is then registered with three
    // dimensions, GEOMETRYCOLLECTIONZ, and WriteZ set.
    auto db = Open(Connect("gis_user", "", "@Z"));
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    ASSERT_TRUE(streets);
    db->Connection().ClearLog();
    AddGeometry(*db, *streets, "Shape", GDOGeometryType::AnySpatial, Guid(*db));

    // The geometry column is stored as SHAPE in upper case, while the side columns keep the
    // field's own spelling Shape_OR, Shape_L and Shape_A.
    EXPECT_EQ(Columns("streets"), "street_no,label,opened,SHAPE,Shape_OR,Shape_L,Shape_A");
    // In the metadata row, the table, geometry column and key field are upper-cased: street_no
    // becomes STREET_NO. G_TABLE_NAME keeps "streets".
    EXPECT_EQ(
        Ask("SELECT F_TABLE_NAME || '/' || F_GEOMETRY_COLUMN || '/' || GEOMETRY_TYPE || '/' || SRID || '/' "
            "|| "
            "COORD_DIMENSION || '/' || VERSION || '/' || G_TABLE_NAME || '/' || GDO_ORIENTATION || '/' || "
            "GEOM_LENGTH || '/' || GEOM_AREA || '/' || QGIS_PKEY FROM dbo.GEOMETRY_COLUMNS WHERE "
            "F_TABLE_NAME = 'STREETS'"),
        "STREETS/SHAPE/GEOMETRYCOLLECTIONZ/31256/3/6/streets/Shape_OR/Shape_L/Shape_A/STREET_NO");
    const std::string index = Ask("SELECT definition FROM qz_spatial_index");
    // Only the index statement up to BOUNDING_BOX is compared, because the box values follow that
    // keyword.
    EXPECT_EQ(index.substr(0, index.find("BOUNDING_BOX")),
              "CREATE SPATIAL INDEX [SINDX_streets_Shape] ON [dbo].[streets]([Shape]) WITH (");
    TGeomProp prop;
    // GetGeomProp finds the field under the upper-case names used in the metadata row.
    ASSERT_TRUE(db->GetGeomProp("STREETS", "SHAPE", prop));
    EXPECT_EQ(prop.GeomTyp, GDOGeometryType::AnySpatial);
    EXPECT_EQ(prop.SRID, 31256);
    EXPECT_EQ(prop.Orientation, "Shape_OR");
    EXPECT_TRUE(prop.WriteZ);
    EXPECT_TRUE(LogHolds(*db, "ALTER TABLE [dbo].[streets] ADD [SHAPE] GEOMETRY"));
    EXPECT_TRUE(LogHolds(*db, "ALTER TABLE [dbo].[streets] ADD [Shape_OR] FLOAT"));
    EXPECT_TRUE(LogHolds(*db, "ALTER TABLE [dbo].[streets] ADD [Shape_L] FLOAT"));
}

TEST_F(SchemaTest, DroppingAGeometryFieldDropsItsIndexAndOwnSideColumnsButKeepsMeasures) {
    Standard();
    auto db = Open();
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    // A field named SHAPE gets the side columns SHAPE_OR, SHAPE_L and SHAPE_A.
    AddGeometry(*db, *streets, "SHAPE", GDOGeometryType::AnySpatial, Guid(*db));
    db->Connection().ClearLog();
    ASSERT_EQ(streets->Fields()->raw_Delete(ole::Bstr("SHAPE").get()), S_OK) << ErrorOf(*db);
    // Only the orientation column is dropped with the geometry. The length and area columns
    // SHAPE_L and SHAPE_A remain.
    EXPECT_EQ(Columns("streets"), "street_no,label,opened,SHAPE_L,SHAPE_A");
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'STREETS'"), "0");
    EXPECT_EQ(Ask("SELECT count(*) FROM qz_spatial_index"), "0");
    const std::vector<std::string> log = Log(*db);
    std::vector<std::string> writes;
    for (const std::string& s : log)
        if (s.rfind("SELECT", 0) != 0) writes.push_back(s);
    // The writes must come in this order: the index first, then the orientation column, then the
    // metadata row, and the geometry column last.
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "DROP INDEX [SINDX_streets_SHAPE] ON [dbo].[streets]",
                          "ALTER TABLE [dbo].[streets] DROP COLUMN [SHAPE_OR]",
                          "Delete from dbo.GEOMETRY_COLUMNS WHERE F_TABLE_SCHEMA = :F_TABLE_SCHEMA AND\n"
                          "F_TABLE_NAME = :F_TABLE_NAME AND\nF_GEOMETRY_COLUMN = :F_GEOMETRY_COLUMN "
                          "|F_TABLE_SCHEMA=dbo |F_TABLE_NAME=streets |F_GEOMETRY_COLUMN=SHAPE",
                          "ALTER TABLE [dbo].[streets] DROP COLUMN [SHAPE]"}))
        << ::testing::PrintToString(log);
}

// A new linear geometry field SHAPE of the table, its coordinate system still to be given.
ole::ComPtr<gdo::GField> NewLinearShape(TGTableDefQZ& table) {
    ole::ComPtr<gdo::GField> created;
    // EXPECT is used instead of ASSERT because gtest's fatal assertions need a function returning
    // void. If creation fails, created stays empty and the caller's ASSERT_TRUE(field) stops the
    // test.
    EXPECT_EQ(table.raw_CreateField(ole::Variant::FromString("SHAPE"),
                                    ole::Variant::FromI2(gdo::GdoType::SpatialGeometry), ole::Variant(),
                                    created.out()),
              S_OK);
    auto* field = dynamic_cast<TGFieldQZ*>(created.get());
    EXPECT_TRUE(field && field->put_SubType(GDOGeometryType::Linear) == S_OK);
    return created;
}

TEST_F(SchemaTest, AGeometryFieldWhoseIndexFailsLeavesTheTableAndMetadataAsTheyWere) {
    Standard();
    // This row takes the index name the new SHAPE field would get, so creating its spatial index
    // fails.
    admin_->ExecSQL(
        "INSERT INTO qz_spatial_index VALUES ('dbo', 'streets', 'SINDX_streets_SHAPE', 'label', 'x')");
    auto db = Open();
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    const ole::ComPtr<gdo::GField> created = NewLinearShape(*streets);
    auto* field = dynamic_cast<TGFieldQZ*>(created.get());
    ASSERT_TRUE(field);
    // The failure comes from put_CoordSystemGUID. The columns already added for the field must be
    // gone again afterwards, and no metadata row may remain.
    EXPECT_TRUE(FAILED(field->put_CoordSystemGUID(ole::Variant::FromString(Guid(*db)))));
    EXPECT_EQ(Columns("streets"), "street_no,label,opened");
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'STREETS'"), "0");
    TGeomProp prop;
    // A row of another geometry type would not fail this check. Only a linear SHAPE left behind
    // does.
    EXPECT_FALSE(db->GetGeomProp("streets", "SHAPE", prop) && prop.GeomTyp == GDOGeometryType::Linear);
}

// A coordinate system outside the catalogue has no SRID a geometry could be stored with: the
// field is refused naming the system, and nothing of it is made.
TEST_F(SchemaTest, AGeometryFieldWhoseCoordinateSystemIsNotInTheCatalogueIsRefused) {
    Standard();
    auto db = Open();
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    const ole::ComPtr<gdo::GField> created = NewLinearShape(*streets);
    auto* field = dynamic_cast<TGFieldQZ*>(created.get());
    ASSERT_TRUE(field);
    // This GUID is not in the catalogue, so no SRID can be found for it.
    const std::string unknown = "{00000000-1111-2222-3333-444444444444}";
    db->Connection().ClearLog();
    EXPECT_TRUE(FAILED(field->put_CoordSystemGUID(ole::Variant::FromString(unknown))));
    ole::ErrorText error;
    // TakeErrorText collects the error that the failed call set.
    EXPECT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Das Koordinatensystem ist nicht im Katalog: " + unknown);
    EXPECT_EQ(Columns("streets"), "street_no,label,opened");
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'STREETS'"), "0");
    EXPECT_EQ(Ask("SELECT count(*) FROM qz_spatial_index"), "0");
    TGeomProp prop;
    EXPECT_FALSE(db->GetGeomProp("STREETS", "SHAPE", prop) && prop.GeomTyp == GDOGeometryType::Linear);
}

TEST_F(SchemaTest, AGeometryFieldWithoutCoordinateSystemIsRefused) {
    Standard();
    auto db = Open();
    ole::ComPtr<TGTableDefQZ> streets = db->TableDefs().Find("streets");
    // The field is built directly and never given a coordinate system. CreateField reports this by
    // throwing, not with an HRESULT.
    TFieldBasicAtt att;
    att.Name = att.SourceField = "G2";
    att.SourceTable = "streets";
    att.FieldType = gdo::GdoType::SpatialGeometry;
    auto field = ole::MakeComObject<TGFieldQZ>(db.get(), nullptr, streets.get(), att);
    ASSERT_EQ(field->put_SubType(GDOGeometryType::Point), S_OK);
    EXPECT_THROW(db->CreateField(*streets, *field), std::exception);
    EXPECT_EQ(Columns("streets"), "street_no,label,opened");
}

TEST_F(SchemaTest, ANewTableWithAHostileNameIsCreatedUnderThatNameAndNothingElse) {
    Standard();
    // Table x exists beforehand so the test can check that it survives.
    admin_->ExecSQL("CREATE TABLE dbo.x (a INT)");
    auto db = Open();
    // The name closes the bracket quote and then adds a DROP for x. It is only harmless if every
    // "]" in it is doubled inside the brackets.
    const std::string name = "a]; DROP TABLE x; --";
    ole::ComPtr<gdo::GTableDef> made = db->CreateTableDef(ole::Variant::FromString(name));
    auto* def = dynamic_cast<TGTableDefQZ*>(made.get());
    ASSERT_TRUE(def);
    ole::ComPtr<gdo::GField> id, label;
    ASSERT_EQ(def->raw_CreateField(ole::Variant::FromString("ID"), ole::Variant::FromI2(gdo::GdoType::Long),
                                   ole::Variant(), id.out()),
              S_OK);
    // The label's name contains a single quote, and it is given a size of 10000.
    ASSERT_EQ(def->raw_CreateField(ole::Variant::FromString("L'abel"),
                                   ole::Variant::FromI2(gdo::GdoType::Text), ole::Variant::FromI4(10000),
                                   label.out()),
              S_OK);
    def->Fields()->Append(ole::ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(id.get())));
    def->Fields()->Append(ole::ComPtr<TGFieldQZ>(dynamic_cast<TGFieldQZ*>(label.get())));
    db->CreateTable();
    // x is still there, so the name created one table and nothing else.
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_list WHERE schema = 'dbo' AND name = 'x'"), "1");
    // The table can be found under the full hostile name. Its label column reads back as L'ABEL,
    // upper-cased with the quote kept.
    EXPECT_EQ(Ask("SELECT group_concat(name, ',') FROM pragma_table_info('" +
                  std::string("a]; DROP TABLE x; --") + "', 'dbo')"),
              "ID,L'ABEL");
}

TEST_F(SchemaTest, RecordCountsAndTableTestsQuoteHostileNames) {
    Standard();
    admin_->ExecSQL("CREATE TABLE dbo.x (a INT)");
    // In the admin's own statement the "]" is doubled inside the brackets, which is how T-SQL
    // quotes a closing bracket.
    admin_->ExecSQL("CREATE TABLE dbo.[a]]; DROP TABLE x; --] (id INT PRIMARY KEY)");
    admin_->ExecSQL("INSERT INTO dbo.[a]]; DROP TABLE x; --] VALUES (1), (2)");
    auto db = Open();
    // Lookup, record count, primary-key name and existence test all receive the raw name and must
    // quote it themselves.
    EXPECT_TRUE(db->TableDefs().Find("a]; DROP TABLE x; --"));
    EXPECT_EQ(db->GetTableRecordCount("a]; DROP TABLE x; --"), 2);
    EXPECT_EQ(db->GetPrimKeyFieldName("a]; DROP TABLE x; --"), "ID");
    // A different hostile name that is not a table yields false, and x still exists.
    EXPECT_FALSE(db->TableExists("x]; DROP TABLE x; --"));
    EXPECT_EQ(Ask("SELECT count(*) FROM pragma_table_list WHERE schema = 'dbo' AND name = 'x'"), "1");
}

TEST_F(SchemaTest, CreateTableDefRefusesWhenTheSchemaCannotChange) {
    // Standard is not run here, so only the log tables exist and dbo.GEOMETRY_COLUMNS is missing.
    CreateLogTables(*admin_, "dbo");
    auto db = Open(); // no dbo.GEOMETRY_COLUMNS
    ole::ComPtr<gdo::GTableDef> def;
    EXPECT_TRUE(FAILED(db->raw_CreateTableDef(ole::Variant::FromString("NEW"), def.out())));
    EXPECT_EQ(ErrorOf(*db), "Schemaänderungen sind nicht möglich!");
}

} // namespace
} // namespace qz::test
