/*
 * Loads every row of a SQLite statement into memory and serves ADO cursor moves, bookmarks, edits,
 * GetRows and Filter from that copy. rows_ holds each loaded row with its bookmark. order_ holds,
 * in ascending order, the indexes of the rows that are not deleted and pass the filter; pos_
 * indexes order_, with -1 before the first row and order_.size() past the last. Changes collect in
 * buffer_ and changed_ until Update writes an INSERT or UPDATE to the single base table chosen by
 * FindRowIdentity. Moves and filter changes write any pending edit first, and ResetChunks clears
 * the chunk state whenever the row or edit changes.
 */
#include "platform/ado/Recordset.h"

#include "platform/rtl/AnsiStrings.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/JetTypes.h"
#include "platform/ado/SqliteSession.h"
#include "platform/dac/filter/FilterExpression.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace qz::ado {

using qz::ole::Variant;

namespace {

[[noreturn]] void NoCurrentRecord() {
    RaiseAdo(errc::NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted");
}

} // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

std::shared_ptr<Recordset> Recordset::Create() {
    return std::shared_ptr<Recordset>(new Recordset());
}

void Recordset::SetCacheSize(int32_t n) {
    // Values below 1 are rejected; any larger one is stored as given.
    if (n < 1) RaiseAdo(errc::InvalidArgument, "CacheSize must be at least 1");
    cacheSize_ = n;
}

ado::Fields& Recordset::Fields() {
    return fields_;
}

// ---- opening --------------------------------------------------------------

void Recordset::Open(std::string_view source, std::shared_ptr<Connection> connection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType, int32_t options) {
    if (open_) RaiseAdo(errc::ObjectOpen, "The recordset is already open");
    if (!connection) RaiseAdo(errc::InvalidArgument, "The recordset has no connection");
    // A negative option means command text; the adExecuteNoRecords bit is dropped, so adCmdTable |
    // adExecuteNoRecords still opens a table.
    const int32_t kind = options < 0 ? adCmdText : (options & ~adExecuteNoRecords);
    if (kind == adCmdStoredProc) RaiseAdo(errc::FeatureNotAvailable, "Stored procedures are not supported");
    std::string sql = (kind == adCmdTable || kind == adCmdTableDirect)
                          ? "SELECT * FROM " + QuoteIdentifier(source)
                          : std::string(source);
    SqliteSession& session = connection->Session();
    connection->ClearErrors();
    // Prepared before any member is set, so a statement that fails to prepare leaves the recordset
    // closed and as it was.
    auto stmt = session.Prepare(sql);
    connection_ = std::move(connection);
    source_ = std::string(source);
    sql_ = std::move(sql);
    cursorType_ = cursorType == adOpenUnspecified ? adOpenForwardOnly : cursorType;
    lockType_ = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    // A statement without result columns, such as an INSERT, is stepped to completion; the
    // connection and text are kept, but open_ stays false.
    if (sqlite3_column_count(stmt.get()) == 0) { // a statement without rows: run it, stay closed
        while (session.Step(stmt.get())) {
        }
        return;
    }
    Load(stmt.get(), false);
}

std::shared_ptr<Recordset> Recordset::FromStatement(std::shared_ptr<Connection> connection,
                                                    sqlite3_stmt* stmt, CursorTypeEnum cursorType,
                                                    LockTypeEnum lockType, std::string source) {
    auto rs = Create();
    rs->connection_ = std::move(connection);
    // The text serves as both source and SQL, so Requery prepares it again; the cursor and lock
    // types are taken as given, without the defaults Open applies.
    rs->source_ = source;
    rs->sql_ = std::move(source);
    rs->cursorType_ = cursorType;
    rs->lockType_ = lockType;
    rs->Load(stmt, false);
    return rs;
}

std::shared_ptr<Recordset> Recordset::FromRows(std::vector<FieldInfo> fields,
                                               std::vector<std::vector<SqlValue>> rows) {
    // With no connection and no call to FindRowIdentity, table_ stays empty, so RequireUpdatable
    // refuses every change, and Requery only moves to the first row.
    auto rs = Create();
    rs->cursorType_ = adOpenStatic;
    rs->lockType_ = adLockReadOnly;
    rs->infos_ = std::move(fields);
    std::vector<std::unique_ptr<Field>> items;
    for (std::size_t i = 0; i < rs->infos_.size(); ++i)
        items.push_back(std::make_unique<Field>(*rs, static_cast<int32_t>(i)));
    rs->fields_.Reset(std::move(items));
    std::vector<Row> loaded;
    // The bookmark 0 here is replaced with 1..n by ResetRows.
    for (auto& values : rows) loaded.push_back({std::move(values), 0, false});
    rs->ResetRows(std::move(loaded));
    rs->open_ = true;
    return rs;
}

void Recordset::Load(sqlite3_stmt* stmt, bool requery) {
    // Describe must run first, so infos_ has one entry per result column before rows are read.
    Describe(stmt);
    SqliteSession& session = connection_->Session();
    const int n = sqlite3_column_count(stmt);
    std::vector<Row> rows;
    while (session.Step(stmt)) {
        Row r;
        r.values.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) r.values.push_back(SqliteSession::Column(stmt, i));
        rows.push_back(std::move(r));
    }
    // An expression's type follows the values it gave.
    for (int i = 0; i < n; ++i) {
        if (sqlite3_column_decltype(stmt, i)) continue;
        int storage = SQLITE_NULL;
        bool fits = true;
        for (const Row& r : rows) {
            const SqlValue& v = r.values[static_cast<std::size_t>(i)];
            if (IsNull(v)) continue;
            const int s = std::holds_alternative<int64_t>(v)  ? SQLITE_INTEGER
                          : std::holds_alternative<double>(v) ? SQLITE_FLOAT
                          : std::holds_alternative<Blob>(v)   ? SQLITE_BLOB
                                                              : SQLITE_TEXT;
            if (storage == SQLITE_NULL) storage = s;
            if (auto p = std::get_if<int64_t>(&v); p && (*p < INT32_MIN || *p > INT32_MAX)) fits = false;
        }
        FieldInfo described = DescribeType(TypeFromStorage(storage, fits));
        FieldInfo& f = infos_[static_cast<std::size_t>(i)];
        // Only the type fields are replaced; the name and base-table data from Describe remain.
        f.type = described.type;
        f.definedSize = described.definedSize;
        f.precision = described.precision;
        f.numericScale = described.numericScale;
    }
    // Needs the final infos_, since it sets each column's updatable flag.
    FindRowIdentity();
    // Requery keeps the Field objects callers may hold: the same statement, the same columns.
    if (!requery || fields_.Count() != n) {
        std::vector<std::unique_ptr<Field>> items;
        for (int i = 0; i < n; ++i) items.push_back(std::make_unique<Field>(*this, i));
        fields_.Reset(std::move(items));
    }
    ResetRows(std::move(rows));
    open_ = true;
}

