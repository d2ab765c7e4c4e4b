// The test support library the other tests stand on: programs run and stopped at their time
// limit, a registry the build made copied only while it is current, and a GeoPackage ogr2ogr
// wrote reused only for the same inputs.
#include "tests/support/BuiltRegistry.h"
#include "tests/support/Ogr2OgrFiles.h"
#include "tests/support/Process.h"
#include "tests/support/SyscallKill.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A folder of its own for a test, removed with it.
class Folder {
public:
    Folder() {
        std::string templ = (fs::temp_directory_path() / "qzsupport.XXXXXX").string();
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

TEST(RunProcess, ReadsTheExitStatusAndKeepsStandardErrorApartOrInOrder) {
    const std::vector<std::string> program = {"sh", "-c", "echo out; echo err >&2; echo more; exit 3"};
    ProcessOptions apart;
    apart.mergeErrors = false;
    const ProcessResult separate = RunProcess(program, apart);
    EXPECT_TRUE(separate.started);
    EXPECT_EQ(separate.exitCode, 3);
    EXPECT_EQ(separate.output, "out\nmore\n");
    EXPECT_EQ(separate.error, "err\n");
    const ProcessResult merged = RunProcess(program);
    EXPECT_EQ(merged.output, "out\nerr\nmore\n");
    EXPECT_EQ(merged.error, "");
}

// More than a pipe holds: a reader that waited for the end before reading would hang.
TEST(RunProcess, ReadsOutputLargerThanAPipeHolds) {
    const ProcessResult r = RunProcess({"head", "-c", "1000000", "/dev/zero"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), 1000000u);
}

TEST(RunProcess, AProgramThatCannotStartSaysSo) {
    const ProcessResult r = RunProcess({"/nonexistent/qz-no-such-program"});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_NE(r.error.find("cannot run /nonexistent/qz-no-such-program"), std::string::npos) << r.error;
}

struct StopCase {
    const char* name;
    std::vector<std::string> program;
    int signal; // sent after 100 ms; 0 for none
    bool timedOut;
    int endedBy;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessStops : public ::testing::TestWithParam<StopCase> {};

// A hanging program fails its test at the limit instead of holding up the run, also when it
// closed its output first.
TEST_P(ProcessStops, EndsAtTheSignalOrTheTimeLimit) {
    const StopCase& c = GetParam();
    ProcessOptions options;
    // Long enough for the signal to end the program first however busy the machine.
    options.timeLimit = c.signal ? 10s : 300ms;
    options.signal = c.signal;
    options.signalAfter = 100ms;
    const ProcessResult r = RunProcess(c.program, options);
    EXPECT_EQ(r.timedOut, c.timedOut);
    EXPECT_EQ(r.signal, c.endedBy);
    EXPECT_EQ(r.ShellStatus(), 128 + c.endedBy);
    EXPECT_LT(r.seconds, 5.0);
    if (c.signal) {
        EXPECT_LT(r.afterSignal, r.seconds);
    }
}

const StopCase kStopCases[] = {
    {"killed_at_the_time_limit", {"sleep", "30"}, 0, true, SIGKILL},
    {"killed_at_the_time_limit_with_its_output_closed",
     {"sh", "-c", "exec >&- 2>&-; sleep 30"},
     0,
     true,
     SIGKILL},
    {"ended_by_the_signal_sent", {"sleep", "30"}, SIGTERM, false, SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Runs, ProcessStops, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return std::string(p.param.name);
                         });

// A program that says on standard error when it reaches a step is sent the signal then, not
// before: its handler tells which side of the step it was on.
TEST(RunProcess, ASignalHeldBackUntilTheErrorSaysReachesTheStep) {
    ProcessOptions options;
    options.timeLimit = 10s;
    options.mergeErrors = false;
    options.signal = SIGINT;
    options.signalOnceCaught = true;
    options.signalOnceErrorHas = "in the step";
    const ProcessResult r =
        RunProcess({"perl", "-e",
                    "$| = 1; $SIG{INT} = sub { print $in ? \"in\\n\" : \"before\\n\"; exit 7 };"
                    "select(undef, undef, undef, 0.3); $in = 1;"
                    "print STDERR \"in the step\\n\"; sleep 10"},
                   options);
    EXPECT_EQ(r.ShellStatus(), 7) << r.error;
    EXPECT_EQ(r.output, "in\n");
}

// A program slow to set its handler is sent the signal once it has it, and answers it.
TEST(RunProcess, ASignalHeldBackUntilCaughtReachesTheHandler) {
    ProcessOptions options;
    options.timeLimit = 10s;
    options.signal = SIGINT;
    options.signalOnceCaught = true;
    // perl sets no handler of its own (a shell catches SIGINT while it waits for a child).
    const ProcessResult r = RunProcess({"perl", "-e",
                                        "select(undef, undef, undef, 0.3); $| = 1;"
                                        "$SIG{INT} = sub { print \"answered\\n\"; exit 7 }; sleep 10"},
                                       options);
    EXPECT_EQ(r.ShellStatus(), 7) << r.output;
    EXPECT_EQ(r.output, "answered\n");
}

TEST(RunProcess, EnvironmentEntriesReplaceTheirVariableOnlyForThatRun) {
    ::setenv("QZ_SUPPORT_TEST_VALUE", "inherited", 1);
    ProcessOptions options;
    options.environment = {"QZ_SUPPORT_TEST_VALUE=given", "QZ_SUPPORT_TEST_OTHER=added"};
    const std::vector<std::string> print = {"sh", "-c",
                                            "echo \"$QZ_SUPPORT_TEST_VALUE $QZ_SUPPORT_TEST_OTHER\""};
    EXPECT_EQ(RunProcess(print, options).output, "given added\n");
    EXPECT_EQ(RunProcess(print).output, "inherited \n");
    // The rest of the environment is passed on: the program is still found on PATH.
    EXPECT_EQ(RunProcess({"sh", "-c", "command -v sh >/dev/null && echo found"}, options).output, "found\n");
    ::unsetenv("QZ_SUPPORT_TEST_VALUE");
}

// A program killed as it enters the Nth matching call: counted without a kill, killed before
// the call ran (the file is not moved), a call on another path not counted, and a program that
// hangs under the tracer ended at the time limit.
TEST(RunKillingAtSyscall, KillsBeforeTheChosenCallAndAtTheTimeLimit) {
    Folder folder;
    const std::string dir = folder.Path().string(), a = dir + "/a", b = dir + "/b";
    std::ofstream(a) << "x";
    SyscallKillOptions o;
    o.counted = {{SYS_rename, SYS_renameat, SYS_renameat2}, dir};
    o.timeLimit = 30s;
    const SyscallKillResult counted = RunKillingAtSyscall({"mv", a, b}, o);
    EXPECT_EQ(counted.run.exitCode, 0) << counted.run.output;
    EXPECT_EQ(counted.counted, 1);
    EXPECT_FALSE(counted.killed);
    EXPECT_TRUE(fs::exists(b));

    o.killAt = 1;
    const SyscallKillResult killed = RunKillingAtSyscall({"mv", b, a}, o);
    EXPECT_TRUE(killed.killed);
    EXPECT_EQ(killed.run.signal, SIGKILL);
    EXPECT_TRUE(fs::exists(b)) << "the call ran";

    SyscallKillOptions elsewhere = o;
    elsewhere.counted.pathHas = dir + "/other";
    const SyscallKillResult notCounted = RunKillingAtSyscall({"mv", b, a}, elsewhere);
    EXPECT_EQ(notCounted.counted, 0);
    EXPECT_EQ(notCounted.run.exitCode, 0);

    SyscallKillOptions hang;
    hang.timeLimit = 500ms;
    const SyscallKillResult hung = RunKillingAtSyscall({"sleep", "60"}, hang);
    EXPECT_TRUE(hung.run.timedOut);
    EXPECT_LT(hung.run.seconds, 30);
}

TEST(ShellQuote, TheShellReadsBackTheTextAsItWas) {
    const std::string text = "it's $HOME; `date` \"x\" \\ *";
    EXPECT_EQ(RunShell("printf '%s' " + ShellQuote(text)).output, text);
}

// ---- GeoPackages ogr2ogr wrote.

class Ogr2OgrFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (RunShell("command -v ogr2ogr").exitCode != 0) GTEST_SKIP() << "ogr2ogr is not installed";
    }
    // Writes the CSV and has ogr2ogr write it to `gpkg` as layer "points".
    ProcessResult Write(const fs::path& gpkg, const fs::path& csv, const std::string& text) {
        std::ofstream(csv) << text;
        return WriteWithOgr2Ogr(gpkg.string(),
                                {"-f", "GPKG", gpkg.string(), csv.string(), "-nln", "points", "-oo",
                                 "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"},
                                {csv.string()});
    }
    Folder folder_;
};

TEST_F(Ogr2OgrFiles, TheSameInputsGiveTheFirstFilesBytesAndOtherInputsAFileOfTheirOwn) {
    const std::string name = "first_of_the_support_test";
    const std::string csv = "WKT,name\n\"POINT (1 2)\"," + name + "\n";
    ASSERT_EQ(Write(folder_ / "first.gpkg", folder_ / "first.csv", csv).exitCode, 0);
    // Elsewhere, under other names.
    const ProcessResult again = Write(folder_ / "second.gpkg", folder_ / "second.csv", csv);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const std::string first = ReadAll(folder_ / "first.gpkg");
    EXPECT_NE(first.find(name), std::string::npos);
    EXPECT_EQ(ReadAll(folder_ / "second.gpkg"), first);

    const std::string other = "other_of_the_support_test";
    ASSERT_EQ(
        Write(folder_ / "third.gpkg", folder_ / "third.csv", "WKT,name\n\"POINT (1 2)\"," + other + "\n")
            .exitCode,
        0);
    const std::string third = ReadAll(folder_ / "third.gpkg");
    EXPECT_NE(third.find(other), std::string::npos);
    EXPECT_EQ(third.find(name), std::string::npos);
}

TEST_F(Ogr2OgrFiles, AFailedRunIsNotKept) {
    const fs::path gpkg = folder_ / "bad.gpkg";
    const std::vector<std::string> args = {"-f", "GPKG", gpkg.string(), (folder_ / "missing.csv").string()};
    EXPECT_NE(WriteWithOgr2Ogr(gpkg.string(), args, {}).exitCode, 0);
    EXPECT_NE(WriteWithOgr2Ogr(gpkg.string(), args, {}).exitCode, 0);
    EXPECT_FALSE(fs::exists(gpkg));
}

// ---- Registries the build made.

class BuiltRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = "qzsupport" + std::to_string(::getpid());
        library_ = folder_ / (name + ".so");
        gmhost_ = folder_ / "gmhost";
        std::ofstream(library_) << "library";
        std::ofstream(gmhost_) << "gmhost";
        built_ = fs::path(QZ_BINARY_DIR) / "tests" / "registries" / name;
        fs::create_directories(built_);
        std::ofstream(built_ / "HKEY_CLASSES_ROOT.reg") << "hive";
        std::ofstream(built_ / "made-from") << fs::canonical(gmhost_).string() << "\n"
                                            << fs::canonical(library_).string() << "\n";
        // Made after the files it was made from, as the build makes it.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(library_, now - 10s);
        fs::last_write_time(gmhost_, now - 10s);
        fs::last_write_time(built_ / "made-from", now);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(built_, ignored);
    }
    Folder folder_;
    fs::path library_, gmhost_, built_;
};

