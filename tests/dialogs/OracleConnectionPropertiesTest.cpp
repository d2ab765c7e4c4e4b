// The Oracle connection page: ConnectInfo put read as the data server reads it, the user's
// steps validated into ConnectInfo and Location (rebuilt also when a check fails, never
// when a value holds a separator), the schema box by connection type, the host list from
// tnsnames.ora and the schema list from the server stand-in.
#include "dialogs/OracleConnectionProperties.h"

#include "backends/oracle/ConnectInfoOracle.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/dialogs/ConPropSteps.h"
#include "tests/dialogs/ConnectionPageTest.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace qz {
namespace {

using test::Step;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The exact statement the page sends for its schema list; Host answers it with GIS and KATASTER in
// that order.
const char* const kSchemaQuery = "Select distinct(owner) from all_tables where table_name = 'GALIASTABLE' "
                                 "union select distinct(owner) from "
                                 "all_views where view_name = 'GALIASTABLE' order by 1";

class OraclePageTest : public ::testing::Test, public test::ShownPage<TOracleConnectionProperties> {
protected:
    void SetUp() override { responder.Reset(); }
    // shownPage is released before the responder is reset.
    void TearDown() override {
        shownPage.reset();
        responder.Reset();
    }
    // The host "orcl" on the stand-in, with the login gis/Geheim and the schema query.
    std::unique_ptr<server::ServerConnection> Host() {
        auto admin = std::make_unique<server::OracleConnection>(
            server::ServerDirectory().CreateDatabase("orcl", server::kOracleDatabase), "GIS");
        admin->Connect();
        admin->SetLogging(false);
        admin->StoreUser("gis", "Geheim");
        admin->StoreScript(kSchemaQuery, "SELECT 'KATASTER' UNION SELECT 'GIS' ORDER BY 1");
        return admin;
    }