void Recordset::Describe(sqlite3_stmt* stmt) {
    infos_.clear();
    sqlite3* db = sqlite3_db_handle(stmt);
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const char* decl = sqlite3_column_decltype(stmt, i);
        FieldInfo f = decl ? TypeFromDeclared(decl) : DescribeType(adVarWChar);
        const char* name = sqlite3_column_name(stmt, i);
        f.name = name ? name : "";
        const char* table = sqlite3_column_table_name(stmt, i);
        const char* origin = sqlite3_column_origin_name(stmt, i);
        const char* dbName = sqlite3_column_database_name(stmt, i);
        // Base data exists only for a result column that SQLite traces to a table column. If the
        // metadata lookup fails, the FieldInfo keeps its defaults; a primary key column is
        // reported as not nullable.
        if (table && origin) {
            f.baseTable = table;
            f.baseColumn = origin;
            int notNull = 0, primaryKey = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(db, dbName, table, origin, nullptr, nullptr, &notNull,
                                              &primaryKey, &autoinc) == SQLITE_OK) {
                f.nullable = !notNull && !primaryKey;
                f.keyColumn = primaryKey != 0;
                f.autoIncrement = autoinc != 0;
            }
        }
        infos_.push_back(std::move(f));
    }
}

// Rows can be written when every column that comes from a table comes from the same
// one; they are found again by that table's key when the result holds all of it,
// else by the values of all its columns.
void Recordset::FindRowIdentity() {
    table_.clear();
    identity_.clear();
    identityIsKey_ = false;
    // Read-only recordsets, and those without a connection, keep no table, so RequireUpdatable
    // refuses them.
    if (lockType_ == adLockReadOnly || !connection_) return;
    for (const FieldInfo& f : infos_) {
        if (f.baseTable.empty()) continue;
        if (table_.empty())
            table_ = f.baseTable;
        else if (table_ != f.baseTable) {
            table_.clear();
            return;
        }
    }
    if (table_.empty()) return;

    SqliteSession& session = connection_->Session();
    // Key columns come back in key order. A table without a declared key yields no rows, so any
    // stays false and every column is used to find rows.
    auto stmt = session.Prepare("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    session.Bind(stmt.get(), 1, table_);
    std::vector<int32_t> key;
    bool complete = true;
    bool any = false;
    while (session.Step(stmt.get())) {
        any = true;
        const auto column = std::get<std::string>(SqliteSession::Column(stmt.get(), 0));
        auto it = std::find_if(infos_.begin(), infos_.end(), [&](const FieldInfo& f) {
            return f.baseTable == table_ && rtl::SameText(f.baseColumn, column);
        });
        // With key (A, B) and only A in the result, complete turns false, and rows are found by
        // all the table's columns instead.
        if (it == infos_.end())
            complete = false;
        else
            key.push_back(static_cast<int32_t>(it - infos_.begin()));
    }
    identityIsKey_ = any && complete;
    if (identityIsKey_) {
        identity_ = std::move(key);
    } else {
        for (std::size_t i = 0; i < infos_.size(); ++i)
            if (infos_[i].baseTable == table_) identity_.push_back(static_cast<int32_t>(i));
    }
    // Expression columns and auto-number columns are never updatable.
    for (FieldInfo& f : infos_) f.updatable = f.baseTable == table_ && !f.autoIncrement;
}

void Recordset::ResetRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    nextBookmark_ = 1;
    // Bookmarks run 1..n in row order; SetBookmark relies on a row's bookmark being its index plus
    // 1.
    for (Row& r : rows_) r.bookmark = nextBookmark_++;
    editMode_ = adEditNone;
    buffer_.clear();
    changed_.clear();
    currentDeleted_ = false;
    ResetChunks();
    // The current filter applies to the new rows; with none left, pos_ 0 equals order_.size(), so
    // Bof and Eof are both true.
    RebuildOrder();
    pos_ = 0;
}

