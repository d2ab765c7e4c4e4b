// gmhost as a GIS user drives it from a shell: each command's --help, read's --limit and --fid
// beside ogr2ogr's -limit and -fid, the exit statuses (0, 1, 2, 130, 143), a reader that
// does not read stopped by SIGINT, SIGTERM and --timeout within a second, output written in
// few writes, names holding control characters shown escaped, and real Access files refused.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

using Result = qz::test::RunResult;
using qz::test::ReadAll;

std::size_t CountLines(const std::string& text, const std::string& prefix) {
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

// The endless view of MainJobStopTest: counting to 10^12 takes days.
constexpr const char* kEndlessView =
    "CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < 1000000000000) SELECT i AS fid FROM n;";

class GmHostCases : public qz::test::DataServerSuite<GmHostCases> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qzgmhostcases"));

        // Four points, and a class large enough to fill a pipe many times over.
        points_ = dir_ + "/points.gpkg";
        std::ofstream(dir_ + "/points.csv") << "WKT,name,height\n"
                                               "\"POINT (1000 340000)\",a,10\n"
                                               "\"POINT (1100 340050)\",b,120\n"
                                               "\"POINT (1200 340100)\",c,130\n"
                                               "\"POINT (1300 340150)\",d,40\n";
        {
            std::ofstream many(dir_ + "/many.csv");
            many << "WKT,name,height\n";
            for (int i = 0; i < 20000; ++i)
                many << "\"POINT (" << 1000 + i % 500 << " " << 340000 + i / 500 << ")\",point " << i << ","
                     << i % 97 << "\n";
        }
        for (const char* layer : {"points", "many"}) {
            const std::string csv = dir_ + "/" + layer + ".csv";
            std::vector<std::string> args = {"-f",     "GPKG",
                                             points_,  csv,
                                             "-nln",   layer,
                                             "-nlt",   "POINT",
                                             "-a_srs", "EPSG:31256",
                                             "-oo",    "GEOM_POSSIBLE_NAMES=WKT",
                                             "-oo",    "KEEP_GEOM_COLUMNS=NO",
                                             "-oo",    "AUTODETECT_TYPE=YES"};
            if (fs::exists(points_)) args.insert(args.begin(), "-update");
            const qz::test::ProcessResult made = qz::test::WriteWithOgr2Ogr(points_, args, {csv});
            ASSERT_EQ(made.exitCode, 0) << made.output;
        }
        qz::test::ExecSql(points_, std::string(kEndlessView) +
                                       "CREATE VIEW unkeyed AS SELECT name, height FROM points;"
                                       "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                                       "('unkeyed', 'attributes', 'unkeyed');");
    }

    // gmhost with the arguments, standard output and error apart; a signal sent after `delay`.
    // With `step`, the signal goes once the host tells it is in that step (a step's report
    // comes at once then); without, a busy machine may make a step take long: standard error
    // is to hold what the case is about, not the host's report of that.
    static Result Host(std::vector<std::string> args, int signal = 0,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                       std::string step = {}) {
        args.insert(args.begin(), QZ_GMHOST);
        qz::test::ProcessOptions options;
        options.signal = signal;
        options.signalOnceCaught = true;
        options.signalAfter = delay;
        options.environment = {step.empty() ? "QZ_GMHOST_PATIENCE_MS=600000" : "QZ_GMHOST_PATIENCE_MS=100"};
        options.signalOnceErrorHas = std::move(step);
        return qz::test::RunApart(args, options);
    }

    // gmhost writing into a pipe nobody reads. Once the pipe is full (the host waits on it),
    // the signal is sent; without one the run is left to its --timeout. Standard error is kept;
    // afterSignal counts from the pipe found full.
    static Result BlockedHost(std::vector<std::string> args, int signal) {
        args.insert(args.begin(), QZ_GMHOST);
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const std::string errFile = dir_ + "/blocked.err";
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, err, 2);
        ::posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const Clock::time_point start = Clock::now();
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err);
        Result r;
        if (spawned != 0) {
            ADD_FAILURE() << "gmhost did not start";
            ::close(out[0]);
            return r;
        }
        // The pipe is full when it holds all it can: nothing more goes in until it is read.
        const int capacity = ::fcntl(out[0], F_GETPIPE_SZ);
        int held = 0, status = 0;
        bool ended = false;
        while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
               Clock::now() - start < std::chrono::seconds(60)) {
            if (::ioctl(out[0], FIONREAD, &held) == 0 && held >= capacity - 4096) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(ended) << "gmhost ended before the pipe was full: " << ReadAll(errFile);
        const Clock::time_point full = Clock::now();
        if (signal && !ended) ::kill(pid, signal);
        while (!ended && Clock::now() - full < std::chrono::seconds(30)) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ADD_FAILURE() << "gmhost still waits on the pipe 30 s after "
                          << (signal ? "the signal" : "it was full");
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        r.afterSignal = std::chrono::duration<double>(Clock::now() - full).count();
        r.exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        ::close(out[0]);
        r.err = ReadAll(errFile);
        return r;
    }

    // What ogr2ogr writes as CSV for the layer with its options.
    static std::string GdalCsv(const std::string& file, const std::string& layer,
                               const std::vector<std::string>& options) {
        return qz::test::GdalCsv(dir_ + "/gdal.csv", file, layer, options);
    }

    static std::string points_;
};

