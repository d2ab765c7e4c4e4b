// What a newcomer meets in gmhost's messages and help: a registry without the data server named
// by its absolute folder with advice that works from where gmhost runs (here: its build folder),
// a name the user typed or the file holds escaped in every error as `info` shows names, the
// help texts with the default registry and each command's exit statuses, and --memory-limit,
// which reaches the libraries gmhost loads.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

// gmhost and the data server as the kernel names them: what the advice names.
std::string Real(const char* path) {
    return fs::canonical(path).string();
}

class GmHostNewcomer : public qz::test::DataServerSuite<GmHostNewcomer> {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qznewcomer"));
        file_ = dir_ + "/points.gpkg";
        qz::test::WriteTwoPoints(file_, dir_ + "/points.csv");
        // A class without geometry and a class with a number column holding a text, both
        // named with a control character, as a file from anywhere may name them.
        qz::test::ExecSql(file_, "CREATE TABLE \"own\x1b"
                                 "ers\" (fid INTEGER PRIMARY KEY, name TEXT);"
                                 "INSERT INTO \"own\x1b"
                                 "ers\" VALUES (1, 'a');"
                                 "CREATE TABLE zahlen (fid INTEGER PRIMARY KEY, \"n\x1b"
                                 "um\" INTEGER);"
                                 "INSERT INTO zahlen VALUES (1, 'abc');"
                                 "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
                                 "('own\x1b"
                                 "ers', 'attributes', 'owners'), ('zahlen', 'attributes', 'zahlen');");
    }

    // gmhost with `args`, its own TMPDIR under the case's folder; `environment` on top
    // (NAME=value), `unset` taken out of the environment.
    static Result Host(const std::string& folder, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {},
                       const std::vector<std::string>& unset = {}, const std::string& directory = {}) {
        // env takes the variables out first, then sets those given.
        std::vector<std::string> command = {"env"};
        for (const std::string& name : unset) command.insert(command.end(), {"-u", name});
        fs::create_directories(folder + "/tmp");
        command.push_back("TMPDIR=" + folder + "/tmp");
        command.insert(command.end(), environment.begin(), environment.end());
        command.push_back(QZ_GMHOST);
        command.insert(command.end(), args.begin(), args.end());
        qz::test::ProcessOptions options;
        options.directory = directory;
        return qz::test::RunApart(command, options);
    }

    // A fresh folder for a case.
    static std::string CaseFolder(const std::string& name) {
        const std::string folder = dir_ + "/" + name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }

    static inline std::string file_;
};

// ---- The table of messages.

// What a case runs, once its folder is made.
struct Invocation {
    std::vector<std::string> args; // after gmhost
    std::vector<std::string> environment = {};
    std::vector<std::string> unset = {}; // variables taken out of the environment
    bool inFolder = false;               // run in the case's folder, not the test's
};

