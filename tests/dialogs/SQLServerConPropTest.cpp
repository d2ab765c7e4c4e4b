// The SQL Server connection page on the server stand-in: ConnectInfo put filling the
// controls, the user's steps validated into ConnectInfo, Location, messages and the history
// (written only on success), the history rule on whole entries, the drop-down lists with
// their golden queries and their failures, and the metadata button.
#include "dialogs/SQLServerConProp.h"

#include "backends/sqlserver/ConnectInfoSQLServer.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Paths.h"
#include "tests/dialogs/ConPropSteps.h"
#include "tests/dialogs/ConnectionPageTest.h"
#include "tests/dialogs/MetadataFixture.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace qz {
namespace {

using test::Step;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kSchemaQuery =
    "SELECT distinct sys.schemas.name FROM sys.all_objects join sys.schemas on (sys.schemas.schema_id = "
    "sys.all_objects.schema_id) where sys.all_objects.type = 'U' or sys.all_objects.type = 'V'";

// A page on the stand-in of the metadata tests, with a registry of its own.
class ConPropFixture : public MetadataTest, public test::ShownPage<TSQLServerConProp> {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_conprop_reg_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        registryDir_ = name;
        ::setenv("QZ_REGISTRY_DIR", registryDir_.c_str(), 1);
        ResetOrvadaSettings();
        MetadataTest::SetUp();
    }
    void TearDown() override {
        shownPage.reset();
        MetadataTest::TearDown();
        ResetOrvadaSettings();
        ::unsetenv("QZ_REGISTRY_DIR");
        std::filesystem::remove_all(registryDir_);
    }
    // OpenKey with true creates the key if it is absent.
    static void WriteUser(const char* key, const char* name, const std::string& value) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
    // "(none)" when either the key or the value is absent, so a history that was never written is
    // told apart from an empty one.
    static std::string ReadUser(const char* key, const char* name) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        if (!reg.OpenKey(key, false) || !reg.ValueExists(name)) return "(none)";
        return reg.ReadString(name);
    }
    // Joins each record's text and caption, so one search covers both.
    std::vector<std::string> Records() const {
        std::vector<std::string> r;
        for (const auto& m : responder.Records()) r.push_back(m.text + "|" + m.caption);
        return r;
    }

private:
    std::string registryDir_;
};

// ---- ConnectInfo put

struct PutCase : test::NamedCase {
    std::string text;
    std::string server, user, password, database, schema, tolerance, dimension;
    int authentication;
    bool userEnabled;
};

class ConnectInfoPut : public ConPropFixture, public ::testing::WithParamInterface<PutCase> {};

// Putting a ConnectInfo keeps the text exactly and spreads its fields, in the order
// server@user@password@database@schema@tolerance@dimension, over the controls. Empty fields show
// defaults: schema DEFAULT, tolerance 0,01 and dimension X Y. A dimension that is no caption in
// that exact letter case also falls back to X Y. No user selects Windows authentication, which
// leaves the password empty and disables the user controls. A put never shows a message.
TEST_P(ConnectInfoPut, FillsTheControls) {
    const PutCase& c = GetParam();
    TSQLServerConProp& p = Page();
    p.SetConnectInfo(c.text);
    EXPECT_EQ(p.ConnectInfo(), c.text);
    EXPECT_EQ(p.cbServer.Text(), c.server);
    EXPECT_EQ(p.edUser.Text(), c.user);
    EXPECT_EQ(p.edPassword.Text(), c.password);
    EXPECT_EQ(p.cbDatabase.Text(), c.database);
    EXPECT_EQ(p.cbSchema.Text(), c.schema);
    EXPECT_EQ(p.edTolerance.Text(), c.tolerance);
    // The dimension is compared by the caption of the selected item.
    EXPECT_EQ(p.rgDefGeomDim.Items[static_cast<std::size_t>(p.rgDefGeomDim.ItemIndex())], c.dimension);
    EXPECT_EQ(p.rgAuthentication.ItemIndex(), c.authentication);
    EXPECT_EQ(p.edUser.Enabled(), c.userEnabled);
    EXPECT_EQ(p.edPassword.Enabled(), c.userEnabled);
    EXPECT_EQ(p.lbUser.Enabled(), c.userEnabled);
    EXPECT_THAT(responder.Records(), IsEmpty());
}

