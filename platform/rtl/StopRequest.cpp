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

int StopSignal() noexcept {
    const int state = g_state.load();
    return static_cast<StopReason>(state & 0xFF) == StopReason::Signal ? state >> 8 : 0;
}

} // namespace qz::rtl
