// A server database built aside and put in place whole: until Commit the server's files are
// untouched, a store never committed leaves nothing behind, Commit replaces the database and
// its schema files but no other database of the server, and a Commit that fails puts the old
// files back.
#include "tools/gmhost/commands/StagedStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
        char name[] = "/tmp/qz_staged_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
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
                                                         {"SRV/OTHER.sqlite", "other database"}};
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

// A folder where the new database's file is to go cannot be replaced by it: the old store
// comes back whole.
TEST_F(StagedStoreTest, ACommitThatFailsPutsTheOldStoreBack) {
    Write(root_ + "/SRV/oracle.sqlite", "old store");
    Write(root_ + "/SRV/oracle.sqlite.DEMO", "old schema");
    Write(root_ + "/SRV/ORACLE.sqlite/in-the-way", "a folder");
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

} // namespace
