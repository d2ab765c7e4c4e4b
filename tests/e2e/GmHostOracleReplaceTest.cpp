// `gmhost oracle-store --replace` over a store that is there: a copy that fails midway (a class
// whose name Oracle does not take, after a class that was copied) leaves every file of the
// store as it was and nothing beside it; a copy that goes through replaces the store whole; a
// run killed at any rename of the switch, or while it removes the old store, leaves the old or
// the new store whole, and the next run clears what the dead run left beside it.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"
#include "tests/support/ServerStandIn.h"
#include "tests/support/SyscallKill.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>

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
                 {good_, {"parcels"}}, {bad_, {"parcels", kLongName}}, {more_, {"parcels", "gebaeude"}}}) {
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

    // The store's files (the host's folder) with their bytes.
    std::map<std::string, std::string> StoreFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : Files())
            if (name.starts_with("ora/")) files[name] = bytes;
        return files;
    }
    static std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files) names.push_back(name);
        return names;
    }
    // Folders under the servers' root other than the host's.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(servers_.Root()))
            if (e.path().filename() != "ora") names.push_back(e.path().filename().string());
        return names;
    }
    // The records of a class of the store on the host, as the stand-in holds them.
    std::string Count(const std::string& table) const {
        const std::string file = servers_.Root() + "/ora/ORACLE.sqlite.DEMO";
        return qz::test::RunProcess({"sqlite3", file, "SELECT count(*) FROM " + table}).output;
    }

    std::string dir_;
    const std::string good_ = "/good.gpkg", bad_ = "/bad.gpkg", more_ = "/more.gpkg";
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

// The old store holds PARCELS; the new one PARCELS and GEBAEUDE. Killed as it enters each rename
// of the servers' root in turn, then as it enters the first removal after the switch: the
// host's store is either the old one, byte for byte, or the new one with both classes whole;
// the next run clears the dead run's staging folder and gives the new store.
TEST_P(GmHostOracleReplace, ARunKilledAtTheSwitchLeavesTheOldOrTheNewStoreWhole) {
    const std::vector<long> renames = {SYS_rename, SYS_renameat, SYS_renameat2};
    const std::vector<long> removals = {SYS_unlink, SYS_unlinkat, SYS_rmdir};
    std::vector<std::string> options = GetParam().options;
    options.push_back("--replace");
    std::vector<std::string> args = {QZ_GMHOST, "oracle-store", dir_ + more_, "ora"};
    args.insert(args.end(), options.begin(), options.end());

    // The old store, fresh for each case; the files the old store has.
    std::map<std::string, std::string> old;
    const auto oldStore = [&] {
        for (const auto& e : fs::directory_iterator(servers_.Root())) fs::remove_all(e.path());
        const qz::test::ProcessResult made = Store(good_, GetParam().options);
        ASSERT_EQ(made.exitCode, 0) << made.error;
        old = StoreFiles();
        ASSERT_FALSE(old.empty());
    };
    // A full run for the new store's file names and the number of renames on the way.
    ASSERT_NO_FATAL_FAILURE(oldStore());
    qz::test::SyscallKillOptions counting;
    counting.counted = {renames, servers_.Root()};
    counting.timeLimit = std::chrono::minutes(2);
    const qz::test::SyscallKillResult full = qz::test::RunKillingAtSyscall(args, counting);
    ASSERT_EQ(full.run.exitCode, 0) << full.run.output;
    ASSERT_GE(full.counted, 1);
    const std::vector<std::string> newNames = Names(StoreFiles());

    struct KillPoint {
        std::string name;
        qz::test::SyscallKillOptions options;
    };
    std::vector<KillPoint> points;
    for (long k = 1; k <= full.counted; ++k) {
        qz::test::SyscallKillOptions o = counting;
        o.killAt = k;
        points.push_back({"rename " + std::to_string(k), o});
    }
    qz::test::SyscallKillOptions removal = counting;
    removal.armedBy = {renames, servers_.Root()};
    removal.counted = {removals, servers_.Root()};
    removal.killAt = 1;
    points.push_back({"first removal after the switch", removal});

    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        ASSERT_NO_FATAL_FAILURE(oldStore());
        const qz::test::SyscallKillResult killed = qz::test::RunKillingAtSyscall(args, point.options);
        ASSERT_TRUE(killed.killed) << killed.run.output;
        ASSERT_FALSE(killed.run.timedOut);
        const std::map<std::string, std::string> after = StoreFiles();
        const bool isOld = after == old;
        const bool isNew =
            Names(after) == newNames && Count("PARCELS") == "3\n" && Count("GEBAEUDE") == "3\n";
        EXPECT_TRUE(isOld || isNew) << "the store is mixed or missing: "
                                    << ::testing::PrintToString(Names(after));

        const qz::test::ProcessResult next = qz::test::RunProcess(args);
        EXPECT_EQ(next.exitCode, 0) << next.output;
        EXPECT_THAT(next.output, HasSubstr("copied gebaeude: 3 record(s)"));
        EXPECT_EQ(Count("GEBAEUDE"), "3\n");
        EXPECT_EQ(Beside(), std::vector<std::string>{}) << "a dead run's staging folder is left";
    }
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
