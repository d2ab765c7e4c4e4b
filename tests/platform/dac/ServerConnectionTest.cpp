// The server stand-in: schemas, the statement log, scripted catalogue answers, stored
// procedures with output parameters, object values, and loud failure.
#include "platform/dac/ServerConnection.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::dac {
namespace {

using ::testing::HasSubstr;

class ServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two attached schemas are what let names such as dbo.GM_MODIFIEDTABLES and
        // OV_System.PARCELS in the tests below resolve.
        server.AttachSchema("dbo");
        server.AttachSchema("OV_System");
        server.Connect();
        server.ExecSQL(
            "CREATE TABLE dbo.GM_MODIFIEDTABLES (ModifiedTableID INTEGER PRIMARY KEY, TableName TEXT, "
            "KeyField1 TEXT)");
        // Drops the CREATE TABLE from the log, so that Log()[0] in every test is that test's own
        // first statement.
        server.ClearLog();
    }
    test::TempFolder dir;
    // Members are built in declaration order, so dir exists before its File() path is handed to
    // the server.
    ServerConnection server{dir.File("server.sqlite")};
};

// A parameterised SELECT is logged with its parameter name and value; the Append and Post that
// follow are logged as the INSERT they turn into.
TEST_F(ServerConnectionTest, SchemasNameTablesAndTheLogKeepsEveryStatement) {
    Query q(server);
    q.SQL().Add("SELECT * from dbo.GM_MODIFIEDTABLES where TableName = :1");
    q.ParamByName("1").SetAsString("dbo.Parcels");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    // Names the table that Post writes the appended row into.
    q.SetUpdatingTable("dbo.GM_MODIFIEDTABLES");
    q.Append();
    q.FieldByName("TableName").SetAsString("dbo.Parcels");
    q.Post();
    // ModifiedTableID was never set; after Post it reads back 1, the key the empty table handed
    // out.
    EXPECT_EQ(q.FieldByName("ModifiedTableID").AsInteger(), 1);

    // Exactly two entries: the Open's SELECT and the Post's INSERT.
    ASSERT_EQ(server.Log().size(), 2u);
    EXPECT_EQ(server.Log()[0].sql, "SELECT * from dbo.GM_MODIFIEDTABLES where TableName = :1");
    EXPECT_EQ(server.Log()[0].params,
              (std::vector<std::pair<std::string, std::string>>{{"1", "dbo.Parcels"}}));
    // Only TableName was set, so the INSERT lists that column alone under parameter :p1, with
    // schema and table quoted as separate parts.
    EXPECT_EQ(server.Log()[1].sql, R"(INSERT INTO "dbo"."GM_MODIFIEDTABLES" ("TableName") VALUES (:p1))");
}

