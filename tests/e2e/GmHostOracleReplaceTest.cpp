// `gmhost oracle-store --replace` over a store that is there: a copy that fails midway (a class
// whose name Oracle does not take, after a class that was copied) leaves every file of the
// store as it was and nothing beside it; a copy that goes through replaces the store whole.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kLongName = "flurstuecke_der_katastralgemeinde_mit_einem_namen_der_laenger_ist_als_hundert_"
                              "zeichen_und_damit_abgeschnitten_wurde";

struct ReplaceCase {
    const char* name;
    std::vector<std::string> options; // beside --replace
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostOracleReplace : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void SetUp() override {
        std::string failure;
        dir_ = qz::test::MakeRegisteredFolder("qzoraclereplace", QZ_GMHOST, {QZGDO_LIBRARY}, failure);
        ASSERT_FALSE(dir_.empty()) << failure;
        // The sample's parcels, then the same with a second class whose name is too long.
        const std::string csv = std::string(QZ_SOURCE_DIR) + "/samples/geopackage/parcels.csv";
        for (const auto& [file, layers] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {good_, {"parcels"}}, {bad_, {"parcels", kLongName}}}) {
            for (const std::string& layer : layers) {
                std::vector<std::string> args = {"-f",        "GPKG",
                                                 dir_ + file, csv,
                                                 "-nln",      layer,
                                                 "-nlt",      "POLYGON",
                                                 "-a_srs",    "EPSG:31256",
                                                 "-oo",       "GEOM_POSSIBLE_NAMES=WKT",
                                                 "-oo",       "KEEP_GEOM_COLUMNS=NO"};
                if (fs::exists(dir_ + file)) args.insert(args.begin(), "-update");
                const qz::test::ProcessResult made = qz::test::WriteWithOgr2Ogr(dir_ + file, args, {csv});
                ASSERT_EQ(made.exitCode, 0) << made.output;
            }
        }
    }
    void TearDown() override { qz::test::RemoveRegisteredFolder(dir_); }

    qz::test::ProcessResult Store(const std::string& file, std::vector<std::string> options) const {
        std::vector<std::string> args = {QZ_GMHOST, "oracle-store", dir_ + file, "ora"};
        args.insert(args.end(), options.begin(), options.end());
        qz::test::ProcessOptions apart;
        apart.mergeErrors = false;
        return qz::test::RunProcess(args, apart);
    }

    // Every file under the servers' root with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(servers_.Root())) {
            if (!e.is_regular_file()) continue;
            files[fs::relative(e.path(), servers_.Root()).string()] = qz::test::ReadAll(e.path());
        }
        return files;
    }

    std::string dir_;
    const std::string good_ = "/good.gpkg", bad_ = "/bad.gpkg";
    qz::test::ServerStandIn servers_;
};

TEST_P(GmHostOracleReplace, ACopyThatFailsMidwayLeavesTheStoreAsItWas) {
    std::vector<std::string> options = GetParam().options;
    const qz::test::ProcessResult first = Store(good_, options);
    ASSERT_EQ(first.exitCode, 0) << first.error;
    const std::map<std::string, std::string> before = Files();
    ASSERT_FALSE(before.empty());

    options.push_back("--replace");
    const qz::test::ProcessResult failed = Store(bad_, options);
    EXPECT_EQ(failed.exitCode, 1);
    // The first class was copied before the second failed.
    EXPECT_THAT(failed.output, HasSubstr("copied parcels: 3 record(s)"));
    EXPECT_THAT(failed.error, HasSubstr("ORA-00972: identifier is too long"));
    EXPECT_THAT(failed.error, HasSubstr("gmhost: nothing was changed: the store on 'ora' is as it was"));
    EXPECT_EQ(Files(), before) << "the store or its folder changed";
}

TEST_P(GmHostOracleReplace, ACopyThatGoesThroughReplacesTheStoreWhole) {
    std::vector<std::string> options = GetParam().options;
    ASSERT_EQ(Store(bad_, options).exitCode, 1); // no store is left half-made either
    EXPECT_TRUE(Files().empty());
    ASSERT_EQ(Store(good_, options).exitCode, 0);
    const std::map<std::string, std::string> before = Files();
    options.push_back("--replace");
    const qz::test::ProcessResult again = Store(good_, options);
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_THAT(again.output, HasSubstr("\n  PARCELS\n"));
    EXPECT_THAT(again.output, HasSubstr("3 record(s)"));
    const std::map<std::string, std::string> after = Files();
    std::vector<std::string> names, namesBefore;
    for (const auto& [name, bytes] : after) names.push_back(name);
    for (const auto& [name, bytes] : before) namesBefore.push_back(name);
    EXPECT_EQ(names, namesBefore) << "only the store's own files, in its own folder";
}

const ReplaceCase kReplaceCases[] = {
    {"object_model", {"--srid", "31256"}},
    {"relational", {"--relational"}},
};

INSTANTIATE_TEST_SUITE_P(Stores, GmHostOracleReplace, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
