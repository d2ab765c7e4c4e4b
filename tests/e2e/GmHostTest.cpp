// The command-line host run on the test library, verb by verb, as a user would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tests/platform/registry/RegistryTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct HostRun {
    int exitCode;
    std::string output; // stdout and stderr together
};

HostRun RunHost(const std::string& env, const std::string& args) {
    std::string command = env + " " + std::string(QZ_GMHOST) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string LibraryPath() {
    char resolved[PATH_MAX];
    return ::realpath(QZE2E_LIBRARY, resolved) ? resolved : QZE2E_LIBRARY;
}

class GmHostTest : public qz::registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ::setenv("QZ_LOCALE", "de_AT", 1); // numbers with a decimal comma
    }
    void TearDown() override {
        ::unsetenv("QZ_LOCALE");
        TempRegistry::TearDown();
    }
};

TEST_F(GmHostTest, RegistersListsCreatesAndUnregisters) {
    const std::string lib = LibraryPath();
    struct Step {
        std::string args;
        int exitCode;
        std::vector<std::string> shown;
        std::vector<std::string> notShown = {};
        std::string env = {};
    } steps[] = {
        {"list " + lib, 0, {lib, "nothing registered"}},
        {"create QZE2E.Calculator", 1, {"CLSIDFromProgID(QZE2E.Calculator) failed: 0x800401F3"}},
        {"register " + lib, 0, {"registered " + lib}},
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
         {"QZE2E.Calculator.Divide failed: 0x8000FFFF", "description: Division durch Null",
          "source: QZE2E.Calculator"}},
        {"create QZE2E.Calculator Multiply 1 2", 1, {"QZE2E.Calculator.Multiply failed: 0x80020006"}},
        {"create QZE2E.Calculator Add 1", 1, {"failed: 0x8002000E"}},
        {"register " + lib,
         0,
         {"warning: DllRegisterServer of " + lib + ": Eintrag nicht geschrieben (source: QZE2E)",
          "registered " + lib},
         {},
         "QZE2E_FAIL_STEP=1"},
        {"unregister " + lib, 0, {"unregistered " + lib}},
        {"list " + lib, 0, {"nothing registered"}, {"QZE2E.Calculator"}},
        {"register " + dir_, 1, {dir_}, {"registered"}},
        {"frobnicate", 2, {"usage: gmhost"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.args);
        HostRun run = RunHost(step.env, step.args);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.output;
        for (const auto& text : step.shown) EXPECT_THAT(run.output, HasSubstr(text));
        for (const auto& text : step.notShown) EXPECT_THAT(run.output, Not(HasSubstr(text)));
    }
}

} // namespace