void Recordset::RebuildOrder() {
    order_.clear();
    // The lookup returns pointers into cache, which stays alive while Matches runs; only the
    // columns the filter names are converted. Filter errors pass to the caller.
    std::vector<Variant> cache(infos_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].deleted) continue;
        if (filter_) {
            const Row& row = rows_[r];
            auto lookup = [&](std::string_view column) -> const VARIANT* {
                const int32_t i = fields_.IndexOf(column);
                if (i < 0) return nullptr;
                cache[static_cast<std::size_t>(i)] =
                    ToVariant(row.values[static_cast<std::size_t>(i)], infos_[static_cast<std::size_t>(i)]);
                return &cache[static_cast<std::size_t>(i)];
            };
            if (!filter_->Matches(lookup)) continue;
        }
        order_.push_back(r);
    }
}

void Recordset::Close() {
    RequireOpen();
    // As in ADO: a pending change is neither written nor dropped without a word.
    if (editMode_ != adEditNone)
        RaiseAdo(errc::IllegalOperation, "Close: an edit is pending; call Update or CancelUpdate first");
    // connection_, fields_ and infos_ are kept.
    open_ = false;
    rows_.clear();
    order_.clear();
    editMode_ = adEditNone;
    buffer_.clear();
    changed_.clear();
    filter_.reset();
    filterText_.clear();
}

