// The command-line host run on the test library, verb by verb, as a user would; and its
// units in this process where a race or a table is easier to reach there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/Process.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/registry/RegistryListing.h"

namespace qz::gmhost {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct HostRun {
    int exitCode;
    std::string out; // standard output
    std::string err; // standard error
    // Joins both streams so a substring check passes whichever stream the host wrote it to.
    std::string both() const { return out + err; }
};

// Fixture on a temporary registry; dir_ is its folder, which the listings print and every run of
// the same test shares.
class GmHostTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ::setenv("QZ_LOCALE", "de_AT", 1); // numbers with a decimal comma
    }
    void TearDown() override {
        ::unsetenv("QZ_LOCALE");
        TempRegistry::TearDown();
    }

    // gmhost with `args` after the variables `env`, as the shell splits both.
    HostRun RunHost(const std::string& env, const std::string& args) const {
        // Keeps standard output and standard error apart, so the tests can tell which stream a
        // text went to.
        test::ProcessOptions options;
        options.mergeErrors = false;
        // Runs through the shell, so `env` may hold assignments such as QZE2E_FAIL_STEP=1 that
        // apply to this host run only.
        test::ProcessResult r = test::RunShell(env + " " + std::string(QZ_GMHOST) + " " + args, options);
        return {r.exitCode, std::move(r.output), std::move(r.error)};
    }
};

std::string LibraryPath() {
    char resolved[PATH_MAX];
    // Falls back to the path as given if realpath fails; the steps expect the host's messages to
    // show this same path.
    return ::realpath(QZE2E_LIBRARY, resolved) ? resolved : QZE2E_LIBRARY;
}

// Steps run in order against one registry, so each sees what the earlier ones left: create fails
// before register, and list shows nothing again after unregister.
TEST_F(GmHostTest, RegistersListsCreatesAndUnregisters) {
    const std::string lib = LibraryPath();
    struct Step {
        std::string args;
        int exitCode;
        std::vector<std::string> shown;
        // Defaulted, so most steps give only the arguments, exit code and the texts that must
        // appear.
        std::vector<std::string> notShown = {};
        std::string env = {};
    } steps[] = {
        {"list " + lib, 0, {"registry: " + dir_ + " (QZ_REGISTRY_DIR)\n" + lib, "nothing registered"}},
        {"create QZE2E.Calculator",
         1,
         {"gmhost: CLSIDFromProgID(QZE2E.Calculator) failed: CO_E_CLASSSTRING (0x800401F3)"}},
        {"register " + lib, 0, {"registry: " + dir_ + " (QZ_REGISTRY_DIR)\nregistered " + lib}},
        {"list " + lib,
         0,
         {"type library {5D8E1F2A-7B3C-4E9D-A1F0-3C6B9E2D5A87} 1.0 \"QZE2E Bibliothek\"",
          "class {0B7E2D51-9A3C-4F6D-8E21-C4A7B9D3E5F1} QZE2E.Calculator \"Calculator Objekt\" "
          "ThreadingModel=Apartment",
          "class {A3C5E7F9-1B2D-4F6A-8C0E-2D4F6A8C0E1B} QZE2E.Plain \"Plain Objekt\"\n"}},
        {"create QZE2E.Calculator", 0, {"created QZE2E.Calculator {0B7E2D51-9A3C-4F6D-8E21-C4A7B9D3E5F1}"}},
        {"create QZE2E.Calculator Name", 0, {"second\n"}},
        {"create QZE2E.Calculator add 40 2", 0, {"42\n"}},
        {"create QZE2E.Calculator Divide 1 4", 0, {"0,25\n"}},
        {"create QZE2E.Calculator Divide 3 1,5", 0, {"2\n"}},
        {"create QZE2E.Calculator Divide 1 0",
         1,
         {"gmhost: QZE2E.Calculator.Divide failed: E_UNEXPECTED (0x8000FFFF)\n",
          "  description: Division durch Null\n", "  source: QZE2E.Calculator\n"}},
        {"create QZE2E.Calculator Multiply 1 2",
         1,
         {"gmhost: QZE2E.Calculator.Multiply failed: DISP_E_UNKNOWNNAME (0x80020006)"}},
        {"create QZE2E.Calculator Add 1", 1, {"failed: DISP_E_BADPARAMCOUNT (0x8002000E)"}},
        {"register " + lib,
         0,
         {"gmhost: warning: DllRegisterServer of " + lib + ": Eintrag nicht geschrieben (source: QZE2E)",
          "registered " + lib},
         {},
         "QZE2E_FAIL_STEP=1"},
        {"unregister " + lib, 0, {"unregistered " + lib}},
        {"list " + lib, 0, {"nothing registered"}, {"QZE2E.Calculator"}},
        {"register " + dir_, 1, {"gmhost: ", dir_}, {"registered"}},
    };
    // SCOPED_TRACE names the step's arguments in any failure inside the loop.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        HostRun run = RunHost(step.env, step.args);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.both();
        for (const auto& text : step.shown) EXPECT_THAT(run.both(), HasSubstr(text));
        for (const auto& text : step.notShown) EXPECT_THAT(run.both(), Not(HasSubstr(text)));
    }
}

