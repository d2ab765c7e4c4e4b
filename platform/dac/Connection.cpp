/*
 * Supplies the parts of a store connection that every provider shares. Draining statements gives
 * ExecSQL and the unlogged run. The stop machinery combines an explicit interrupt, a
 * per-connection deadline, the per-call time limit and the process-wide stop request. The
 * statement log records text and parameters only while logging is on. Stored procedures, column
 * defaults and write descriptions get answers for a store that has none of them.
 */
#include "platform/dac/Connection.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"

#include <cstdio>
#include <cstring>

namespace qz::dac {

CellView Cursor::View(std::size_t) {
    // The base cursor has no in-place values; cursors that override ViewsInPlace to answer true
    // must also override this.
    throw Exception("This cursor shows no values in place");
}

std::unique_ptr<Cursor> Connection::ExecuteUnlogged(std::string_view sql, const ParamList& params) {
    // Logging is switched off only for this call. Both the normal path and the exception path put
    // back the earlier setting, so a failing statement cannot leave the log turned off.
    const bool was = logging_;
    logging_ = false;
    try {
        std::unique_ptr<Cursor> cursor = Execute(sql, params);
        logging_ = was;
        return cursor;
    } catch (...) {
        logging_ = was;
        throw;
    }
}

int64_t Connection::ExecSQL(std::string_view sql) {
    return ExecSQL(sql, ParamList());
}

// The cursor is stepped to its end so that the statement fully runs, and its rows are thrown away.
// Only then does RowsAffected describe it.
int64_t Connection::ExecSQL(std::string_view sql, const ParamList& params) {
    auto cursor = Execute(sql, params);
    while (cursor->Next()) {
    }
    return RowsAffected();
}

std::vector<Param> Connection::DescribeProcedure(std::string_view name) {
    throw Exception("Stored procedure '" + std::string(name) + "' not found");
}

std::unique_ptr<Cursor> Connection::ExecuteProcedure(std::string_view name, ParamList&) {
    throw Exception("Stored procedure '" + std::string(name) + "' not found");
}

DbValue Connection::ColumnDefault(std::string_view, std::string_view) {
    // The base knows no defaults: an empty DbValue, meaning null.
    return DbValue();
}

WriteEffects Connection::DescribeWrite(std::string_view, WriteKind) {
    // A default WriteEffects has `known` false, so callers assume the worst.
    return WriteEffects();
}

bool Connection::KeepsWrittenRow(std::string_view, WriteKind, const std::vector<WrittenValue>&) {
    // False means "cannot tell", so a caller reads the row back rather than trusting what it
    // wrote.
    return false;
}

bool Connection::IsRowIdColumn(std::string_view, std::string_view, std::string_view) {
    return false;
}

namespace {

int64_t SteadyNow() {
    // Nanoseconds on the steady clock, so a deadline is unaffected by changes to the wall clock.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Connection::SetTimeLimit(std::chrono::milliseconds limit) {
    // The deadline is stored as an absolute steady time: a limit of 1500 ms becomes now plus
    // 1,500,000,000 ns. Zero or a negative limit stores 0, meaning no deadline.
    deadline_.store(limit.count() > 0
                        ? SteadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count()
                        : 0);
}

// Both the flag and the deadline clear; the per-call limit set by SetCallTimeLimit stays.
void Connection::ClearInterrupt() noexcept {
    interrupted_.store(false);
    deadline_.store(0);
}

void Connection::SetCallTimeLimit(std::chrono::milliseconds Limit, std::string Setting) {
    // A negative limit is normalised to zero, which means no bound.
    callLimit_ = Limit.count() > 0 ? Limit : std::chrono::milliseconds(0);
    callLimitSetting_ = std::move(Setting);
}

bool Connection::StopDue() const noexcept {
    // The cheap flag is checked first, and the clock is read only when a deadline exists. Relaxed
    // loads are enough because a stop seen a few steps late is harmless.
    if (interrupted_.load(std::memory_order_relaxed)) return true;
    if (rtl::CallTimeLimitPassed()) return true;
    const int64_t deadline = deadline_.load(std::memory_order_relaxed);
    if (deadline != 0 && SteadyNow() >= deadline) return true;
    return rtl::StopRequested() != rtl::StopReason::None;
}

std::string Connection::StopReason() const {
    // The checks run in a fixed order, so when several causes hold, an explicit Interrupt is named
    // ahead of the deadline, the per-call limit and the process stop.
    if (interrupted_.load()) return "interrupted on request";
    const int64_t deadline = deadline_.load();
    if (deadline != 0 && SteadyNow() >= deadline)
        return "interrupted: the connection's time limit was reached";
    if (rtl::CallTimeLimitPassed()) {
        const auto limit = rtl::CurrentCallTimeLimit();
        char seconds[32];
        // %g trims trailing zeros: a limit of 2500 ms reads "2.5", and 60000 ms reads "60000".
        std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit.count()) / 1000.0);
        return std::string("interrupted: the call took longer than ") + seconds +
               " s, the time limit of one call" +
               (callLimitSetting_.empty() ? std::string() : " (" + callLimitSetting_ + ")");
    }
    switch (rtl::StopRequested()) {
    case rtl::StopReason::TimeLimit: return "interrupted: the time limit was reached";
    case rtl::StopReason::Signal: {
        const int signal = rtl::StopSignal();
        // strsignal may give nothing; the message then names no signal.
        const char* name = signal > 0 ? ::strsignal(signal) : nullptr;
        return std::string("interrupted by a signal") +
               (name ? std::string(" (") + name + ")" : std::string());
    }
    case rtl::StopReason::None: break;
    }
    // Empty means no cause is active, which is what callers take as "may go on".
    return {};
}

namespace {
std::string LogText(const Param& p) {
    // Binary values are logged by size only, and objects by type name, so the log never holds
    // their contents.
    if (p.IsNull()) return "NULL";
    if (p.Stored().type() == DbValue::Type::Bytes)
        return "<" + std::to_string(p.Stored().TextValue().size()) + " bytes>";
    if (p.Stored().type() == DbValue::Type::Object)
        return "<object " + p.Stored().ObjectPtr()->TypeName() + ">";
    return p.Stored().AsText();
}
} // namespace

void Connection::Record(std::string_view sql, const ParamList& params) {
    // Nothing is recorded while logging is off, including during ExecuteUnlogged, which switches
    // it off temporarily.
    if (!logging_) return;
    LoggedStatement entry{std::string(sql), {}};
    for (std::size_t i = 0; i < params.Count(); ++i)
        entry.params.emplace_back(params.Items(i).Name(), LogText(params.Items(i)));
    log_.push_back(std::move(entry));
}

void Connection::RecordProcedure(std::string_view name, const ParamList& params) {
    // Procedure calls are logged as "EXEC name" plus their parameters, so they sit alongside SQL
    // statements in the same log.
    Record("EXEC " + std::string(name), params);
}

} // namespace qz::dac