void Recordset::Requery() {
    RequireOpen();
    // A pending edit is written before the rows are replaced; the filter stays and is applied to
    // the new rows.
    FinishPendingEdit();
    if (!connection_) { // rows built in memory: nothing to read again
        MoveFirst();
        return;
    }
    connection_->ClearErrors();
    auto stmt = connection_->Session().Prepare(sql_);
    Load(stmt.get(), true);
}

// ---- state and checks -----------------------------------------------------

void Recordset::RequireOpen() const {
    if (!open_) RaiseAdo(errc::ObjectClosed, "Operation is not allowed when the recordset is closed");
}

void Recordset::RequireScrollable() const {
    if (cursorType_ == adOpenForwardOnly)
        RaiseAdo(errc::FeatureNotAvailable,
                 "A forward-only recordset cannot move backwards or use bookmarks");
}

void Recordset::RequireUpdatable() const {
    if (lockType_ == adLockReadOnly)
        RaiseAdo(errc::FeatureNotAvailable, "The recordset is read-only (lock type adLockReadOnly)");
    if (table_.empty())
        RaiseAdo(errc::FeatureNotAvailable,
                 "The recordset's rows do not come from one table and cannot be changed");
}

bool Recordset::HasCurrent() const {
    // Right after a Delete, pos_ already points at the next row, but no record is current until a
    // move.
    return !currentDeleted_ && pos_ >= 0 && pos_ < static_cast<std::ptrdiff_t>(order_.size());
}

std::size_t Recordset::CurrentRowIndex() const {
    if (!HasCurrent()) NoCurrentRecord();
    return order_[static_cast<std::size_t>(pos_)];
}

const Recordset::Row& Recordset::CurrentRow() const {
    return rows_[CurrentRowIndex()];
}

bool Recordset::Bof() const {
    RequireOpen();
    // During AddNew the new row is current, so neither Bof nor Eof holds; in an empty recordset
    // both hold.
    if (editMode_ == adEditAdd) return false;
    return order_.empty() || pos_ < 0;
}

bool Recordset::Eof() const {
    RequireOpen();
    if (editMode_ == adEditAdd) return false;
    return order_.empty() || pos_ >= static_cast<std::ptrdiff_t>(order_.size());
}

int32_t Recordset::RecordCount() const {
    RequireOpen();
    // A forward-only recordset reports -1; otherwise the count is of the rows that pass the
    // filter.
    if (cursorType_ == adOpenForwardOnly) return -1;
    return static_cast<int32_t>(order_.size());
}

// ---- moving ---------------------------------------------------------------

void Recordset::FinishPendingEdit() {
    // Writes the edit, as moving off an edited row in ADO does; a write that fails raises before
    // the move.
    if (editMode_ != adEditNone) Update();
}

void Recordset::ResetChunks() {
    chunkField_ = -1;
    chunkOffset_ = 0;
    appendField_ = -1;
}

void Recordset::MoveFirst() {
    RequireOpen();
    FinishPendingEdit();
    currentDeleted_ = false;
    ResetChunks();
    pos_ = 0;
}

void Recordset::MoveLast() {
    RequireOpen();
    RequireScrollable();
    FinishPendingEdit();
    currentDeleted_ = false;
    ResetChunks();
    // An empty recordset gets pos_ 0, which is past the end, so Eof holds.
    pos_ = order_.empty() ? 0 : static_cast<std::ptrdiff_t>(order_.size()) - 1;
}

void Recordset::MoveNext() {
    Move(1);
}

