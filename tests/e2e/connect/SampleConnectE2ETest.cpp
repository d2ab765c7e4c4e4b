// The README's command as a user runs it from the source folder: gmhost connect with the
// sample script, against the stand-in SQL Server the build prepares (a copy of it, so the
// build's stays as made), the password taken from the environment.
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kDemoPassword = "Demo-Stand-In-1";

// gmhost run from the source folder; standard output and error together.
std::string RunInSources(const std::vector<std::string>& args, int& exitCode) {
    ProcessOptions options;
    options.directory = QZ_SOURCE_DIR;
    std::vector<std::string> command = {QZ_GMHOST};
    command.insert(command.end(), args.begin(), args.end());
    ProcessResult r = RunProcess(command, options);
    exitCode = r.exitCode;
    return std::move(r.output);
}

class SampleConnectE2E : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ASSERT_EQ(RegisterWithGmHost(QZ_GMHOST, dir_, {QZGDO_LIBRARY, QZGDODIALOGS_LIBRARY}), "");
        ReopenFromCopy();
        servers_ = dir_ + "/servers";
        std::filesystem::copy(QZ_SAMPLE_SERVERS, servers_, std::filesystem::copy_options::recursive);
        ::setenv("QZ_SERVER_DIR", servers_.c_str(), 1);
        ::setenv("QZ_SQLSERVER_PASSWORD", kDemoPassword, 1);
    }
    void TearDown() override {
        ::unsetenv("QZ_SERVER_DIR");
        ::unsetenv("QZ_SQLSERVER_PASSWORD");
        TempRegistry::TearDown();
    }
    std::string servers_;
};

TEST_F(SampleConnectE2E, TheReadmesCommandConnectsToThePreparedServerAndListsItsClasses) {
    int rc = 0;
    const std::string out =
        RunInSources({"connect", "QZ SQLServer", "--answers", "samples/sqlserver-connect.txt", "--open"}, rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("form: Edit/Check SQLServer Metadata"));
    EXPECT_THAT(out, HasSubstr("Location: SRV\\GIS@gis_user@GIS@dbo\n"));
    EXPECT_THAT(out, HasSubstr("ConnectInfo: SRV\\GIS@gis_user@***@GIS@dbo@"));
    EXPECT_THAT(out, HasSubstr("Opened: yes\n"));
    EXPECT_THAT(out, HasSubstr("Feature class: PARCELS\nGeometry: Areal (field GEOM)\nKey field: ID\n"
                               "Record count: 3\n"))
        << out;
    EXPECT_THAT(out, HasSubstr("Feature class: WELLS\nGeometry: Point (field GEOM)\nKey field: ID\n"
                               "Record count: 2\n"));
    EXPECT_THAT(out, Not(HasSubstr(kDemoPassword)));
}

TEST_F(SampleConnectE2E, WithoutThePasswordInTheEnvironmentThePageStaysInvalid) {
    ::unsetenv("QZ_SQLSERVER_PASSWORD");
    int rc = 0;
    const std::string out =
        RunInSources({"connect", "QZ SQLServer", "--answers", "samples/sqlserver-connect.txt", "--open"}, rc);
    EXPECT_NE(rc, 0) << out;
    EXPECT_THAT(out, Not(HasSubstr("Opened: yes")));
}

} // namespace
} // namespace qz::test