TEST_F(ServerConnectionTest, ScriptedCatalogueQueryAnswersItsRows) {
    ScriptedAnswer columns;
    // Only the first column gives its kind and size (String, 128); the other two leave both open.
    columns.columns = {{"TABLE_SCHEMA", FieldKind::String, 128}, {"TABLE_NAME"}, {"COLUMN_NAME"}};
    columns.rows = {{DbValue::Text("dbo"), DbValue::Text("Parcels"), DbValue::Text("GEOM")},
                    {DbValue::Text("dbo"), DbValue::Text("Roads"), DbValue::Text("SHAPE")}};
    const char* text = "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                       "TABLE_SCHEMA = 'dbo' "
                       "AND (DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')";
    // Registers the answer for this text, so the statement never reaches SQLite, which has no
    // INFORMATION_SCHEMA.
    server.Script(text, columns);

    Query q(server);
    // Sent over several lines and in another letter case, it still finds its answer.
    q.SQL().Add("select TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME");
    q.SQL().Add("FROM INFORMATION_SCHEMA.COLUMNS WHERE");
    q.SQL().Add("TABLE_SCHEMA = 'dbo' AND");
    q.SQL().Add("(DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Fields(0).DataType(), FieldKind::String);
    EXPECT_EQ(q.Fields(0).Size(), 128);
    EXPECT_EQ(q.Fields(1).DataType(), FieldKind::Memo) << "a kind left open comes from the first value";
    q.Last();
    EXPECT_EQ(q.FieldByName("COLUMN_NAME").AsString(), "SHAPE");
    // The log keeps the text as it was sent, with its line breaks and lower-case select, not the
    // scripted form.
    EXPECT_EQ(server.Log().back().sql, q.SQL().Text());

    // A script can also be a function, called with the statement's parameters each time it runs.
    server.Script("SELECT @@SPID AS 'ID', SYSTEM_USER AS 'Login Name', USER AS 'User Name'",
                  [](const ParamList&) {
                      ScriptedAnswer a;
                      a.columns = {{"ID", FieldKind::SmallInt}, {"Login Name"}, {"User Name"}};
                      a.rows = {{DbValue::Int(57), DbValue::Text("sa"), DbValue::Text("dbo")}};
                      return a;
                  });
    Query spid(server);
    spid.SQL().Add("SELECT @@SPID AS 'ID', SYSTEM_USER AS 'Login Name', USER AS 'User Name'");
    spid.Open();
    EXPECT_EQ(spid.Fields(0).AsInteger(), 57);
    // A column scripted as SmallInt carries a VT_I2 variant, not just an integer value.
    EXPECT_EQ(spid.Fields(0).Value().vt, VT_I2);
}

TEST_F(ServerConnectionTest, StoredProcedureFillsItsOutputParameters) {
    // The parameters the server reports for the procedure: the result at index 0, one input at 1
    // and three outputs at 2 to 4.
    std::vector<Param> declared = {
        Param("@RETURN_VALUE", FieldKind::Integer, ParamDirection::Result),
        Param("@Schema", FieldKind::String),
        Param("@Von_Datum", FieldKind::DateTime, ParamDirection::Output),
        Param("@Von_AZ", FieldKind::String, ParamDirection::Output),
        Param("@Projekt", FieldKind::Integer, ParamDirection::Output),
    };
    std::string seenSchema;
    // The callback sees the caller's input at index 1 and writes the outputs that ExecProc copies
    // back into proc's parameters.
    server.ScriptProcedure("OV_System.GetMetadata", declared, [&](ParamList& p) {
        seenSchema = p.Items(1).AsString();
        p.Items(2).SetAsDateTime(45554.0);
        p.Items(3).SetAsString("AZ-7");
        p.Items(4).SetAsInteger(12);
        return ScriptedAnswer{};
    });

    StoredProc proc(server);
    proc.SetStoredProcName("OV_System.GetMetadata");
    // SetStoredProcName alone fills the five parameters, taken from the declared list above.
    ASSERT_EQ(proc.Params().Count(), 5u) << "the parameters come from the server";
    // The type is set again before Prepare; the value is only set after Prepared() holds, and the
    // callback still sees it.
    proc.Params().Items(1).SetDataType(FieldKind::String);
    proc.Prepare();
    EXPECT_TRUE(proc.Prepared());
    proc.Params().Items(1).SetAsString("dbo");
    proc.ExecProc();
    EXPECT_EQ(seenSchema, "dbo");
    EXPECT_DOUBLE_EQ(proc.ParamByName("@Von_Datum").AsDateTime(), 45554.0);
    EXPECT_EQ(proc.Params().Items(3).AsString(), "AZ-7");
    EXPECT_EQ(proc.Params().Items(4).AsInteger(), 12);
    // The log records the call as EXEC with the procedure name only, no parameter list.
    EXPECT_EQ(server.Log().back().sql, "EXEC OV_System.GetMetadata");

    // SetStoredProcName and ExecProc both sit inside the try, so the test passes whichever of them
    // refuses the unscripted name, as long as the message names it.
    StoredProc missing(server);
    try {
        missing.SetStoredProcName("dbo.NoSuchProc");
        missing.ExecProc();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("dbo.NoSuchProc"));
    }
}

