// The main job on files the test makes, where the work can take any time or the output cannot
// be written: a view that counts to 10^12 listed in gpkg_contents, stopped by --timeout, SIGINT
// and SIGTERM with the file unchanged and no -wal or -shm file left; output to a full device;
// record counts GDAL's counter gets wrong; a file in write-ahead-log mode, also in a folder that
// takes no new files.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/e2e/support/SelfCrossingPolygon.h"
#include "tests/support/Process.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;
using qz::test::ShellQuote;

class MainJobStop : public qz::test::DataServerSuite<MainJobStop> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qzmainjobstop"));
        // Readable by the unprivileged user a read-only folder is tried as.
        ::chmod(dir_.c_str(), 0755);
    }

    // Runs a program; with a signal, sends it after `delay`. Standard output and error apart.
    // NAME=value entries in `environment` are added to the program's environment.
    // A signal is held back until standard error holds `signalOnceErrorHas` (when given).
    static Result Spawn(const std::vector<std::string>& args, int signal = 0,
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                        std::vector<std::string> environment = {}, std::string signalOnceErrorHas = {}) {
        qz::test::ProcessOptions options;
        options.signal = signal;
        options.signalOnceCaught = true;
        options.signalAfter = delay;
        options.signalOnceErrorHas = std::move(signalOnceErrorHas);
        options.environment = std::move(environment);
        return qz::test::RunApart(args, options);
    }
    static Result Host(std::vector<std::string> args, int signal = 0,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                       std::vector<std::string> environment = {}, std::string signalOnceErrorHas = {}) {
        args.insert(args.begin(), QZ_GMHOST);
        return Spawn(args, signal, delay, std::move(environment), std::move(signalOnceErrorHas));
    }

    // A GeoPackage of two points (layer "points") written by ogr2ogr, in write-ahead-log mode,
    // and the SQL run on it.
    static std::string MakeFile(const std::string& name, const std::string& sql,
                                const std::string& folder = std::string()) {
        const std::string where = folder.empty() ? dir_ : folder;
        fs::create_directories(where);
        const std::string file = where + "/" + name + ".gpkg";
        fs::remove(file);
        qz::test::WriteTwoPoints(file, dir_ + "/points.csv");
        EXPECT_EQ(Spawn({"sqlite3", file, "PRAGMA journal_mode = WAL; " + sql}).exitCode, 0);
        EXPECT_FALSE(fs::exists(file + "-wal"));
        return file;
    }

    // The view counts to 10^12: running it takes days.
    static std::string EndlessFile() {
        return MakeFile(
            "endless",
            "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 1000000000000) SELECT i AS fid, 'x' AS name FROM n; "
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) "
            "VALUES ('endless', 'attributes', 'endless');");
    }

    // A view of the points, each again and again as it counts to 10^12, whose first column is
    // the points' key: the data server reads it, and reading it whole takes days.
    static std::string CountingFile() {
        return MakeFile(
            "counting",
            "CREATE VIEW counting AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 1000000000000) SELECT points.fid AS fid, points.name AS name, n.i AS i "
            "FROM n CROSS JOIN points; "
            "INSERT INTO gpkg_contents (table_name, data_type, identifier) "
            "VALUES ('counting', 'attributes', 'counting');");
    }

    static std::string Sha256(const std::string& file) {
        return Spawn({"sha256sum", file}).out.substr(0, 64);
    }

    static void ExpectNoSideFiles(const std::string& file, const std::string& what) {
        for (const char* side : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(file + side)) << what << ": " << side << " left behind";
    }
};

// ---- A view that never ends.

