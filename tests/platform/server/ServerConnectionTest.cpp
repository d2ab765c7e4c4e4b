// The server stand-in: schemas, the statement log, scripted catalogue answers, stored
// procedures with output parameters, object values, and loud failure.
#include "platform/server/ServerConnection.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"
#include "tests/support/ServerStandIn.h"

#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::server {

using dac::ObjectValue;
using dac::ParamDirection;
using dac::Query;
using dac::QuoteIdentifier;
using dac::SqlCommand;
using dac::StoredProc;
namespace {

using ::testing::HasSubstr;

// Each test gets its own temporary folder and a server file inside it. `dir` is declared before
// `server`, so the folder exists when the connection is built from `dir.File(...)`. Members are
// destroyed in reverse order, so the connection goes before the folder.
class ServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two schemas are attached before Connect, so names qualified with dbo. or OV_System.
        // resolve in every test of this fixture.
        server.AttachSchema("dbo");
        server.AttachSchema("OV_System");
        server.Connect();
        // The INTEGER PRIMARY KEY lets an insert that leaves ModifiedTableID out get a generated
        // key, which the first test reads back as 1.
        server.ExecSQL(
            "CREATE TABLE dbo.GM_MODIFIEDTABLES (ModifiedTableID INTEGER PRIMARY KEY, TableName TEXT, "
            "KeyField1 TEXT)");
        // Without clearing, the CREATE TABLE would sit at Log()[0] and every index and count in
        // the tests would be off by one.
        server.ClearLog();
    }
    dac::test::TempFolder dir;
    ServerConnection server{dir.File("server.sqlite")};
};

TEST_F(ServerConnectionTest, SchemasNameTablesAndTheLogKeepsEveryStatement) {
    Query q(server);
    q.SQL().Add("SELECT * from dbo.GM_MODIFIEDTABLES where TableName = :1");
    q.ParamByName("1").SetAsString("dbo.Parcels");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    // SetUpdatingTable names the table that Post writes to. The INSERT that results lists only the
    // field that was set.
    q.SetUpdatingTable("dbo.GM_MODIFIEDTABLES");
    q.Append();
    q.FieldByName("TableName").SetAsString("dbo.Parcels");
    q.Post();
    // Post reads the generated key back into the record. It is 1 because the table starts empty.
    EXPECT_EQ(q.FieldByName("ModifiedTableID").AsInteger(), 1);

    // Exactly two entries, the SELECT and the INSERT: reading fields and the empty check add
    // nothing to the log.
    ASSERT_EQ(server.Log().size(), 2u);
    EXPECT_EQ(server.Log()[0].sql, "SELECT * from dbo.GM_MODIFIEDTABLES where TableName = :1");
    // Parameters are logged as name/value string pairs, with the name as the query knows it,
    // without the colon.
    EXPECT_EQ(server.Log()[0].params,
              (std::vector<std::pair<std::string, std::string>>{{"1", "dbo.Parcels"}}));
    // Schema and table are double-quoted separately, and values are bound as :p1, :p2 and so on.
    // The log keeps the statement text, not the values spliced into it.
    EXPECT_EQ(server.Log()[1].sql, R"(INSERT INTO "dbo"."GM_MODIFIEDTABLES" ("TableName") VALUES (:p1))");
}

TEST_F(ServerConnectionTest, ScriptedCatalogueQueryAnswersItsRows) {
    ScriptedAnswer columns;
    // Only the first column gives a kind and size; the others give just a name, so their kind is
    // taken from the first row's value, and Text yields Memo.
    columns.columns = {{"TABLE_SCHEMA", FieldKind::String, 128}, {"TABLE_NAME"}, {"COLUMN_NAME"}};
    columns.rows = {{DbValue::Text("dbo"), DbValue::Text("Parcels"), DbValue::Text("GEOM")},
                    {DbValue::Text("dbo"), DbValue::Text("Roads"), DbValue::Text("SHAPE")}};
    const char* text = "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                       "TABLE_SCHEMA = 'dbo' "
                       "AND (DATA_TYPE = 'geometry' OR DATA_TYPE = 'geography')";
    // A later statement matching this text gets these rows instead of reaching SQLite, even when
    // its letter case and line breaks differ.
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
    // The log holds the four lines as the client joined them, not the scripted spelling they were
    // matched against.
    EXPECT_EQ(server.Log().back().sql, q.SQL().Text());

    // A script can also be a function that receives the statement's parameters and builds the
    // answer on each call; this one ignores them.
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
    // A SmallInt column yields a VT_I2 variant, the 16-bit integer type, not a wider integer.
    EXPECT_EQ(spid.Fields(0).Value().vt, VT_I2);
}