std::string GmHostCases::points_;

// ---- --help.

TEST_F(GmHostCases, EachCommandShowsItsHelpWithStatusZero) {
    const struct {
        const char* command;
        std::vector<const char*> mentions;
    } commands[] = {
        {"register", {"<library>"}},
        {"unregister", {"<library>"}},
        {"list", {"<library>"}},
        {"create", {"<ProgID>", "<member>"}},
        {"csf", {"<folder>", "<EPSG code>"}},
        {"servers", {}},
        {"run", {"--workspace", "--script", "--wait-limit"}},
        {"connect", {"--answers", "--edit", "--file", "--open", "--query"}},
        {"info", {"--count-views"}},
        {"read", {"--where", "--bbox", "--fid", "--limit", "--format"}},
        {"oracle-store", {"--srid", "--relational", "--replace"}},
    };
    for (const auto& c : commands) {
        for (const char* ask : {"--help", "-h"}) {
            const Result r = Host({c.command, ask});
            EXPECT_EQ(r.exitCode, 0) << c.command << " " << ask << ": " << r.err;
            EXPECT_EQ(r.err, "") << c.command << " " << ask;
            EXPECT_EQ(r.out.rfind(std::string("usage: gmhost ") + c.command, 0), 0u) << r.out;
            for (const char* word : c.mentions) EXPECT_THAT(r.out, HasSubstr(word)) << c.command;
            EXPECT_THAT(r.out, HasSubstr("--timeout")) << c.command;
        }
    }
    // Asked among a command's other words, and the list of commands as before.
    EXPECT_EQ(Host({"read", points_, "points", "--help"}).exitCode, 0);
    const Result all = Host({"--help"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_THAT(all.out, HasSubstr("gmhost <command> --help"));
    for (const auto& c : commands) EXPECT_THAT(all.out, HasSubstr(std::string("\n  ") + c.command + " "));
}

// ---- --limit and --fid as ogr2ogr's -limit and -fid.

struct SelectCase {
    const char* name;
    std::vector<std::string> gmhost; // read's options
    std::vector<std::string> ogr;    // the same for ogr2ogr
};

void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostSelect : public GmHostCases, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(GmHostSelect, ReadAsCsvEqualsWhatGdalWrites) {
    const SelectCase& c = GetParam();
    std::vector<std::string> args = {"read", points_, "points", "--format", "csv"};
    args.insert(args.end(), c.gmhost.begin(), c.gmhost.end());
    const Result r = Host(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GdalCsv(points_, "points", c.ogr));
}

const SelectCase kSelectCases[] = {
    {"limit", {"--limit", "2"}, {"-limit", "2"}},
    {"limit_beyond_the_class", {"--limit", "99"}, {"-limit", "99"}},
    {"limit_with_a_filter",
     {"--where", "height > 100", "--limit", "1"},
     {"-where", "height > 100", "-limit", "1"}},
    {"fid", {"--fid", "3"}, {"-fid", "3"}},
    {"fid_that_no_record_has", {"--fid", "99"}, {"-fid", "99"}},
    {"fid_and_limit", {"--fid", "2", "--limit", "1"}, {"-fid", "2", "-limit", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Options, GmHostSelect, ::testing::ValuesIn(kSelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(GmHostCases, LimitAndFidInTheTextOutput) {
    const Result limited = Host({"read", points_, "points", "--limit", "1"});
    ASSERT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_EQ(CountLines(limited.out, "Record "), 1u) << limited.out;
    EXPECT_THAT(limited.out, ::testing::EndsWith("1 record(s)\n"));
    const Result none = Host({"read", points_, "points", "--limit", "0"});
    EXPECT_EQ(none.out, "0 record(s)\n");
    const Result one = Host({"read", points_, "points", "--fid", "4"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_THAT(one.out, HasSubstr("Record 1\n  fid (Long) = 4\n  name (Memo) = d\n"));
    EXPECT_THAT(one.out, ::testing::EndsWith("1 record(s)\n"));
}

// ---- Exit statuses.

struct StatusCase {
    const char* name;
    std::vector<std::string> args; // POINTS stands for the file
    int signal;                    // sent once the host tells it is in the step
    int status;
    const char* message;   // on standard error
    const char* step = ""; // the step the signal is to find the host in
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostStatus : public GmHostCases, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(GmHostStatus, EndsWithItsStatusAndTheReason) {
    const StatusCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "POINTS" ? points_ : a);
    const Result r = Host(args, c.signal, std::chrono::milliseconds(0), c.step);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    if (c.signal) {
        EXPECT_LT(r.afterSignal, 1.0 * qz::test::kBuildSlowness);
    }
}

const StatusCase kStatusCases[] = {
    {"done", {"read", "POINTS", "points"}, 0, 0, ""},
    {"class_that_is_not_there", {"read", "POINTS", "roads"}, 0, 1, "has no feature class 'roads'"},
    {"fid_of_a_class_without_key",
     {"read", "POINTS", "unkeyed", "--fid", "1"},
     0,
     1,
     "--fid: the feature class 'unkeyed' has no key"},
    {"limit_that_is_no_number", {"read", "POINTS", "points", "--limit", "all"}, 0, 2, "--limit takes"},
    {"fid_without_its_number", {"read", "POINTS", "points", "--fid"}, 0, 2, "--fid takes"},
    {"fid_with_a_filter",
     {"read", "POINTS", "points", "--fid", "2", "--where", "height > 100"},
     0,
     2,
     "it takes no --where or --bbox"},
    {"unknown_option", {"info", "POINTS", "--verbose"}, 0, 2, "'info' takes"},
    {"sigint_while_a_statement_runs",
     {"read", "POINTS", "points", "--where", "fid IN (SELECT fid FROM endless)"},
     SIGINT,
     130,
     "gmhost: stopped by SIGINT",
     "gmhost: reading the feature class 'points' is taking long"},
    {"sigterm_while_a_statement_runs",
     {"read", "POINTS", "points", "--where", "fid IN (SELECT fid FROM endless)"},
     SIGTERM,
     143,
     "gmhost: stopped by SIGTERM",
     "gmhost: reading the feature class 'points' is taking long"},
    {"time_limit_while_a_statement_runs",
     {"read", "POINTS", "points", "--where", "fid IN (SELECT fid FROM endless)", "--timeout", "1"},
     0,
     1,
     "gmhost: stopped: the time limit of 1 s (--timeout) was reached"},
};

INSTANTIATE_TEST_SUITE_P(Runs, GmHostStatus, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- A reader that does not read.

struct BlockedCase {
    const char* name;
    std::vector<std::string> args; // after the file
    int signal;                    // 0: --timeout ends the run
    int status;
    const char* message;
};

void PrintTo(const BlockedCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostBlocked : public GmHostCases, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(GmHostBlocked, StopsWithinASecondWhileTheOutputWaits) {
    const BlockedCase& c = GetParam();
    std::vector<std::string> args = {c.args[0], points_};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = BlockedHost(args, c.signal);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    if (c.signal) {
        EXPECT_LT(r.afterSignal, 1.0 * qz::test::kBuildSlowness) << "after the signal";
    } else {
        // The limit runs from the host's own start, which a busy machine delays: a run that
        // waited on the pipe past its limit would be killed only at 30 s.
        EXPECT_LT(r.seconds, 3.0 + 3.0 * qz::test::kBuildSlowness) << "after the start, with --timeout 3";
    }
}

const BlockedCase kBlockedCases[] = {
    {"csv_on_sigint", {"read", "many", "--format", "csv"}, SIGINT, 130, "gmhost: stopped by SIGINT"},
    {"text_on_sigterm", {"read", "many"}, SIGTERM, 143, "gmhost: stopped by SIGTERM"},
    {"csv_at_the_time_limit",
     {"read", "many", "--format", "csv", "--timeout", "3"},
     0,
     1,
     "gmhost: stopped: the time limit of 3 s (--timeout) was reached"},
};

INSTANTIATE_TEST_SUITE_P(Reads, GmHostBlocked, ::testing::ValuesIn(kBlockedCases),
                         [](const ::testing::TestParamInfo<BlockedCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- Few writes.

// Each record is not written on its own: the output goes out in pieces of many records (a
// pipe takes PIPE_BUF bytes a write), and what reaches the reader is the same.
TEST_F(GmHostCases, ACsvReadIsWrittenInFewWrites) {
    const std::string log = dir_ + "/strace.log";
    qz::test::ProcessOptions options;
    options.mergeErrors = false;
    const qz::test::ProcessResult traced =
        qz::test::RunProcess({"strace", "-f", "-qq", "-e", "trace=write", "-o", log, QZ_GMHOST, "read",
                              points_, "many", "--format", "csv"},
                             options);
    if (!traced.started || (traced.exitCode != 0 && traced.error.find("ptrace") != std::string::npos))
        GTEST_SKIP() << "strace cannot trace here: " << traced.error;
    ASSERT_EQ(traced.exitCode, 0) << traced.error;
    const Result plain = Host({"read", points_, "many", "--format", "csv"});
    EXPECT_EQ(traced.output, plain.out);
    EXPECT_EQ(CountLines(plain.out, "\"POINT"), 20000u);
    std::size_t writes = 0;
    std::istringstream in(ReadAll(log));
    for (std::string line; std::getline(in, line);) writes += line.find("write(1,") != std::string::npos;
    // 20,000 records of about 40 bytes go out in some 200 writes of 4 KiB, a few more where the
    // flush of every second cuts one short on a slow machine; never a write for each record.
    EXPECT_GT(writes, 0u);
    EXPECT_LT(writes, 1000u) << "write calls for " << plain.out.size() << " bytes";
}

// ---- Names holding control characters.

TEST_F(GmHostCases, NamesHoldingControlCharactersAreShownEscaped) {
    const std::string file = dir_ + "/names.gpkg";
    fs::copy_file(points_, file, fs::copy_options::overwrite_existing);
    const std::string klass = "parcels\nFeature class: forged";
    qz::test::ExecSql(
        file,
        "CREATE TABLE \"parcels\nFeature class: forged\" (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
        "\"area\tm2\" REAL, \"\x1b[31mred\" TEXT, \"C:\\dir\" TEXT);"
        "INSERT INTO \"parcels\nFeature class: forged\" VALUES (1, 12.5, 'x', 'y');"
        "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
        "('parcels\nFeature class: forged', 'attributes', 'parcels\nFeature class: forged');");
    const Result info = Host({"info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("\nFeature class: parcels\\nFeature class: forged\n"));
    EXPECT_THAT(info.out, HasSubstr("\narea\\tm2: Double\n"));
    EXPECT_THAT(info.out, HasSubstr("\n\\x1b[31mred: Memo\n"));
    EXPECT_THAT(info.out, HasSubstr("\nC:\\\\dir: Memo\n"));
    EXPECT_EQ(info.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(info.out.find('\t'), std::string::npos);
    EXPECT_EQ(CountLines(info.out, "Feature class: "), 4u) << info.out; // points, many, unkeyed, the class

    const Result text = Host({"read", file, klass});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "Record 1\n"
                        "  fid (Long) = 1\n"
                        "  area\\tm2 (Double) = 12.5\n"
                        "  \\x1b[31mred (Memo) = x\n"
                        "  C:\\\\dir (Memo) = y\n"
                        "1 record(s)\n");
    // CSV quotes a name as GDAL does.
    const Result csv = Host({"read", file, klass, "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "\"area\tm2\",\x1b[31mred,C:\\dir\n12.5,x,y\n");
}

// ---- Real Access files.

TEST_F(GmHostCases, RealAccessFilesAreRefusedAndAnAccdbWarehouseIsReadAsAccess) {
    const std::string jet = dir_ + "/real.mdb", ace = dir_ + "/real.accdb";
    std::ofstream(jet, std::ios::binary)
        << std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) << std::string(2028, '\0');
    std::ofstream(ace, std::ios::binary)
        << std::string("\x00\x01\x00\x00Standard ACE DB\x00", 20) << std::string(4076, '\0');
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* engine;
    } refused[] = {{"jet_info", {"info", jet}, "(Jet)"},
                   {"jet_read", {"read", jet, "Grenzpunkte"}, "(Jet)"},
                   {"ace_info", {"info", ace}, "(ACE)"}};
    for (const auto& c : refused) {
        const Result r = Host(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_THAT(r.err, HasSubstr(std::string("is a real Access database ") + c.engine +
                                     ": real Access files are not read here"))
            << c.name;
        EXPECT_THAT(r.err, HasSubstr("is not opened as an Access warehouse")) << c.name;
    }
    const std::string warehouse = dir_ + "/kataster.accdb";
    fs::copy_file(QZ_ACCESS_SAMPLE, warehouse, fs::copy_options::overwrite_existing);
    const Result info = Host({"info", warehouse});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("Data server: QZGDO.Access\n"));
    EXPECT_THAT(info.out, HasSubstr("Feature class: Grenzpunkte\n"));
}

// ---- Messages a user can act on.

// A copy of the data server in `folder`, registered into the registry folder `registry`.
std::string RegisterCopy(const std::string& folder, const std::string& registry) {
    fs::create_directories(folder);
    fs::create_directories(registry);
    const fs::path built(QZGDO_LIBRARY);
    for (const char* name : {"QZGDO.so", "QZGDO_DummyCS.mdb"})
        fs::copy_file(built.parent_path() / name, fs::path(folder) / name,
                      fs::copy_options::overwrite_existing);
    // The suite's own registry stays as it is.
    const std::string suiteRegistry = std::getenv("QZ_REGISTRY_DIR");
    ::setenv("QZ_REGISTRY_DIR", registry.c_str(), 1);
    const std::string failure = qz::test::RegisterWithGmHost(QZ_GMHOST, registry, {folder + "/QZGDO.so"});
    ::setenv("QZ_REGISTRY_DIR", suiteRegistry.c_str(), 1);
    return failure;
}

struct ActionCase {
    const char* name;
    // Makes what the case needs in its folder `dir`; the arguments and environment of gmhost.
    std::function<void(const std::string& dir, std::vector<std::string>& args, std::vector<std::string>& env)>
        setup;
    std::vector<std::string> parts; // in what gmhost says; "{dir}" is the case's folder
};

// A registry whose library is gone, and a file that is not what its name says: gmhost names the
// library, the registry it read and what to run, or the file's kind and what to do instead, and
// never the bare HRESULT or SQLite's reason of a step further on.
TEST_F(GmHostCases, MessagesNameWhatIsWrongAndWhatToDo) {
    const auto staleRegistry = [](const std::string& dir, std::vector<std::string>& env) {
        ASSERT_EQ(RegisterCopy(dir + "/gone", dir + "/registry"), "");
        fs::remove(dir + "/gone/QZGDO.so"); // apt purge, or the tree moved
        env = {"QZ_REGISTRY_DIR=" + dir + "/registry"};
    };
    const auto misnamed = [](const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    };
    const std::string jet = std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, '\0');
    const std::string ace = std::string("\x00\x01\x00\x00Standard ACE DB\x00", 20) + std::string(4076, '\0');
    const std::vector<std::string> stale = {
        "the library {dir}/gone/QZGDO.so registered for QZGDO.GeoPackage does not exist",
        "registry {dir}/registry (QZ_REGISTRY_DIR)", "run `gmhost register`"};
    const std::vector<std::string> exportAdvice = {"export its tables to a GeoPackage", "mdb-export",
                                                   "ogr2ogr -f GPKG"};
    const ActionCase cases[] = {
        {"stale_registry_info",
         [&](const std::string& dir, auto& args, auto& env) {
             staleRegistry(dir, env);
             args = {"info", points_};
         },
         stale},
        {"stale_registry_create",
         [&](const std::string& dir, auto& args, auto& env) {
             staleRegistry(dir, env);
             args = {"create", "QZGDO.GeoPackage"};
         },
         stale},
        {"empty_registry_servers",
         [](const std::string& dir, auto& args, auto& env) {
             fs::create_directories(dir + "/empty");
             env = {"QZ_REGISTRY_DIR=" + dir + "/empty"};
             args = {"servers"};
         },
         {"no data server registered", "{dir}/empty (QZ_REGISTRY_DIR)",
          "register this build's data server with `"}},
        {"text_named_mdb",
         [&](const std::string& dir, auto& args, auto&) {
             misnamed(dir + "/notes.mdb", "WKT,name\n\"POINT (1 2)\",a\n");
             args = {"info", dir + "/notes.mdb"};
         },
         {"'{dir}/notes.mdb' is a text file, not an Access warehouse"}},
        {"geopackage_named_mdb",
         [&](const std::string& dir, auto& args, auto&) {
             fs::copy_file(points_, dir + "/points.mdb");
             args = {"info", dir + "/points.mdb"};
         },
         {"'{dir}/points.mdb' is a GeoPackage, not an Access warehouse", "named .gpkg"}},
        {"geopackage_named_accdb",
         [&](const std::string& dir, auto& args, auto&) {
             fs::copy_file(points_, dir + "/points.accdb");
             args = {"read", dir + "/points.accdb", "points"};
         },
         {"'{dir}/points.accdb' is a GeoPackage, not an Access warehouse"}},
        {"jet_mdb",
         [&](const std::string& dir, auto& args, auto&) {
             misnamed(dir + "/real.mdb", jet);
             args = {"info", dir + "/real.mdb"};
         },
         exportAdvice},
        {"ace_accdb",
         [&](const std::string& dir, auto& args, auto&) {
             misnamed(dir + "/real.accdb", ace);
             args = {"read", dir + "/real.accdb", "Grenzpunkte"};
         },
         exportAdvice},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dir_ + "/" + c.name;
        fs::create_directories(dir);
        std::vector<std::string> args, env;
        ASSERT_NO_FATAL_FAILURE(c.setup(dir, args, env));
        args.insert(args.begin(), QZ_GMHOST);
        qz::test::ProcessOptions options;
        options.environment = env;
        const Result r = qz::test::RunApart(args, options);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        for (std::string part : c.parts) {
            if (const auto at = part.find("{dir}"); at != std::string::npos) part.replace(at, 5, dir);
            EXPECT_THAT(r.err, HasSubstr(part)) << r.err;
        }
        for (const char* bare : {"CO_E_DLLNOTFOUND", "file is not a database", "GAliasTable"})
            EXPECT_THAT(r.err, Not(HasSubstr(bare)));
    }
}

// ---- A library folder whose name holds a backslash.

// The data server finds its template in its own folder also where that folder's name holds a
// "\\" (a character of a name on Linux): its classes keep their coordinate systems.
TEST_F(GmHostCases, ALibraryInAFolderNamedWithABackslashFindsItsTemplate) {
    const std::string registry = dir_ + "/backslash-registry";
    ASSERT_EQ(RegisterCopy(dir_ + "/lib\\qz", registry), "");
    qz::test::ProcessOptions options;
    options.environment = {"QZ_REGISTRY_DIR=" + registry, "QZ_GMHOST_PATIENCE_MS=600000"};
    const Result moved = qz::test::RunApart({QZ_GMHOST, "info", points_}, options);
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(moved.err, "");
    EXPECT_THAT(moved.out, HasSubstr("\nCoordinate system: MGI / Austria GK East, SRID 31256\n"));
    EXPECT_EQ(moved.out, Host({"info", points_}).out);
}

} // namespace
