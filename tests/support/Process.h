#pragma once
// Programs run by the tests as a user runs them: by their arguments, without a shell, their
// output and exit status read back, stopped at a time limit so that a program that hangs fails
// its test instead of holding up the whole run.
#include <chrono>
#include <string>
#include <vector>

namespace qz::test {

struct ProcessOptions {
    // Standard error into the same stream as standard output, in the order they were written
    // (as `2>&1`), or kept apart in ProcessResult::error.
    bool mergeErrors = true;
    // The working directory; empty for this process's.
    std::string directory;
    // NAME=value entries the program gets on top of this process's environment, each
    // replacing the variable of its name.
    std::vector<std::string> environment;
    // The program is killed once it has run this long.
    std::chrono::milliseconds timeLimit = std::chrono::minutes(5);
    // A signal sent to the program once, `signalAfter` after it started; 0 for none.
    int signal = 0;
    std::chrono::milliseconds signalAfter{0};
    // Hold the signal back past `signalAfter` until the program has its handler for it, for
    // a case about how the program answers the signal: on a busy machine the program may not
    // have got that far yet, and the signal would end it before it could answer.
    bool signalOnceCaught = false;
    // Hold the signal back also until the program's standard error holds this text: a case
    // about a stop in one step waits for the program to say it is in that step, since a
    // machine busy enough may still have it starting up at any fixed time.
    std::string signalOnceErrorHas;
    // Hold the signal back also until the program holds this file open, for a case about a
    // stop while the program waits on the file.
    std::string signalOnceOpen;
};

// How many times longer a program of this build takes to start, answer a stop and end than
// one of a plain build: a sanitizer build loads, maps and checks far more, and a case that
// bounds how soon a program ends scales its bound by this.
// g++ names AddressSanitizer by a macro, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_TEST_SANITIZED 1
#endif
#endif
#ifdef QZ_TEST_SANITIZED
inline constexpr double kBuildSlowness = 3.0;
#else
inline constexpr double kBuildSlowness = 1.0;
#endif

struct ProcessResult {
    int exitCode = -1;      // the exit status; -1 when the program did not exit by itself
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool started = false;   // false when the program could not be started (reason in error)
    bool timedOut = false;  // killed at the time limit
    std::string output;     // standard output, with standard error when merged
    std::string error;      // standard error when kept apart
    double seconds = 0;     // from the start to the end
    double afterSignal = 0; // from the signal of ProcessOptions to the end

    // Exit status as a shell reports it: 128 + the signal for a program a signal ended.
    int ShellStatus() const { return signal ? 128 + signal : exitCode; }
};

// Runs the program args[0] (looked up on PATH when it holds no slash) with the arguments after
// it, standard input empty, and waits for its end.
ProcessResult RunProcess(const std::vector<std::string>& args, const ProcessOptions& options = {});

// A command line for /bin/sh -c, for the tests that want what only a shell gives (pipes,
// redirections, variables); everything else runs its program through RunProcess.
ProcessResult RunShell(const std::string& command, const ProcessOptions& options = {});

// Text in single quotes for the shell.
std::string ShellQuote(const std::string& text);

} // namespace qz::test