TEST_F(ServerConnectionTest, StoredProcedureFillsItsOutputParameters) {
    // This list is what the server reports for the procedure. Index 0 is the result, 1 the input,
    // 2 to 4 the outputs, and the callback's p.Items(i) and proc.Params().Items(i) refer to the
    // same positions.
    std::vector<Param> declared = {
        Param("@RETURN_VALUE", FieldKind::Integer, ParamDirection::Result),
        Param("@Schema", FieldKind::String),
        Param("@Von_Datum", FieldKind::DateTime, ParamDirection::Output),
        Param("@Von_AZ", FieldKind::String, ParamDirection::Output),
        Param("@Projekt", FieldKind::Integer, ParamDirection::Output),
    };
    std::string seenSchema;
    // The callback runs at ExecProc. What it writes into the output items is what the caller reads
    // after the call. An empty answer means no result rows.
    server.ScriptProcedure("OV_System.GetMetadata", declared, [&](ParamList& p) {
        seenSchema = p.Items(1).AsString();
        p.Items(2).SetAsDateTime(45554.0);
        p.Items(3).SetAsString("AZ-7");
        p.Items(4).SetAsInteger(12);
        return ScriptedAnswer{};
    });

    StoredProc proc(server);
    proc.SetStoredProcName("OV_System.GetMetadata");
    // Setting the name alone fetches all five declared parameters, the result slot included,
    // before anything is prepared.
    ASSERT_EQ(proc.Params().Count(), 5u) << "the parameters come from the server";
    proc.Params().Items(1).SetDataType(FieldKind::String);
    proc.Prepare();
    EXPECT_TRUE(proc.Prepared());
    // The input value is assigned after Prepare, and the callback still sees it at execution.
    proc.Params().Items(1).SetAsString("dbo");
    proc.ExecProc();
    EXPECT_EQ(seenSchema, "dbo");
    EXPECT_DOUBLE_EQ(proc.ParamByName("@Von_Datum").AsDateTime(), 45554.0);
    EXPECT_EQ(proc.Params().Items(3).AsString(), "AZ-7");
    EXPECT_EQ(proc.Params().Items(4).AsInteger(), 12);
    // The procedure call is logged as EXEC and the name only, without a parameter list.
    EXPECT_EQ(server.Log().back().sql, "EXEC OV_System.GetMetadata");

    StoredProc missing(server);
    // The try spans both the name and the call, so the procedure may fail at either one; the
    // message must name it.
    try {
        missing.SetStoredProcName("dbo.NoSuchProc");
        missing.ExecProc();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("dbo.NoSuchProc"));
    }
}

TEST_F(ServerConnectionTest, StatementNeitherScriptedNorValidFailsNamingIt) {
    const char* text = "SELECT SERVERPROPERTY('ProductVersion')";
    Query q(server);
    q.SQL().Add(text);
    try {
        // Not scripted, so the statement reaches SQLite, which rejects it. The exception text
        // carries the statement.
        q.Open();
        FAIL() << "SQLite has no SERVERPROPERTY";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(text));
    }
    // A scripted answer with an error set makes the matching statement throw that error instead of
    // returning rows.
    ScriptedAnswer refused;
    refused.error = "Login failed for user 'x'";
    server.Script("SELECT User", refused);
    SqlCommand cmd(server);
    cmd.SQL().Add("SELECT User");
    // SqlCommand::Execute goes through the same scripted lookup as Query::Open.
    EXPECT_THROW(cmd.Execute(), Exception);
}

