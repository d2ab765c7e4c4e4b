#pragma once
// A run of gmhost killed at each point where SQLite makes a commit of the output file durable:
// one full run counts the file's fsyncs, then for each of them the file is put back as it was
// before the run, the run killed as it enters that fsync, and what it left checked; a rerun of
// the same command must then go through. Whatever the point, the output is either not there or
// whole, and never in the way of the next run.
#include "tests/support/SyscallKill.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qz::test {

// Args: the run (gmhost first). File: the output file, put back from its state before the
// first run at each point. Check(afterKill): the output after a killed run (true) or after a
// run that went through (false).
inline void KillAtEachSync(const std::vector<std::string>& args, const std::string& file,
                           const std::function<void(bool afterKill)>& check) {
    namespace fs = std::filesystem;
    const std::string pristine = file + ".before";
    fs::copy_file(file, pristine, fs::copy_options::overwrite_existing);
    const auto restore = [&] {
        std::error_code ec;
        fs::remove(file + "-journal", ec);
        fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    };
    SyscallKillOptions options;
    options.counted = {{SYS_fsync, SYS_fdatasync}, file};
    options.timeLimit = std::chrono::minutes(2);
    const SyscallKillResult full = RunKillingAtSyscall(args, options);
    ASSERT_EQ(full.run.exitCode, 0) << full.run.output;
    ASSERT_GE(full.counted, 1) << "the run made nothing of the file durable";
    {
        SCOPED_TRACE("a run that went through");
        check(false);
    }
    for (long k = 1; k <= full.counted; ++k) {
        SCOPED_TRACE("killed at fsync " + std::to_string(k) + " of " + std::to_string(full.counted));
        restore();
        options.killAt = k;
        const SyscallKillResult killed = RunKillingAtSyscall(args, options);
        ASSERT_TRUE(killed.killed) << killed.run.output;
        check(true);
        options.killAt = 0;
        const SyscallKillResult again = RunKillingAtSyscall(args, options);
        ASSERT_EQ(again.run.exitCode, 0) << "the rerun was refused:\n" << again.run.output;
        check(false);
    }
    fs::remove(pristine);
}

} // namespace qz::test