struct MessageCase {
    const char* name;
    std::function<Invocation(const std::string& folder, const std::string& file)> prepare;
    int status;
    // Parts of standard error. {case} stands for the case's folder, {registry} for the suite's
    // registry, {gmhost} and {qzgdo} for the built host and data server as the kernel names them.
    std::vector<std::string> said;
    // How many lines standard error holds: a name's newline must not make one more.
    std::size_t lines = 1;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Expand(std::string text, const std::string& folder, const std::string& registry) {
    const std::pair<std::string, std::string> by[] = {{"{case}", folder},
                                                      {"{registry}", registry},
                                                      {"{gmhost}", Real(QZ_GMHOST)},
                                                      {"{qzgdo}", Real(QZGDO_LIBRARY)}};
    for (const auto& [token, value] : by)
        for (std::size_t at = text.find(token); at != std::string::npos;
             at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    return text;
}

class GmHostMessage : public GmHostNewcomer, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(GmHostMessage, SaysWhatToMendInOneLineOfPrintableText) {
    const MessageCase& c = GetParam();
    const std::string folder = CaseFolder(c.name);
    const Invocation run = c.prepare(folder, file_);
    const Result r =
        Host(folder, run.args, run.environment, run.unset, run.inFolder ? folder : std::string());
    EXPECT_EQ(r.exitCode, c.status) << r.out << r.err;
    for (const std::string& part : c.said) {
        const std::string expanded = Expand(part, folder, dir_ + "/registry");
        EXPECT_THAT(r.err, HasSubstr(expanded));
    }
    // Neither a name's control character nor a byte that is no UTF-8 reaches the terminal.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\xe9'), std::string::npos) << r.err;
    // A wrong command line adds the usage; only its first line is the message.
    const auto lines = static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
    if (c.status == 2)
        EXPECT_THAT(r.err, HasSubstr("\nusage: gmhost"));
    else
        EXPECT_EQ(lines, c.lines) << r.err;
}

// The registry's folder is absolute; the data server is registered from the build folder by
// the path of the build's library (`gmhost register` without a path finds none there).
const std::string kBuildAdvice = "register this build's data server with `{gmhost} register {qzgdo}`";

const MessageCase kMessageCases[] = {
    {"default_registry_without_the_data_server",
     [](const std::string& folder, const std::string& file) {
         return Invocation{{"info", file}, {"XDG_CONFIG_HOME=" + folder + "/config"}, {"QZ_REGISTRY_DIR"}};
     },
     1,
     {"gmhost: no data server \"QZ GeoPackage\" is registered in the registry {case}/config/qz/registry (the "
      "default; QZ_REGISTRY_DIR names another): " +
      kBuildAdvice + "\n"}},
    // A relative QZ_REGISTRY_DIR names another folder in each working folder: the message
    // names the one it was here.
    {"relative_registry_without_the_data_server",
     [](const std::string& folder, const std::string& file) {
         fs::create_directories(folder + "/reg");
         return Invocation{{"read", file, "points"}, {"QZ_REGISTRY_DIR=reg"}, {}, true};
     },
     1,
     {"gmhost: no data server \"QZ GeoPackage\" is registered in the registry {case}/reg "
      "(QZ_REGISTRY_DIR): " +
      kBuildAdvice + "\n"}},
    {"oracle_store_without_the_data_server",
     [](const std::string& folder, const std::string& file) {
         fs::create_directories(folder + "/empty");
         return Invocation{{"oracle-store", file, "demo-ora"}, {"QZ_REGISTRY_DIR=" + folder + "/empty"}};
     },
     1,
     {"is registered in the registry {case}/empty (QZ_REGISTRY_DIR): " + kBuildAdvice + "\n"}},
    {"servers_of_an_empty_registry",
     [](const std::string& folder, const std::string&) {
         fs::create_directories(folder + "/empty");
         return Invocation{{"servers"}, {"QZ_REGISTRY_DIR=" + folder + "/empty"}};
     },
     1,
     {"gmhost: no data server registered (HKEY_LOCAL_MACHINE\\SOFTWARE\\GDO of the registry {case}/empty "
      "(QZ_REGISTRY_DIR) holds none): " +
      kBuildAdvice + "\n"}},
    // From its build folder gmhost has no installed tree to register: it names the build's.
    {"register_without_a_path_from_the_build",
     [](const std::string& folder, const std::string&) {
         fs::create_directories(folder + "/empty");
         return Invocation{{"register"}, {"QZ_REGISTRY_DIR=" + folder + "/empty"}};
     },
     1,
     {"gmhost: no installed libraries in ",
      "(gmhost runs from outside an installed tree): name each library by "
      "its path (this build's data server: `{gmhost} register {qzgdo}`"}},
    // ---- Names the user typed or the file holds, escaped as `info` shows them.
    {"class_named_with_control_characters",
     [](const std::string&, const std::string& file) {
         return Invocation{{"read", file, "ro\x1b[2Jads\nx\\"}};
     },
     1,
     {"' has no feature class 'ro\\x1b[2Jads\\nx\\\\'\n"}},
    {"file_named_with_a_newline",
     [](const std::string& folder, const std::string&) {
         return Invocation{{"info", folder + "/x\ny.gpkg"}};
     },
     1,
     {"gmhost: cannot open '{case}/x\\ny.gpkg': No such file or directory\n"}},
    {"file_named_in_latin1",
     [](const std::string& folder, const std::string&) {
         return Invocation{{"read", folder + "/caf\xe9.gpkg", "points"}};
     },
     1,
     {"gmhost: cannot open '{case}/caf\\xe9.gpkg': No such file or directory\n"}},
    {"bbox_of_a_class_named_with_an_escape",
     [](const std::string&, const std::string& file) {
         return Invocation{{"read", file,
                            "own\x1b"
                            "ers",
                            "--bbox", "0", "0", "1", "1"}};
     },
     1,
     {"gmhost: --bbox: the feature class 'own\\x1bers' has no geometry\n"}},
    // A value read as Null names its field in the warning; the read goes on.
    {"warning_of_a_field_named_with_an_escape",
     [](const std::string&, const std::string& file) {
         return Invocation{{"read", file, "zahlen"}};
     },
     0,
     {"gmhost: warning: record 1, field n\\x1bum: "}},
    {"library_named_with_a_newline",
     [](const std::string&, const std::string&) {
         return Invocation{{"register", "./no\nsuch.so"}, {}, {}, true};
     },
     1,
     {"gmhost: cannot open {case}/no\\nsuch.so: No such file or directory\n"}},
    {"command_named_with_an_escape",
     [](const std::string&, const std::string&) {
         return Invocation{{"fr\x1b"
                            "ob"}};
     },
     2,
     {"gmhost: unknown command 'fr\\x1bob'\n"}},
    // ---- --memory-limit, given to any command: a positive whole number of MiB.
    {"memory_limit_of_no_number",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "much"}};
     },
     2,
     {"gmhost: --memory-limit takes a positive whole number of MiB, not 'much'\n"}},
    {"memory_limit_of_zero",
     [](const std::string&, const std::string& file) {
         return Invocation{{"--memory-limit", "0", "info", file}};
     },
     2,
     {"gmhost: --memory-limit takes a positive whole number of MiB, not '0'\n"}},
    {"memory_limit_below_zero",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "-5"}};
     },
     2,
     {"not '-5'\n"}},
    {"memory_limit_with_a_fraction",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "1.5"}};
     },
     2,
     {"not '1.5'\n"}},
    {"memory_limit_with_a_unit",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "512M"}};
     },
     2,
     {"not '512M'\n"}},
    {"memory_limit_past_a_64_bit_count_of_bytes",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "8796093022208"}};
     },
     2,
     {"not '8796093022208'\n"}},
    {"memory_limit_without_its_number",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit"}};
     },
     2,
     {"gmhost: --memory-limit takes one number of MiB\n"}},
    {"memory_limit_given_twice",
     [](const std::string&, const std::string& file) {
         return Invocation{{"--memory-limit", "64", "info", file, "--memory-limit", "128"}};
     },
     2,
     {"gmhost: --memory-limit takes one number of MiB\n"}},
    {"memory_limit_of_an_escape",
     [](const std::string&, const std::string& file) {
         return Invocation{{"info", file, "--memory-limit", "\x1b[2J"}};
     },
     2,
     {"not '\\x1b[2J'\n"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GmHostMessage, ::testing::ValuesIn(kMessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& p) {
                             return std::string(p.param.name);
                         });

// The advice is a command line that works: run as given, it registers the data server, and the
// file opens.
TEST_F(GmHostNewcomer, TheAdviceRegistersTheDataServerWhereGmhostRuns) {
    const std::string folder = CaseFolder("advice");
    fs::create_directories(folder + "/registry");
    const std::vector<std::string> environment = {"QZ_REGISTRY_DIR=" + folder + "/registry"};
    const Result refused = Host(folder, {"info", file_}, environment);
    ASSERT_EQ(refused.exitCode, 1) << refused.err;
    const std::size_t from = refused.err.find('`'), to = refused.err.rfind('`');
    ASSERT_NE(from, to) << refused.err;
    const std::string advice = refused.err.substr(from + 1, to - from - 1);

    qz::test::ProcessOptions options;
    options.environment = environment;
    const qz::test::ProcessResult registered = qz::test::RunShell(advice, options);
    ASSERT_EQ(registered.exitCode, 0) << advice << "\n" << registered.output;
    const Result opened = Host(folder, {"info", file_}, environment);
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_THAT(opened.out, HasSubstr("Feature class: points\n"));
}

// ---- Help.

// Each help text lists the exit statuses its command can end with: 3 (a dialog without an
// answer) only where a script answers dialogs. Each names --memory-limit beside --timeout.
TEST_F(GmHostNewcomer, EachHelpListsItsExitStatusesAndTheOptionsOfEveryCommand) {
    const std::string folder = CaseFolder("help");
    const char* const commands[] = {"register", "unregister", "list", "create",       "csf", "servers",
                                    "run",      "connect",    "info", "oracle-store", "read"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const Result r = Host(folder, {command, "--help"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("\nExit status: 0 done, 1 a call failed, 2 a wrong command line, "));
        EXPECT_THAT(r.out, HasSubstr("130 stopped by Ctrl-C (SIGINT), 143 stopped by SIGTERM.\n"));
        if (std::string(command) == "run")
            EXPECT_THAT(r.out, HasSubstr("2 a wrong command line, 3 a dialog of a run without an answer,\n"));
        else
            EXPECT_THAT(r.out, Not(HasSubstr("3 a dialog")));
        EXPECT_THAT(r.out, HasSubstr("  --timeout <seconds>     stops the work"));
        EXPECT_THAT(r.out,
                    HasSubstr("  --memory-limit <MiB>    the most memory SQLite may take for the files it "
                              "reads (default\n                          2048, or QZ_GPKG_MEMORY_LIMIT)\n"));
    }
    const Result all = Host(folder, {"--help"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_THAT(all.out,
                HasSubstr("Exit status: 0 done, 1 a call failed, 2 a wrong command line, 3 a dialog of a "
                          "run without an answer,\n130 stopped by Ctrl-C (SIGINT), 143 stopped by SIGTERM."));
    EXPECT_THAT(all.out,
                HasSubstr("--memory-limit <MiB>: the most memory SQLite may take for the files it reads "
                          "(default 2048,\nor QZ_GPKG_MEMORY_LIMIT)."));
}

struct DefaultRegistryCase {
    const char* name;
    std::vector<std::string> environment; // {case} stands for the case's folder
    std::vector<std::string> unset;
    const char* shown; // after "here "
};

void PrintTo(const DefaultRegistryCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostDefaultRegistry : public GmHostNewcomer,
                              public ::testing::WithParamInterface<DefaultRegistryCase> {};

// The main help names the default registry as the rules resolve it for the user, absolute, and
// the folder QZ_REGISTRY_DIR names instead while it is set.
TEST_P(GmHostDefaultRegistry, TheMainHelpNamesTheDefaultAsItResolves) {
    const DefaultRegistryCase& c = GetParam();
    const std::string folder = CaseFolder(std::string("default_") + c.name);
    std::vector<std::string> environment;
    for (const std::string& e : c.environment) environment.push_back(Expand(e, folder, ""));
    const Result r = Host(folder, {"--help"}, environment, c.unset, folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("The registry is kept in the folder named by\nQZ_REGISTRY_DIR, by default "
                                 "$XDG_CONFIG_HOME/qz/registry (~/.config/qz/registry while\nXDG_CONFIG_HOME "
                                 "is unset), here " +
                                 Expand(c.shown, folder, "") + ".\n"));
}

const DefaultRegistryCase kDefaultRegistryCases[] = {
    {"xdg_config_home", {"XDG_CONFIG_HOME={case}/config"}, {"QZ_REGISTRY_DIR"}, "{case}/config/qz/registry"},
    {"home_alone",
     {"HOME={case}/home"},
     {"QZ_REGISTRY_DIR", "XDG_CONFIG_HOME"},
     "{case}/home/.config/qz/registry"},
    // A relative XDG_CONFIG_HOME is not one, as the XDG base directory rules have it.
    {"xdg_config_home_relative",
     {"XDG_CONFIG_HOME=config", "HOME={case}/home"},
     {"QZ_REGISTRY_DIR"},
     "{case}/home/.config/qz/registry"},
    {"qz_registry_dir_set",
     {"XDG_CONFIG_HOME={case}/config", "QZ_REGISTRY_DIR=reg"},
     {},
     "{case}/config/qz/registry (QZ_REGISTRY_DIR names {case}/reg now)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GmHostDefaultRegistry, ::testing::ValuesIn(kDefaultRegistryCases),
                         [](const ::testing::TestParamInfo<DefaultRegistryCase>& p) {
                             return std::string(p.param.name);
                         });

// ---- --memory-limit reaches what gmhost loads.

struct MemoryLimitCase {
    const char* name;
    std::vector<std::string> args;        // LIBRARY stands for the marking library
    std::vector<std::string> environment; // gmhost's, on top of the test's
    const char* seen;                     // what the library found in QZ_GPKG_MEMORY_LIMIT
};

void PrintTo(const MemoryLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostMemoryLimit : public GmHostNewcomer, public ::testing::WithParamInterface<MemoryLimitCase> {};

// A library gmhost loads (here by `register`, which loads it before it looks for its entry
// points) finds the number in its environment as it is loaded: the option is set before any
// library of the command is.
TEST_P(GmHostMemoryLimit, ALibraryGmhostLoadsFindsTheBound) {
    const MemoryLimitCase& c = GetParam();
    const std::string folder = CaseFolder(std::string("memory_") + c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "LIBRARY" ? QZ_ENVIRONMENT_MARKER_LIBRARY : a);
    std::vector<std::string> environment = c.environment;
    environment.push_back("QZ_ENVIRONMENT_MARKER=" + folder + "/seen");
    environment.push_back("QZ_REGISTRY_DIR=" + folder);
    const Result r = Host(folder, args, environment, {"QZ_GPKG_MEMORY_LIMIT"});
    // The marking library has no entry points: registering it fails, after it was loaded.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(qz::test::ReadAll(folder + "/seen"), c.seen);
}

const MemoryLimitCase kMemoryLimitCases[] = {
    {"before_the_command", {"--memory-limit", "64", "register", "LIBRARY"}, {}, "64"},
    {"after_the_command", {"register", "LIBRARY", "--memory-limit", "512"}, {}, "512"},
    {"over_the_environment",
     {"register", "--memory-limit", "64", "LIBRARY"},
     {"QZ_GPKG_MEMORY_LIMIT=999"},
     "64"},
    {"not_given_the_environment_stays", {"register", "LIBRARY"}, {"QZ_GPKG_MEMORY_LIMIT=999"}, "999"},
    {"not_given_nor_set", {"register", "LIBRARY"}, {}, "(unset)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GmHostMemoryLimit, ::testing::ValuesIn(kMemoryLimitCases),
                         [](const ::testing::TestParamInfo<MemoryLimitCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