// "srv@@secret@db@ALL@@X Y M" has a password but no user, so it becomes Windows authentication
// with empty user and password.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectInfoPut,
    ::testing::Values(PutCase{"WindowsWithEmptyFields", "srv@@@db@@@", "srv", "", "", "db", "DEFAULT", "0,01",
                              "X Y", 0, false},
                      PutCase{"AllSevenFields", "srv\\inst@gis@p/w;x@db@gis@0,5@X Y Z M", "srv\\inst", "gis",
                              "p/w;x", "db", "gis", "0,5", "X Y Z M", 1, true},
                      PutCase{"DimensionThatIsNoCaption", "srv@@@db@@@XYZ", "srv", "", "", "db", "DEFAULT",
                              "0,01", "X Y", 0, false},
                      PutCase{"DimensionInOtherLetterCase", "srv@@@db@@@x y z", "srv", "", "", "db",
                              "DEFAULT", "0,01", "X Y", 0, false},
                      PutCase{"PasswordWithoutUserIsWindows", "srv@@secret@db@ALL@@X Y M", "srv", "", "",
                              "db", "ALL", "0,01", "X Y M", 0, false},
                      PutCase{"ServerOnly", "srv", "srv", "", "", "", "DEFAULT", "0,01", "X Y", 0, false}),
    test::CaseName());

// ---- validation: the user's steps, the connect string, the location, messages, history

struct ValidateCase : test::NamedCase {
    std::vector<Step> steps;
    bool valid;
    // On failure the page keeps the ConnectInfo it had before.
    std::string connectInfo; // the previous one when invalid
    std::string location;
    std::vector<std::string> messages;
    std::string history; // in the registry afterwards
};

const std::string kOldInfo = "old@@@olddb@@@";
// Picks the SQL Server authentication item, which enables user and password.
const Step kSqlAuth{"pick", "rgAuthentication", "SQL Server Authentic."};

class Validation : public ConPropFixture, public ::testing::WithParamInterface<ValidateCase> {};

// The history starts as "A|B" and the page starts from an old ConnectInfo and Location. On success
// the ConnectInfo is rebuilt with defaults in empty fields, and Location becomes
// server@user@database@schema without password. The server also moves to the front of the history,
// both in the registry and in the page. On failure everything stays old, and only the first
// failing check shows its message.
TEST_P(Validation, StepsGiveTheConnectStringOrAMessage) {
    const ValidateCase& c = GetParam();
    WriteUser(cSQLServerListKey, cSQLServerListValue, "A|B");
    TSQLServerConProp& p = Page();
    p.SetConnectInfo(kOldInfo);
    p.SetLocation("oldloc");
    test::RunSteps(p, c.steps);
    EXPECT_EQ(p.ValidateUserData(), c.valid);
    EXPECT_EQ(p.ConnectInfo(), c.connectInfo);
    EXPECT_EQ(p.Location(), c.location);
    EXPECT_THAT(Texts(), ElementsAreArray(c.messages));
    EXPECT_EQ(ReadUser(cSQLServerListKey, cSQLServerListValue), c.history);
    EXPECT_EQ(p.ServerList(), c.history);
    // The passwords used here begin with the same word, and no message text or caption may contain
    // it.
    for (const std::string& r : Records()) EXPECT_EQ(r.find("Geheim"), std::string::npos) << r;
}