void Recordset::MovePrevious() {
    RequireScrollable();
    Move(-1);
}

void Recordset::Move(int32_t n) {
    RequireOpen();
    if (n < 0) RequireScrollable();
    FinishPendingEdit();
    const auto size = static_cast<std::ptrdiff_t>(order_.size());
    // After a delete, moving is allowed even from the end. Otherwise, moving forward at EOF or
    // backward at BOF raises.
    if (!currentDeleted_ && ((n > 0 && Eof()) || (n < 0 && Bof()))) NoCurrentRecord();
    ResetChunks();
    std::ptrdiff_t target = pos_ + n;
    // After a delete the next row already sits at the deleted row's place.
    if (currentDeleted_ && n > 0) --target;
    currentDeleted_ = false;
    // -1 means BOF and size means EOF: from pos 2 of 5 rows, Move(10) lands at 5.
    pos_ = std::clamp<std::ptrdiff_t>(target, -1, size);
}

Variant Recordset::Bookmark() const {
    RequireOpen();
    RequireScrollable();
    // During AddNew, the bookmark the insert will give the new row.
    if (editMode_ == adEditAdd) return Variant::FromR8(nextBookmark_);
    return Variant::FromR8(CurrentRow().bookmark);
}

void Recordset::SetBookmark(const VARIANT& bookmark) {
    RequireOpen();
    RequireScrollable();
    Variant v;
    // VariantCopyInd resolves a by-reference bookmark before its type is checked.
    VariantCopyInd(&v, &bookmark);
    double b = 0;
    switch (v.vt) {
    case VT_R8: b = v.dblVal; break;
    case VT_R4: b = static_cast<double>(v.fltVal); break;
    case VT_I4: b = v.lVal; break;
    case VT_I2: b = v.iVal; break;
    case VT_I8: b = static_cast<double>(v.llVal); break;
    default: RaiseAdo(errc::InvalidArgument, "The bookmark is not valid");
    }
    // Bookmarks are handed out in row order, so the row sits at bookmark - 1.
    if (!(b >= 1) || b != std::floor(b) || b > static_cast<double>(rows_.size()))
        RaiseAdo(errc::InvalidArgument, "The bookmark is not valid");
    const auto row = static_cast<std::size_t>(b) - 1;
    // The search needs order_ to be ascending. Bookmark 3 is row 2; if that row is deleted or
    // filtered out, it is not found and the bookmark is invalid.
    auto it = std::lower_bound(order_.begin(), order_.end(), row);
    if (it == order_.end() || *it != row) RaiseAdo(errc::InvalidArgument, "The bookmark is not valid");
    // Validated first, so an invalid bookmark leaves a pending edit pending.
    FinishPendingEdit();
    ResetChunks();
    currentDeleted_ = false;
    pos_ = it - order_.begin();
}

// ---- editing --------------------------------------------------------------

void Recordset::AddNew() {
    RequireOpen();
    RequireUpdatable();
    FinishPendingEdit();
    ResetChunks();
    // Restored by CancelUpdate; Update instead moves to the inserted row.
    posBeforeAdd_ = pos_;
    buffer_.assign(infos_.size(), SqlValue{});
    changed_.assign(infos_.size(), false);
    editMode_ = adEditAdd;
}

void Recordset::BeginEditIfNeeded() {
    if (editMode_ != adEditNone) return;
    RequireUpdatable();
    // Needs a current row, since CurrentRow raises NoCurrentRecord.
    buffer_ = CurrentRow().values;
    changed_.assign(infos_.size(), false);
    editMode_ = adEditInProgress;
}

void Recordset::CancelUpdate() {
    RequireOpen();
    if (editMode_ == adEditAdd) pos_ = posBeforeAdd_;
    editMode_ = adEditNone;
    buffer_.clear();
    changed_.clear();
    ResetChunks();
}

