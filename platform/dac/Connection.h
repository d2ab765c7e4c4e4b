#pragma once
// A connection to a store: connect and disconnect, transactions, statements with bound
// parameters, a way to stop a statement that runs too long, and an optional log of every
// statement sent with its parameter values. Providers derive from it; datasets and commands
// only see this interface.
#include "platform/dac/Param.h"
#include "platform/dac/values/FieldKind.h"
#include "platform/dac/values/PlainCells.h"
#include "platform/rtl/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

// What a provider knows about one result column.
struct ColumnInfo {
    std::string name;
    std::string declaredType; // empty for expressions
    std::string originSchema; // the attached schema of the origin table; empty for the main one
    std::string originTable;  // table and column the value comes from, as named; empty when unknown
    std::string originColumn;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
    bool primaryKey = false; // part of the origin table's primary key
    bool rowIdAlias = false; // the store numbers it itself on insert (the identity)
    bool notNull = false;
    // The store computes the value from the row's other columns (SQLite's generated columns):
    // it can be read, but no INSERT or UPDATE may name it.
    bool generated = false;
};

// Receives the values of one row, column after column.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void PutNull() = 0;
    virtual void PutInt(int64_t v) = 0;
    virtual void PutFloat(double v) = 0;
    virtual void PutText(std::string_view v) = 0;
    virtual void PutBytes(std::string_view v) = 0;
    virtual void PutObject(std::shared_ptr<ObjectValue> v) = 0;
};

// The rows of one executed statement, read forwards once.
class Cursor {
public:
    virtual ~Cursor() = default;
    // Valid once Next() was called: the kinds of expression columns come from the first row.
    virtual const std::vector<ColumnInfo>& Columns() = 0;
    virtual bool Next() = 0;                 // false past the last row
    virtual void ReadRow(RowSink& sink) = 0; // the current row, every column in order
    // A cursor that shows the current row's values in place, without copying them: View
    // answers a column's value, valid until the next Next() or the cursor's end. Values are
    // as ReadRow hands them over (dates in the store's text, objects decoded).
    virtual bool ViewsInPlace() const { return false; }
    virtual CellView View(std::size_t column);
    // The same value as the VARIANT a field of `kind` answers with (ValueToVariant of the
    // view); a cursor may make the usual values straight from its own.
    virtual qz::ole::Variant Value(std::size_t column, FieldKind kind) {
        return ValueToVariant(View(column), kind);
    }
    // The current value of a column written into `out` (raw memory, taken over) when it is one
    // `how` names; false, with `out` untouched, for any other. The base writes none.
    virtual bool ReadPlain(std::size_t column, const PlainCells& how, VARIANT& out) {
        (void)column;
        (void)how;
        (void)out;
        return false;
    }
    // A reader whose unfinished statement holds the store's lock may be asked to finish with
    // it, so that a writer of another connection of this process can go on: `letGo` then
    // reads what the reader still needs and ends the statement. The base never asks.
    virtual void WhenAskedToLetGo(std::function<void()> letGo) { (void)letGo; }
};

// A statement waited as long as the connection waits for another connection's lock on the
// store (its busy timeout) and gave up: another program holds the store for writing.
class EStoreLocked : public Exception {
public:
    using Exception::Exception;
};

// A statement needed more memory than the store may take (SQLite's heap limit): it failed
// without a signal, and what it wrote is undone.
class EStoreOutOfMemory : public Exception {
public:
    using Exception::Exception;
};
// How the message of such a statement begins, where the store has a bound.
inline constexpr const char* cPastMemoryBound =
    "out of memory: the statement needed more memory than SQLite may take";

enum class WriteKind { Insert, Update, Delete };

// What the store does beside a generated INSERT, UPDATE or DELETE of one row of a table, as far
// as the table's definition and its triggers show.
struct WriteEffects {
    // False: the provider cannot tell; a caller then assumes anything.
    bool known = false;
    // The row written may end up other than written: a trigger may change, replace, drop or
    // skip it, a conflict clause may replace its values, the table is a view or has no rowid.
    bool rowMayChange = true;
    // The other tables the write's triggers write, directly or through their own triggers.
    std::vector<std::string> tablesWritten;
    // A trigger fires for the write or for one of its triggers' writes.
    bool triggered = false;
};

// One column of a row a generated INSERT or UPDATE writes: the value bound for it, or, for a
// column the INSERT leaves out, the value the caller holds for it.
struct WrittenValue {
    std::string_view column;
    const DbValue* value = nullptr;
    bool leftOut = false;
};