// Windows with server "srv", database "db" and dimension X Y Z gives "srv@@@db@DEFAULT@0,01@X Y Z"
// and Location "srv@@db@DEFAULT". A server already in the history moves to the front: "A|B"
// becomes "B|A". With SQL authentication, a missing server and a missing database, only the
// user/password message shows, so that check runs first.
INSTANTIATE_TEST_SUITE_P(
    Steps, Validation,
    ::testing::Values(
        ValidateCase{"WindowsAuthentication",
                     {{"text", "cbServer", "srv"},
                      {"text", "cbDatabase", "db"},
                      {"tab", "", "Options"},
                      {"pick", "rgDefGeomDim", "X Y Z"}},
                     true,
                     "srv@@@db@DEFAULT@0,01@X Y Z",
                     "srv@@db@DEFAULT",
                     {},
                     "srv|A|B"},
        ValidateCase{"SqlServerAuthenticationKeepsSyntaxCharacters",
                     {kSqlAuth,
                      {"text", "edUser", "gis_user"},
                      {"text", "edPassword", "Geheim;Server=x{'\"}"},
                      {"text", "cbServer", "SRV\\GIS"},
                      {"text", "cbDatabase", "Kataster"},
                      {"text", "cbSchema", "gis"},
                      {"tab", "", "Options"},
                      {"text", "edTolerance", "0,005"}},
                     true,
                     "SRV\\GIS@gis_user@Geheim;Server=x{'\"}@Kataster@gis@0,005@X Y",
                     "SRV\\GIS@gis_user@Kataster@gis",
                     {},
                     "SRV\\GIS|A|B"},
        ValidateCase{"ServerAlreadyInTheHistory",
                     {{"text", "cbServer", "B"}},
                     true,
                     "B@@@olddb@DEFAULT@0,01@X Y",
                     "B@@olddb@DEFAULT",
                     {},
                     "B|A"},
        ValidateCase{"MissingPassword",
                     {kSqlAuth, {"text", "edUser", "gis_user"}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"User/Password not correct!"},
                     "A|B"},
        ValidateCase{
            "NoServer", {{"text", "cbServer", ""}}, false, kOldInfo, "oldloc", {"No server!"}, "A|B"},
        ValidateCase{
            "NoDatabase", {{"text", "cbDatabase", ""}}, false, kOldInfo, "oldloc", {"No datbase!"}, "A|B"},
        ValidateCase{"OnlyTheFirstFailingCheckSpeaks",
                     {kSqlAuth, {"text", "cbServer", ""}, {"text", "cbDatabase", ""}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"User/Password not correct!"},
                     "A|B"},
        ValidateCase{"AtInPasswordIsRefusedWithoutShowingIt",
                     {kSqlAuth, {"text", "edUser", "gis_user"}, {"text", "edPassword", "Geheim@1"}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"'@' is not allowed in Password!"},
                     "A|B"},
        ValidateCase{"BarInServer",
                     {{"text", "cbServer", "a|b"}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"'|' is not allowed in Server!"},
                     "A|B"},
        ValidateCase{"AtInSchema",
                     {{"text", "cbSchema", "g@s"}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"'@' is not allowed in Schema!"},
                     "A|B"},
        ValidateCase{"AtInTolerance",
                     {{"tab", "", "Options"}, {"text", "edTolerance", "0@1"}},
                     false,
                     kOldInfo,
                     "oldloc",
                     {"'@' is not allowed in ArcTolerance!"},
                     "A|B"}),
    test::CaseName());

// Canonical strings survive put, validate and get; others become canonical.
struct CanonicalCase : test::NamedCase {
    std::string put;
    std::string got;
};
class PutValidateGet : public ConPropFixture, public ::testing::WithParamInterface<CanonicalCase> {};

