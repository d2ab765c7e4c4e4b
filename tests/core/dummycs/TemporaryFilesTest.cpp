// The data server's temporary files in TMPDIR, each named with its maker's pid: what a process
// removes of its own as it ends without unwinding, and what it removes of processes that were
// killed; a file of a process that lives, or that some process holds locked, stays.
#include "core/metadata/Globals.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace qz {
namespace {

namespace fs = std::filesystem;

// A pid no process has: a child's, once it has ended and been waited for (no other process
// takes the number again within the test, as pids count up).
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class TemporaryFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_tempfiles_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = std::string(name) + "/";
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Make(const std::string& name) const { std::ofstream(folder_ + name) << "x"; }

    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }

    std::string folder_;
};

std::string Pid(pid_t pid) {
    return std::to_string(pid);
}

// The names the data server gives and names beside them that only look alike.
TEST_F(TemporaryFilesTest, TheFilesOfAGoneProcessAreRemovedAndNoOthers) {
    const std::string gone = Pid(GonePid());
    const std::string self = Pid(::getpid());
    const std::string parent = Pid(::getppid());
    const std::set<std::string> removed = {
        "QZGDO_DummyCS_" + gone + "_1.mdb",
        "QZGDO_DummyCS_" + gone + "_12.mdb",
        "Dummy_" + gone + "_aB3xYz.prj",
    };
    const std::set<std::string> kept = {
        // Of processes that live: this one, its parent.
        "QZGDO_DummyCS_" + self + "_1.mdb",
        "QZGDO_DummyCS_" + parent + "_1.mdb",
        "Dummy_" + parent + "_aB3xYz.prj",
        // Named as before the pid was in the name: whose it is cannot be told.
        "QZGDO_DummyCS_1.mdb",
        "Dummy_aB3xYz.prj",
        // Not the data server's: another ending, a number missing, text after the ending, a
        // pid of letters, a projection's random part too short.
        "QZGDO_DummyCS_" + gone + "_1.mdb.bak",
        "QZGDO_DummyCS_" + gone + "_.mdb",
        "QZGDO_DummyCS_" + gone + "_1.gpkg",
        "QZGDO_DummyCS_abc_1.mdb",
        "Dummy_" + gone + "_ab.prj",
        "QZGDO_DummyCS.mdb",
        "my_" + gone + "_1.mdb",
    };
    for (const std::string& name : removed) Make(name);
    for (const std::string& name : kept) Make(name);
    // A folder of such a name is no file of the data server's.
    fs::create_directory(folder_ + "QZGDO_DummyCS_" + gone + "_2.mdb");

    EXPECT_EQ(RemoveStaleTemporaryFiles(folder_), static_cast<int>(removed.size()));
    std::set<std::string> left = kept;
    left.insert("QZGDO_DummyCS_" + gone + "_2.mdb");
    EXPECT_EQ(Files(), left);
}

// A process of another pid namespace sharing the folder is gone for kill() but holds its file
// locked, as the data server holds its temporary database while it lives.
TEST_F(TemporaryFilesTest, AFileSomeProcessHoldsLockedStays) {
    const std::string gone = Pid(GonePid());
    const std::string held = "QZGDO_DummyCS_" + gone + "_1.mdb";
    Make(held);
    Make("QZGDO_DummyCS_" + gone + "_2.mdb");
    const int fd = ::open((folder_ + held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder_), 1);
    EXPECT_EQ(Files(), std::set<std::string>{held});
    ::close(fd);
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder_), 1);
    EXPECT_TRUE(Files().empty());
}

// As the host ends the process without unwinding: this process's files go, every other stays.
TEST_F(TemporaryFilesTest, AProcessRemovesItsOwnFilesAndNoOthers) {
    const std::string self = Pid(::getpid());
    const std::string gone = Pid(GonePid());
    for (const std::string& name : {"QZGDO_DummyCS_" + self + "_1.mdb", "QZGDO_DummyCS_" + self + "_2.mdb",
                                    "Dummy_" + self + "_q1w2e3.prj"})
        Make(name);
    const std::set<std::string> kept = {"QZGDO_DummyCS_" + gone + "_1.mdb", "QZGDO_DummyCS_1.mdb",
                                        "QZGDO_DummyCS_" + self + "1_1.mdb", "notes.txt"};
    for (const std::string& name : kept) Make(name);
    RemoveOwnTemporaryFiles(folder_.c_str());
    EXPECT_EQ(Files(), kept);
    // A folder that is not there is passed over.
    RemoveOwnTemporaryFiles((folder_ + "gone/").c_str());
}

// The first temporary database a process makes clears the folder of the files killed processes
// left; its own file is named with its pid and goes with it.
TEST_F(TemporaryFilesTest, TheFirstDatabaseOfAProcessClearsWhatKilledProcessesLeft) {
    const std::string gone = Pid(GonePid());
    Make("QZGDO_DummyCS_" + gone + "_1.mdb");
    Make("Dummy_" + gone + "_zzzzzz.prj");
    // In a child of its own: the clearing runs once a process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("TMPDIR", folder_.c_str(), 1);
        // A registry of its own, without the host's Access data server: the file is made all
        // the same.
        ::setenv("QZ_REGISTRY_DIR", (folder_ + "registry").c_str(), 1);
        int status = 0;
        try {
            TDummyCS db(QZ_DUMMYCS_TEMPLATE);
            const std::string own = "QZGDO_DummyCS_" + Pid(::getpid()) + "_1.mdb";
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(folder_))
                if (!e.is_directory()) names.insert(e.path().filename().string());
            status = names == std::set<std::string>{own} ? 0 : 2;
        } catch (...) {
            status = 3;
        }
        std::set<std::string> after;
        for (const auto& e : fs::directory_iterator(folder_))
            if (!e.is_directory()) after.insert(e.path().filename().string());
        ::_exit(status != 0 ? status : after.empty() ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the folder held more than the child's own file; 3: no "
                                         "database was made; 4: its file outlived it";
}

} // namespace
} // namespace qz
