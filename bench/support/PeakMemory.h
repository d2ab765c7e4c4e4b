// Peak memory of one job, measured in a process of its own: a program run as a child (this
// bench again with arguments that make it do the one job, or a peer's tool), its standard
// output thrown away, its peak resident set and time as the kernel counts them.
//
// The peak is read as the child exits (VmHWM, stopped there by ptrace), not from wait4's
// ru_maxrss: Linux carries a process's high-water mark over execve, so a child forked from
// this bench would never show less than the bench itself held when it forked.
#pragma once

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::bench {

struct ChildRun {
    int exitCode = -1;
    double peakMiB = 0;     // the child's peak resident set
    double wallSeconds = 0; // from start to exit
    double cpuSeconds = 0;  // user and system
};

// The peak resident set of a stopped process, in KiB; 0 when it cannot be read.
inline long PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kib = 0;
    while (status >> key)
        if (key == "VmHWM:") {
            status >> kib;
            return kib;
        }
    return 0;
}

// Runs argv[0] (a path) with the arguments after it; standard output to /dev/null.
inline ChildRun RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    struct rusage usage {};
    // First stop: the child has made its exec (SIGTRAP); from there on it stops once more as
    // it exits, its memory still whole.
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    if (WIFSTOPPED(status)) {
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        for (;;) {
            if (::wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
            if (!WIFSTOPPED(status)) break;
            int signal = WSTOPSIG(status);
            if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
                run.peakMiB = static_cast<double>(PeakKiB(pid)) / 1024.0;
                signal = 0;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

// This program's own path, to run it again as a child.
inline std::string SelfPath() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace qz::bench