void Recordset::Update() {
    RequireOpen();
    // Without a pending edit this does nothing. The edit state is cleared only after the write
    // returns, so a failed write leaves the edit pending.
    if (editMode_ == adEditNone) return;
    connection_->ClearErrors();
    if (editMode_ == adEditAdd)
        WriteInsert();
    else
        WriteUpdate();
    editMode_ = adEditNone;
    buffer_.clear();
    changed_.clear();
    ResetChunks();
}

void Recordset::WriteInsert() {
    SqliteSession& session = connection_->Session();
    std::string columns, marks;
    std::vector<SqlValue> binds;
    for (std::size_t i = 0; i < infos_.size(); ++i) {
        // With no column set, the statement becomes INSERT ... DEFAULT VALUES.
        if (!changed_[i]) continue; // untouched columns take the table's defaults
        columns += (columns.empty() ? "" : ",") + QuoteIdentifier(infos_[i].baseColumn);
        marks += marks.empty() ? "?" : ",?";
        binds.push_back(buffer_[i]);
    }
    std::string sql = "INSERT INTO " + QuoteIdentifier(table_) +
                      (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + marks + ")");
    {
        // The statement's scope ends before ReadBack prepares its own.
        auto stmt = session.PrepareKept(sql);
        for (std::size_t i = 0; i < binds.size(); ++i)
            session.Bind(stmt.get(), static_cast<int>(i) + 1, binds[i]);
        session.Step(stmt.get());
    }

    Row row;
    row.values = ReadBack(session.LastInsertRowid());
    // Without a row to read back, the buffer's values serve as the new row.
    if (row.values.empty()) row.values = buffer_;
    row.bookmark = nextBookmark_++;
    rows_.push_back(std::move(row));
    // The new row goes to the end of rows_ and order_, even if the filter would exclude it, and
    // becomes current; order_ stays ascending.
    order_.push_back(rows_.size() - 1);
    pos_ = static_cast<std::ptrdiff_t>(order_.size()) - 1;
    currentDeleted_ = false;
}

// The new row as the database stored it (auto-number, defaults); empty when the
// table has no rowid to find it by.
std::vector<SqlValue> Recordset::ReadBack(int64_t rowid) {
    SqliteSession& session = connection_->Session();
    std::string list;
    for (const FieldInfo& f : infos_)
        if (f.baseTable == table_) list += (list.empty() ? "" : ",") + QuoteIdentifier(f.baseColumn);
    SqliteSession::KeptStmt stmt;
    try {
        stmt =
            session.PrepareKept("SELECT " + list + " FROM " + QuoteIdentifier(table_) + " WHERE rowid = ?");
    } catch (const EAdoError&) {
        // A failed prepare means no row can be read back; its error is removed from the
        // connection.
        connection_->ClearErrors();
        return {};
    }
    session.Bind(stmt.get(), 1, rowid);
    if (!session.Step(stmt.get())) return {};
    std::vector<SqlValue> values(infos_.size());
    int column = 0;
    for (std::size_t i = 0; i < infos_.size(); ++i)
        values[i] = infos_[i].baseTable == table_ ? SqliteSession::Column(stmt.get(), column++) : buffer_[i];
    return values;
}

std::string Recordset::IdentityWhere(const Row& row, std::vector<SqlValue>& binds) const {
    std::string where;
    for (int32_t i : identity_) {
        where += (where.empty() ? "" : " AND ") +
                 QuoteIdentifier(infos_[static_cast<std::size_t>(i)].baseColumn) + " IS ?";
        binds.push_back(row.values[static_cast<std::size_t>(i)]);
    }
    if (identityIsKey_) return where;
    // Without a key, equal rows are told apart by taking exactly one of them.
    return "rowid = (SELECT rowid FROM " + QuoteIdentifier(table_) + " WHERE " + where + " LIMIT 1)";
}