// Text that has no script and that SQLite rejects fails on Open, and the exception carries the
// full statement.
TEST_F(ServerConnectionTest, StatementNeitherScriptedNorValidFailsNamingIt) {
    const char* text = "SELECT SERVERPROPERTY('ProductVersion')";
    Query q(server);
    q.SQL().Add(text);
    try {
        q.Open();
        FAIL() << "SQLite has no SERVERPROPERTY";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(text));
    }
    // A scripted answer whose error is set makes the statement throw when run through SqlCommand,
    // instead of returning rows.
    ScriptedAnswer refused;
    refused.error = "Login failed for user 'x'";
    server.Script("SELECT User", refused);
    SqlCommand cmd(server);
    cmd.SQL().Add("SELECT User");
    EXPECT_THROW(cmd.Execute(), Exception);
}

TEST_F(ServerConnectionTest, ObjectValuesTravelThroughScriptsAndTables) {
    // Mixes a scalar attribute, two null attributes and two arrays, so that comparing whole
    // objects below covers every kind of attribute.
    auto geometry = std::make_shared<ObjectValue>("MDSYS.SDO_GEOMETRY");
    geometry->Set("SDO_GTYPE", DbValue::Int(2002));
    geometry->Set("SDO_SRID", DbValue());
    geometry->Set("SDO_POINT", DbValue());
    geometry->SetArray("SDO_ELEM_INFO", {1, 2, 1});
    // std::nullopt is a single null element inside the ordinate array.
    geometry->SetArray("SDO_ORDINATES", {0.5, 1.0, std::nullopt, 3.0});

    ScriptedAnswer answer;
    answer.columns = {{"GDO_GID", FieldKind::Integer}, {"GEOM", FieldKind::Object}};
    answer.rows = {{DbValue::Int(1), DbValue::Object(geometry)}};
    server.Script("SELECT GDO_GID, GEOM FROM OV_System.ROADS", answer);
    Query q(server);
    q.SQL().Add("SELECT GDO_GID, GEOM FROM OV_System.ROADS");
    q.Open();
    auto read = q.FieldByName("GEOM").AsObject();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *geometry);
    EXPECT_FALSE(read->GetArray("SDO_ORDINATES")->at(2).has_value()) << "a single ordinate can be null";

    // Maps the SQLite column type SDO_GEOMETRY to the object type name, so the column below opens
    // as FieldKind::Object.
    server.MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
    server.ExecSQL("CREATE TABLE OV_System.PARCELS (GDO_GID INTEGER PRIMARY KEY, GEOM SDO_GEOMETRY)");
    Query t(server);
    t.SQL().Add("SELECT * FROM OV_System.PARCELS");
    t.Open();
    EXPECT_EQ(t.FieldByName("GEOM").DataType(), FieldKind::Object);
    t.Append();
    t.FieldByName("GEOM").SetAsObject(geometry);
    t.Post();
    // Close and Open read the row back from the table, not from the dataset's buffer.
    t.Close();
    t.Open();
    ASSERT_TRUE(t.FieldByName("GEOM").AsObject());
    EXPECT_EQ(*t.FieldByName("GEOM").AsObject(), *geometry);
    // The last log entry is the reopening SELECT, and the one before it is the INSERT, whose
    // object parameter is logged as "<object TYPE>".
    EXPECT_EQ(server.Log()[server.Log().size() - 2].params[0].second, "<object MDSYS.SDO_GEOMETRY>");

    // Changed in place while editing: Cancel leaves the row as it was, Post writes it.
    t.Edit();
    // ObjectForEdit hands out the field's object to change in place; Cancel must throw that change
    // away.
    t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY")->Set("SDO_GTYPE", DbValue::Int(2003));
    t.Cancel();
    EXPECT_EQ(t.FieldByName("GEOM").AsObject()->Get("SDO_GTYPE")->IntValue(), 2002);
    t.Edit();
    // Appends a fifth ordinate (4 + 1 = 5, checked after the reopen), written by Post.
    t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY")->GetArray("SDO_ORDINATES")->push_back(4.0);
    t.Post();
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("GEOM").AsObject()->GetArray("SDO_ORDINATES")->size(), 5u);
    // After Post, Close and Open the dataset is browsing, not editing, so ObjectForEdit refuses.
    EXPECT_THROW(t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY"), Exception) << "needs edit state";
}

} // namespace
} // namespace qz::dac