// A canonical string comes back unchanged after put and validation. Others are filled or cut to
// seven fields: "srv@@@db@@@" becomes "srv@@@db@DEFAULT@0,01@X Y", and an eighth field is dropped.
TEST_P(PutValidateGet, KeepsCanonicalStrings) {
    TSQLServerConProp& p = Page();
    p.SetConnectInfo(GetParam().put);
    ASSERT_TRUE(p.ValidateUserData());
    EXPECT_EQ(p.ConnectInfo(), GetParam().got);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, PutValidateGet,
    ::testing::Values(CanonicalCase{"Windows", "srv@@@db@DEFAULT@0,01@X Y", "srv@@@db@DEFAULT@0,01@X Y"},
                      CanonicalCase{"SqlServer", "srv\\inst@u@p/w;x=y@db@ALL@0,5@X Y Z M",
                                    "srv\\inst@u@p/w;x=y@db@ALL@0,5@X Y Z M"},
                      CanonicalCase{"EmptyFieldsFilled", "srv@@@db@@@", "srv@@@db@DEFAULT@0,01@X Y"},
                      CanonicalCase{"EighthFieldDropped", "srv@@@db@gis@1@X Y M@more",
                                    "srv@@@db@gis@1@X Y M"}),
    test::CaseName());

// Generated values typed into the page read back the same through the data server's reader.
TEST_F(ConPropFixture, GeneratedValuesReachTheReaderUnchanged) {
    test::GeneratedValues generated("|");
    TSQLServerConProp& p = Page();
    // Each of 40 rounds types a generated login, validates it and reads the result with the data
    // server's own parser, which must give back the typed values. The page's output is then put
    // back in and validated again, and must still parse the same.
    for (int round = 0; round < 40; ++round) {
        // The tolerance edit checks its number when the focus leaves it.
        TConnectInfoSQLServer want{generated(), generated(), generated(),
                                   generated(), generated(), "0," + std::to_string(generated.Rng()() % 1000),
                                   "X Y Z"};
        // '|' is refused in a server name, as the BarInServer case shows, so such a server is
        // replaced.
        if (want.Server.find('|') != std::string::npos) want.Server = "srv";
        // The last step switches back to the first tab, moving the focus out of the tolerance edit
        // so its check runs before validation.
        test::RunSteps(p, {kSqlAuth,
                           {"text", "cbServer", want.Server},
                           {"text", "edUser", want.User},
                           {"text", "edPassword", want.Password},
                           {"text", "cbDatabase", want.Database},
                           {"text", "cbSchema", want.Schema},
                           {"tab", "", "Options"},
                           {"pick", "rgDefGeomDim", "X Y Z"},
                           {"text", "edTolerance", want.Tolerance},
                           {"tab", "", "ConnectInfo"}});
        ASSERT_TRUE(p.ValidateUserData()) << "round " << round;
        EXPECT_EQ(ReadConnectInfoSQLServer(p.ConnectInfo()), want) << "round " << round;
        p.SetConnectInfo(p.ConnectInfo());
        ASSERT_TRUE(p.ValidateUserData());
        EXPECT_EQ(ReadConnectInfoSQLServer(p.ConnectInfo()), want) << "round " << round;
    }
}

// ---- the history rule

struct HistoryCase : test::NamedCase {
    std::string history;
    std::string server;
    std::string expected;
};
class ServerHistory : public ::testing::TestWithParam<HistoryCase> {};

