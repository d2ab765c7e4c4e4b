#include "tools/gmhost/job/StopControl.h"

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/metadata/Globals.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/StopRequest.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

double g_timeLimit = 0; // seconds, as given

// How long a stopped run may take to unwind before the process ends without it: one call that
// never looks at the stop request (a function of SQLite's own over a long text, say) must not
// hold the run.
constexpr std::chrono::milliseconds kUnwindGrace(1500);

// Wakes the watchdog: posted by the signal handler (sem_post is async-signal-safe) and when the
// time limit is set.
sem_t g_wake;
std::atomic<int64_t> g_deadlineNs{0}; // of the steady clock; 0: none
// Whoever ends the run says why: the run itself (Finish) or the watchdog, once.
std::atomic<bool> g_finalWordTaken{false};
// TMPDIR's folder, read before any signal can come: the data server's temporary files there are
// removed when the process ends without unwinding (the watchdog, a second signal).
char g_tempFolder[4096] = "";

void RemoveTemporaryFiles() noexcept {
    if (g_tempFolder[0]) RemoveOwnTemporaryFiles(g_tempFolder);
}

extern "C" void OnStopSignal(int signalNumber) {
    if (rtl::StopRequested() == rtl::StopReason::Signal) {
        // Asked twice: the user does not wait for the work to unwind. No destructor runs now,
        // so the data server's temporary files go here.
        RemoveTemporaryFiles();
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    rtl::RequestStop(rtl::StopReason::Signal, signalNumber);
    sem_post(&g_wake);
}

// Waits for a stop (a signal, the time limit), gives the run kUnwindGrace to end by itself,
// then ends the process with the run's stop message and exit status. SQLite rolls back what
// a transaction left undone when the file is next opened, so nothing is committed half.
void WatchForStops() {
    for (;;) {
        if (rtl::StopRequested() != rtl::StopReason::None) break;
        const int64_t deadline = g_deadlineNs.load();
        if (deadline == 0) {
            sem_wait(&g_wake);
            continue;
        }
        const timespec until{static_cast<time_t>(deadline / 1000000000),
                             static_cast<long>(deadline % 1000000000)};
        sem_clockwait(&g_wake, CLOCK_MONOTONIC, &until);
    }
    std::this_thread::sleep_for(kUnwindGrace);
    if (g_finalWordTaken.exchange(true)) return;
    // The output a stopped run still holds, as far as a reader takes it (the sink gives up on
    // one that does not within its own grace).
    std::fflush(stdout);
    PrintError(StopMessage());
    // The run's objects are not released: their temporary files would outlive it.
    RemoveTemporaryFiles();
    ::_exit(StoppedExitCode());
}

void StartWatchdog() {
    static std::once_flag started;
    std::call_once(started, [] {
        sem_init(&g_wake, 0, 0);
        // The signals are the main thread's to take: the thread starts with all blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        std::thread(WatchForStops).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    });
}

std::string SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "signal " + std::to_string(signalNumber);
    }
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The one thread that watches the step in progress and reports it once it takes long.
class StepWatch {
public:
    ~StepWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Begin(std::string what, std::chrono::milliseconds patience) {
        std::lock_guard<std::mutex> lock(mutex_);
        what_ = std::move(what);
        due_ = std::chrono::steady_clock::now() + patience;
        active_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
        changed_.notify_all();
    }

    void End() {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = false;
        changed_.notify_all();
    }

private:
    void Watch() {
        // The signals are the main thread's to take.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!active_) {
                changed_.wait(lock);
                continue;
            }
            const auto due = due_;
            if (changed_.wait_until(lock, due) == std::cv_status::timeout && active_ && !quit_ &&
                due == due_) {
                PrintError(what_ + " is taking long (Ctrl-C stops it)");
                active_ = false;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::string what_;
    std::chrono::steady_clock::time_point due_;
    bool active_ = false;
    bool quit_ = false;
};

// QZ_GMHOST_PATIENCE_MS, whole milliseconds from 1 to 600000, replaces the step's patience,
// so that a run stopped early still shows the report; anything else leaves the step's own.
std::chrono::milliseconds PatienceFromEnvironment(std::chrono::milliseconds patience) {
    const char* text = std::getenv("QZ_GMHOST_PATIENCE_MS");
    if (!text || !*text) return patience;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 600000) return patience;
    return std::chrono::milliseconds(value);
}

StepWatch& Watch() {
    static StepWatch watch;
    return watch;
}

} // namespace

void InstallStopHandlers() {
    const std::string folder = rtl::TempFolder();
    if (folder.size() < sizeof g_tempFolder) std::memcpy(g_tempFolder, folder.c_str(), folder.size() + 1);
    StartWatchdog();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

std::optional<double> TakeTimeout(std::vector<std::string>& args, std::string& why) {
    std::optional<double> seconds;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] != "--timeout") {
            ++i;
            continue;
        }
        if (seconds || i + 1 >= args.size()) {
            why = "--timeout takes one number of seconds";
            return std::nullopt;
        }
        const std::string& text = args[i + 1];
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 1e9) {
            why = "--timeout takes a positive number of seconds, not '" + ShownName(text) + "'";
            return std::nullopt;
        }
        seconds = value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    return seconds;
}

void SetRunTimeLimit(double seconds) {
    g_timeLimit = seconds;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    rtl::SetStopDeadline(deadline);
    g_deadlineNs = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    sem_post(&g_wake);
}

std::string StopMessage() {
    switch (rtl::StopRequested()) {
    case rtl::StopReason::Signal: return "stopped by " + SignalName(rtl::StopSignal());
    case rtl::StopReason::TimeLimit:
        return "stopped: the time limit of " + Seconds(g_timeLimit) + " s (--timeout) was reached";
    case rtl::StopReason::None: break;
    }
    return {};
}

void TakeFinalWord() {
    if (!g_finalWordTaken.exchange(true)) return;
    // The watchdog is ending the process.
    for (;;) ::pause();
}

int StoppedExitCode() {
    switch (rtl::StopRequested()) {
    case rtl::StopReason::Signal: return 128 + rtl::StopSignal();
    case rtl::StopReason::TimeLimit: return 1;
    case rtl::StopReason::None: break;
    }
    return 0;
}

void ThrowIfStopped() {
    if (rtl::StopRequested() != rtl::StopReason::None) throw Stopped(StopMessage());
}

LongStep::LongStep(std::string what, std::chrono::milliseconds patience) {
    Watch().Begin(std::move(what), PatienceFromEnvironment(patience));
}

LongStep::~LongStep() {
    Watch().End();
}

} // namespace qz::gmhost
