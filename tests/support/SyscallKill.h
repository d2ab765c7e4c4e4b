#pragma once
// A program run under ptrace and killed (SIGKILL) as it enters a chosen system call for the
// Nth time, so that a test can stop a program at an exact point of its work — at the rename
// that puts a file in place, at the fsync of a commit — and look at what it left behind. The
// kill comes before the call runs, as a crash or a kill from outside would meet it there.
// Like RunProcess it is stopped at a time limit, so that a program that hangs fails its test.
#include "tests/support/Process.h"

#include <string>
#include <vector>

namespace qz::test {

struct SyscallMatch {
    // The system call numbers (SYS_rename, ...) that match.
    std::vector<long> calls;
    // When set, a call matches only when a file it names holds this text: its path arguments
    // (made absolute against the folder or directory descriptor they are relative to), or the
    // file behind its descriptor argument (fsync and the like).
    std::string pathHas;
};

struct SyscallKillOptions {
    // The calls counted; the program is killed as it enters the `killAt`th (1-based). With 0,
    // or a count the run never reaches, it runs to its end and the result says how many there
    // were — a test can then kill a run at each of them in turn.
    SyscallMatch counted;
    long killAt = 0;
    // When it has calls, counting starts only after the first call that matches this one.
    SyscallMatch armedBy;
    // The program's environment on top of this process's (NAME=value, each replacing the
    // variable of its name), its time limit and its working directory.
    std::vector<std::string> environment;
    std::chrono::milliseconds timeLimit = std::chrono::minutes(5);
    std::string directory;
};

struct SyscallKillResult {
    ProcessResult run;   // standard output and error merged
    long counted = 0;    // matching calls entered (the one it was killed at included)
    bool killed = false; // killed at the chosen call
};

// Runs args[0] (looked up on PATH when it holds no slash) with the arguments after it.
// A sanitizer's leak check cannot run in a traced program: it is switched off there.
SyscallKillResult RunKillingAtSyscall(const std::vector<std::string>& args,
                                      const SyscallKillOptions& options);

} // namespace qz::test