// UpdateServerList puts the server first and removes its earlier entry, matching only whole
// entries with letter case. It drops empty fields and keeps ten entries at most. A full list of
// ten plus a new "N" loses its last entry "10", while re-choosing "5" keeps all ten.
TEST_P(ServerHistory, PutsTheServerFirstByWholeEntries) {
    EXPECT_EQ(UpdateServerList(GetParam().history, GetParam().server), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerHistory,
    ::testing::Values(HistoryCase{"FromTheMiddle", "A|B|C", "B", "B|A|C"},
                      HistoryCase{"NewServer", "A|B|C", "D", "D|A|B|C"},
                      HistoryCase{"FullDropsTheOldest", "1|2|3|4|5|6|7|8|9|10", "N", "N|1|2|3|4|5|6|7|8|9"},
                      HistoryCase{"FullKeepsTenWhenReChosen", "1|2|3|4|5|6|7|8|9|10", "5",
                                  "5|1|2|3|4|6|7|8|9|10"},
                      HistoryCase{"FromTheEnd", "A|B|C", "C", "C|A|B"},
                      HistoryCase{"EmptyHistory", "", "S", "S"},
                      HistoryCase{"OneEntryNotTwice", "S", "S", "S"},
                      HistoryCase{"PrefixOfAnotherEntryStays", "SRV\\INST|X", "SRV", "SRV|SRV\\INST|X"},
                      HistoryCase{"SuffixOfAnotherEntryStays", "X|MY-SRV", "SRV", "SRV|X|MY-SRV"},
                      HistoryCase{"LetterCaseCounts", "srv|A", "SRV", "SRV|srv|A"},
                      HistoryCase{"EmptyFieldsDropped", "A||B|", "C", "C|A|B"}),
    test::CaseName());

// The history is read when the page is created, and the drop-down lists it sorted: "B|C|A" shows
// A, B, C. Validating with D writes "D|B|C|A" to the registry, but the list is filled only once
// per page and stays A, B, C.
TEST_F(ConPropFixture, HistoryIsReadAtCreationAndListedOncePerPage) {
    WriteUser(cSQLServerListKey, cSQLServerListValue, "B|C|A");
    TSQLServerConProp& p = Page();
    vcl::FormDriver user(p);
    user.DropDown("cbServer");
    EXPECT_THAT(p.cbServer.Items.Items(), ElementsAre("A", "B", "C"));
    user.Text("cbServer", "D");
    user.Text("cbDatabase", "db");
    ASSERT_TRUE(p.ValidateUserData());
    EXPECT_EQ(ReadUser(cSQLServerListKey, cSQLServerListValue), "D|B|C|A");
    user.DropDown("cbServer");
    EXPECT_THAT(p.cbServer.Items.Items(), ElementsAre("A", "B", "C"));
}

// ---- the lists of databases and schemas

TEST_F(ConPropFixture, DatabaseListComesFromTheServerOnceUntilTheLoginChanges) {
    stand.CreateDatabase("SRV\\GIS", "Archiv");
    TSQLServerConProp& p = Page();
    vcl::FormDriver user(p);
    user.DropDown("cbDatabase"); // no server: nothing asked
    EXPECT_EQ(p.cbDatabase.Items.Count(), 0u);
    user.Text("cbServer", "srv\\gis");
    user.DropDown("cbDatabase");
    EXPECT_THAT(p.cbDatabase.Items.Items(), ElementsAre("Archiv", "Kataster"));
    stand.CreateDatabase("SRV\\GIS", "Neu");
    user.DropDown("cbDatabase");
    EXPECT_EQ(p.cbDatabase.Items.Count(), 2u);
    user.Type("cbServer", " ");
    user.Key("cbServer", 8);
    user.DropDown("cbDatabase");
    EXPECT_THAT(p.cbDatabase.Items.Items(), ElementsAre("Archiv", "Kataster", "Neu"));
    EXPECT_THAT(responder.Records(), IsEmpty());
}

// A server that cannot be reached gives one message from the exception, naming the server.
// Dropping down again does not retry until the server text changes.
TEST_F(ConPropFixture, FailingListConnectionIsShownAndNotRetriedUntilAChange) {
    TSQLServerConProp& p = Page();
    vcl::FormDriver user(p);
    user.Text("cbServer", "nosuch");
    user.DropDown("cbDatabase");
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_TRUE(responder.Messages()[0].fromException);
    EXPECT_NE(responder.Messages()[0].text.find("nosuch"), std::string::npos);
    user.DropDown("cbDatabase");
    EXPECT_EQ(responder.Messages().size(), 1u);
    user.Text("cbServer", "nosuch2");
    user.DropDown("cbDatabase");
    EXPECT_EQ(responder.Messages().size(), 2u);
}

// The settings in the registry give the connection's options: encrypt on, trust off. Dropping down
// without a database runs no query. With a full login there is exactly one connection, as
// gis_user. The list holds the fixed entries ALL and DEFAULT merged in sorted order with the
// query's answers. The typed "x" is replaced by DEFAULT.
TEST_F(ConPropFixture, SchemaListRunsTheCatalogueQueryWithTheSettingsOptions) {
    admin->StoreScript(kSchemaQuery, "SELECT 'gis' UNION SELECT 'dbo'");
    WriteUser("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", "cOV_SQLENCRYPT", "True");
    WriteUser("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", "cOV_SQLTRUSTSERVER", "False");
    TSQLServerConProp& p = Page();
    test::RunSteps(p, {{"text", "cbServer", "srv\\gis"},
                       {"dropdown", "cbSchema", ""}, // no database: no query
                       kSqlAuth,
                       {"text", "edUser", "gis_user"},
                       {"text", "edPassword", "Geheim!23"},
                       {"text", "cbDatabase", "kataster"},
                       {"text", "cbSchema", "x"},
                       {"dropdown", "cbSchema", ""}});
    EXPECT_THAT(responder.Records(), IsEmpty());
    EXPECT_THAT(p.cbSchema.Items.Items(), ElementsAre("ALL", "dbo", "DEFAULT", "gis"));
    EXPECT_EQ(p.cbSchema.Text(), "DEFAULT");
    const auto records = admin->ConnectRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].login, "gis_user");
    EXPECT_EQ(records[0].options, (server::ServerOptions{true, false, 0}));
}

