#include "tests/support/SyscallKill.h"
#include "tests/support/TempPattern.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace qz::test {
namespace {

using Clock = std::chrono::steady_clock;

// The environment of the program: this process's with the given entries put over it.
std::vector<std::string> Environment(std::vector<std::string> entries) {
    std::string asan = "ASAN_OPTIONS=";
    if (const char* now = std::getenv("ASAN_OPTIONS")) asan += std::string(now) + ":";
    entries.push_back(asan + "detect_leaks=0");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& entry : entries) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        // A later ASAN_OPTIONS of the caller's own wins over the one added here.
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        env.push_back(entry);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

std::string ReadLink(const std::string& link) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// A NUL-terminated string of the traced thread's memory.
std::string PeekString(pid_t tid, unsigned long long address) {
    std::string text;
    while (address && text.size() < PATH_MAX) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, tid, reinterpret_cast<void*>(address), nullptr);
        if (errno != 0) break;
        const char* bytes = reinterpret_cast<const char*>(&word);
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0') return text;
            text += bytes[i];
        }
        address += sizeof word;
    }
    return text;
}

// A path argument made absolute: against the directory descriptor Dir (AT_FDCWD: the thread's
// working directory).
std::string PathAt(pid_t tid, long long dir, unsigned long long address) {
    const std::string path = PeekString(tid, address);
    if (path.starts_with("/")) return path;
    const std::string proc = "/proc/" + std::to_string(tid);
    const std::string base = static_cast<int>(dir) == AT_FDCWD
                                 ? ReadLink(proc + "/cwd")
                                 : ReadLink(proc + "/fd/" + std::to_string(dir));
    return base + "/" + path;
}

// The files a call names, as far as it names any.
std::vector<std::string> FilesOf(pid_t tid, const __ptrace_syscall_info& info) {
    const auto& a = info.entry.args;
    const auto nr = static_cast<long>(info.entry.nr);
    const auto at = [&](int dir, int path) { return PathAt(tid, static_cast<long long>(a[dir]), a[path]); };
    const auto cwd = [&](int path) { return PathAt(tid, AT_FDCWD, a[path]); };
    const auto fd = [&](int n) {
        return ReadLink("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(static_cast<int>(a[n])));
    };
    if (nr == SYS_renameat || nr == SYS_renameat2 || nr == SYS_linkat) return {at(0, 1), at(2, 3)};
    if (nr == SYS_unlinkat || nr == SYS_mkdirat || nr == SYS_openat) return {at(0, 1)};
    if (nr == SYS_truncate) return {cwd(0)};
    if (nr == SYS_fsync || nr == SYS_fdatasync || nr == SYS_write || nr == SYS_pwrite64 ||
        nr == SYS_ftruncate)
        return {fd(0)};
#ifdef SYS_rename
    // The older calls, where the architecture still has them.
    if (nr == SYS_rename || nr == SYS_link) return {cwd(0), cwd(1)};
    if (nr == SYS_unlink || nr == SYS_rmdir || nr == SYS_mkdir || nr == SYS_open) return {cwd(0)};
#endif
    return {};
}

bool Matches(const SyscallMatch& match, pid_t tid, const __ptrace_syscall_info& info) {
    if (std::find(match.calls.begin(), match.calls.end(), static_cast<long>(info.entry.nr)) ==
        match.calls.end())
        return false;
    if (match.pathHas.empty()) return true;
    for (const std::string& file : FilesOf(tid, info))
        if (file.find(match.pathHas) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

SyscallKillResult RunKillingAtSyscall(const std::vector<std::string>& args,
                                      const SyscallKillOptions& options) {
    SyscallKillResult result;
    std::vector<std::string> argTexts = args, envTexts = Environment(options.environment);
    std::vector<char*> argv = Pointers(argTexts), envp = Pointers(envTexts);
    std::string outputName = qz::test::TempPattern("qz_traced_");
    const int output = ::mkstemp(outputName.data());
    if (output < 0 || args.empty()) {
        result.run.error = "cannot make the output file";
        return result;
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only what may run between fork and exec.
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(output, 2);
        if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(127);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input);
    ::close(output);
    if (pid < 0) {
        ::unlink(outputName.c_str());
        result.run.error = "cannot fork";
        return result;
    }
    result.run.started = true;

    // The time limit: a program that hangs (or a tracer that waits in vain) ends there.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, options.timeLimit, [&] { return done; })) {
            result.run.timedOut = true;
            ::kill(pid, SIGKILL);
        }
    });

    int status = 0;
    ::waitpid(pid, &status, __WALL); // the stop before exec
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    std::set<pid_t> known = {pid};
    bool armed = options.armedBy.calls.empty();
    for (;;) {
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid != pid) continue;
            if (WIFEXITED(status)) result.run.exitCode = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.run.signal = WTERMSIG(status);
            break;
        }
        if (!WIFSTOPPED(status)) continue;
        const int stopSignal = WSTOPSIG(status);
        int deliver = 0;
        if (stopSignal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY && !result.killed) {
                if (!armed) {
                    armed = Matches(options.armedBy, tid, info);
                } else if (Matches(options.counted, tid, info) && ++result.counted == options.killAt) {
                    result.killed = true;
                    ::kill(pid, SIGKILL);
                }
            }
        } else if (stopSignal == SIGTRAP && (status >> 16) != 0) {
            // An event stop (a new thread, the exec): nothing to hand on.
        } else if (stopSignal == SIGSTOP && !known.count(tid)) {
            known.insert(tid); // a new thread's first stop
        } else {
            deliver = stopSignal;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    watchdog.join();
    result.run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.run.output = ReadFile(outputName);
    ::unlink(outputName.c_str());
    return result;
}

} // namespace qz::test