void Recordset::WriteUpdate() {
    SqliteSession& session = connection_->Session();
    Row& row = rows_[CurrentRowIndex()];
    std::string sets;
    std::vector<SqlValue> binds;
    for (std::size_t i = 0; i < infos_.size(); ++i) {
        if (!changed_[i]) continue;
        sets += (sets.empty() ? "" : ",") + QuoteIdentifier(infos_[i].baseColumn) + " = ?";
        binds.push_back(buffer_[i]);
    }
    // With nothing changed, no statement runs and the row is kept as it was.
    if (sets.empty()) return;
    const std::string sql =
        "UPDATE " + QuoteIdentifier(table_) + " SET " + sets + " WHERE " + IdentityWhere(row, binds);
    WriteIdentifiedRow(session, sql, binds, "update");
    // The row takes the buffer only after the write succeeded.
    row.values = buffer_;
}

void Recordset::WriteIdentifiedRow(SqliteSession& session, const std::string& sql,
                                   const std::vector<SqlValue>& binds, const char* verb) {
    auto stmt = session.Prepare(sql);
    for (std::size_t i = 0; i < binds.size(); ++i)
        session.Bind(stmt.get(), static_cast<int>(i) + 1, binds[i]);
    const int64_t before = session.TotalChanges();
    session.Step(stmt.get());
    // An unchanged total means the WHERE matched no row, so nothing was written or deleted.
    if (session.TotalChanges() == before)
        RaiseAdo(errc::Provider, std::string("The row to ") + verb +
                                     " was not found; it was changed or deleted since it was read");
}

void Recordset::Delete() {
    RequireOpen();
    RequireUpdatable();
    if (editMode_ == adEditAdd) {
        // Deleting the row being added only cancels the add.
        CancelUpdate();
        return;
    }
    const std::size_t index = CurrentRowIndex();
    // Any pending edit of the row is dropped, not written.
    editMode_ = adEditNone;
    buffer_.clear();
    changed_.clear();
    connection_->ClearErrors();
    SqliteSession& session = connection_->Session();
    std::vector<SqlValue> binds;
    const std::string sql =
        "DELETE FROM " + QuoteIdentifier(table_) + " WHERE " + IdentityWhere(rows_[index], binds);
    WriteIdentifiedRow(session, sql, binds, "delete");
    // The row stays in rows_, marked deleted, so the other rows' bookmarks keep matching their
    // indexes.
    rows_[index].deleted = true;
    order_.erase(order_.begin() + pos_);
    // pos_ is unchanged and now points at the next row; Move takes that into account.
    currentDeleted_ = true;
    ResetChunks();
}

// ---- field access ---------------------------------------------------------

const SqlValue& Recordset::CurrentValue(int32_t index) const {
    RequireOpen();
    // During an edit or an add, values come from the buffer, which starts as a copy of the row or,
    // for an add, as default values.
    if (editMode_ != adEditNone) return buffer_[static_cast<std::size_t>(index)];
    return CurrentRow().values[static_cast<std::size_t>(index)];
}

const SqlValue& Recordset::OriginalValue(int32_t index) const {
    RequireOpen();
    // A row being added has no original values; a default SqlValue stands for all of them.
    static const SqlValue none;
    if (editMode_ == adEditAdd) return none;
    return CurrentRow().values[static_cast<std::size_t>(index)];
}

void Recordset::SetCurrentValue(int32_t index, SqlValue value) {
    RequireOpen();
    if (!infos_[static_cast<std::size_t>(index)].updatable) {
        // RequireUpdatable runs first, so a read-only or multi-table recordset gives its more
        // general error before the field-specific one.
        RequireUpdatable();
        RaiseAdo(errc::FeatureNotAvailable,
                 "The field '" + infos_[static_cast<std::size_t>(index)].name + "' cannot be updated");
    }
    BeginEditIfNeeded();
    buffer_[static_cast<std::size_t>(index)] = std::move(value);
    changed_[static_cast<std::size_t>(index)] = true;
}