// A library is loaded only from a file: a FIFO (which the loader would wait on until a writer
// came) or a folder is refused at once, by register and unregister alike.
TEST_F(GmHostTest, WhatIsNoFileIsRefusedAtOnce) {
    const std::string folder = dir_ + "/libs";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    char resolved[PATH_MAX];
    // Expected messages use the resolved folder path, so it is resolved here as well.
    ASSERT_NE(::realpath(folder.c_str(), resolved), nullptr);
    const std::string real = resolved;
    // The FIFO has a library-like name, so the refusal must come from the file's kind and not from
    // its name.
    const std::string fifo = folder + "/QZGDO.so";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* verb;
        std::string path;
        std::string message;
    } cases[] = {
        {"register_fifo", "register", fifo, real + "/QZGDO.so is no library file but a FIFO"},
        {"unregister_fifo", "unregister", fifo, real + "/QZGDO.so is no library file but a FIFO"},
        {"register_folder", "register", folder, real + " is no library file but a folder"},
    };
    for (const auto& c : cases) {
        test::ProcessOptions options;
        options.mergeErrors = false;
        // A loader that blocked on the FIFO would show up as timedOut instead of hanging the
        // suite.
        options.timeLimit = std::chrono::seconds(30);
        // Passes the arguments directly, with no shell, so the paths reach the host exactly as
        // built.
        const test::ProcessResult r = test::RunProcess({QZ_GMHOST, c.verb, c.path}, options);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.error;
        EXPECT_THAT(r.error, HasSubstr("gmhost: " + c.message)) << c.name;
    }
}

// `register` without a path finds the installed tree from the executable itself: a starter
// that names gmhost by another folder (exec -a) does not make it register that folder's
// libraries.
TEST_F(GmHostTest, RegisterWithoutAPathFindsTheTreeFromTheExecutableNotItsName) {
    const std::string elsewhere = dir_ + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((elsewhere + "/bin").c_str(), 0700), 0);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(QZ_GMHOST, resolved), nullptr);
    std::string tree = resolved;
    // E.g. /opt/qz/bin/gmhost becomes /opt/qz/bin here and /opt/qz/ on the next line.
    tree.resize(tree.rfind('/'));     // gmhost's folder
    tree.resize(tree.rfind('/') + 1); // the folder its installed libraries are looked for under
    test::ProcessOptions options;
    options.mergeErrors = false;
    // bash's exec -a sets the host's argv[0] to elsewhere/bin/gmhost while running the real
    // executable; "$0" and "$1" are the two arguments after the script.
    const test::ProcessResult r = test::RunProcess(
        {"bash", "-c", "exec -a \"$0\" \"$1\" register", elsewhere + "/bin/gmhost", QZ_GMHOST}, options);
    EXPECT_THAT(r.output + r.error, Not(HasSubstr(elsewhere)));
    EXPECT_THAT(r.output + r.error, HasSubstr(tree));
}