// A row whose object column cannot be decoded fails the read; the cells the read did not
// reach are null, never left over from an earlier row or unset.
TEST_F(ServerConnectionTest, RowFailingWhileReadLeavesNoUnsetCells) {
    // Mapping lets a column declared SDO_GEOMETRY be read as an Object field of the named type.
    server.MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
    server.ExecSQL("CREATE TABLE OV_System.T (ID INTEGER PRIMARY KEY, GEOM SDO_GEOMETRY, NOTE TEXT)");
    // Row 1's null GEOM reads fine. Row 2 holds bytes the object reader rejects, so reading row 2
    // fails.
    server.ExecSQL("INSERT INTO OV_System.T VALUES (1, NULL, 'first'), (2, X'00FF', 'second')");
    // Both read modes are checked. Reading everything at Open fails at Open; reading forwards only
    // fails at the Next that reaches row 2.
    for (const bool forwardsOnly : {false, true}) {
        SCOPED_TRACE(forwardsOnly ? "read forwards only" : "read whole at Open");
        Query q(server);
        q.Options().uniDirectional = forwardsOnly;
        q.SQL().Add("SELECT ID, GEOM, NOTE FROM OV_System.T ORDER BY ID");
        if (!forwardsOnly) {
            // When the whole result is read at Open, the failure leaves the query closed, with no
            // partial dataset to browse.
            EXPECT_THROW(q.Open(), Exception);
            EXPECT_FALSE(q.Active());
            continue;
        }
        q.Open();
        EXPECT_EQ(q.FieldByName("NOTE").AsString(), "first");
        // The failing Next still lands on row 2. ID was read before GEOM failed, while GEOM and
        // NOTE are null rather than keeping "first" from row 1.
        EXPECT_THROW(q.Next(), Exception);
        EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
        EXPECT_TRUE(q.FieldByName("GEOM").IsNull());
        EXPECT_TRUE(q.FieldByName("NOTE").IsNull());
        // A null text field reads as an empty string.
        EXPECT_EQ(q.FieldByName("NOTE").AsString(), "");
    }
}

TEST_F(ServerConnectionTest, ObjectValuesTravelThroughScriptsAndTables) {
    // Null attributes are set explicitly with DbValue(). Array elements are optional, so a single
    // ordinate inside SDO_ORDINATES can be null.
    auto geometry = std::make_shared<ObjectValue>("MDSYS.SDO_GEOMETRY");
    geometry->Set("SDO_GTYPE", DbValue::Int(2002));
    geometry->Set("SDO_SRID", DbValue());
    geometry->Set("SDO_POINT", DbValue());
    geometry->SetArray("SDO_ELEM_INFO", {1, 2, 1});
    geometry->SetArray("SDO_ORDINATES", {0.5, 1.0, std::nullopt, 3.0});

    ScriptedAnswer answer;
    answer.columns = {{"GDO_GID", FieldKind::Integer}, {"GEOM", FieldKind::Object}};
    // The Object cell carries the shared object through the scripted answer.
    answer.rows = {{DbValue::Int(1), DbValue::Object(geometry)}};
    server.Script("SELECT GDO_GID, GEOM FROM OV_System.ROADS", answer);
    Query q(server);
    q.SQL().Add("SELECT GDO_GID, GEOM FROM OV_System.ROADS");
    q.Open();
    auto read = q.FieldByName("GEOM").AsObject();
    ASSERT_TRUE(read);
    // Compared by value through the pointers, so the read object must match in type name,
    // attributes and arrays.
    EXPECT_EQ(*read, *geometry);
    EXPECT_FALSE(read->GetArray("SDO_ORDINATES")->at(2).has_value()) << "a single ordinate can be null";

    server.MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
    // The declared type maps to an Object field, so Post writes the object and a reopened query
    // decodes it back.
    server.ExecSQL("CREATE TABLE OV_System.PARCELS (GDO_GID INTEGER PRIMARY KEY, GEOM SDO_GEOMETRY)");
    Query t(server);
    t.SQL().Add("SELECT * FROM OV_System.PARCELS");
    t.Open();
    EXPECT_EQ(t.FieldByName("GEOM").DataType(), FieldKind::Object);
    t.Append();
    t.FieldByName("GEOM").SetAsObject(geometry);
    t.Post();
    t.Close();
    t.Open();
    ASSERT_TRUE(t.FieldByName("GEOM").AsObject());
    EXPECT_EQ(*t.FieldByName("GEOM").AsObject(), *geometry);
    // The sequence is SELECT, INSERT, then SELECT after the reopen, so the INSERT is second to
    // last. Its object parameter is logged as a label with the type name, not the content.
    EXPECT_EQ(server.Log()[server.Log().size() - 2].params[0].second, "<object MDSYS.SDO_GEOMETRY>");

    // Changed in place while editing: Cancel leaves the row as it was, Post writes it.
    t.Edit();
    // ObjectForEdit hands out the field's object for change in place while the record is in edit
    // state.
    t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY")->Set("SDO_GTYPE", DbValue::Int(2003));
    // Cancel discards the in-place change, so SDO_GTYPE reads 2002 again.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("GEOM").AsObject()->Get("SDO_GTYPE")->IntValue(), 2002);
    t.Edit();
    // Four ordinates plus this one gives the five checked after the reopen, which shows that Post
    // wrote the change made in place.
    t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY")->GetArray("SDO_ORDINATES")->push_back(4.0);
    t.Post();
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("GEOM").AsObject()->GetArray("SDO_ORDINATES")->size(), 5u);
    EXPECT_THROW(t.FieldByName("GEOM").ObjectForEdit("MDSYS.SDO_GEOMETRY"), Exception) << "needs edit state";
}