TEST_F(MainJobStop, InfoListsAFileWithAnEndlessViewWithoutRunningIt) {
    const std::string file = EndlessFile();
    // The time limit only keeps a faulty build from hanging the test.
    const Result r = Host({"info", file, "--timeout", "60"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(r.seconds, 10.0);
    EXPECT_NE(r.out.find("Feature class: endless\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Record count: not counted (a view; --count-views counts it)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Feature class: points\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Record count: 2\n"), std::string::npos) << r.out;
    ExpectNoSideFiles(file, "info");
}

struct StopCase {
    const char* name;
    std::vector<std::string> args; // after the file
    int signal;                    // sent once the host tells it is in the step (alsoOnError); 0 for none
    const char* message;           // on standard error
    double atLeast, atMost;        // seconds the run takes (a signal: after it)
    const char* alsoOnError = "";  // another text standard error holds
    std::vector<std::string> environment = {}; // the host's, NAME=value
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobStopCases : public MainJobStop, public ::testing::WithParamInterface<StopCase> {};

// The data server reads no view without a key, so `read` meets the view through a filter.
TEST_P(MainJobStopCases, EndsWithTheReasonAndLeavesTheFileAsItWas) {
    const StopCase& c = GetParam();
    const std::string file = EndlessFile();
    const std::string before = Sha256(file);
    std::vector<std::string> args = {c.args[0], file};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    // A signal goes once the host says it is in the step the case is about: a host slow to
    // start on a busy machine would otherwise be stopped before it.
    const Result r =
        Host(args, c.signal, std::chrono::milliseconds(0), c.environment, c.signal ? c.alsoOnError : "");
    // A signal's stop is 128 + the signal, as a shell reports it; the time limit's is 1.
    EXPECT_EQ(r.exitCode, c.signal ? 128 + c.signal : 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.alsoOnError), std::string::npos) << r.err;
    const double took = c.signal ? r.afterSignal : r.seconds;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.atMost * qz::test::kBuildSlowness);
    EXPECT_EQ(Sha256(file), before);
    ExpectNoSideFiles(file, c.name);
}

const StopCase kStopCases[] = {
    {"read_at_the_time_limit",
     {"read", "points", "--where", "fid IN (SELECT fid FROM endless)", "--timeout", "1"},
     0,
     "gmhost: stopped: the time limit of 1 s (--timeout) was reached",
     1.0,
     9.0},
    // The host tells of a step once it has run the patience given it, here 200 ms instead of
    // 2 s; the limit leaves the host a few seconds to start and reach the view before that,
    // as a busy machine may take them.
    {"count_of_the_view_at_the_time_limit_told_while_it_runs",
     {"info", "--count-views", "--timeout", "5"},
     0,
     "gmhost: stopped: the time limit of 5 s (--timeout) was reached",
     5.0,
     13.0,
     "gmhost: counting the records of the view 'endless' is taking long (Ctrl-C stops it)",
     {"QZ_GMHOST_PATIENCE_MS=200"}},
    {"read_on_sigint",
     {"read", "points", "--where", "fid IN (SELECT fid FROM endless)"},
     SIGINT,
     "gmhost: stopped by SIGINT",
     0.0,
     1.0,
     "gmhost: reading the feature class 'points' is taking long (Ctrl-C stops it)",
     {"QZ_GMHOST_PATIENCE_MS=100"}},
    {"count_of_the_view_on_sigterm",
     {"info", "--count-views"},
     SIGTERM,
     "gmhost: stopped by SIGTERM",
     0.0,
     1.0,
     "gmhost: counting the records of the view 'endless' is taking long (Ctrl-C stops it)",
     {"QZ_GMHOST_PATIENCE_MS=100"}},
};

INSTANTIATE_TEST_SUITE_P(Stops, MainJobStopCases, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- One call that takes minutes.

struct OneCallCase {
    const char* name;
    const char* condition; // one call that takes minutes
    int signal;            // 0: the time limit of 1 s
};

void PrintTo(const OneCallCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobOneCall : public MainJobStop, public ::testing::WithParamInterface<OneCallCase> {
protected:
    // The points, and the polygon above in table "stars". In rollback-journal mode: a run the
    // watchdog ends leaves a reader's -wal and -shm files of a file in write-ahead-log mode
    // behind, as any reader that is killed does (SQLite takes them up at the next open).
    static std::string OneCallFile() {
        static const std::string file = [] {
            const std::string f = dir_ + "/onecall.gpkg";
            fs::remove(f);
            qz::test::WriteTwoPoints(f, dir_ + "/points.csv");
            qz::test::ExecSql(f, "CREATE TABLE stars (fid INTEGER PRIMARY KEY, geom BLOB)");
            sqlite3* db = nullptr;
            sqlite3_open(f.c_str(), &db);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO stars VALUES (1, ?1)", -1, &st, nullptr);
            const std::string value = qz::test::SelfCrossingPolygon();
            sqlite3_bind_blob(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            sqlite3_close(db);
            return f;
        }();
        return file;
    }
};

// However long the one call would take, the run ends within two seconds of the stop, with the
// stop's message and exit status, the file as it was.
TEST_P(MainJobOneCall, EndsWithinTwoSecondsOfTheStop) {
    const OneCallCase& c = GetParam();
    const std::string file = OneCallFile();
    const std::string before = Sha256(file);
    std::vector<std::string> args = {"read", file, "points", "--where", c.condition};
    if (!c.signal) args.insert(args.end(), {"--timeout", "1"});
    const Result r = Host(args, c.signal, std::chrono::milliseconds(0), {"QZ_GMHOST_PATIENCE_MS=100"},
                          c.signal ? "reading the feature class 'points' is taking long" : "");
    EXPECT_EQ(r.exitCode, c.signal ? 128 + c.signal : 1) << r.out << r.err;
    const std::string message = c.signal == SIGINT ? "gmhost: stopped by SIGINT"
                                : c.signal == SIGTERM
                                    ? "gmhost: stopped by SIGTERM"
                                    : "gmhost: stopped: the time limit of 1 s (--timeout) was reached";
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    if (c.signal)
        EXPECT_LT(r.afterSignal, 2.5);
    else
        EXPECT_LT(r.seconds, 3.5 * qz::test::kBuildSlowness);
    EXPECT_EQ(Sha256(file), before);
    ExpectNoSideFiles(file, c.name);
}

constexpr const char* kLongText =
    "printf('%.*c', 20000000, 'a') LIKE '%' || printf('%.*c', 40000, 'a') || 'b'";
constexpr const char* kLongRelation = qz::test::kSelfCrossingRelation;

const OneCallCase kOneCallCases[] = {
    {"text_search_at_the_time_limit", kLongText, 0}, {"text_search_on_sigint", kLongText, SIGINT},
    {"text_search_on_sigterm", kLongText, SIGTERM},  {"relation_at_the_time_limit", kLongRelation, 0},
    {"relation_on_sigint", kLongRelation, SIGINT},   {"relation_on_sigterm", kLongRelation, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Calls, MainJobOneCall, ::testing::ValuesIn(kOneCallCases),
                         [](const ::testing::TestParamInfo<OneCallCase>& p) {
                             return std::string(p.param.name);
                         });

// An endless view is read as a table is, a row at a time: the limit ends the read at once.
TEST_F(MainJobStop, ALimitEndsTheReadOfAnEndlessViewAtOnce) {
    const std::string file = CountingFile();
    // The time limit only keeps a faulty build from hanging the test.
    const Result r = Host({"read", file, "counting", "--limit", "2", "--format", "csv", "--timeout", "60"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The key is GDAL's feature id, not a column; i has no declared type and is text.
    EXPECT_EQ(r.out, "name,i\na,\"1\"\nb,\"1\"\n");
    EXPECT_LT(r.seconds, 10.0 * qz::test::kBuildSlowness);
    ExpectNoSideFiles(file, "limit");
}

// A stop ends the read of the endless view itself, with its reason, the file as it was.
TEST_F(MainJobStop, AStopEndsTheReadOfAnEndlessView) {
    const std::string file = CountingFile();
    const std::string before = Sha256(file);
    const Result timed = Host({"read", file, "counting", "--format", "csv", "--timeout", "2"});
    EXPECT_EQ(timed.exitCode, 1) << timed.err;
    EXPECT_NE(timed.err.find("gmhost: stopped: the time limit of 2 s (--timeout) was reached"),
              std::string::npos)
        << timed.err;
    EXPECT_LT(timed.seconds, 10.0 * qz::test::kBuildSlowness);
    EXPECT_NE(timed.out.find("a,\"1\"\nb,\"1\"\na,\"2\"\n"), std::string::npos) << "rows came while it ran";
    // Rows come all the while, so the host never says the read is taking long: the signal
    // goes after a time that leaves a busy machine time to open the file.
    const Result stopped =
        Host({"read", file, "counting", "--format", "csv"}, SIGINT, std::chrono::milliseconds(5000));
    EXPECT_EQ(stopped.exitCode, 128 + SIGINT) << stopped.err;
    EXPECT_NE(stopped.out.find("a,\"1\"\n"), std::string::npos) << "the read was under way";
    EXPECT_NE(stopped.err.find("gmhost: stopped by SIGINT"), std::string::npos) << stopped.err;
    EXPECT_LT(stopped.afterSignal, 1.0 * qz::test::kBuildSlowness);
    EXPECT_EQ(Sha256(file), before);
    ExpectNoSideFiles(file, "stop");
}

TEST_F(MainJobStop, EachClassIsWrittenOutBeforeTheNextIsRead) {
    // The view's count never ends: the limit only has to leave a slow, busy machine time to
    // get to the class before it.
    const Result r = Host({"info", EndlessFile(), "--count-views", "--timeout", "5"});
    EXPECT_EQ(r.exitCode, 1);
    // The class before the view reached the reader although the run was stopped.
    EXPECT_NE(r.out.find("Feature class: points\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Feature class: endless"), std::string::npos) << r.out;
}

// ---- Output that cannot be written.

struct OutputCase {
    const char* name;
    std::vector<std::string> args; // FILE stands for the file
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class MainJobOutput : public MainJobStop, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(MainJobOutput, AFailedWriteIsExitOneWithTheReason) {
    static const std::string file = MakeFile("output", "");
    std::string command = ShellQuote(QZ_GMHOST);
    for (const std::string& a : GetParam().args) command += " " + ShellQuote(a == "FILE" ? file : a);
    // The shell opens the full device as the host's standard output.
    qz::test::ProcessOptions options;
    options.mergeErrors = false;
    const Result r = qz::test::Apart(qz::test::RunShell(command + " > /dev/full", options));
    EXPECT_EQ(r.exitCode, 1);
    const std::string& err = r.err;
    EXPECT_NE(err.find("gmhost: cannot write the output: No space left on device"), std::string::npos) << err;
    ExpectNoSideFiles(file, GetParam().name);
}

const OutputCase kOutputCases[] = {
    {"read_as_text", {"read", "FILE", "points"}},
    {"read_as_csv", {"read", "FILE", "points", "--format", "csv"}},
    {"info", {"info", "FILE"}},
    {"help", {"--help"}},
    {"help_of_a_command", {"read", "--help"}},
    {"read_limited", {"read", "FILE", "points", "--limit", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Writes, MainJobOutput, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- Record counts.

// Each class's count line (or its table line) as info prints it.
std::map<std::string, std::string> CountLines(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Feature class: ", 0) == 0) current = line.substr(15);
        if (line.rfind("Record count: ", 0) == 0 || line.rfind("Table: ", 0) == 0) lines[current] = line;
    }
    return lines;
}

TEST_F(MainJobStop, RecordCountsThatGdalsCounterHasWrongAreCountedAgain) {
    const struct {
        const char* table;
        const char* feature_count; // what the counter is set to; nullptr: its row removed
        const char* line;
    } cases[] = {
        {"no_row", nullptr, "Record count: 2"},
        {"null_count", "NULL", "Record count: 2"},
        {"text_count", "'many'", "Record count: 2"},
        {"count_beyond_32_bits", "99999999999", "Record count: 2"},
        {"negative_count", "-5", "Record count: 2"},
        {"kept_count", "7", "Record count: 7"},
    };
    std::string sql;
    for (const auto& c : cases) {
        sql += "CREATE TABLE " + std::string(c.table) + " AS SELECT * FROM points; ";
        sql += "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('" +
               std::string(c.table) + "', 'attributes', '" + c.table + "'); ";
        if (c.feature_count)
            sql += "INSERT INTO gpkg_ogr_contents VALUES ('" + std::string(c.table) + "', " +
                   c.feature_count + "); ";
    }
    sql += "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('ghost', 'attributes', "
           "'ghost'); "
           "INSERT INTO gpkg_ogr_contents VALUES ('ghost', 0);";
    const std::string file = MakeFile("counts", sql);
    const Result r = Host({"info", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::map<std::string, std::string> lines = CountLines(r.out);
    for (const auto& c : cases) {
        const auto found = lines.find(c.table);
        EXPECT_EQ(found == lines.end() ? "(no line)" : found->second, c.line) << c.table;
    }
    const auto ghost = lines.find("ghost");
    EXPECT_EQ(ghost == lines.end() ? "(no line)" : ghost->second,
              "Table: missing (the file lists the class but has no such table)");
    EXPECT_EQ(lines.at("points"), "Record count: 2");
}

// ---- Write-ahead log.

TEST_F(MainJobStop, ALogModeFileIsReadWithoutLeavingItsSideFilesAlsoAfterAnError) {
    const std::string file = MakeFile("logmode", "");
    const std::string before = Sha256(file);
    const std::vector<std::pair<std::vector<std::string>, int>> runs = {
        {{"info", file}, 0},
        {{"read", file, "points"}, 0},
        {{"read", file, "points", "--format", "csv", "--bbox", "1000", "340000", "1075", "340080"}, 0},
        {{"read", file, "roads"}, 1},
        {{"read", file, "points", "--where", "no_such_column = 1"}, 1},
    };
    for (const auto& [args, exitCode] : runs) {
        const Result r = Host(args);
        EXPECT_EQ(r.exitCode, exitCode) << args[0] << " " << args.back() << ": " << r.err;
        ExpectNoSideFiles(file, args[0] + " " + args.back());
    }
    EXPECT_EQ(Sha256(file), before);
}

TEST_F(MainJobStop, ALogModeFileInAFolderThatTakesNoNewFilesIsListed) {
    const std::string folder = dir_ + "/readonly";
    const std::string file = MakeFile("logmode", "", folder);
    // The data server writes its default settings into the registry when it first runs; the
    // unprivileged user only reads them.
    ASSERT_EQ(Host({"info", file}).exitCode, 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/registry"))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod((dir_ + "/registry").c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    // Root writes into any folder: the host runs as an unprivileged user then, with a temporary
    // folder it may write (TMPDIR may be root's alone).
    const std::string tmp = dir_ + "/tmp-unprivileged";
    fs::create_directories(tmp);
    ::chmod(tmp.c_str(), 0777);
    std::vector<std::string> args = qz::test::AsUnprivilegedUser();
    args.insert(args.end(), {std::string(QZ_GMHOST), "info", file});
    const Result r = Spawn(args, 0, std::chrono::milliseconds(0), {"TMPDIR=" + tmp});
    ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Feature class: points\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Record count: 2\n"), std::string::npos) << r.out;
    ExpectNoSideFiles(file, "info");
}

} // namespace