// One command line and the start of what each stream must show; an empty text means that stream
// must stay empty.
struct CommandLineCase {
    const char* name;
    std::string args;
    int exitCode;
    std::string out;    // what standard output starts with ("" for nothing)
    std::string err;    // what standard error starts with ("" for nothing)
    bool usage = false; // the usage follows the error
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostCommandLineTest : public GmHostTest, public ::testing::WithParamInterface<CommandLineCase> {};

// Help and version on standard output; every error on standard error behind "gmhost: ",
// with the usage after a wrong command line.
TEST_P(GmHostCommandLineTest, AnswersAsAUserExpects) {
    const CommandLineCase& c = GetParam();
    const HostRun run = RunHost("", c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.both();
    // StartsWith checks the beginning only, so later text such as the usage after an error does
    // not break the match.
    if (c.out.empty()) {
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_THAT(run.out, StartsWith(c.out));
    }
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_THAT(run.err, StartsWith(c.err));
    }
    if (c.usage) {
        EXPECT_THAT(run.err, HasSubstr("\nusage: gmhost <command>"));
    }
}

const std::string kLibrary = std::string(QZE2E_LIBRARY);
// The library's file name with no folder; with no '/', rfind gives npos, npos + 1 is 0, and the
// whole path is kept.
const std::string kBareName = kLibrary.substr(kLibrary.rfind('/') + 1);

// Exit code 2 marks a malformed command line and comes with the usage; 1 marks a command that was
// well formed but failed.
const CommandLineCase kCommandLines[] = {
    {"Help", "--help", 0, "usage: gmhost <command> <arguments>\n", ""},
    {"Version", "--version", 0, "gmhost " QZ_VERSION_STRING "\n", ""},
    {"NoCommand", "", 2, "", "gmhost: no command given\n", true},
    {"UnknownCommand", "frobnicate", 2, "", "gmhost: unknown command 'frobnicate'\n", true},
    {"UnknownOption", "--frobnicate", 2, "", "gmhost: unknown option '--frobnicate'\n", true},
    {"ListWithoutLibrary", "list", 2, "", "gmhost: 'list' takes <library>\n", true},
    {"ListOfTwoLibraries", "list a b", 2, "", "gmhost: 'list' takes <library>\n", true},
    {"CsfWithoutCodes", "csf no-such-folder", 2, "", "gmhost: 'csf' takes <folder> <EPSG code>...\n", true},
    {"ListOfAMissingFile", "list ./no-such-library.so", 1, "",
     "gmhost: cannot open './no-such-library.so': No such file or directory\n"},
    {"RegisterByBareName", "register " + kBareName, 2, "",
     "gmhost: '" + kBareName + "' is no path: name the library as ./" + kBareName + " or by its full path\n"},
    {"UnregisterByBareName", "unregister " + kBareName, 2, "", "gmhost: '" + kBareName + "' is no path"},
    {"RegisterAMissingFile", "register ./no-such-library.so", 1, "", "gmhost: "},
    {"CsfOfNoNumber", "csf no-such-folder x", 1, "", "gmhost: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, GmHostCommandLineTest, ::testing::ValuesIn(kCommandLines),
                         [](const auto& fall) { return std::string(fall.param.name); });

struct HResultCase {
    const char* name;
    // Kept unsigned so the table can hold codes like 0x80004005; the test casts it to HRESULT.
    uint32_t code;
    const char* text;
};

void PrintTo(const HResultCase& c, std::ostream* os) {
    *os << c.name;
}

class HResultTextTest : public ::testing::TestWithParam<HResultCase> {};

TEST_P(HResultTextTest, NamesTheCommonOnesAndShowsTheRestInHex) {
    EXPECT_EQ(HResultText(static_cast<HRESULT>(GetParam().code)), GetParam().text);
}

// Unknown codes show only as eight hex digits, both a failure (0x8004ABCD) and a success
// (0x00000002).
const HResultCase kHResults[] = {
    {"Ok", 0x00000000, "S_OK (0x00000000)"},
    {"False", 0x00000001, "S_FALSE (0x00000001)"},
    {"Fail", 0x80004005, "E_FAIL (0x80004005)"},
    {"Unexpected", 0x8000FFFF, "E_UNEXPECTED (0x8000FFFF)"},
    {"NotImpl", 0x80004001, "E_NOTIMPL (0x80004001)"},
    {"NoInterface", 0x80004002, "E_NOINTERFACE (0x80004002)"},
    {"Pointer", 0x80004003, "E_POINTER (0x80004003)"},
    {"InvalidArg", 0x80070057, "E_INVALIDARG (0x80070057)"},
    {"OutOfMemory", 0x8007000E, "E_OUTOFMEMORY (0x8007000E)"},
    {"AccessDenied", 0x80070005, "E_ACCESSDENIED (0x80070005)"},
    {"ClassNotAvailable", 0x80040111, "CLASS_E_CLASSNOTAVAILABLE (0x80040111)"},
    {"ClassNotRegistered", 0x80040154, "REGDB_E_CLASSNOTREG (0x80040154)"},
    {"ClassString", 0x800401F3, "CO_E_CLASSSTRING (0x800401F3)"},
    {"DispException", 0x80020009, "DISP_E_EXCEPTION (0x80020009)"},
    {"DispParamNotFound", 0x80020004, "DISP_E_PARAMNOTFOUND (0x80020004)"},
    {"DispBufferTooSmall", 0x80020013, "DISP_E_BUFFERTOOSMALL (0x80020013)"},
    {"SelfRegTypeLib", 0x80040200, "SELFREG_E_TYPELIB (0x80040200)"},
    {"SelfRegClass", 0x80040201, "SELFREG_E_CLASS (0x80040201)"},
    {"TypeLibNotRegistered", 0x8002801D, "TYPE_E_LIBNOTREGISTERED (0x8002801D)"},
    {"TypeCantLoadLibrary", 0x80029C4A, "TYPE_E_CANTLOADLIBRARY (0x80029C4A)"},
    {"UnknownFailure", 0x8004ABCD, "0x8004ABCD"},
    {"UnknownSuccess", 0x00000002, "0x00000002"},
};

INSTANTIATE_TEST_SUITE_P(Codes, HResultTextTest, ::testing::ValuesIn(kHResults),
                         [](const auto& fall) { return std::string(fall.param.name); });

// `list` while another program registers and unregisters: a value that changes its kind or
// goes away between two reads must show as missing, never fail the listing.
TEST_F(GmHostTest, ListingKeepsUpWithAConcurrentWriter) {
    const std::string lib = LibraryPath();
    ASSERT_EQ(RunHost("", "register " + lib).exitCode, 0);

    // The child rewrites ThreadingModel without pause while the parent lists, so reads meet each
    // state of the value.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            registry::TRegistry reg(registry::HKey::ClassesRoot);
            if (!reg.OpenKey("\\CLSID\\{0B7E2D51-9A3C-4F6D-8E21-C4A7B9D3E5F1}\\InprocServer32", false))
                ::_exit(1);
            for (int i = 0;; ++i) {
                // Cycles the value through integer, deleted and string, so it changes its kind or
                // disappears between two reads.
                switch (i % 3) {
                case 0: reg.WriteInteger("ThreadingModel", 1); break;
                case 1: reg.DeleteValue("ThreadingModel"); break;
                default: reg.WriteString("ThreadingModel", "Apartment");
                }
            }
        } catch (...) {
            ::_exit(1);
        }
    }
    int failures = 0;
    std::string firstFailure;
    // 2000 listings, each of which must still show both classes; only the first failure's message
    // is kept for the report.
    for (int round = 0; round < 2000; ++round) {
        try {
            if (ReadLibraryRegistration(lib).classes.size() != 2)
                throw std::runtime_error("a class is missing");
        } catch (const std::exception& e) {
            if (failures++ == 0) firstFailure = e.what();
        }
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    // If the child had exited by itself, for example because OpenKey failed, the listings might
    // have run with no writer, so a kill by signal is required.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped early";
    EXPECT_EQ(failures, 0) << firstFailure;
}

} // namespace
} // namespace qz::gmhost
