// `gmhost connect` for the Oracle object-model entry: the page from QZGDODialogs.so filled in
// by a script (its schema list asked of the stand-in Oracle host), its ConnectInfo opened by
// "QZGDO.OracleO" on the same host, the feature class listed. The password, which holds the
// connect string's "/" and is read from the environment, shows up in no output, hive or record.
#include "platform/server/OracleConnection.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/backends/oracle/support/OracleStandIn.h"
#include "tests/e2e/support/RegisteredHostTest.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char* const kSchemaQuery = "Select distinct(owner) from all_tables where table_name = 'GALIASTABLE' "
                                 "union select distinct(owner) from "
                                 "all_views where view_name = 'GALIASTABLE' order by 1";

class OraclePageE2E : public RegisteredHostTest {
protected:
    void SetUp() override {
        RegisteredHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(RegisterWithHost({QZGDO_LIBRARY, QZGDODIALOGS_LIBRARY}));
        gis_ = NewOracleStore(kOraHost, "GIS");
        BuildParcelStore(*gis_);
        // The page's schema list: the owners of a GeoMedia alias table, as the catalogue
        // would answer.
        gis_->StoreScript(kSchemaQuery, "SELECT 'GIS'");
        ::setenv("QZ_E2E_ORA_PASSWORD", kOraPassword, 1);
    }
    void TearDown() override {
        ::unsetenv("QZ_E2E_ORA_PASSWORD");
        gis_.reset();
        TempRegistry::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    ServerStandIn servers_;
    std::unique_ptr<server::OracleConnection> gis_;
};

TEST_F(OraclePageE2E, ThePageFillsAConnectionTheObjectModelDataServerOpens) {
    const std::string answers = Write("answers.txt", std::string("text edUser gis\n"
                                                                 "text edPassword env:QZ_E2E_ORA_PASSWORD\n"
                                                                 "text cbHost ") +
                                                         kOraHost +
                                                         "\n"
                                                         "dropdown cbSchema\n"
                                                         "pick cbSchema GIS\n");
    int rc = 0;
    const std::string out = RunHost("connect \"QZ Oracle Object\" --answers " + answers + " --open", rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("Type: QZGDO.OracleO\n"));
    EXPECT_THAT(out, HasSubstr(std::string("Location: gis@") + kOraHost + "@GIS\n"));
    EXPECT_THAT(out, HasSubstr(std::string("ConnectInfo: gis/***@") + kOraHost));
    EXPECT_THAT(out, HasSubstr("Opened: yes\n"));
    EXPECT_THAT(out, HasSubstr("Feature class: PARCELS\nGeometry: Areal (field GEOMETRY)\nKey field: ID\n"
                               "Record count: 7\n"))
        << out;

    EXPECT_THAT(out, Not(HasSubstr(kOraPassword)));
    for (const char* hive : {"HKLM", "HKCU"})
        EXPECT_THAT(ReadFile(HiveFile(hive)), Not(HasSubstr(kOraPassword))) << hive;
    for (const auto& record : gis_->ConnectRecords()) EXPECT_THAT(record.login, Not(HasSubstr(kOraPassword)));
}

TEST_F(OraclePageE2E, AWrongPasswordLeavesTheSchemaListAtDefault) {
    ::setenv("QZ_E2E_ORA_PASSWORD", "not-it", 1);
    const std::string answers = Write("answers.txt", std::string("text edUser gis\n"
                                                                 "text edPassword env:QZ_E2E_ORA_PASSWORD\n"
                                                                 "text cbHost ") +
                                                         kOraHost + "\ndropdown cbSchema\n");
    int rc = 0;
    const std::string out = RunHost("connect \"QZ Oracle Object\" --answers " + answers + " --open", rc);
    // The schema list's failed login shows its box; the page stays valid with DEFAULT, an empty
    // schema, and the data server then refuses the same login.
    EXPECT_THAT(out, HasSubstr("Location: gis@" + std::string(kOraHost) + "@\n")) << out;
    EXPECT_THAT(out, Not(HasSubstr("Feature class: PARCELS")));
    EXPECT_THAT(out, HasSubstr("box: Login failed for user 'gis'."));
    EXPECT_NE(rc, 0);
    EXPECT_THAT(out, Not(HasSubstr("not-it")));
}

} // namespace
} // namespace qz::test
