#include "tools/gmhost/job/OutputSink.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace qz::gmhost {

namespace {

constexpr std::chrono::milliseconds kPollStep(100);

// A write to a pipe, a socket or a terminal waits until the reader has taken what does not
// fit; one of PIPE_BUF bytes fits once poll() said the descriptor is writable.
std::size_t ChunkFor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return PIPE_BUF;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(fd)) return PIPE_BUF;
    return SIZE_MAX;
}

} // namespace

DescriptorSink::DescriptorSink(int fd, std::function<bool()> stopRequested, std::chrono::milliseconds grace)
    : fd_(fd), stopRequested_(std::move(stopRequested)), grace_(grace), chunk_(ChunkFor(fd)) {}

SinkResult DescriptorSink::Write(std::string_view bytes) {
    SinkResult r;
    while (r.written < bytes.size()) {
        auto wait = kPollStep;
        if (gaveUp_ || stopRequested_()) {
            const auto now = std::chrono::steady_clock::now();
            if (!stopSeen_) stopSeen_ = now;
            const auto left = *stopSeen_ + grace_ - now;
            if (gaveUp_ || left <= std::chrono::steady_clock::duration::zero()) {
                gaveUp_ = true;
                r.end = SinkEnd::Stopped;
                return r;
            }
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
        }
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) {
            r.end = SinkEnd::Failed;
            r.error = errno;
            return r;
        }
        if (ready <= 0) continue;
        if (p.revents & POLLNVAL) {
            r.end = SinkEnd::Failed;
            r.error = EBADF;
            return r;
        }
        // POLLERR and POLLHUP: the write tells why (EPIPE).
        const std::size_t size = std::min(chunk_, bytes.size() - r.written);
        const ssize_t n = ::write(fd_, bytes.data() + r.written, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            r.end = SinkEnd::Failed;
            r.error = errno;
            return r;
        }
        if (n == 0) {
            // A descriptor that takes nothing while it polls writable would be polled for ever.
            r.end = SinkEnd::Failed;
            r.error = EIO;
            return r;
        }
        r.written += static_cast<std::size_t>(n);
    }
    return r;
}

} // namespace qz::gmhost
