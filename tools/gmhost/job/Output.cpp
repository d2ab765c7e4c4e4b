#include "tools/gmhost/job/Output.h"

#include <pthread.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rtl/StopRequest.h"
#include "tools/gmhost/job/OutputSink.h"
#include "tools/gmhost/job/StopControl.h"

namespace qz::gmhost {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// How long a stopped run still hands its output to a reader that reads.
constexpr std::chrono::milliseconds kStopGrace(300);
constexpr std::chrono::seconds kFlushEvery(1);

// Flushes standard output every second while it lives.
class FlushTimer {
public:
    void Start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) return;
        quit_ = false;
        // The signals are the main thread's to take: the thread starts with all blocked.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        thread_ = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    ~FlushTimer() { Stop(); }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!changed_.wait_for(lock, kFlushEvery, [this] { return quit_; })) {
            lock.unlock();
            std::fflush(stdout); // takes the stream's own lock
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool quit_ = false;
};

struct OutputState {
    FILE* original = nullptr;             // stdio's own stream, back in place after the end
    std::unique_ptr<DescriptorSink> sink; // used under the stream's lock only
    std::atomic<int> error{0};            // errno of the first failed write
    std::atomic<bool> gaveUp{false};      // a stop gave the output up
    // The stream's buffer: glibc gives a stream without a stat() (a cookie stream) its default
    // size (8 KiB) whatever size setvbuf names, unless the buffer is handed to it.
    std::unique_ptr<char[]> buffer;
    FlushTimer timer;
};

// Never destroyed: the C library flushes its streams after the static objects are gone.
OutputState& State() {
    static OutputState* state = new OutputState;
    return *state;
}

ssize_t WriteToSink(void*, const char* data, std::size_t size) {
    OutputState& s = State();
    const SinkResult r = s.sink->Write(std::string_view(data, size));
    if (r.end == SinkEnd::Written) return static_cast<ssize_t>(size);
    if (r.end == SinkEnd::Failed) {
        int none = 0;
        s.error.compare_exchange_strong(none, r.error);
        errno = r.error;
    } else {
        s.gaveUp = true;
        errno = EINTR;
    }
    // The stream takes a short count as an error and keeps its error flag.
    return r.written > 0 ? static_cast<ssize_t>(r.written) : -1;
}

std::string FailureText(int error) {
    return "cannot write the output: " + std::string(error ? std::strerror(error) : "the write failed");
}

} // namespace

void InstallOutput() {
    OutputState& s = State();
    if (s.sink) return;
    s.sink = std::make_unique<DescriptorSink>(
        STDOUT_FILENO, [] { return rtl::StopRequested() != rtl::StopReason::None; }, kStopGrace);
    cookie_io_functions_t io{};
    io.write = WriteToSink;
    FILE* buffered = ::fopencookie(nullptr, "w", io);
    if (!buffered) return; // stdio's own stream stays
    std::fflush(stdout);
    s.buffer = std::make_unique<char[]>(kBufferSize);
    ::setvbuf(buffered, s.buffer.get(), ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, kBufferSize);
    // glibc's stdout is a variable a program may set; printf takes it at every call.
    s.original = stdout;
    stdout = buffered;
    s.timer.Start();
    // However the process ends, the timer stops before the C library tears its streams down.
    std::atexit([] { State().timer.Stop(); });
}

void WriteOutput(std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && !std::ferror(stdout)) return;
    if (State().gaveUp) ThrowIfStopped();
    const int error = State().error.load();
    throw OutputError(FailureText(error ? error : errno));
}

void FlushOutputBeforeError() {
    static const bool together = [] {
        struct stat out {
        }, err{};
        return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
               out.st_dev == err.st_dev && out.st_ino == err.st_ino;
    }();
    if (together) std::fflush(stdout);
}

std::string FinishOutput() {
    OutputState& s = State();
    s.timer.Stop();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = s.error.load() ? s.error.load() : errno;
    const bool failed = !flushed || std::ferror(stdout);
    if (s.original) {
        // What a failed or stopped write left in the buffer is dropped, not tried again at exit.
        FILE* buffered = stdout;
        stdout = s.original;
        s.original = nullptr;
        ::__fpurge(buffered);
        std::fclose(buffered);
    }
    if (!failed) return {};
    if (s.gaveUp && s.error.load() == 0) return {};
    return FailureText(error);
}

} // namespace qz::gmhost