TEST_F(BuiltRegistry, ACurrentRegistryIsCopiedIntoAnEmptyFolder) {
    const fs::path registry = folder_ / "registry";
    ASSERT_TRUE(CopyBuiltRegistry(registry.string(), {library_.string()}));
    EXPECT_EQ(ReadAll(registry / "HKEY_CLASSES_ROOT.reg"), "hive");
}

// Each refusal leaves the caller to register the libraries itself, as a build without the
// registry would.
TEST_F(BuiltRegistry, IsRefusedWhereItWouldNotBeWhatRegisteringLeaves) {
    const fs::path registry = folder_ / "registry";
    EXPECT_FALSE(CopyBuiltRegistry(registry.string(), {library_.string(), library_.string()}))
        << "other libraries than it was made from";

    fs::last_write_time(library_, fs::file_time_type::clock::now() + 10s);
    EXPECT_FALSE(CopyBuiltRegistry(registry.string(), {library_.string()})) << "a library rebuilt since";
    fs::last_write_time(library_, fs::file_time_type::clock::now() - 10s);
    fs::last_write_time(gmhost_, fs::file_time_type::clock::now() + 10s);
    EXPECT_FALSE(CopyBuiltRegistry(registry.string(), {library_.string()})) << "gmhost rebuilt since";
    fs::last_write_time(gmhost_, fs::file_time_type::clock::now() - 10s);

    fs::create_directories(registry);
    std::ofstream(registry / "HKEY_CLASSES_ROOT.reg") << "the test's own";
    EXPECT_FALSE(CopyBuiltRegistry(registry.string(), {library_.string()})) << "a hive already there";
    EXPECT_EQ(ReadAll(registry / "HKEY_CLASSES_ROOT.reg"), "the test's own");
}

} // namespace
} // namespace qz::test