// A database reached by server and database name, as a client in any process reaches it.
class ServerByNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database is registered under a server and database name. Login() spells both in
        // lower case, so lookup ignores case. `admin` is used only to set up and inspect.
        admin = stand.CreateDatabase("SRV\\INST", "GIS", {"dbo", "gis"});
        // The accounts are a server login with a password, a server login with an empty password,
        // the process's own Windows login, and a Windows-only account that server authentication
        // refuses.
        admin->StoreLogin("gis_user", ServerAuthentication::Server, "Geheim!23");
        admin->StoreLogin("viewer", ServerAuthentication::Server, "");
        admin->StoreLogin(ServerConnection::WindowsLogin(), ServerAuthentication::Windows);
        admin->StoreLogin("winonly", ServerAuthentication::Windows);
        admin->ExecSQL("CREATE TABLE gis.parcels (id INTEGER PRIMARY KEY, name TEXT)");
        admin->ExecSQL("INSERT INTO gis.parcels VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    }
    // User and password default to empty, as a Windows login needs.
    static ServerLogin Login(ServerAuthentication kind, std::string user = {}, std::string password = {}) {
        ServerLogin login;
        login.server = "srv\\inst";
        login.database = "gis";
        login.authentication = kind;
        login.user = std::move(user);
        login.password = std::move(password);
        return login;
    }

    qz::test::ServerStandIn stand;
    // Declared after `stand`, so it is destroyed first.
    std::unique_ptr<ServerConnection> admin;
};

// One login attempt, with its credentials and the exact message expected if it is refused.
struct LoginCase {
    const char* what;
    ServerAuthentication kind;
    std::string user, password;
    std::string failure; // empty: the login is accepted
};
// Makes gtest print a case by its label.
void PrintTo(const LoginCase& c, std::ostream* os) {
    *os << c.what;
}

class ServerLoginTest : public ServerByNameTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ServerLoginTest, LoginsAreCheckedAgainstTheAccountsOfTheFile) {
    const LoginCase& c = GetParam();
    // Only the login is stored; nothing is checked until Connect.
    ServerConnection con(Login(c.kind, c.user, c.password));
    if (c.failure.empty()) {
        con.Connect();
        EXPECT_TRUE(con.Connected());
        // For Windows authentication the name is the process's login, since the user field is
        // empty. Otherwise it is the user as given, so the "GIS_USER" case reports that spelling.
        EXPECT_EQ(con.LoginName(),
                  c.kind == ServerAuthentication::Windows ? ServerConnection::WindowsLogin() : c.user);
        return;
    }
    try {
        con.Connect();
        FAIL() << "accepted";
    } catch (const Exception& e) {
        // The whole message must match, including the closing period.
        EXPECT_EQ(std::string(e.what()), c.failure);
    }
    EXPECT_FALSE(con.Connected());
    // A refused login leaves the connection's log empty.
    EXPECT_TRUE(con.Log().empty());
}