    vcl::UIResponder& responder = vcl::UIResponder::Instance();
    test::ServerStandIn stand;
};

struct PutCase : test::NamedCase {
    std::string text;
    std::string user, password, host, schema;
};
class OracleConnectInfoPut : public OraclePageTest, public ::testing::WithParamInterface<PutCase> {};

// ConnectInfo gives back the put text unchanged even where the boxes differ from it, e.g.
// "gis/pw@orcl" shows DEFAULT in cbSchema.
TEST_P(OracleConnectInfoPut, FillsTheBoxesAsTheDataServerReads) {
    const PutCase& c = GetParam();
    TOracleConnectionProperties& p = Page();
    p.SetConnectInfo(c.text);
    EXPECT_EQ(p.ConnectInfo(), c.text);
    EXPECT_EQ(p.edUser.Text(), c.user);
    EXPECT_EQ(p.edPassword.Text(), c.password);
    EXPECT_EQ(p.cbHost.Text(), c.host);
    EXPECT_EQ(p.cbSchema.Text(), c.schema);
}

// The user ends at the first '/', so "gis/a/b@orcl@S" gives user gis, password a/b, host orcl and
// schema S; an empty or missing schema shows DEFAULT.
INSTANTIATE_TEST_SUITE_P(
    Texts, OracleConnectInfoPut,
    ::testing::Values(PutCase{"AllFourParts", "gis/pw@orcl@KATASTER", "gis", "pw", "orcl", "KATASTER"},
                      PutCase{"NoSchemaGivesDefault", "gis/pw@orcl", "gis", "pw", "orcl", "DEFAULT"},
                      PutCase{"SlashInPasswordKept", "gis/a/b@orcl@S", "gis", "a/b", "orcl", "S"},
                      PutCase{"ServiceInHost", "gis/pw@db:1521/orcl@S", "gis", "pw", "db:1521/orcl", "S"},
                      PutCase{"NoLogin", "/@orcl@", "", "", "orcl", "DEFAULT"}),
    test::CaseName());

struct ValidateCase : test::NamedCase {
    std::vector<Step> steps;
    bool valid;
    // kOld together with location "oldloc" means the page left both values as they were put.
    std::string connectInfo; // kOld when nothing was rebuilt
    std::string location;
    std::vector<std::string> messages;
};
// Its schema is empty, so after SetConnectInfo the schema box shows DEFAULT, and that is what
// cases without a schema step validate.
const std::string kOld = "old/x@oldhost@";

class OracleValidation : public OraclePageTest, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(OracleValidation, StepsGiveTheConnectString) {
    const ValidateCase& c = GetParam();
    TOracleConnectionProperties& p = Page();
    p.SetConnectInfo(kOld);
    p.SetLocation("oldloc");
    // Empties user, password and host so each case starts from blank boxes and only its own steps
    // fill them.
    test::RunSteps(p, {{"text", "edUser", ""}, {"text", "edPassword", ""}, {"text", "cbHost", ""}});
    test::RunSteps(p, c.steps);
    EXPECT_EQ(p.ValidateUserData(), c.valid);
    EXPECT_EQ(p.ConnectInfo(), c.connectInfo);
    EXPECT_EQ(p.Location(), c.location);
    EXPECT_THAT(Texts(), ElementsAreArray(c.messages));
    // No recorded message may contain the password text.
    for (const auto& r : responder.Records()) EXPECT_EQ(r.text.find("Geheim"), std::string::npos) << r.text;
}

const Step kUser{"text", "edUser", "gis"};
const Step kPassword{"text", "edPassword", "Geheim"};
const Step kHost{"text", "cbHost", "orcl"};

// Location is the connect string without the password, and a schema of "default" in any case
// becomes empty. A failed user/password check still rebuilds both values, while a separator in a
// box leaves kOld and "oldloc". When both happen, only the check's message appears and nothing is
// rebuilt.
INSTANTIATE_TEST_SUITE_P(
    Steps, OracleValidation,
    ::testing::Values(ValidateCase{"AllGiven",
                                   {kUser, kPassword, kHost, {"text", "cbSchema", "KATASTER"}},
                                   true,
                                   "gis/Geheim@orcl@KATASTER",
                                   "gis@orcl@KATASTER",
                                   {}},
                      ValidateCase{"DefaultInSmallLettersIsAnEmptySchema",
                                   {kUser, kPassword, kHost, {"text", "cbSchema", "default"}},
                                   true,
                                   "gis/Geheim@orcl@",
                                   "gis@orcl@",
                                   {}},
                      ValidateCase{"NoUserNoPasswordIsValid", {kHost}, true, "/@orcl@", "@orcl@", {}},
                      ValidateCase{"OnlyAPasswordStillRebuilds",
                                   {kPassword, kHost},
                                   false,
                                   "/Geheim@orcl@",
                                   "@orcl@",
                                   {"User/Password not correct!"}},
                      ValidateCase{"NoHostStillRebuilds",
                                   {kUser, kPassword},
                                   false,
                                   "gis/Geheim@@",
                                   "gis@@",
                                   {"No host was entered!"}},
                      ValidateCase{
                          "SlashInPasswordAndHost",
                          {kUser, {"text", "edPassword", "Ge/heim"}, {"text", "cbHost", "db:1521/orcl"}},
                          true,
                          "gis/Ge/heim@db:1521/orcl@",
                          "gis@db:1521/orcl@",
                          {}},
                      ValidateCase{"SlashInUserRefused",
                                   {{"text", "edUser", "g/s"}, kPassword, kHost},
                                   false,
                                   kOld,
                                   "oldloc",
                                   {"'/' is not allowed in User!"}},
                      ValidateCase{"AtInPasswordRefused",
                                   {kUser, {"text", "edPassword", "Geheim@x"}, kHost},
                                   false,
                                   kOld,
                                   "oldloc",
                                   {"'@' is not allowed in Password!"}},
                      ValidateCase{"AtInHostRefused",
                                   {kUser, kPassword, {"text", "cbHost", "or@cl"}},
                                   false,
                                   kOld,
                                   "oldloc",
                                   {"'@' is not allowed in Host!"}},
                      ValidateCase{"AtInSchemaRefused",
                                   {kUser, kPassword, kHost, {"text", "cbSchema", "S@"}},
                                   false,
                                   kOld,
                                   "oldloc",
                                   {"'@' is not allowed in Schema!"}},
                      ValidateCase{"FailedCheckAndSeparatorOneMessageNothingRebuilt",
                                   {{"text", "edPassword", "Geheim@x"}, kHost},
                                   false,
                                   kOld,
                                   "oldloc",
                                   {"User/Password not correct!"}}),
    test::CaseName());

TEST_F(OraclePageTest, GeneratedValuesReachTheReaderUnchanged) {
    test::GeneratedValues generated(":");
    TOracleConnectionProperties& p = Page();
    for (int round = 0; round < 40; ++round) {
        TConnectInfoOracle want{generated(), generated(), generated(), generated()};
        // A user holding '/' would be refused, so it is replaced by gis to keep every round valid.
        if (want.User.find('/') != std::string::npos) want.User = "gis";
        test::RunSteps(p, {{"text", "edUser", want.User},
                           {"text", "edPassword", want.Password},
                           {"text", "cbHost", want.Host},
                           {"text", "cbSchema", want.Schema}});
        ASSERT_TRUE(p.ValidateUserData()) << "round " << round;
        EXPECT_EQ(ReadConnectInfoOracle(p.ConnectInfo()), want) << "round " << round;
        // Putting the built text back and validating again must give the same values, so reading
        // and building agree in both directions.
        p.SetConnectInfo(p.ConnectInfo());
        ASSERT_TRUE(p.ValidateUserData());
        EXPECT_EQ(ReadConnectInfoOracle(p.ConnectInfo()), want) << "round " << round;
    }
}

struct TypeCase : test::NamedCase {
    std::string type;
    bool schemaEnabled;
};
class OracleConnectionType : public OraclePageTest, public ::testing::WithParamInterface<TypeCase> {};

// Setting MDSYS first makes every case change from a disabled box; the comparison is
// case-sensitive, so the lower-case name leaves the box enabled.
TEST_P(OracleConnectionType, DecidesTheSchemaBox) {
    TOracleConnectionProperties& p = Page();
    EXPECT_TRUE(p.cbSchema.Enabled());
    p.SetConnectionType("QZGDO.OracleMDSYS");
    p.SetConnectionType(GetParam().type);
    EXPECT_EQ(p.ConnectionType(), GetParam().type);
    EXPECT_EQ(p.cbSchema.Enabled(), GetParam().schemaEnabled);
    EXPECT_EQ(p.lbSchema.Enabled(), GetParam().schemaEnabled);
}

INSTANTIATE_TEST_SUITE_P(Types, OracleConnectionType,
                         ::testing::Values(TypeCase{"MDSYS", "QZGDO.OracleMDSYS", false},
                                           TypeCase{"ObjectModel", "QZGDO.OracleO", true},
                                           TypeCase{"Relational", "QZGDO.OracleR", true},
                                           TypeCase{"MDSYSInOtherLetterCase", "qzgdo.oraclemdsys", true}),
                         test::CaseName());

TEST_F(OraclePageTest, UserEditHasTheFocusFirstAndDefaultsClearTheBoxes) {
    TOracleConnectionProperties& p = Page();
    EXPECT_EQ(p.ActiveControl(), &p.edUser);
    p.SetConnectInfo("gis/pw@orcl@S");
    p.SetLocation("loc");
    p.RestoreDefaults();
    // Concatenating the five values checks that all of them are empty at once.
    EXPECT_EQ(p.ConnectInfo() + p.Location() + p.edUser.Text() + p.edPassword.Text() + p.cbHost.Text(), "");
    EXPECT_EQ(p.cbSchema.Text(), "DEFAULT");
}

TEST_F(OraclePageTest, HostListFromTnsNamesOncePerPage) {
    std::string name = qz::test::TempPattern("qz_tns_");
    // mkdtemp fills the pattern in place, so name holds the created directory afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    const std::string dir = name;
    // The line starting with '#' gives no host, and "kat.world, KAT" gives two hosts, in file
    // order.
    std::ofstream(dir + "/tnsnames.ora") << "ORCL = (D = (H = x))\n# OLD = (D)\nkat.world, KAT = (D)\n";
    const char* old = std::getenv("TNS_ADMIN");
    const std::string saved = old ? old : "";
    ::setenv("TNS_ADMIN", dir.c_str(), 1);
    TOracleConnectionProperties& p = Page();
    vcl::FormDriver user(p);
    user.DropDown("cbHost");
    EXPECT_THAT(p.cbHost.Items.Items(), ElementsAre("ORCL", "kat.world", "KAT"));
    // The file is rewritten, but the second drop-down still shows the first three hosts because
    // the list is read once per page.
    std::ofstream(dir + "/tnsnames.ora") << "NEW = (D)\n";
    user.DropDown("cbHost");
    EXPECT_EQ(p.cbHost.Items.Count(), 3u);
    // TNS_ADMIN is put back as it was, or removed if it was unset.
    old ? ::setenv("TNS_ADMIN", saved.c_str(), 1) : ::unsetenv("TNS_ADMIN");
    std::filesystem::remove_all(dir);
    EXPECT_THAT(responder.Records(), IsEmpty());
}

TEST_F(OraclePageTest, SchemaListFromTheServerOnceUntilTheLoginChanges) {
    auto admin = Host();
    TOracleConnectionProperties& p = Page();
    // Without a host the page does not connect, and the list stays empty.
    test::RunSteps(p, {{"dropdown", "cbSchema", ""}}); // no host: nothing asked
    EXPECT_EQ(p.cbSchema.Items.Count(), 0u);
    test::RunSteps(p, {kUser, kPassword, kHost, {"dropdown", "cbSchema", ""}});
    // DEFAULT comes first, then the server's names; one connection was made.
    EXPECT_THAT(p.cbSchema.Items.Items(), ElementsAre("DEFAULT", "GIS", "KATASTER"));
    EXPECT_EQ(p.cbSchema.Text(), "DEFAULT");
    EXPECT_EQ(admin->ConnectRecords().size(), 1u);
    test::RunSteps(p, {{"dropdown", "cbSchema", ""}});
    EXPECT_EQ(admin->ConnectRecords().size(), 1u);
    test::RunSteps(p, {{"type", "edUser", "x"}, {"dropdown", "cbSchema", ""}});
    // A new login: asked again, and the stand-in refuses user "gisx".
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_NE(responder.Messages()[0].text.find("gisx"), std::string::npos);
}

// A wrong password gives one message from the exception that does not show the password; the list
// keeps only DEFAULT, and another drop-down with the same login does not try again.
TEST_F(OraclePageTest, FailingSchemaConnectionLeavesDefaultAndWaitsForAChange) {
    auto admin = Host();
    TOracleConnectionProperties& p = Page();
    test::RunSteps(p, {kUser, {"text", "edPassword", "wrong"}, kHost, {"dropdown", "cbSchema", ""}});
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_TRUE(responder.Messages()[0].fromException);
    EXPECT_EQ(responder.Messages()[0].text.find("wrong"), std::string::npos);
    EXPECT_THAT(p.cbSchema.Items.Items(), ElementsAre("DEFAULT"));
    test::RunSteps(p, {{"dropdown", "cbSchema", ""}});
    EXPECT_EQ(responder.Messages().size(), 1u);
    // After the password changes, the page connects again and fills the list without a new
    // message.
    test::RunSteps(p, {kPassword, {"dropdown", "cbSchema", ""}});
    EXPECT_EQ(responder.Messages().size(), 1u);
    EXPECT_THAT(p.cbSchema.Items.Items(), ElementsAre("DEFAULT", "GIS", "KATASTER"));
}

} // namespace
} // namespace qz
