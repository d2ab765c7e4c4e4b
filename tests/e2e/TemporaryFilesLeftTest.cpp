// No run leaves the data server's temporary files (its temporary metadata databases
// QZGDO_DummyCS_<pid>_<n>.mdb and projection files Dummy_<pid>_*.prj) in TMPDIR: not after a
// normal end or a failure, not after Ctrl-C, SIGTERM or --timeout of gmhost, not when the
// watchdog ends a run that one call holds, nor after a second Ctrl-C, nor when a client forgets
// Close. A process killed with SIGKILL cannot clean up: the next process that opens a file removes
// what it left, and only that.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/e2e/support/SelfCrossingPolygon.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;
using qz::test::ShellQuote;
using ::testing::HasSubstr;

// The data server's temporary files in a folder.
std::set<std::string> TemporaryFiles(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("QZGDO_DummyCS", 0) == 0 || name.rfind("Dummy_", 0) == 0) names.insert(name);
    }
    return names;
}

// One call that takes minutes and looks at a stop seldom: a run it holds past a stop is ended by
// the watchdog.
constexpr const char* kLongText = qz::test::kSelfCrossingRelation;
// A condition whose view counts to 10^12, a row at a time.
constexpr const char* kEndless = "fid IN (SELECT fid FROM endless)";

class TemporaryFilesLeft : public qz::test::DataServerSuite<TemporaryFilesLeft> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qztempfiles"));
        file_ = dir_ + "/points.gpkg";
        qz::test::WriteTwoPoints(file_, dir_ + "/points.csv");
        qz::test::ExecSql(file_,
                          "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < 1000000000000) SELECT i AS fid, 'x' AS name FROM n; "
                          "CREATE TABLE stars (fid INTEGER PRIMARY KEY, geom BLOB);");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO stars VALUES (1, ?1)", -1, &st, nullptr);
        const std::string star = qz::test::SelfCrossingPolygon();
        sqlite3_bind_blob(st, 1, star.data(), static_cast<int>(star.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::ofstream(dir_ + "/notes.gpkg") << "no GeoPackage, a text\n";
    }

    // A fresh TMPDIR for a case.
    static std::string TempFolder(const std::string& name) {
        const std::string folder = dir_ + "/tmp-" + name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    static inline std::string file_;
};

struct EndCase {
    const char* name;
    std::vector<std::string> args; // after gmhost; FILE and NOTES stand for the files
    int signal;                    // sent once the host says the read is taking long; 0 for none
    int status;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class TemporaryFilesLeftAtTheEnd : public TemporaryFilesLeft,
                                   public ::testing::WithParamInterface<EndCase> {};

TEST_P(TemporaryFilesLeftAtTheEnd, NoneAfterTheRun) {
    const EndCase& c = GetParam();
    const std::string tmp = TempFolder(c.name);
    std::vector<std::string> args = {QZ_GMHOST};
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file_ : a == "NOTES" ? dir_ + "/notes.gpkg" : a);
    qz::test::ProcessOptions options;
    options.environment = {"TMPDIR=" + tmp, "QZ_GMHOST_PATIENCE_MS=100"};
    options.signal = c.signal;
    options.signalOnceCaught = true;
    // The file is open, its temporary database made, once the read is under way.
    if (c.signal) options.signalOnceErrorHas = "reading the feature class 'points' is taking long";
    const Result r = qz::test::RunApart(args, options);
    EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
    EXPECT_EQ(TemporaryFiles(tmp), std::set<std::string>{}) << r.err;
}

const EndCase kEndCases[] = {
    {"normal_end", {"info", "FILE"}, 0, 0},
    {"read_to_the_end", {"read", "FILE", "points", "--format", "csv"}, 0, 0},
    {"class_not_there", {"read", "FILE", "roads"}, 0, 1},
    {"open_of_no_geopackage", {"read", "NOTES", "points"}, 0, 1},
    {"filter_that_fails", {"read", "FILE", "points", "--where", "no_such_column = 1"}, 0, 1},
    {"sigint", {"read", "FILE", "points", "--where", kEndless}, SIGINT, 130},
    {"sigterm", {"read", "FILE", "points", "--where", kEndless}, SIGTERM, 143},
    {"time_limit", {"read", "FILE", "points", "--where", kEndless, "--timeout", "1"}, 0, 1},
    // One call holds the run past the stop: the watchdog ends the process without unwinding.
    {"watchdog_at_the_time_limit", {"read", "FILE", "points", "--where", kLongText, "--timeout", "1"}, 0, 1},
    {"watchdog_after_sigint", {"read", "FILE", "points", "--where", kLongText}, SIGINT, 130},
};

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryFilesLeftAtTheEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& p) {
                             return std::string(p.param.name);
                         });