// Login names match without regard to case, while passwords must match exactly: the wrong-password
// case differs only in the case of one letter. An account stored for Windows is refused under
// server authentication.
INSTANTIATE_TEST_SUITE_P(
    ServerConnection, ServerLoginTest,
    ::testing::Values(
        LoginCase{"serverLogin", ServerAuthentication::Server, "gis_user", "Geheim!23", ""},
        LoginCase{"loginNameInAnotherCase", ServerAuthentication::Server, "GIS_USER", "Geheim!23", ""},
        LoginCase{"emptyPasswordOfAnAccountThatHasNone", ServerAuthentication::Server, "viewer", "", ""},
        LoginCase{"windowsLoginOfTheProcessUser", ServerAuthentication::Windows, "", "", ""},
        LoginCase{"wrongPassword", ServerAuthentication::Server, "gis_user", "geheim!23",
                  "Login failed for user 'gis_user'."},
        LoginCase{"passwordOfAnotherAccount", ServerAuthentication::Server, "viewer", "x",
                  "Login failed for user 'viewer'."},
        LoginCase{"unknownLogin", ServerAuthentication::Server, "nobody", "",
                  "Login failed for user 'nobody'."},
        LoginCase{"windowsAccountTakesNoServerLogin", ServerAuthentication::Server, "winonly", "",
                  "Login failed for user 'winonly'."}),
    [](const auto& c) { return std::string(c.param.what); });

TEST_F(ServerByNameTest, TheConnectIsRecordedWithoutThePassword) {
    ServerLogin login = Login(ServerAuthentication::Server, "gis_user", "Geheim!23");
    login.options.encrypt = true;
    login.options.trustServerCertificate = true;
    // Whatever option values are set must come back unchanged in the record.
    login.options.provider = 4;
    ServerConnection con(login);
    con.Connect();
    con.ExecSQL("SELECT name FROM gis.parcels");
    ServerConnection windows(Login(ServerAuthentication::Windows));
    windows.Connect();

    // Read through `admin`, so connects made by the other connections are visible. Only the two
    // client connects appear, in order.
    const auto records = admin->ConnectRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].authentication, ServerAuthentication::Server);
    EXPECT_EQ(records[0].login, "gis_user");
    EXPECT_EQ(records[0].database, "gis");
    EXPECT_EQ(records[0].options, login.options);
    EXPECT_EQ(records[1].authentication, ServerAuthentication::Windows);
    EXPECT_EQ(records[1].login, ServerConnection::WindowsLogin());
    // The Windows login set no options, so its record holds the defaults.
    EXPECT_EQ(records[1].options, ServerOptions{});
    for (const auto& entry : con.Log()) {
        EXPECT_THAT(entry.sql, ::testing::Not(HasSubstr("Geheim")));
        for (const auto& p : entry.params) EXPECT_THAT(p.second, ::testing::Not(HasSubstr("Geheim")));
    }
    ASSERT_EQ(con.Log().size(), 1u) << "the stand-in's own statements are not logged";

    try {
        ServerConnection wrong(Login(ServerAuthentication::Server, "gis_user", "Geheim!24"));
        wrong.Connect();
        FAIL();
    } catch (const Exception& e) {
        // The refusal message does not echo the password that was tried.
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("Geheim")));
    }
    EXPECT_EQ(admin->ConnectRecords().size(), 2u) << "a refused login is no connect";
}

TEST_F(ServerByNameTest, UnknownServerOrDatabaseFailsAtConnect) {
    ServerLogin login = Login(ServerAuthentication::Windows);
    login.server = "SRV\\NONE";
    ServerConnection noServer(login);
    // The server is looked up first, then the database, and each failure has its own message.
    EXPECT_THAT([&] { noServer.Connect(); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("SQL Server \"SRV\\NONE\" does not exist")));
    login = Login(ServerAuthentication::Windows);
    login.database = "Archiv";
    ServerConnection noDatabase(login);
    EXPECT_THAT([&] { noDatabase.Connect(); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("Cannot open database \"Archiv\"")));
}

