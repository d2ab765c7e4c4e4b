// A server database built aside and put in place whole: until Commit the server's files are
// untouched, a store never committed leaves nothing behind, Commit replaces the database and
// its schema files (and drops the old one's journal) but no other database of the server, a
// Commit that fails leaves the old files as they were, and the staging folders of dead runs
// are removed by the next one.
#include "tools/gmhost/commands/StagedStore.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qz::gmhost::StagedStore;
using qz::server::ServerDirectory;

class StagedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_staged_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        root_ = name;
    }
    void TearDown() override { fs::remove_all(root_); }

    static void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Every file under the root, relative, with its text.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[fs::relative(e.path(), root_).string()] = text.str();
        }
        return files;
    }
    // The server SRV with an old store (ORACLE and its schema DEMO) and another database.
    void OldServer() {
        Write(root_ + "/SRV/ORACLE.sqlite", "old store");
        Write(root_ + "/SRV/ORACLE.sqlite.DEMO", "old schema");
        Write(root_ + "/SRV/OTHER.sqlite", "other database");
        Write(root_ + "/SRV/OTHER.sqlite.dbo", "other schema");
        // A journal the old store's last writer left: it must not meet the new store.
        Write(root_ + "/SRV/ORACLE.sqlite-journal", "old journal");
    }
    // Builds the new store on the staging server as the data servers would.
    static void Build(const StagedStore& staged, const ServerDirectory& servers) {
        const std::string file = servers.CreateDatabase(staged.StagingServer(), "ORACLE");
        Write(file, "new store");
        Write(file + ".GIS", "new schema");
    }

    std::string root_;
};

TEST_F(StagedStoreTest, AStoreNeverCommittedLeavesTheServerAsItWasAndNothingBehind) {
    OldServer();
    const auto before = Files();
    {
        const ServerDirectory servers(root_);
        StagedStore staged(servers, "SRV", "ORACLE");
        Build(staged, servers);
        EXPECT_NE(staged.StagingServer(), "SRV");
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(StagedStoreTest, CommitReplacesTheDatabaseAndItsSchemasButNoOtherDatabase) {
    OldServer();
    const ServerDirectory servers(root_);
    {
        StagedStore staged(servers, "srv", "oracle"); // names are matched without regard to case
        Build(staged, servers);
        staged.Commit();
        EXPECT_TRUE(staged.Committed());
    }
    const std::map<std::string, std::string> expected = {{"SRV/ORACLE.sqlite", "new store"},
                                                         {"SRV/ORACLE.sqlite.GIS", "new schema"},
                                                         {"SRV/OTHER.sqlite", "other database"},
                                                         {"SRV/OTHER.sqlite.dbo", "other schema"}};
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(StagedStoreTest, CommitMakesTheServerOfANewStore) {
    const ServerDirectory servers(root_);
    {
        StagedStore staged(servers, "NEW", "ORACLE");
        Build(staged, servers);
        staged.Commit();
    }
    const std::map<std::string, std::string> expected = {{"NEW/ORACLE.sqlite", "new store"},
                                                         {"NEW/ORACLE.sqlite.GIS", "new schema"}};
    EXPECT_EQ(Files(), expected);
}

// A folder of the server's that cannot go along (only files can be linked): the commit is
// refused and the server's folder stays as it was.
TEST_F(StagedStoreTest, ACommitThatFailsLeavesTheOldStoreAsItWas) {
    OldServer();
    Write(root_ + "/SRV/archive/in-the-way", "a folder");
    const auto before = Files();
    const ServerDirectory servers(root_);
    {
        StagedStore staged(servers, "SRV", "ORACLE");
        Build(staged, servers);
        try {
            staged.Commit();
            ADD_FAILURE() << "committed";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("the store on 'SRV' is as it was"));
        }
        EXPECT_FALSE(staged.Committed());
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// The staging folder of a process that is gone goes when the next store is staged; that of a
// running process, and any other folder, stays.
TEST_F(StagedStoreTest, StagingFoldersOfDeadRunsAreRemovedByTheNextRun) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = "gmhost_staging_" + std::to_string(child) + "_0";
    const std::string older = "gmhost_replaced_" + std::to_string(child) + "_3";
    const std::string alive = "gmhost_staging_" + std::to_string(::getppid()) + "_0";
    Write(root_ + "/" + dead + "/ORACLE.sqlite", "half a store");
    Write(root_ + "/" + older + "/ORACLE.sqlite", "an old store");
    Write(root_ + "/" + alive + "/ORACLE.sqlite", "being built");
    Write(root_ + "/gmhost_staging_x_0/ORACLE.sqlite", "not a run's");
    OldServer();
    const ServerDirectory servers(root_);
    StagedStore staged(servers, "SRV", "ORACLE");
    EXPECT_FALSE(fs::exists(root_ + "/" + dead));
    EXPECT_FALSE(fs::exists(root_ + "/" + older));
    EXPECT_TRUE(fs::exists(root_ + "/" + alive));
    EXPECT_TRUE(fs::exists(root_ + "/gmhost_staging_x_0"));
    EXPECT_TRUE(fs::exists(root_ + "/SRV/ORACLE.sqlite"));
}

} // namespace