// The lines of a shell script that starts gmhost reading with `condition` in the background,
// its standard error into `err`, and waits until it says the read (past the open, which makes
// the temporary database) is taking long; $pid is its pid.
std::string StartReading(const std::string& file, const char* condition, const std::string& err) {
    return "QZ_GMHOST_PATIENCE_MS=100 " + ShellQuote(QZ_GMHOST) + " read " + ShellQuote(file) +
           " points --where " + ShellQuote(condition) + " 2>" + ShellQuote(err) +
           " &\npid=$!\necho \"pid $pid\"\n" +
           "for i in $(seq 1 1200); do grep -q \"reading the feature class 'points' is taking long\" " +
           ShellQuote(err) + " && break; sleep 0.05; done\n";
}

// A second Ctrl-C ends gmhost at once, without unwinding: the handler removes the files.
TEST_F(TemporaryFilesLeft, NoneAfterASecondCtrlC) {
    const std::string tmp = TempFolder("second_sigint");
    const std::string err = tmp + "/../second_sigint.err";
    qz::test::ProcessOptions options;
    options.environment = {"TMPDIR=" + tmp};
    const qz::test::ProcessResult r =
        qz::test::RunShell(StartReading(file_, kLongText, err) + "ls " + ShellQuote(tmp) +
                               "\nkill -INT $pid\nsleep 0.3\nkill -INT $pid\nwait $pid\necho \"status $?\"\n",
                           options);
    EXPECT_THAT(r.output, HasSubstr("QZGDO_DummyCS_")) << "the run had its temporary database";
    EXPECT_THAT(r.output, HasSubstr("status 130\n")) << qz::test::ReadAll(err);
    EXPECT_EQ(TemporaryFiles(tmp), std::set<std::string>{});
}

// SIGKILL leaves the files of the process it ends; the next process that opens a file removes
// them, but not those of a process that lives.
TEST_F(TemporaryFilesLeft, WhatAKilledRunLeftTheNextRunRemoves) {
    const std::string tmp = TempFolder("sigkill");
    const std::string err = tmp + "/../sigkill.err";
    const std::string living = "QZGDO_DummyCS_" + std::to_string(::getpid()) + "_7.mdb";
    std::ofstream(tmp + "/" + living) << "of a process that lives";
    qz::test::ProcessOptions options;
    options.environment = {"TMPDIR=" + tmp};
    const qz::test::ProcessResult killed = qz::test::RunShell(
        StartReading(file_, kEndless, err) + "kill -KILL $pid\nwait $pid\necho \"status $?\"\n", options);
    ASSERT_THAT(killed.output, HasSubstr("status 137\n")) << qz::test::ReadAll(err);
    const std::string pid = killed.output.substr(4, killed.output.find('\n') - 4);
    const std::string left = "QZGDO_DummyCS_" + pid + "_1.mdb";
    ASSERT_EQ(TemporaryFiles(tmp), (std::set<std::string>{left, living}));

    const Result next = qz::test::RunApart({QZ_GMHOST, "info", file_}, options);
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(TemporaryFiles(tmp), std::set<std::string>{living});
}

// A client that never closes its database, or never lets go of it, leaves no file either: the
// data server removes it when the object goes, or when the process ends.
TEST_F(TemporaryFilesLeft, NoneWhenAClientForgetsClose) {
    for (const char* how : {"released", "kept", "exit"}) {
        SCOPED_TRACE(how);
        const std::string tmp = TempFolder(std::string("client_") + how);
        qz::test::ProcessOptions options;
        options.mergeErrors = false;
        // The client that keeps its database leaks it on purpose.
        const char* asan = std::getenv("ASAN_OPTIONS");
        options.environment = {"TMPDIR=" + tmp,
                               "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                   "detect_leaks=0"};
        const qz::test::ProcessResult r = qz::test::RunProcess({QZ_FORGETFUL_CLIENT, file_, how}, options);
        EXPECT_EQ(r.exitCode, 0) << r.error;
        EXPECT_THAT(r.output, HasSubstr("QZGDO_DummyCS_")) << "the client's database had its temporary file";
        EXPECT_EQ(TemporaryFiles(tmp), std::set<std::string>{});
    }
}

} // namespace
