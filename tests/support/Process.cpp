/*
 * Runs a program as a child process and collects what it writes, for tests that start external
 * tools. RunProcess spawns it with stdin on /dev/null and stdout and stderr on pipes (one pipe
 * when errors are merged). It then reads both pipes without blocking in a poll loop until each
 * reaches its end or the time limit passes, sending the optional signal once its conditions hold.
 * Finally it reaps the child through WaitFor. Fd, Pipe and SpawnSetup own the descriptors and
 * spawn structures, so every early return releases them; RunShell and ShellQuote build on
 * RunProcess.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace qz::test {
namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of one descriptor, -1 meaning none; not copyable, so no two owners close the same
// number.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int Get() const { return fd_; }
    bool Open() const { return fd_ >= 0; }
    void Close() { Reset(-1); }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
    bool Make() {
        int fds[2];
        // The program gets only the ends duplicated onto 1 and 2, since dup2 clears the flag on
        // the copy; an extra inherited writing end would keep the reads from ever seeing end of
        // file.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read.Reset(fds[0]);
        write.Reset(fds[1]);
        return true;
    }
};

// Owns what posix_spawn is given, so that every return path frees it.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        // The program starts with every signal at its default and none blocked, whatever this
        // process (or the test framework) ignores or blocks.
        sigset_t all;
        sigset_t none;
        ::sigfillset(&all);
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// This process's environment with `added` on top, each entry replacing the variable it names.
std::vector<std::string> Environment(const std::vector<std::string>& added) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        // The name keeps its '=', so "PATH=" does not match "PATHX=...". An entry without '='
        // gives npos + 1 = 0, an empty name that any added entry matches, so that entry is
        // dropped.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(added.begin(), added.end(), [&](const std::string& a) {
            return a.compare(0, name.size(), name) == 0;
        });
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), added.begin(), added.end());
    return entries;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Appends what the descriptor holds now to `into`; closes it at its end.
void Drain(Fd& fd, std::string& into) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            // A read shorter than the buffer took all the pipe held; a full 65536-byte read may
            // have left more, so read again.
            if (static_cast<std::size_t>(n) < sizeof buffer) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Zero means every writing end is closed; closing here takes the pipe out of RunProcess's
        // poll loop, which ends once both are closed.
        fd.Close();
        return;
    }
}

// Whether the process has a handler for the signal: the kernel lists the caught signals as a
// mask in hex ("SigCgt:") in the process's status.
bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // The mask follows "SigCgt:" (7 characters), and signal n is bit n - 1, so SIGTERM (15) is
        // bit 14. Without the status file there is no line, and the answer is false.
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1u;
    }
    return false;
}

// Whether the process holds the file open: one of its descriptors links to it.
bool HoldsOpen(pid_t pid, const std::string& file) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // A process that is gone leaves the directory unreadable; the iteration is then empty and the
    // answer false.
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == wanted) return true;
    }
    return false;
}

// The program's status once it has ended; killed when it outlives the deadline, as one that
// closed its output and went on would.
int WaitFor(pid_t pid, Clock::time_point deadline, bool& timedOut) {
    int status = 0;
    auto pause = std::chrono::microseconds(200);
    while (true) {
        // Once timed out, whether here or in RunProcess, the child has been sent SIGKILL, so the
        // wait blocks instead of polling.
        const pid_t done = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return status;
        if (done == 0 && Clock::now() >= deadline) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            continue;
        }
        if (done == 0) {
            std::this_thread::sleep_for(pause);
            // The pause doubles from 200 µs (400, 800, …) up to 20 ms, so short programs are
            // reaped quickly without a busy loop on long ones.
            pause = std::min(pause * 2, std::chrono::microseconds(20'000));
        }
    }
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, const ProcessOptions& options) {
    ProcessResult result;
    if (args.empty()) {
        result.error = "no program to run";
        return result;
    }
    Pipe out;
    Pipe err;
    // With errors merged, err stays an empty Fd, and its Close and Open below do nothing.
    if (!out.Make() || (!options.mergeErrors && !err.Make())) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, out.write.Get(), 1);
    ::posix_spawn_file_actions_adddup2(&setup.actions,
                                       options.mergeErrors ? out.write.Get() : err.write.Get(), 2);
    if (!options.directory.empty())
        ::posix_spawn_file_actions_addchdir_np(&setup.actions, options.directory.c_str());

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    std::vector<char*> envp;
    // No added variables: the program gets this process's environment as it is; envp points into
    // `environment`, which lives until the spawn.
    if (!options.environment.empty()) {
        environment = Environment(options.environment);
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (const int rc = ::posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                                      envp.empty() ? environ : envp.data());
        rc != 0) {
        result.error = "cannot run " + args[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    // Only the program holds the writing ends now: the reads below end when it does.
    out.write.Close();
    err.write.Close();
    ::fcntl(out.read.Get(), F_SETFL, O_NONBLOCK);
    if (err.read.Open()) ::fcntl(err.read.Get(), F_SETFL, O_NONBLOCK);

    const Clock::time_point deadline = start + options.timeLimit;
    bool signalPending = options.signal != 0;
    const Clock::time_point signalDue = start + options.signalAfter;
    Clock::time_point signalled = start;

    while (out.read.Open() || err.read.Open()) {
        const Clock::time_point now = Clock::now();
        const std::string& errorSoFar = options.mergeErrors ? result.output : result.error;
        // The signal goes once, at the first pass after signalAfter when every condition given
        // holds: the text in its error output (or the merged output), the open file, the installed
        // handler.
        if (signalPending && now >= signalDue &&
            (options.signalOnceErrorHas.empty() ||
             errorSoFar.find(options.signalOnceErrorHas) != std::string::npos) &&
            (options.signalOnceOpen.empty() || HoldsOpen(pid, options.signalOnceOpen)) &&
            (!options.signalOnceCaught || CatchesSignal(pid, options.signal))) {
            signalled = now;
            ::kill(pid, options.signal);
            signalPending = false;
        }
        // After the break, WaitFor sees timedOut already true and blocks until the killed program
        // is reaped.
        if (now >= deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // Waiting for the program to get where the signal is to find it: look again every few
        // milliseconds.
        const Clock::time_point due = now >= signalDue ? now + std::chrono::milliseconds(10) : signalDue;
        const Clock::time_point wake = signalPending ? std::min(due, deadline) : deadline;
        // Rounded up, so 0.3 ms left waits 1 ms rather than 0, which would spin.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        pollfd fds[2];
        nfds_t count = 0;
        for (Fd* fd : {&out.read, &err.read})
            if (fd->Open()) fds[count++] = {fd->Get(), POLLIN, 0};
        // Capped at 60 s so the count fits poll's int; the loop checks the deadline again after
        // each wake.
        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(wait, 60'000)));
        if (ready < 0 && errno != EINTR) break;
        // Both pipes are drained whatever poll reported; draining an empty non-blocking pipe just
        // returns.
        if (out.read.Open()) Drain(out.read, result.output);
        if (err.read.Open()) Drain(err.read, options.mergeErrors ? result.output : result.error);
    }
    out.read.Close();
    err.read.Close();

    // Reaped only after both pipes are closed, so a program that closed its output but keeps
    // running is still bounded by the deadline.
    const int status = WaitFor(pid, deadline, result.timedOut);
    const Clock::time_point end = Clock::now();
    // An exit fills exitCode, a fatal signal fills signal; the other keeps ProcessResult's
    // default.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.seconds = SecondsBetween(start, end);
    // Measured from the signal, or from the start when none was sent.
    result.afterSignal = SecondsBetween(signalled, end);
    if (result.timedOut)
        (options.mergeErrors ? result.output : result.error) +=
            "\n[" + args[0] + " killed at its time limit of " + std::to_string(options.timeLimit.count()) +
            " ms]\n";
    return result;
}

ProcessResult RunShell(const std::string& command, const ProcessOptions& options) {
    // The command is one argument, so the shell parses it; quote untrusted parts with ShellQuote.
    return RunProcess({"/bin/sh", "-c", command}, options);
}

// The text becomes one shell word in single quotes; each quote inside closes the word, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'')
            out += "'\\''";
        else
            out.push_back(ch);
    }
    return out + "'";
}

} // namespace qz::test