TEST_F(ServerByNameTest, SchemasOfTheDatabaseAreThere) {
    ServerConnection con(Login(ServerAuthentication::Windows));
    con.Connect();
    Query q(con);
    q.SQL().Add("SELECT COUNT(*) FROM gis.parcels");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    con.ExecSQL("CREATE TABLE dbo.t (x INT)");
    admin->ExecSQL("INSERT INTO dbo.t VALUES (1)");
    // Both connections share one file: the row `admin` inserted into the table `con` created is
    // updated by `con`. ExecSQL returns the affected count, 1.
    EXPECT_EQ(con.ExecSQL("UPDATE dbo.t SET x = 2"), 1) << "dbo is the same file for both";
}

TEST_F(ServerByNameTest, StoredScriptsReachEveryConnection) {
    // Stored scripts live in the database, so a connection opened afterwards sees them. The
    // replacement SQL runs in place of the matched statement.
    admin->StoreScript("SELECT SERVERPROPERTY('ProductVersion')", "SELECT '15.0.2000.5' AS Version");
    // The replacement refers to :name, which is bound from the client statement's own parameter.
    admin->StoreScript("SELECT default_schema_name FROM sys.database_principals WHERE name = :name",
                       "SELECT CASE WHEN :name = 'gis_user' THEN 'gis' END");
    // The matching statement fails with exactly this text.
    admin->StoreScriptError("SELECT User", "Invalid object name 'User'.");
    ServerConnection con(Login(ServerAuthentication::Server, "gis_user", "Geheim!23"));
    con.Connect();

    Query version(con);
    version.SQL().Add("select serverproperty('ProductVersion')");
    version.Open();
    EXPECT_EQ(version.Fields(0).AsString(), "15.0.2000.5") << "matched without regard to case and blanks";

    Query schema(con);
    schema.SQL().Add("SELECT default_schema_name");
    schema.SQL().Add("FROM sys.database_principals WHERE name = :name");
    schema.ParamByName("name").SetAsString("gis_user");
    schema.Open();
    EXPECT_EQ(schema.Fields(0).AsString(), "gis") << "the answer takes the statement's parameters";
    EXPECT_EQ(con.Log().back().sql, schema.SQL().Text());
    EXPECT_EQ(con.Log().back().params.at(0).second, "gis_user");

    // "select USER" matches the stored "SELECT User" despite the case.
    EXPECT_THAT([&] { con.ExecSQL("select USER"); },
                ::testing::ThrowsMessage<Exception>(::testing::StrEq("Invalid object name 'User'.")));
    ScriptedAnswer inProcess;
    inProcess.columns = {{"u"}};
    inProcess.rows = {{DbValue::Text("dbo")}};
    // A script set on this connection is consulted before the stored one for the same statement.
    con.Script("SELECT User", inProcess);
    Query user(con);
    user.SQL().Add("SELECT User");
    user.Open();
    EXPECT_EQ(user.Fields(0).AsString(), "dbo") << "an in-process script comes first";
}

