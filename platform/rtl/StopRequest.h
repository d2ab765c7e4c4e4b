#pragma once
// A process-wide request that long work stop: asked for from a signal handler (the user's
// Ctrl-C) or by a time limit on the whole run. It lives in the platform library, once per
// process, so that a host stops statements running inside a data server it reaches only
// through COM: every database connection of every library looks at it while a statement runs.
#include <chrono>
#include <cstdint>

namespace qz::rtl {

enum class StopReason : int { None = 0, Signal = 1, TimeLimit = 2 };

// Asks for a stop; the first reason asked for stays. Async-signal-safe: a lock-free
// compare-and-swap and nothing else.
void RequestStop(StopReason reason, int signalNumber = 0) noexcept;

// A stop is requested once the steady clock reaches Deadline; replaces an earlier deadline.
void SetStopDeadline(std::chrono::steady_clock::time_point deadline) noexcept;

// No stop requested and no deadline: work may go on.
void ClearStopRequest() noexcept;

// Why work is to stop; None while it may go on. A deadline that has passed answers TimeLimit
// from then on.
StopReason StopRequested() noexcept;

// The signal a Signal stop was asked for with; 0 for any other.
int StopSignal() noexcept;

// A bound on the time one call may take, for the thread that makes it: a client's database
// connection bounds each of its statements' steps so, and whatever runs inside the step on
// that thread (SQLite, the connection's SQL functions, GEOS) looks at CallTimeLimitPassed.
// Unlike a stop request it ends that call only, not the run. An inner bound never outlasts
// the one around it.
class CallTimeLimit {
public:
    explicit CallTimeLimit(std::chrono::milliseconds limit) noexcept;
    ~CallTimeLimit();
    CallTimeLimit(const CallTimeLimit&) = delete;
    CallTimeLimit& operator=(const CallTimeLimit&) = delete;

private:
    int64_t outerDeadline_;
    int64_t outerLimit_;
};

// The call under way on this thread has taken longer than its bound.
bool CallTimeLimitPassed() noexcept;

// The bound of the call under way on this thread; zero when there is none.
std::chrono::milliseconds CurrentCallTimeLimit() noexcept;

} // namespace qz::rtl