// A failing query shows one message, but the fixed entries ALL and DEFAULT stay in the list. A
// second drop-down does not run the query again.
TEST_F(ConPropFixture, FailingSchemaQueryKeepsWhatWasAdded) {
    admin->StoreScriptError(kSchemaQuery, "permission denied");
    TSQLServerConProp& p = Page();
    test::RunSteps(
        p,
        {{"text", "cbServer", "srv\\gis"}, {"text", "cbDatabase", "kataster"}, {"dropdown", "cbSchema", ""}});
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_TRUE(responder.Messages()[0].fromException);
    EXPECT_THAT(p.cbSchema.Items.Items(), ElementsAre("ALL", "DEFAULT"));
    test::RunSteps(p, {{"dropdown", "cbSchema", ""}});
    EXPECT_EQ(responder.Messages().size(), 1u);
}

// ---- defaults, the catalogue folder, the metadata button

TEST_F(ConPropFixture, RestoreDefaultsResetsEveryControl) {
    // After RestoreDefaults, ConnectInfo and Location are empty and every control is back at its
    // default, with Windows authentication and the user controls disabled.
    TSQLServerConProp& p = Page();
    p.SetConnectInfo("srv@u@p@db@gis@0,5@X Y Z");
    p.SetLocation("loc");
    p.RestoreDefaults();
    EXPECT_EQ(p.ConnectInfo(), "");
    EXPECT_EQ(p.Location(), "");
    EXPECT_EQ(p.cbServer.Text() + p.edUser.Text() + p.edPassword.Text() + p.cbDatabase.Text(), "");
    EXPECT_EQ(p.cbSchema.Text(), "DEFAULT");
    EXPECT_EQ(p.edTolerance.Text(), "0,01");
    EXPECT_EQ(p.rgDefGeomDim.ItemIndex(), 0);
    EXPECT_EQ(p.rgAuthentication.ItemIndex(), 0);
    EXPECT_FALSE(p.edUser.Enabled());
    EXPECT_FALSE(p.lbUser.Enabled());
}