TEST_F(ServerByNameTest, BracketNamesAndTopAreReadAsTheServerReadsThem) {
    // Each name holds something that must stay inside one identifier: a closing bracket, a quote,
    // a semicolon and comment marker, non-ASCII letters, or brackets.
    const char* names[] = {"a]b", "x'y", "G; DROP TABLE t--", "Straßen Ä", "[z]"};
    admin->ExecSQL("CREATE TABLE dbo.t (x INT)");
    for (const char* name : names) {
        admin->ExecSQL("CREATE TABLE dbo." + QuoteIdentifier(name) + " (" + QuoteIdentifier(name) + " INT)");
        admin->ExecSQL("INSERT INTO dbo." + QuoteIdentifier(name) + " VALUES (1), (2), (3)");
    }
    ServerConnection con(Login(ServerAuthentication::Windows));
    con.Connect();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string bracket = "[";
        // Bracket quoting doubles each ']', so "a]b" becomes "[a]]b]".
        for (const char* c = name; *c; ++c) bracket += *c == ']' ? std::string("]]") : std::string(1, *c);
        bracket += "]";
        // A string literal with brackets must stay a literal. TOP 2 over the values 1 to 3 in
        // descending order gives two rows, the first holding 3.
        const std::string sql = "SELECT TOP 2 " + bracket + " FROM [dbo]." + bracket + " WHERE " + bracket +
                                " > 0 AND 'not [a] name' <> '' ORDER BY " + bracket + " DESC";
        Query q(con);
        q.SQL().Add(sql);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(q.Fields(0).AsInteger(), 3);
        EXPECT_EQ(con.Log().back().sql, sql) << "the log holds the statement as sent";
    }
    Query top(con);
    // TOP with parentheses and a trailing semicolon is accepted too.
    top.SQL().Add("SELECT TOP (1) * FROM [dbo].[x'y];");
    top.Open();
    EXPECT_EQ(top.RecordCount(), 1);
    Query t(con);
    t.SQL().Add("SELECT * FROM [dbo].[t]");
    t.Open();
    // Table t survives the "DROP TABLE t" name because the name was read as an identifier and
    // never executed.
    EXPECT_EQ(t.FieldCount(), 1u) << "table t is still there";

    try {
        con.ExecSQL("SELECT [no such column] FROM [dbo].[t]");
        FAIL();
    } catch (const Exception& e) {
        // The error adds "in statement:" and the text as sent, with its brackets intact.
        EXPECT_THAT(e.what(), HasSubstr("in statement: SELECT [no such column] FROM [dbo].[t]"));
    }
    EXPECT_THROW(con.ExecSQL("SELECT \"no such column\" FROM dbo.t"), Exception)
        << "an unknown double-quoted name is no string";
}

TEST_F(ServerByNameTest, CreatedProceduresAreKeptInTheFile) {
    ServerConnection con(Login(ServerAuthentication::Windows));
    con.Connect();
    // CRLF line breaks, which must come back unchanged.
    const std::string first =
        "CREATE PROCEDURE [gis].[InsertModificationLog]\r\n@Type int\r\nAS\r\nBEGIN\r\nEND";
    con.ExecSQL(first);
    // The lookup ignores case and returns the exact stored text.
    EXPECT_EQ(admin->ProcedureText("GIS.insertmodificationlog"), first);
    // A second create with the same name fails; the message names the object without its schema.
    EXPECT_THAT([&] { con.ExecSQL(first); },
                ::testing::ThrowsMessage<Exception>(::testing::StrEq(
                    "There is already an object named 'InsertModificationLog' in the database.")));
    // The procedure exists only under gis, so dropping it under dbo fails.
    EXPECT_THAT(
        [&] { con.ExecSQL("DROP PROCEDURE dbo.InsertModificationLog"); },
        ::testing::ThrowsMessage<Exception>(::testing::StrEq(
            "Cannot drop the procedure 'dbo.InsertModificationLog', because it does not exist or you do "
            "not have permission.")));
    // Creating in a schema the database lacks fails.
    EXPECT_THAT(
        [&] { con.ExecSQL("CREATE PROCEDURE nowhere.P AS BEGIN END"); },
        ::testing::ThrowsMessage<Exception>(HasSubstr("schema name \"nowhere\" either does not exist")));
    // A created procedure is kept only as text, so its parameters cannot be described.
    EXPECT_THAT([&] { con.DescribeProcedure("gis.InsertModificationLog"); },
                ::testing::ThrowsMessage<Exception>(HasSubstr("kept as text only")));

    // Inside a transaction: rolled back, the old text stays.
    con.StartTransaction();
    // Inside the transaction, ProcedureText already sees the new text.
    con.ExecSQL("DROP PROCEDURE [gis].[InsertModificationLog]");
    con.ExecSQL("CREATE PROCEDURE gis.InsertModificationLog AS BEGIN SELECT 2 END");
    EXPECT_THAT(con.ProcedureText("gis.InsertModificationLog"), HasSubstr("SELECT 2"));
    con.Rollback();
    // Rollback restores the first text, so procedure storage takes part in the transaction.
    EXPECT_EQ(con.ProcedureText("gis.InsertModificationLog"), first);
    // Six entries: the four ExecSQL calls before the transaction, failing ones included, and the
    // two inside it. DescribeProcedure, ProcedureText, StartTransaction and Rollback add none.
    EXPECT_EQ(con.Log().size(), 6u) << "every statement of the client is logged";
}

} // namespace
} // namespace qz::server
