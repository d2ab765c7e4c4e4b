/*
 * Wraps one SQLite connection so that each failure of open, prepare, bind or step is appended to
 * the shared error list before RaiseAdo throws. Prepare returns a statement that finalizes itself.
 * PrepareKept lends a pointer into the session's cache, and its deleter only resets and unbinds,
 * so the cached statement stays for the next use. The cache must be emptied before the connection
 * closes, and the destructor does that first.
 */
#include "platform/ado/SqliteSession.h"

#include <sqlite3.h>

#include <climits>

namespace qz::ado {

void SqliteSession::Finalizer::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

void SqliteSession::Resetter::operator()(sqlite3_stmt* s) const {
    // A statement left mid-way would hold its read transaction open.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

SqliteSession::SqliteSession(const std::string& path, std::vector<AdoErrorRecord>& errors) : errors_(errors) {
    // sqlite3_open_v2 may leave a handle in db_ even when it fails; that handle carries the
    // message and must still be closed.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message =
            "Cannot open the database '" + path + "': " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        errors_.push_back({errc::Provider, message, EAdoError::SourceName, {}, 0, rc});
        RaiseAdo(errc::Provider, message);
    }
    // With extended codes on, the rc kept in each error record is the extended code, for example
    // SQLITE_BUSY_SNAPSHOT rather than plain SQLITE_BUSY.
    sqlite3_extended_result_codes(db_, 1);
    // Another connection to the same file (the host's own Access server on the
    // temporary metadata database) may hold a lock for a moment.
    sqlite3_busy_timeout(db_, 2000);
    try {
        // Opening does not read the file yet. Reading the catalogue is what makes a file that is
        // not a database fail here rather than on first use.
        auto probe = Prepare("SELECT count(*) FROM sqlite_master");
        Step(probe.get());
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteSession::~SqliteSession() {
    // Kept statements are finalized first; otherwise sqlite3_close_v2 would leave the connection
    // alive until they were.
    kept_.clear();
    sqlite3_close_v2(db_);
}

void SqliteSession::Fail(int rc, const std::string& context) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // Example: "SELEC 1" gives the message near "SELEC": syntax error (SELEC 1).
    if (!context.empty()) message += " (" + context + ")";
    errors_.push_back({errc::Provider, message, EAdoError::SourceName, {}, 0, rc});
    RaiseAdo(errc::Provider, message);
}

SqliteSession::Stmt SqliteSession::Prepare(std::string_view sql) {
    // SQLite takes the length as an int, so longer text cannot be passed.
    if (sql.size() > INT_MAX) RaiseAdo(errc::InvalidArgument, "Statement too long");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) Fail(rc, std::string(sql.substr(0, 200)));
    // Text of only blanks or comments prepares with SQLITE_OK and a null statement.
    if (!stmt) RaiseAdo(errc::InvalidArgument, "The command text holds no statement");
    // Whatever follows must be empty (blanks, comments, semicolons): a second
    // statement would otherwise be silently left out, or smuggled in.
    const char* end = sql.data() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        const int rc2 = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, &after);
        Stmt guard(next);
        // Each further round must consume text and yield no statement: a lone ';' or a trailing
        // comment passes, but "SELECT 1; SELECT 2" does not.
        if (rc2 != SQLITE_OK || next || !after || after <= tail)
            RaiseAdo(errc::InvalidArgument, "Characters found after the end of the SQL statement");
        tail = after;
    }
    return stmt;
}

bool SqliteSession::Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(rc, sqlite3_sql(stmt) ? std::string(sqlite3_sql(stmt)).substr(0, 200) : std::string());
}

void SqliteSession::Bind(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    // Parameter indexes count from 1, as SQLite's do. SQLITE_TRANSIENT makes SQLite copy text and
    // blobs, so the value need not outlive the call.
    if (IsNull(value))
        rc = sqlite3_bind_null(stmt, index);
    else if (auto i = std::get_if<int64_t>(&value))
        rc = sqlite3_bind_int64(stmt, index, *i);
    else if (auto d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(stmt, index, *d);
    else if (auto s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else {
        const std::string& b = std::get<Blob>(value).bytes;
        rc = sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) Fail(rc, "binding parameter " + std::to_string(index));
}

SqlValue SqliteSession::Column(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // The text pointer is fetched before the byte count, the order SQLite asks for. Using the
        // count keeps embedded zero bytes.
        return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        // A zero-length blob comes back as a null pointer, which is read here as an empty Blob.
        return Blob{p ? std::string(p, static_cast<std::size_t>(n)) : std::string()};
    }
    // SQL NULL becomes a default-constructed SqlValue.
    default: return {};
    }
}

int64_t SqliteSession::Exec(std::string_view sql) {
    auto stmt = Prepare(sql);
    // The result is how much the connection's running total grows across the steps, so a statement
    // that changes nothing returns 0.
    const int64_t before = TotalChanges();
    while (Step(stmt.get())) {
    }
    return TotalChanges() - before;
}

SqliteSession::KeptStmt SqliteSession::PrepareKept(std::string_view sql) {
    // Texts name a table and its columns: a few per table the provider writes to.
    constexpr std::size_t kMostKept = 64;
    auto found = kept_.find(sql);
    if (found == kept_.end()) {
        Stmt stmt = Prepare(sql);
        // At the limit the whole cache is dropped, which finalizes every kept statement, and it
        // refills as texts are asked for again.
        if (kept_.size() >= kMostKept) kept_.clear();
        found = kept_.emplace(std::string(sql), std::move(stmt)).first;
    }
    // The KeptStmt does not own the statement; releasing it only resets it and clears its
    // bindings.
    return KeptStmt(found->second.get());
}

void SqliteSession::ExecKept(std::string_view sql) {
    KeptStmt stmt = PrepareKept(sql);
    while (Step(stmt.get())) {
    }
}

int64_t SqliteSession::TotalChanges() const {
    return sqlite3_total_changes64(db_);
}
int64_t SqliteSession::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

std::string QuoteIdentifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        // Example: a"b becomes "a""b".
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

} // namespace qz::ado