std::size_t& Recordset::ChunkReadOffset(int32_t index) {
    // Moving to another field restarts reading at 0.
    if (chunkField_ != index) {
        chunkField_ = index;
        chunkOffset_ = 0;
    }
    return chunkOffset_;
}

bool Recordset::AppendingTo(int32_t index) {
    // Reports whether the last append was to the same field, and marks this field as the one
    // appended to.
    const bool continuing = appendField_ == index;
    appendField_ = index;
    return continuing;
}

// ---- bulk and filter ------------------------------------------------------

Variant Recordset::GetRows(int32_t rows) {
    RequireOpen();
    FinishPendingEdit();
    if (Bof() || Eof() || currentDeleted_) NoCurrentRecord();
    if (rows < -1) RaiseAdo(errc::InvalidArgument, "GetRows: the row count is not valid");
    // -1 reads every row from the current one on: with 5 rows at pos 3, GetRows(10) returns 2 rows
    // and leaves the cursor at EOF.
    const std::size_t available = order_.size() - static_cast<std::size_t>(pos_);
    const std::size_t n =
        rows < 0 ? available : std::min<std::size_t>(available, static_cast<std::size_t>(rows));
    // The first dimension is the field and the second the row, so element (f, r) is field f of row
    // r.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(infos_.size()), 0}, {static_cast<ULONG>(n), 0}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!sa) RaiseAdo(E_OUTOFMEMORY, "GetRows: out of memory");
    for (std::size_t r = 0; r < n; ++r) {
        const Row& row = rows_[order_[static_cast<std::size_t>(pos_) + r]];
        for (std::size_t f = 0; f < infos_.size(); ++f) {
            Variant v = ToVariant(row.values[f], infos_[f]);
            const LONG index[2] = {static_cast<LONG>(f), static_cast<LONG>(r)};
            // SafeArrayPutElement copies the variant, so v can be destroyed afterwards.
            SafeArrayPutElement(sa, index, &v);
        }
    }
    pos_ += static_cast<std::ptrdiff_t>(n);
    ResetChunks();
    Variant result;
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = sa;
    return result;
}

void Recordset::SetFilter(const VARIANT& filter) {
    RequireOpen();
    Variant v;
    VariantCopyInd(&v, &filter);
    std::string text;
    // Text sets the criteria; adFilterNone, as an I4 or I2, or an empty variant clears them. An
    // empty text clears them too.
    if (v.vt == VT_BSTR)
        text = qz::ole::Utf8FromBstr(v.bstrVal);
    else if (!((v.vt == VT_I4 && v.lVal == adFilterNone) || (v.vt == VT_I2 && v.iVal == adFilterNone) ||
               v.vt == VT_EMPTY))
        RaiseAdo(errc::InvalidArgument, "Filter: only criteria texts and adFilterNone are supported");
    FinishPendingEdit();
    std::unique_ptr<qz::dac::FilterExpression> parsed;
    if (!text.empty()) {
        try {
            parsed = std::make_unique<qz::dac::FilterExpression>(qz::dac::FilterExpression::Parse(text));
        } catch (const qz::dac::EFilterError& e) {
            RaiseAdo(errc::InvalidArgument, e.what());
        }
    }
    auto previous = std::move(filter_);
    filter_ = std::move(parsed);
    try {
        // If evaluating the filter on a row fails, the previous filter and its order come back
        // before the error is raised.
        RebuildOrder();
    } catch (const qz::dac::EFilterError& e) {
        filter_ = std::move(previous);
        RebuildOrder();
        RaiseAdo(errc::InvalidArgument, e.what());
    }
    filterText_ = text;
    currentDeleted_ = false;
    ResetChunks();
    // Any filter change moves the cursor to the first row that passes.
    pos_ = 0;
}

Variant Recordset::Filter() const {
    // A recordset with no filter reports adFilterNone rather than an empty text.
    if (filterText_.empty()) return Variant::FromI4(adFilterNone);
    return Variant::FromString(filterText_);
}

} // namespace qz::ado