// Without a registry value, the folder is the one holding the library that contains
// UpdateServerList, followed by "EPSG/". A value written after the page was created is still used,
// so the folder is read on each call.
TEST_F(ConPropFixture, EPSGFolderFromTheRegistryElseBesideTheLibrary) {
    TSQLServerConProp& p = Page();
    EXPECT_EQ(p.EPSG_Folder(),
              rtl::LibraryFolder(reinterpret_cast<const void*>(&UpdateServerList)) + "EPSG/");
    WriteUser("\\SOFTWARE\\Brendholt\\QZGDO", "EPSGFolder", "/data/epsg/");
    EXPECT_EQ(p.EPSG_Folder(), "/data/epsg/");
}

// The button validates first: invalid input shows only the validation message, and no form is
// shown.
TEST_F(ConPropFixture, MetadataButtonWithInvalidInputShowsNoForm) {
    TSQLServerConProp& p = Page();
    vcl::FormDriver(p).Click("btMetadata");
    EXPECT_THAT(Texts(), ElementsAre("No server!"));
    EXPECT_EQ(responder.Records().size(), 1u);
}

// "abc" as tolerance gets past validation, but the button's conversion to a number throws, and
// that is shown as one message record.
TEST_F(ConPropFixture, MetadataButtonWithAToleranceThatIsNoNumberFails) {
    TSQLServerConProp& p = Page();
    p.SetConnectInfo("srv\\gis@@@kataster@DEFAULT@abc@X Y");
    vcl::FormDriver(p).Click("btMetadata");
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_TRUE(responder.Records()[0].fromException);
    EXPECT_EQ(responder.Records()[0].kind, vcl::UIRecord::Kind::Message);
}

// The queued handler takes the modal metadata form, copies its fields and closes it. The tolerance
// "0,25" arrives as 0.25, and the folder and encrypt option come from the registry. The button
// leaves ConnectInfo unchanged, writes the server to the history, and shows no text containing the
// password.
TEST_F(ConPropFixture, MetadataButtonHandsTheLoginToTheForm) {
    WriteUser("\\SOFTWARE\\Brendholt\\QZGDO", "EPSGFolder", epsg);
    WriteUser("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", "cOV_SQLENCRYPT", "True");
    TSQLServerConProp& p = Page();
    p.SetConnectInfo("srv\\gis@gis_user@Geheim!23@kataster@gis@0,25@X Y Z");
    TfrmSQLServerMetadata* seen = nullptr;
    std::string gotServer, user, password, database, schema, folder;
    double tolerance = 0;
    bool geoMediaOn = false;
    server::ServerOptions options;
    responder.QueueModalHandler([&](vcl::TCustomForm& shown) {
        auto& f = static_cast<TfrmSQLServerMetadata&>(shown);
        seen = &f;
        gotServer = f.Server, user = f.User, password = f.Password, database = f.Database, schema = f.Schema;
        folder = f.EPSG_Pfad, tolerance = f.Tolerance, geoMediaOn = f.GeoMedia, options = f.ConnectOptions;
        vcl::FormDriver(shown).Click("btClose");
    });
    vcl::FormDriver(p).Click("btMetadata");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(gotServer, "srv\\gis");
    EXPECT_EQ(user, "gis_user");
    EXPECT_EQ(password, "Geheim!23");
    EXPECT_EQ(database, "kataster");
    EXPECT_EQ(schema, "gis");
    EXPECT_DOUBLE_EQ(tolerance, 0.25);
    EXPECT_TRUE(geoMediaOn);
    EXPECT_EQ(folder, epsg);
    EXPECT_TRUE(options.encrypt);
    EXPECT_EQ(p.ConnectInfo(), "srv\\gis@gis_user@Geheim!23@kataster@gis@0,25@X Y Z");
    EXPECT_EQ(ReadUser(cSQLServerListKey, cSQLServerListValue), "srv\\gis");
    for (const std::string& r : Records()) EXPECT_EQ(r.find("Geheim"), std::string::npos) << r;
}

} // namespace
} // namespace qz