struct LoggedStatement {
    std::string sql;
    std::vector<std::pair<std::string, std::string>> params; // name and value as text ("NULL" for null)
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    virtual bool InTransaction() const = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    // Runs a statement, binding `params` by name; returns the rows it changed.
    int64_t ExecSQL(std::string_view sql);
    int64_t ExecSQL(std::string_view sql, const ParamList& params);
    // Runs a statement and hands back its rows. Fails loudly, naming the statement.
    virtual std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) = 0;
    // The same for a dataset's own reading of rows it streams (rows read again by key, their
    // count): not logged, since the log holds what clients sent, and the client's statement
    // is there once.
    std::unique_ptr<Cursor> ExecuteUnlogged(std::string_view sql, const ParamList& params);
    // Compiles a statement ahead of use (errors come now, not at Execute).
    virtual void Prepare(std::string_view sql) = 0;
    virtual int64_t RowsAffected() const = 0; // of the last statement that changed rows
    virtual int64_t LastInsertId() const = 0; // the identity of the last inserted row

    // Nested atomic units inside or outside a transaction (used to make one Post all-or-nothing).
    // RollbackToSavepoint undoes the unit's work and ends it.
    virtual void Savepoint(std::string_view name) = 0;
    virtual void ReleaseSavepoint(std::string_view name) = 0;
    virtual void RollbackToSavepoint(std::string_view name) = 0;
    // A savepoint opened through this connection is open: whoever opened it undoes the work
    // done inside it when that work fails, so a single write may join it.
    virtual bool InSavepoint() const { return false; }

    // What the store may do beside a write of `table` (a quoted, possibly qualified name). The
    // base cannot tell.
    virtual WriteEffects DescribeWrite(std::string_view table, WriteKind kind);
    // Whether, after a generated INSERT or UPDATE of one row of `table` that wrote `values`,
    // the store holds exactly those values: no trigger, computed default, conflict clause or
    // conversion to a column's type changed them. A column an INSERT left out must hold the
    // value given for it. False when the provider cannot tell.
    virtual bool KeepsWrittenRow(std::string_view table, WriteKind kind,
                                 const std::vector<WrittenValue>& values);

    // Stored procedures: their parameters as the server declares them, and a call that
    // fills the output parameters and may answer rows. The base has none.
    virtual std::vector<Param> DescribeProcedure(std::string_view name);
    virtual std::unique_ptr<Cursor> ExecuteProcedure(std::string_view name, ParamList& params);

    // The default a column gets on insert, when it is a plain literal; null otherwise.
    virtual DbValue ColumnDefault(std::string_view table, std::string_view column);

    // ---- Datasets whose rows stream (DataSet.h). True when a dataset may fetch its rows as
    // its cursor moves and read a row it has passed again by its key, through the statement
    // narrowed to that key: the provider's statements read the store itself, its cursors
    // show values in place, and two statements of the connection read the same snapshot
    // while one of them is unfinished. The base answers false.
    virtual bool StreamsRows() const { return false; }
    // A number that changes whenever a statement of this connection changed rows: a dataset
    // whose cursor began before a change can no longer count its unread rows by a statement.
    virtual int64_t ChangeCount() const { return 0; }
    // The column is its table's row id under a name of its own (SQLite's INTEGER PRIMARY
    // KEY of a rowid table): an integer that names one row, never null. Schema empty: the
    // main one.
    virtual bool IsRowIdColumn(std::string_view schema, std::string_view table, std::string_view column);

    // ---- Stopping statements. A statement of this connection fails with a message that
    // starts "interrupted" once it is stopped: by Interrupt, by the time limit, or by the
    // process-wide stop request (platform/rtl/StopRequest.h). The provider looks while the
    // statement runs, so a long one stops within milliseconds; the transaction it ran in is
    // as the store leaves it after a failed statement (SQLite rolls a changing statement back).
    // Stops every statement from now until ClearInterrupt. Async-signal-safe: it sets a flag.
    void Interrupt() noexcept { interrupted_.store(true); }
    // Statements stop once Limit has passed from now; zero or less removes the limit.
    void SetTimeLimit(std::chrono::milliseconds limit);
    // No interrupt and no time limit.
    void ClearInterrupt() noexcept;
    // Each call into the store (a statement's step, its prepare, a transaction's control
    // statement) stops once Limit has passed since it began (rtl::CallTimeLimit); zero or less
    // removes the bound. Setting names where the bound came from, for the message.
    void SetCallTimeLimit(std::chrono::milliseconds Limit, std::string Setting = {});
    std::chrono::milliseconds CallTimeLimit() const { return callLimit_; }
    // Why a statement is to stop now ("interrupted: ..."), or empty while it may go on.
    std::string StopReason() const;
    // True when a statement is to stop now; cheap enough to ask every few thousand steps.
    bool StopDue() const noexcept;

    // The statement log: off by default.
    void SetLogging(bool on) { logging_ = on; }
    bool Logging() const { return logging_; }
    const std::vector<LoggedStatement>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

protected:
    void Record(std::string_view sql, const ParamList& params);
    void RecordProcedure(std::string_view name, const ParamList& params);

private:
    std::atomic<bool> interrupted_{false};
    std::atomic<int64_t> deadline_{0}; // steady-clock nanoseconds; 0 for none
    std::chrono::milliseconds callLimit_{0};
    std::string callLimitSetting_;
    bool logging_ = false;
    std::vector<LoggedStatement> log_;
};

} // namespace qz::dac
