#include "platform/rtl/StopRequest.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace qz::rtl {

namespace {

// The reason in the low byte, the signal above it: one word, so that a signal handler sets
// both at once.
std::atomic<int> g_state{0};
// Nanoseconds of the steady clock; 0 for none.
std::atomic<int64_t> g_deadline{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

int64_t Ticks(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

} // namespace

void RequestStop(StopReason reason, int signalNumber) noexcept {
    int none = 0;
    g_state.compare_exchange_strong(none, static_cast<int>(reason) | (signalNumber << 8));
}

void SetStopDeadline(std::chrono::steady_clock::time_point deadline) noexcept {
    // A deadline at the clock's epoch would read as none.
    g_deadline.store(std::max<int64_t>(Ticks(deadline), 1));
}

void ClearStopRequest() noexcept {
    g_deadline.store(0);
    g_state.store(0);
}

StopReason StopRequested() noexcept {
    const int state = g_state.load(std::memory_order_relaxed);
    if (state != 0) return static_cast<StopReason>(state & 0xFF);
    const int64_t deadline = g_deadline.load(std::memory_order_relaxed);
    if (deadline == 0 || Ticks(std::chrono::steady_clock::now()) < deadline) return StopReason::None;
    RequestStop(StopReason::TimeLimit);
    return static_cast<StopReason>(g_state.load() & 0xFF);
}

namespace {

// Of the calling thread: the steady-clock nanoseconds its call's bound ends at (0 for none), and
// that bound in milliseconds.
thread_local int64_t t_callDeadline = 0;
thread_local int64_t t_callLimit = 0;

} // namespace

CallTimeLimit::CallTimeLimit(std::chrono::milliseconds limit) noexcept
    : outerDeadline_(t_callDeadline), outerLimit_(t_callLimit) {
    if (limit.count() <= 0) return;
    const int64_t deadline = Ticks(std::chrono::steady_clock::now()) +
                             std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    if (outerDeadline_ != 0 && outerDeadline_ <= deadline) return;
    t_callDeadline = std::max<int64_t>(deadline, 1);
    t_callLimit = limit.count();
}

CallTimeLimit::~CallTimeLimit() {
    t_callDeadline = outerDeadline_;
    t_callLimit = outerLimit_;
}

bool CallTimeLimitPassed() noexcept {
    return t_callDeadline != 0 && Ticks(std::chrono::steady_clock::now()) >= t_callDeadline;
}

std::chrono::milliseconds CurrentCallTimeLimit() noexcept {
    return std::chrono::milliseconds(t_callDeadline != 0 ? t_callLimit : 0);
}

int StopSignal() noexcept {
    const int state = g_state.load();
    return static_cast<StopReason>(state & 0xFF) == StopReason::Signal ? state >> 8 : 0;
}

} // namespace qz::rtl
