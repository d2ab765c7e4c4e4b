#include "platform/dac/sqlite/SQLiteConnection.h"

#include "platform/dac/sqlite/SQLiteTriggers.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/DateText.h"
#include "platform/dac/values/DeclaredType.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <utility>

namespace qz::dac {

namespace {

constexpr std::size_t kMaxIdleStatements = 64;
// How many virtual-machine steps a statement takes between two looks at the stop request:
// a few microseconds of work.
constexpr int kStepsBetweenStopChecks = 1000;

int StopCheck(void* connection) {
    return static_cast<const Connection*>(connection)->StopDue() ? 1 : 0;
}

// The connections of this process, for a writer to find the readers of its file.
std::vector<SQLiteConnection*>& OpenConnections() {
    static std::vector<SQLiteConnection*> connections;
    return connections;
}

bool IsInterrupt(int rc) {
    return (rc & 0xFF) == SQLITE_INTERRUPT;
}

// Another connection holds the lock, and the busy timeout passed waiting for it.
bool IsBusy(int rc) {
    return (rc & 0xFF) == SQLITE_BUSY;
}

// A name SQLite takes for a file of its own: neither in memory nor a URI with options.
bool IsPlainFile(const std::string& name) {
    if (name.empty() || name == ":memory:") return false;
    return !(name.size() >= 5 && std::tolower(static_cast<unsigned char>(name[0])) == 'f' &&
             std::tolower(static_cast<unsigned char>(name[1])) == 'i' &&
             std::tolower(static_cast<unsigned char>(name[2])) == 'l' &&
             std::tolower(static_cast<unsigned char>(name[3])) == 'e' && name[4] == ':');
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The header names the write-ahead log as the file's journal (file format version 2).
bool InLogMode(const std::string& path) {
    unsigned char header[20] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const std::size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return n == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0 &&
           (header[18] == 2 || header[19] == 2);
}

// A -wal file holding changes not yet in the database file.
bool HasLoggedChanges(const std::string& path) {
    struct stat st {};
    return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The file as a URI that opens it immutable: SQLite neither locks it nor looks for a log.
std::string ImmutableUri(const std::string& path) {
    std::string uri = path.front() == '/' ? "file://" : "file:";
    for (const char c : path) {
        const auto ch = static_cast<unsigned char>(c);
        if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", ch);
            uri += escaped;
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Reads the schema, which is what makes SQLite open the file's log: a file SQLite cannot
// read fails here.
int ReadSchema(sqlite3* db) {
    return sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
}

sqlite3* OpenHandle(const std::string& name, int flags, const std::string& shownName) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Exception("Cannot open database \"" + shownName + "\": " + msg);
    }
    return db;
}

std::string AsciiUpper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

} // namespace

// The rows of one SQLite statement; hands its statement back to the connection's cache.
// A cursor that outlives its connection object is left without a statement (Orphan).
class SQLiteCursor : public Cursor {
public:
    SQLiteCursor(SQLiteConnection& c, std::string sql, sqlite3_stmt* s)
        : conn_(&c), sql_(std::move(sql)), stmt_(s) {
        conn_->live_.push_back(this);
    }
    ~SQLiteCursor() override {
        if (!conn_) return;
        auto& live = conn_->live_;
        live.erase(std::find(live.begin(), live.end(), this));
        conn_->GiveBack(sql_, stmt_);
    }
    SQLiteCursor(const SQLiteCursor&) = delete;
    SQLiteCursor& operator=(const SQLiteCursor&) = delete;

    // The connection goes: the statement with it.
    void Orphan() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        conn_ = nullptr;
        done_ = true;
    }

    const std::vector<ColumnInfo>& Columns() override {
        if (!described_ && stmt_) Describe();
        return columns_;
    }

    bool Next() override {
        if (!conn_) throw Exception("Not connected in statement: " + sql_);
        if (done_) return false;
        ++row_;
        const rtl::CallTimeLimit bound(conn_->CallTimeLimit());
        int rc = sqlite3_step(stmt_);
        // Another connection changed the schema while the statement opened a virtual table
        // (an R-tree) that does not prepare itself again: a reading statement that has given
        // no row yet runs again on the new schema.
        for (int again = 0;
             again < 3 && !started_ && (rc & 0xFF) == SQLITE_SCHEMA && sqlite3_stmt_readonly(stmt_);
             ++again) {
            sqlite3_reset(stmt_);
            rc = sqlite3_step(stmt_);
        }
        if (rc == SQLITE_ROW) {
            started_ = true;
            if (!described_) Describe();
            return true;
        }
        done_ = true;
        if (rc != SQLITE_DONE) conn_->FailStep(sql_, rc, stmt_);
        conn_->FinishedStatement(stmt_);
        if (!described_) Describe();
        return false;
    }

    // Each column's value is taken once and read in place: the connection serves one thread
    // (opened without SQLite's mutex), so the value needs no protection of its own.
    void ReadRow(RowSink& sink) override {
        const int n = static_cast<int>(columns_.size());
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_column_value(stmt_, i);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: sink.PutInt(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: sink.PutFloat(sqlite3_value_double(v)); break;
            case SQLITE_TEXT: {
                auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                sink.PutText(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
                break;
            }
            case SQLITE_BLOB: {
                auto p = static_cast<const char*>(sqlite3_value_blob(v));
                std::string_view bytes(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
                if (objects_[static_cast<std::size_t>(i)])
                    sink.PutObject(ObjectValue::Decode(bytes));
                else
                    sink.PutBytes(bytes);
                break;
            }
            default: sink.PutNull(); break;
            }
        }
    }

    bool ViewsInPlace() const override { return true; }
    void WhenAskedToLetGo(std::function<void()> letGo) override { letGo_ = std::move(letGo); }

    // SQLite keeps the current row's values in the statement until its next step: text and
    // bytes are viewed there, with no copy. Asked for every cell a reader takes: the usual
    // values are answered here, bytes (and the objects some of them hold) apart.
    CellView View(std::size_t column) override {
        CellView out;
        if (column >= columnCount_ || done_ || !stmt_) return out;
        sqlite3_value* v = sqlite3_column_value(stmt_, static_cast<int>(column));
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out.type = DbValue::Type::Int;
            out.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            out.type = DbValue::Type::Float;
            out.d = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT: {
            auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            out.type = DbValue::Type::Text;
            out.s = std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
            break;
        }
        case SQLITE_BLOB: return ViewBytes(column, v);
        default: break;
        }
        return out;
    }

    // A value its field's kind reads as SQLite holds it (null, a 64-bit integer, a double,
    // text of a text kind) goes straight into the VARIANT, text decoded from SQLite's bytes
    // into the BSTR; any other as ValueToVariant makes it from the view.
    qz::ole::Variant Value(std::size_t column, FieldKind kind) override {
        using qz::ole::Variant;
        if (column < columnCount_ && !done_ && stmt_) {
            sqlite3_value* v = sqlite3_column_value(stmt_, static_cast<int>(column));
            switch (sqlite3_value_type(v)) {
            case SQLITE_NULL: return Variant::Null();
            case SQLITE_INTEGER:
                if (kind == FieldKind::LargeInt || kind == FieldKind::Unknown)
                    return Variant::FromI8(sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                if (kind == FieldKind::Float || kind == FieldKind::Unknown)
                    return Variant::FromR8(sqlite3_value_double(v));
                break;
            case SQLITE_TEXT:
                if (IsTextKind(kind) || kind == FieldKind::Unknown) {
                    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                    return Variant::FromString(
                        std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
                }
                break;
            default: break;
            }
        }
        return Converted(column, kind);
    }

    // Asked for every cell of an array of rows: one look at the value, and what it holds goes
    // into the cell with no stop on the way (text decoded from SQLite's bytes into the BSTR).
    bool ReadPlain(std::size_t column, const PlainCells& how, VARIANT& out) override {
        if (column >= columnCount_ || done_ || !stmt_) return false;
        sqlite3_value* v = sqlite3_column_value(stmt_, static_cast<int>(column));
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: out.vt = VT_NULL; return true;
        case SQLITE_INTEGER: {
            if (how.integer == PlainCells::Integer::No) return false;
            const int64_t i = sqlite3_value_int64(v);
            if (how.integer == PlainCells::Integer::AsI8) {
                out.vt = VT_I8;
                out.llVal = i;
                return true;
            }
            if (i < INT32_MIN || i > INT32_MAX) return false;
            out.vt = VT_I4;
            out.lVal = static_cast<int32_t>(i);
            return true;
        }
        case SQLITE_FLOAT:
            if (!how.real) return false;
            out.vt = VT_R8;
            out.dblVal = sqlite3_value_double(v);
            return true;
        case SQLITE_TEXT: {
            if (!how.text) return false;
            auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            out.vt = VT_BSTR;
            out.bstrVal = qz::ole::BstrFromUtf8(
                std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
            return true;
        }
        default: return false;
        }
    }

private:
    [[gnu::noinline]] qz::ole::Variant Converted(std::size_t column, FieldKind kind) {
        return ValueToVariant(View(column), kind);
    }

    [[gnu::noinline]] CellView ViewBytes(std::size_t column, sqlite3_value* v) {
        CellView out;
        auto p = static_cast<const char*>(sqlite3_value_blob(v));
        const std::string_view bytes(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
        if (!objects_[column]) {
            out.type = DbValue::Type::Bytes;
            out.s = bytes;
            return out;
        }
        // Decoded once per row and column, held until the cursor steps on.
        if (decoded_.size() < columns_.size()) decoded_.resize(columns_.size());
        auto& [row, object] = decoded_[column];
        if (row != row_ || !object) {
            object = ObjectValue::Decode(bytes);
            row = row_;
        }
        out.type = DbValue::Type::Object;
        out.o = &object;
        return out;
    }

    void Describe() {
        described_ = true;
        const bool haveRow = !done_;
        const int n = sqlite3_column_count(stmt_);
        columns_.resize(static_cast<std::size_t>(n));
        columnCount_ = columns_.size();
        objects_.assign(static_cast<std::size_t>(n), false);
        for (int i = 0; i < n; ++i) {
            ColumnInfo& c = columns_[static_cast<std::size_t>(i)];
            auto text = [](const char* p) { return p ? std::string(p) : std::string(); };
            c.name = text(sqlite3_column_name(stmt_, i));
            c.declaredType = text(sqlite3_column_decltype(stmt_, i));
            c.originTable = text(sqlite3_column_table_name(stmt_, i));
            c.originColumn = text(sqlite3_column_origin_name(stmt_, i));
            c.kind = conn_->MapDeclaredType(c.declaredType, c.size);
            if (c.kind == FieldKind::Unknown && haveRow) {
                static constexpr DbValue::Type kTypes[] = {DbValue::Type::Null,  DbValue::Type::Int,
                                                           DbValue::Type::Float, DbValue::Type::Text,
                                                           DbValue::Type::Bytes, DbValue::Type::Null};
                c.kind = KindFromValueType(kTypes[sqlite3_column_type(stmt_, i)]);
            }
            objects_[static_cast<std::size_t>(i)] = c.kind == FieldKind::Object;
            if (!c.originTable.empty()) {
                const char* dbName = sqlite3_column_database_name(stmt_, i);
                int notNull = 0, pk = 0, autoinc = 0, generated = 0;
                // SQLite's schema lookup walks a chain of about a 64th of the tables, all of it
                // for a name that is no table (a table-valued function such as
                // pragma_table_info): such a name is looked for once per connection.
                const std::string qualified = std::string(dbName ? dbName : "") + '.' + c.originTable;
                if (!conn_->notTables_.count(qualified) &&
                    conn_->ColumnMetadata(dbName, c.originTable, c.originColumn.c_str(), &notNull, &pk,
                                          &autoinc, &generated) == SQLITE_OK) {
                    c.notNull = notNull != 0;
                    c.generated = generated != 0;
                    c.primaryKey = pk != 0;
                    c.rowIdAlias = pk != 0 && (autoinc != 0 || SameText(c.declaredType, "INTEGER"));
                } else {
                    conn_->notTables_.insert(qualified); // a column SQLite names is there when its table is
                }
                if (dbName && std::strcmp(dbName, "main") != 0 && std::strcmp(dbName, "temp") != 0)
                    c.originSchema = dbName;
            }
        }
    }

    SQLiteConnection* conn_;
    std::string sql_;
    sqlite3_stmt* stmt_;
    bool described_ = false;
    bool done_ = false;
    bool started_ = false; // a row was given
    uint64_t row_ = 0;     // counts the steps, for the objects decoded per row
    std::vector<ColumnInfo> columns_;
    std::size_t columnCount_ = 0; // of columns_, as View asks it
    std::vector<bool> objects_;
    std::vector<std::pair<uint64_t, std::shared_ptr<ObjectValue>>> decoded_;
    std::function<void()> letGo_;

    friend class SQLiteConnection;
};

SQLiteConnection::~SQLiteConnection() {
    // Cursors still held (a dataset's open statement) must not reach back into this object.
    for (SQLiteCursor* cursor : std::exchange(live_, {})) cursor->Orphan();
    Disconnect();
    auto& open = OpenConnections();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void SQLiteConnection::Connect() {
    if (db_) return;
    const std::string name = database_.empty() ? ":memory:" : database_;
    // One connection serves one thread; SQLite need not lock around every call.
    const int flags = (openReadOnly_ ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const bool logReader = openReadOnly_ && IsPlainFile(name) && InLogMode(name);
    const bool sideFilesThere = logReader && (FileExists(name + "-wal") || FileExists(name + "-shm"));
    sqlite3* db = OpenHandle(name, flags, database_);
    immutable_ = false;
    if (openReadOnly_ && !logReader && IsPlainFile(name)) db = FinishInterruptedEdit(db, name, flags);
    if (const int rc = logReader ? ReadSchema(db) : SQLITE_OK;
        rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY) {
        // SQLite could make no -shm file: the folder takes no new files.
        sqlite3_close_v2(db);
        // Read immutable, the file would show what it held before the logged changes.
        if (HasLoggedChanges(name))
            throw Exception("Cannot open database \"" + database_ + "\": its log \"" + name +
                            "-wal\" holds changes, which SQLite reads only where it may write its -shm file");
        // No -shm file can be made beside it, and no log holds changes: what the file holds
        // is all there is to read.
        db = OpenHandle(ImmutableUri(name), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                        database_);
        immutable_ = true;
    }
    sideFilesToRemove_ = logReader && !immutable_ && !sideFilesThere;
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // Another connection's lock: readers of this process let go of theirs at once, otherwise
    // wait a little, then fail.
    sqlite3_busy_handler(db_, &SQLiteConnection::WaitForLock, this);
    OpenConnections().push_back(this);
    sqlite3_progress_handler(db_, kStepsBetweenStopChecks, &StopCheck, static_cast<Connection*>(this));
}

sqlite3* SQLiteConnection::FinishInterruptedEdit(sqlite3* db, const std::string& name, int flags) {
    sqlite3_extended_result_codes(db, 1);
    if (ReadSchema(db) != SQLITE_READONLY_ROLLBACK) return db;
    // A writer ended in the middle of a transaction whose changes had already reached the file
    // (its cache spilled): the journal beside it holds what the file held before, and a reader
    // may not put it back. Any writer's open does so; where the file may be written, so does
    // this open, and then reads the file as it was before the unfinished edit.
    sqlite3_close_v2(db);
    std::string folder = name;
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    if (::access(name.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception("Cannot open database \"" + database_ +
                        "\": it holds an unfinished edit (its journal \"" + name +
                        "-journal\"), which SQLite undoes only where it may write: open it once for " +
                        "editing where the file and its folder can be written, or have its owner do so");
    sqlite3* writer = OpenHandle(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, database_);
    const int rc = ReadSchema(writer);
    std::string why = sqlite3_errmsg(writer);
    sqlite3_close_v2(writer);
    if (rc != SQLITE_OK)
        throw Exception("Cannot open database \"" + database_ +
                        "\": its unfinished edit could not be undone: " + why);
    return OpenHandle(name, flags, database_);
}

void SQLiteConnection::Disconnect() {
    if (!db_) return;
    auto& open = OpenConnections();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
    idle_.clear();
    spareNodes_.clear();
    sqlite3_close_v2(db_); // statements still held by cursors are finalised by them
    db_ = nullptr;
    nesting_ = SQLiteNesting();
    nestingVersion_ = -1;
    views_.clear();
    viewsVersion_ = -1;
    notTables_.clear();
    columnMetadata_.clear();
    generatedKept_.clear();
    metadataVersion_.reset();
    savepoints_.clear();
    storeTables_.clear();
    storeVersion_ = -1;
    writeFacts_ = WriteFacts();
    described_.clear();
    lastStoreTable_ = {};
    SchemaMayChange();
    RemoveReaderSideFiles();
}

void SQLiteConnection::RemoveReaderSideFiles() {
    if (!std::exchange(sideFilesToRemove_, false)) return;
    if (!FileExists(database_ + "-wal") && !FileExists(database_ + "-shm")) return;
    // A reader leaves the log and its index behind; the last writer to close removes both
    // (and leaves them to any other connection still open). The writer only reads the schema.
    sqlite3* writer = nullptr;
    if (sqlite3_open_v2(database_.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK)
        ReadSchema(writer);
    sqlite3_close_v2(writer);
}

int SQLiteConnection::WaitForLock(void* connection, int waits) {
    auto* self = static_cast<SQLiteConnection*>(connection);
    // A stop asked for (Ctrl-C, a time limit) ends the wait: the statement fails as one that
    // found the store locked, saying why it gave up.
    if (self->StopDue()) return 0;
    // A reader of this process that holds its statement open would hold the lock for as long
    // as its dataset lives: it reads what it still needs now, and the statement is tried again.
    if (waits == 0 && self->AskReadersToLetGo()) return 1;
    // Then as SQLite's own busy timeout waits: short sleeps growing to a tenth of a second.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kSteps = static_cast<int>(sizeof kDelays / sizeof kDelays[0]);
    int delay = kDelays[kSteps - 1];
    int prior = kTotals[kSteps - 1] + delay * (waits - (kSteps - 1));
    if (waits < kSteps) {
        delay = kDelays[waits];
        prior = kTotals[waits];
    }
    if (prior + delay > self->busyTimeoutMs_) {
        delay = self->busyTimeoutMs_ - prior;
        if (delay <= 0) return 0;
    }
    sqlite3_sleep(delay);
    return 1;
}

bool SQLiteConnection::AskReadersToLetGo() {
    const char* file = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
    if (!file || !*file) return false;
    std::vector<std::function<void()>> asks;
    for (SQLiteConnection* other : OpenConnections()) {
        if (other == this || !other->db_) continue;
        const char* theirs = sqlite3_db_filename(other->db_, "main");
        if (!theirs || std::strcmp(theirs, file) != 0) continue;
        for (SQLiteCursor* cursor : other->live_)
            if (cursor->letGo_ && cursor->stmt_ && sqlite3_stmt_busy(cursor->stmt_))
                asks.push_back(cursor->letGo_);
    }
    // Each reader ends its own statement (its cursor may go with it): the requests were taken first.
    for (const auto& letGo : asks) {
        try {
            letGo();
        } catch (...) {
            // a reader that cannot finish keeps its lock; the writer waits as it would have
        }
    }
    return !asks.empty();
}

bool SQLiteConnection::HasTable(const std::string& name) {
    RequireConnected();
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    // Tables are found in SQLite's schema hash; views are not, so their names are read once
    // for each version of the schema.
    const int rc = ColumnMetadata("main", name, nullptr, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    // A schema that could not be read (another program holds the file) tells nothing of the
    // name: the lock is the answer, not "no such table".
    if (IsBusy(rc) || (rc & 0xFF) == SQLITE_LOCKED) Fail("schema of " + name, nullptr, rc);
    // Internal statements, never logged.
    const auto eachRow = [&](const std::string& sql, auto&& row) {
        sqlite3_stmt* stmt = Borrow(sql);
        SQLiteCursor cursor(*this, sql, stmt);
        while (cursor.Next()) row(stmt);
    };
    int64_t version = -1;
    eachRow("PRAGMA main.schema_version",
            [&](sqlite3_stmt* stmt) { version = sqlite3_column_int64(stmt, 0); });
    if (version != viewsVersion_) {
        views_.clear();
        eachRow("SELECT name FROM main.sqlite_master WHERE type = 'view'", [&](sqlite3_stmt* stmt) {
            if (const unsigned char* text = sqlite3_column_text(stmt, 0))
                views_.insert(AsciiUpper(reinterpret_cast<const char*>(text)));
        });
        viewsVersion_ = version;
    }
    return views_.count(AsciiUpper(name)) > 0;
}

int SQLiteConnection::ColumnMetadata(const char* schema, const std::string& table, const char* column,
                                     int* notNull, int* primaryKey, int* autoIncrement, int* generated) {
    RequireConnected();
    // SQLite describes a view by expanding it.
    if (!nesting_.Harmless()) CheckNesting("SELECT * FROM " + QuoteIdentifier(table));
    KeptColumnMetadata found;
    // The key of what is kept: asked again below, since the statements a table's description
    // runs may empty what is kept when another writer changed the schema.
    std::optional<std::string> keptKey;
    const auto ask = [&] {
        found.rc = sqlite3_table_column_metadata(db_, schema, table.c_str(), column, nullptr, nullptr,
                                                 &found.notNull, &found.primaryKey, &found.autoIncrement);
    };
    // Another schema under the same name (an ATTACH) moves none of the main file's versions.
    const bool main = schema && std::strcmp(schema, "main") == 0;
    if (main && MetadataKept()) {
        std::string key = AsciiUpper(table);
        key += '\0';
        if (column) key += AsciiUpper(column);
        if (const auto it = columnMetadata_.find(key); it != columnMetadata_.end()) {
            found = it->second;
            keptKey = std::move(key);
        } else {
            ask();
            // A schema that could not be read says nothing of the name.
            if (found.rc == SQLITE_OK || found.rc == SQLITE_ERROR) {
                columnMetadata_.emplace(key, found);
                keptKey = std::move(key);
            }
        }
    } else {
        ask();
    }
    if (notNull) *notNull = found.notNull;
    if (primaryKey) *primaryKey = found.primaryKey;
    if (autoIncrement) *autoIncrement = found.autoIncrement;
    if (generated) {
        // SQLite's metadata does not tell a generated column; the table's description does.
        if (found.generated < 0) {
            found.generated = found.rc == SQLITE_OK && column && main &&
                              GeneratedColumn(table, column, keptKey.has_value());
            if (keptKey)
                if (const auto it = columnMetadata_.find(*keptKey); it != columnMetadata_.end())
                    it->second.generated = found.generated;
        }
        *generated = found.generated;
    }
    return found.rc;
}

bool SQLiteConnection::MetadataKept() {
    unsigned version = 0;
    const auto dataVersion = [&] {
        return sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
    };
    // Our own schema changes inside a transaction move no data version until the commit.
    if (!sqlite3_get_autocommit(db_) || !dataVersion()) return false;
    if (metadataVersion_ == version) return true;
    columnMetadata_.clear();
    generatedKept_.clear();
    metadataVersion_.reset();
    // The data version moves as a read finds the file changed, but SQLite reads a changed
    // schema again only at the next statement that names a table: one is run, so that what
    // is kept is the schema the file has now.
    static const std::string kNamesTable = "SELECT 1 FROM main.sqlite_master LIMIT 0";
    try {
        sqlite3_stmt* stmt = Borrow(kNamesTable);
        SQLiteCursor cursor(*this, kNamesTable, stmt);
        while (cursor.Next()) {
        }
    } catch (const EStoreLocked&) {
        throw; // the file is held: the wait was in vain, a second one would be too
    } catch (const std::exception&) {
        return false; // a schema that cannot be read now is asked again each time
    }
    if (!sqlite3_get_autocommit(db_) || !dataVersion()) return false;
    metadataVersion_ = version;
    return true;
}

void SQLiteConnection::SetNestingLimits(SQLiteNesting::Limits Limits) {
    nestingLimits_ = Limits;
    nestingVersion_ = -1;
}

void SQLiteConnection::ReadNesting(std::string_view sql) {
    // Read with SQLite's own calls: a statement of the connection would come back here. A file
    // another program holds fails the statement as locked once the wait for it is over, as the
    // statement itself would; a schema that cannot be read for another reason is looked at again
    // at the next statement, and this one fails reading it by itself.
    const auto eachRow = [&](const char* text, auto&& row) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, text, -1, &stmt, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (IsBusy(rc)) Fail(sql, why.c_str(), rc);
        return rc == SQLITE_DONE;
    };
    int64_t version = -1;
    if (!eachRow("PRAGMA main.schema_version",
                 [&](sqlite3_stmt* stmt) { version = sqlite3_column_int64(stmt, 0); }))
        return;
    if (version != nestingVersion_) {
        std::vector<SQLiteNesting::SchemaObject> schema;
        const auto text = [](sqlite3_stmt* stmt, int column) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        };
        if (!eachRow(
                "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE type IN ('view', 'trigger')",
                [&](sqlite3_stmt* stmt) {
                    schema.push_back({text(stmt, 0), text(stmt, 1), text(stmt, 2), text(stmt, 3)});
                }))
            return;
        nesting_ = SQLiteNesting(schema, *nestingLimits_);
        nestingVersion_ = version;
    }
}

void SQLiteConnection::CheckNesting(std::string_view sql, const ParamList* params) const {
    std::string refusal = nesting_.Refusal(sql);
    const auto namesPragma = [&] {
        const SqlTokens tokens(sql);
        for (std::size_t i = 0; i < tokens.Count(); ++i)
            if (tokens[i].kind == SqlTokenKind::Word &&
                (tokens.IsWord(i, "PRAGMA") || SameSqlWord(tokens.Text(i).substr(0, 7), "PRAGMA_")))
                return true;
        return false;
    };
    if (refusal.empty() && params && params->Count() > 0 && namesPragma())
        for (std::size_t i = 0; i < params->Count() && refusal.empty(); ++i)
            if (params->Items(i).Stored().type() == DbValue::Type::Text)
                refusal = nesting_.Refusal("SELECT * FROM " +
                                           QuoteIdentifier(params->Items(i).Stored().TextValue()));
    if (!refusal.empty()) Fail(sql, refusal.c_str());
}

void SQLiteConnection::RequireConnected() const {
    if (!db_) throw Exception("Not connected");
}

namespace {

// The process's memory bound as last set, for the message of a statement that passed it.
std::string& MemoryBoundText() {
    static std::string text;
    return text;
}

} // namespace

void SQLiteConnection::SetMemoryBound(int64_t Bytes, std::string Setting) {
    sqlite3_hard_heap_limit64(Bytes > 0 ? Bytes : 0);
    MemoryBoundText() = Bytes > 0 ? std::to_string(Bytes / (1024 * 1024)) + " MiB" +
                                        (Setting.empty() ? std::string() : " (" + Setting + ")")
                                  : std::string();
}

[[noreturn]] void SQLiteConnection::Fail(std::string_view sql, const char* what, int rc) const {
    std::string msg = what ? what : (db_ ? sqlite3_errmsg(db_) : "not connected");
    if ((rc & 0xFF) == SQLITE_NOMEM) {
        const std::string& bound = MemoryBoundText();
        throw EStoreOutOfMemory(
            (bound.empty() ? std::string("out of memory") : std::string(cPastMemoryBound) + ", " + bound) +
            " in statement: " + std::string(sql));
    }
    msg += " in statement: " + std::string(sql);
    if (IsBusy(rc)) {
        if (const std::string why = StopReason(); !why.empty()) msg = why + " while waiting: " + msg;
        throw EStoreLocked(msg);
    }
    throw Exception(msg);
}

[[noreturn]] void SQLiteConnection::FailStep(std::string_view sql, int rc, sqlite3_stmt* stmt) const {
    // SQLite may have rolled back the statement or the whole transaction, schema changes too.
    ++schemaEpoch_;
    std::string msg = sqlite3_errmsg(db_);
    if (stmt) sqlite3_reset(stmt);
    if (IsInterrupt(rc)) {
        const std::string why = StopReason();
        if (!why.empty()) msg = why;
    }
    Fail(sql, msg.c_str(), rc);
}

bool SQLiteConnection::InTransaction() const {
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

void SQLiteConnection::ExecPlain(const std::string& sql) {
    RequireConnected();
    RequireNoNul(sql);
    SchemaMayChange(); // any statements at all
    // Once a stop is asked for, work is undone, never begun or made to last: whatever the
    // caller was doing stays unwritten.
    if (StopDue() && !SameText(std::string_view(sql).substr(0, 8), "ROLLBACK"))
        Fail(sql, StopReason().c_str());
    char* err = nullptr;
    const rtl::CallTimeLimit bound(CallTimeLimit());
    if (const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        if (IsInterrupt(rc) && !StopReason().empty()) msg = StopReason();
        Fail(sql, msg.c_str(), rc);
    }
}

void SQLiteConnection::RunControl(const std::string& sql) {
    RequireConnected();
    // A rollback undoes schema changes with the rest.
    if (SameText(std::string_view(sql).substr(0, 8), "ROLLBACK")) SchemaMayChange();
    // As ExecPlain: once a stop is asked for, work is undone, never begun or made to last.
    if (StopDue() && !SameText(std::string_view(sql).substr(0, 8), "ROLLBACK"))
        Fail(sql, StopReason().c_str());
    sqlite3_stmt* stmt = Borrow(sql);
    const rtl::CallTimeLimit bound(CallTimeLimit());
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        GiveBack(sql, stmt);
        return;
    }
    std::string msg = sqlite3_errmsg(db_);
    GiveBack(sql, stmt);
    SchemaMayChange();
    if (IsInterrupt(rc) && !StopReason().empty()) msg = StopReason();
    Fail(sql, msg.c_str(), rc);
}

void SQLiteConnection::ForgetEndedSavepoints() {
    if (!db_ || sqlite3_get_autocommit(db_)) savepoints_.clear();
}

void SQLiteConnection::PopSavepoint(std::string_view name) {
    // RELEASE and ROLLBACK TO end the most recent savepoint of that name and all inside it.
    for (std::size_t i = savepoints_.size(); i-- > 0;)
        if (SameText(savepoints_[i], name)) {
            savepoints_.resize(i);
            return;
        }
}

void SQLiteConnection::StartTransaction() {
    if (InTransaction()) throw Exception("Transaction is already active");
    savepoints_.clear();
    // A reader may share the file; a writer takes its lock now, waiting its turn behind another
    // writer, instead of failing at its first write once both have read.
    if (!openReadOnly_) LetOwnReadersGo();
    RunControl(openReadOnly_ ? "BEGIN" : "BEGIN IMMEDIATE");
}

void SQLiteConnection::LetOwnReadersGo() {
    // A statement of ours still reading would keep the file's read lock while we wait for the
    // write lock, and another program's writer, which waits for every read lock to go before it
    // commits, would wait for us as we wait for it: each reader reads what it still needs now.
    std::vector<std::function<void()>> asks;
    for (SQLiteCursor* cursor : live_)
        if (cursor->letGo_ && cursor->stmt_ && sqlite3_stmt_busy(cursor->stmt_))
            asks.push_back(cursor->letGo_);
    for (const auto& letGo : asks) letGo();
}

void SQLiteConnection::Commit() {
    if (!InTransaction()) return;
    RunControl("COMMIT");
    savepoints_.clear();
}

void SQLiteConnection::Rollback() {
    if (InTransaction()) RunControl("ROLLBACK");
    savepoints_.clear();
}

void SQLiteConnection::Savepoint(std::string_view name) {
    ForgetEndedSavepoints();
    RunControl("SAVEPOINT " + QuoteIdentifier(name));
    savepoints_.emplace_back(name);
}

void SQLiteConnection::ReleaseSavepoint(std::string_view name) {
    ForgetEndedSavepoints();
    RunControl("RELEASE " + QuoteIdentifier(name));
    PopSavepoint(name);
}

void SQLiteConnection::RollbackToSavepoint(std::string_view name) {
    ForgetEndedSavepoints();
    RunControl("ROLLBACK TO " + QuoteIdentifier(name));
    RunControl("RELEASE " + QuoteIdentifier(name));
    PopSavepoint(name);
}

bool SQLiteConnection::InSavepoint() const {
    return db_ && !savepoints_.empty() && !sqlite3_get_autocommit(db_);
}

void SQLiteConnection::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds;
}

int64_t SQLiteConnection::LastInsertId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

FieldKind SQLiteConnection::MapDeclaredType(std::string_view declared, int& size) const {
    return KindFromDeclaredType(declared, size);
}

sqlite3_stmt* SQLiteConnection::Borrow(std::string_view sql) {
    RequireConnected();
    RequireNoNul(sql);
    if (auto it = idle_.find(sql); it != idle_.end()) {
        sqlite3_stmt* s = it->second;
        if (spareNodes_.size() < kMaxIdleStatements)
            spareNodes_.push_back(idle_.extract(it));
        else
            idle_.erase(it);
        return s;
    }
    if (nestingLimits_) ReadNesting(sql);
    if (!nesting_.Harmless()) CheckNesting(sql);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const rtl::CallTimeLimit bound(CallTimeLimit());
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    // SQLite prepares again once when another connection changes the schema meanwhile; an
    // editor that changes it often (suspending a table's triggers) may change it once more.
    for (int again = 0; again < 5 && (rc & 0xFF) == SQLITE_SCHEMA; ++again)
        rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) Fail(sql, nullptr, rc);
    if (!stmt) Fail(sql, "empty statement");
    // Blanks, comments and semicolons may follow the statement; another statement may not.
    const std::size_t used = tail ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
    if (!StatementBody(sql.substr(used)).empty()) {
        sqlite3_finalize(stmt);
        Fail(sql, "more than one statement");
    }
    return stmt;
}

void SQLiteConnection::GiveBack(std::string_view sql, sqlite3_stmt* stmt) {
    if (!db_ || idle_.size() >= kMaxIdleStatements || sqlite3_db_handle(stmt) != db_) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (spareNodes_.empty()) {
        idle_.emplace(sql, stmt);
        return;
    }
    IdleStatements::node_type node = std::move(spareNodes_.back());
    spareNodes_.pop_back();
    node.key().assign(sql); // into the text's own storage, mostly without allocating
    node.mapped() = stmt;
    idle_.insert(std::move(node));
}

void SQLiteConnection::FinishedStatement(sqlite3_stmt* stmt) {
    if (sqlite3_stmt_readonly(stmt) == 0) rowsAffected_ = sqlite3_changes64(db_);
}

void SQLiteConnection::Prepare(std::string_view sql) {
    GiveBack(sql, Borrow(sql));
}

namespace {

void Bind(sqlite3_stmt* stmt, int index, const Param& p) {
    const DbValue& v = p.Stored();
    switch (v.type()) {
    case DbValue::Type::Null: sqlite3_bind_null(stmt, index); break;
    case DbValue::Type::Int: sqlite3_bind_int64(stmt, index, v.IntValue()); break;
    case DbValue::Type::Float:
        if (IsDateKind(p.DataType())) {
            std::string t = FormatDateText(v.FloatValue(), p.DataType());
            sqlite3_bind_text(stmt, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(stmt, index, v.FloatValue());
        }
        break;
    case DbValue::Type::Text:
        sqlite3_bind_text(stmt, index, v.TextValue().data(), static_cast<int>(v.TextValue().size()),
                          SQLITE_TRANSIENT);
        break;
    case DbValue::Type::Bytes:
        sqlite3_bind_blob(stmt, index, v.TextValue().data(), static_cast<int>(v.TextValue().size()),
                          SQLITE_TRANSIENT);
        break;
    case DbValue::Type::Object: {
        std::string bytes = v.ObjectPtr()->Encode();
        sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Only a plain row write or a transaction step is sure to leave every schema and setting as
// it is: any other statement may be DDL, a PRAGMA, or a SELECT calling a function (an
// extension's) that changes the schema through this same connection.
bool MayChangeSchema(std::string_view sql) {
    for (std::size_t at = 0; at < sql.size();) {
        const SqlToken t = LexSqlToken(sql, at);
        if (t.kind == SqlTokenKind::Blank || t.kind == SqlTokenKind::LineComment ||
            t.kind == SqlTokenKind::BlockComment) {
            at = t.end;
            continue;
        }
        if (t.kind != SqlTokenKind::Word) return true;
        const std::string_view word = sql.substr(t.begin, t.end - t.begin);
        for (const char* plain :
             {"INSERT", "UPDATE", "DELETE", "REPLACE", "SAVEPOINT", "RELEASE", "BEGIN", "COMMIT", "END"})
            if (SameSqlWord(word, plain)) return false;
        return true;
    }
    return true;
}

} // namespace

std::unique_ptr<Cursor> SQLiteConnection::Execute(std::string_view sql, const ParamList& params) {
    return ExecuteNative(sql, params);
}

std::unique_ptr<Cursor> SQLiteConnection::ExecuteNative(std::string_view sql, const ParamList& params) {
    // A statement that would begin after a stop was asked for is not begun.
    if (StopDue()) {
        RequireConnected();
        Fail(sql, StopReason().c_str());
    }
    if (MayChangeSchema(sql)) SchemaMayChange();
    sqlite3_stmt* stmt = Borrow(sql);
    auto cursor = std::make_unique<SQLiteCursor>(*this, std::string(sql), stmt);
    // A pragma's table function takes the name of what it describes as a bound value.
    if (!nesting_.Harmless() && params.Count() > 0) CheckNesting(sql, &params);
    const int count = sqlite3_bind_parameter_count(stmt);
    std::size_t positional = 0;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        const Param* p = nullptr;
        if (name && name[0] && name[1])
            p = params.FindParam(name + 1);
        else if (positional < params.Count())
            p = &params.Items(positional++);
        if (p && p->Direction() != ParamDirection::Output && p->Direction() != ParamDirection::Result)
            Bind(stmt, i, *p);
    }
    Record(sql, params);
    return cursor;
}

namespace {

// A column default that is one plain literal (NULL, TRUE, FALSE, a string, a number), what
// SQLite's table_info gives for it; nothing for an expression the store evaluates.
std::optional<DbValue> LiteralDefault(std::string_view s) {
    s = TrimSql(s);
    while (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = TrimSql(s.substr(1, s.size() - 2));
    if (s.empty() || SameText(s, "NULL")) return DbValue();
    if (SameText(s, "TRUE")) return DbValue::Int(1);
    if (SameText(s, "FALSE")) return DbValue::Int(0);
    if (s.front() == '\'') {
        // One literal, not an expression that begins and ends with one ('a' || 'b').
        if (std::optional<std::string> text = UnquoteLiteral(s)) return DbValue::Text(std::move(*text));
        return std::nullopt;
    }
    int64_t i = 0;
    if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        ec == std::errc() && p == s.data() + s.size())
        return DbValue::Int(i);
    double d = 0;
    if (auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        ec == std::errc() && p == s.data() + s.size())
        return DbValue::Float(d);
    return std::nullopt;
}

// A column default that is a plain literal; anything else is left to the store at insert.
DbValue ParseDefaultLiteral(std::string_view s) {
    return LiteralDefault(s).value_or(DbValue());
}

} // namespace

DbValue SQLiteConnection::ColumnDefault(std::string_view table, std::string_view column) {
    RequireConnected();
    const std::vector<std::string> parts = SplitQualifiedName(table);
    const std::string name = parts.back();
    const std::string schema = parts.size() > 1 ? parts[parts.size() - 2] : "main";
    ParamList params;
    params.CreateParam("t").SetAsString(name);
    params.CreateParam("s").SetAsString(schema);
    params.CreateParam("c").SetAsString(std::string(column));
    const std::string sql = "SELECT dflt_value FROM pragma_table_info(:t, :s) WHERE name = :c COLLATE NOCASE";
    sqlite3_stmt* stmt = Borrow(sql);
    SQLiteCursor cursor(*this, sql, stmt);
    for (int i = 1; i <= 3; ++i) Bind(stmt, i, params.Items(static_cast<std::size_t>(i - 1)));
    if (!cursor.Next() || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return DbValue();
    return ParseDefaultLiteral(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
}

// ---- What the store does beside a write ----

struct SQLiteConnection::StoreTable {
    struct Column {
        std::string name;
        char affinity = 'B';
        bool generated = false;
        std::optional<DbValue> insertDefault; // nothing: the store computes it
    };
    std::string upperName; // as storeTables_ finds it
    bool found = false;
    bool view = false;
    TableText text;
    std::vector<Column> columns;
    std::vector<TriggerText> triggers;
    bool effectsRead[3] = {false, false, false};
    WriteEffects effects[3];

    const Column* Find(std::string_view column) const {
        for (const Column& c : columns)
            if (SameText(c.name, column)) return &c;
        return nullptr;
    }
};

bool SQLiteConnection::GeneratedColumn(const std::string& table, const char* column, bool kept) {
    // The schema tables a store table is read from have no generated column.
    if (loadingStoreTable_) return false;
    if (!kept) {
        const StoreTable* t = StoreTableOf(QuoteIdentifier(table));
        const StoreTable::Column* c = t ? t->Find(column) : nullptr;
        return c && c->generated;
    }
    // Each column of a table asks: the table is described once while the answers are kept. The
    // description runs statements, which may empty what is kept: the answer is kept after it.
    const auto named = [&](const std::vector<std::string>& names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return SameText(name, column); });
    };
    const std::string key = AsciiUpper(table);
    if (const auto it = generatedKept_.find(key); it != generatedKept_.end()) return named(it->second);
    std::vector<std::string> names;
    if (const StoreTable* t = StoreTableOf(QuoteIdentifier(table)))
        for (const StoreTable::Column& c : t->columns)
            if (c.generated) names.push_back(c.name);
    const bool generated = named(names);
    generatedKept_[key] = std::move(names);
    return generated;
}

int64_t SQLiteConnection::SchemaVersion() {
    // Triggers of the temp schema fire on main's tables too, and have a version of their own.
    const auto read = [&](const std::string& sql) {
        sqlite3_stmt* stmt = Borrow(sql);
        SQLiteCursor cursor(*this, sql, stmt);
        return cursor.Next() ? sqlite3_column_int64(stmt, 0) : -1;
    };
    return read("PRAGMA main.schema_version") * 1000003 + read("PRAGMA temp.schema_version");
}

SQLiteConnection::StoreTable& SQLiteConnection::LoadStoreTable(const std::string& upperName) {
    std::shared_ptr<StoreTable>& slot = storeTables_[upperName];
    if (slot) return *slot;
    slot = std::make_shared<StoreTable>();
    // The statements below read SQLite's schema tables, whose columns are described like any
    // other: were that to ask for a store table in turn, another editor's schema change could
    // empty storeTables_ under this one. They are described without it (GeneratedColumn), and
    // the table is held here besides.
    const std::shared_ptr<StoreTable> held = slot;
    StoreTable& t = *held;
    const bool outer = !loadingStoreTable_;
    loadingStoreTable_ = true;
    struct Loaded {
        bool& flag;
        bool outer;
        ~Loaded() {
            if (outer) flag = false;
        }
    } loaded{loadingStoreTable_, outer};
    t.upperName = upperName;
    // Internal statements, never logged; the name is bound, SQLite compares it as it finds tables.
    const auto eachRow = [&](const std::string& sql, auto&& row) {
        sqlite3_stmt* stmt = Borrow(sql);
        SQLiteCursor cursor(*this, sql, stmt);
        sqlite3_bind_text(stmt, 1, upperName.data(), static_cast<int>(upperName.size()), SQLITE_TRANSIENT);
        while (cursor.Next()) row(stmt);
    };
    const auto text = [](sqlite3_stmt* stmt, int column) {
        const unsigned char* v = sqlite3_column_text(stmt, column);
        return std::string(v ? reinterpret_cast<const char*>(v) : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    };
    eachRow("SELECT type, sql FROM main.sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
            "COLLATE NOCASE",
            [&](sqlite3_stmt* stmt) {
                t.found = true;
                t.view = text(stmt, 0) == "view";
                if (!t.view) t.text = ReadTable(text(stmt, 1));
            });
    if (!t.found) return t;
    if (!t.view)
        eachRow("SELECT name, type, dflt_value, hidden FROM pragma_table_xinfo(?1, 'main')",
                [&](sqlite3_stmt* stmt) {
                    StoreTable::Column c;
                    c.name = text(stmt, 0);
                    c.affinity = ColumnAffinity(text(stmt, 1), t.text.strict);
                    const int64_t hidden = sqlite3_column_int64(stmt, 3);
                    c.generated = hidden == 2 || hidden == 3;
                    if (!c.generated)
                        c.insertDefault = sqlite3_column_type(stmt, 2) == SQLITE_NULL
                                              ? std::optional<DbValue>(DbValue())
                                              : LiteralDefault(text(stmt, 2));
                    // The literal is stored as the column's type makes it.
                    if (c.insertDefault && !KeptByAffinity(c.affinity, *c.insertDefault))
                        c.insertDefault.reset();
                    t.columns.push_back(std::move(c));
                });
    eachRow("SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
            "UNION ALL SELECT sql FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 "
            "COLLATE NOCASE",
            [&](sqlite3_stmt* stmt) { t.triggers.push_back(ReadTrigger(text(stmt, 0))); });
    return t;
}

const SQLiteConnection::StoreTable* SQLiteConnection::StoreTableOf(std::string_view table) {
    RequireConnected();
    // Each row a series writes asks for the same table by the same name.
    if (lastStoreTable_.table && lastStoreTable_.name == table && WriteFactsHold())
        return lastStoreTable_.table->found ? lastStoreTable_.table.get() : nullptr;
    std::vector<std::string> parts;
    try {
        parts = SplitQualifiedName(table);
    } catch (const Exception&) {
        return nullptr;
    }
    if (parts.size() > 2 || (parts.size() == 2 && !SameText(parts[0], "main"))) return nullptr;
    if (!WriteFactsHold()) {
        if (const int64_t version = SchemaVersion(); version != storeVersion_) {
            storeTables_.clear();
            storeVersion_ = version;
        }
        NoteWriteFacts();
    }
    const std::string upper = UpperAscii(parts.back());
    const StoreTable& t = LoadStoreTable(upper);
    if (WriteFactsHold()) lastStoreTable_ = {std::string(table), storeTables_[upper]};
    return t.found ? &t : nullptr;
}

const WriteEffects& SQLiteConnection::EffectsOf(StoreTable& t, const std::string& upper, WriteKind kind) {
    const auto k = static_cast<std::size_t>(kind);
    if (t.effectsRead[k]) return t.effects[k];
    WriteEffects e;
    e.known = true;
    e.rowMayChange =
        t.view || !t.text.understood || t.text.virtualTable || t.text.withoutRowid || t.text.conflictRewrites;
    // The triggers the write sets off, and those their writes set off in turn.
    std::set<std::pair<std::string, WriteKind>> seen;
    std::deque<std::pair<std::string, WriteKind>> work{{upper, kind}};
    while (!work.empty() && e.known) {
        auto [name, event] = work.front();
        work.pop_front();
        if (!seen.insert({name, event}).second) continue;
        for (const TriggerText& trigger : LoadStoreTable(name).triggers) {
            if (!trigger.understood || trigger.writesOtherSchema) {
                e = WriteEffects();
                break;
            }
            if (trigger.event != event) continue;
            e.triggered = true;
            if (trigger.mayIgnoreRow) e.rowMayChange = true;
            for (const TriggerWrite& w : trigger.writes) {
                const std::string target = UpperAscii(w.table);
                if (target == upper) {
                    e.rowMayChange = true;
                } else if (std::none_of(e.tablesWritten.begin(), e.tablesWritten.end(),
                                        [&](const std::string& n) { return SameText(n, w.table); })) {
                    e.tablesWritten.push_back(w.table);
                }
                work.emplace_back(target, w.kind);
            }
        }
    }
    t.effects[k] = std::move(e);
    t.effectsRead[k] = true;
    return t.effects[k];
}

bool SQLiteConnection::CascadeMayReach(const WriteEffects& Effects) {
    // A virtual table (an R-tree) is no parent of a foreign key.
    if (std::all_of(Effects.tablesWritten.begin(), Effects.tablesWritten.end(), [&](const std::string& name) {
            const StoreTable& t = LoadStoreTable(UpperAscii(name));
            return t.found && t.text.virtualTable;
        }))
        return false;
    // The setting changes only outside a transaction, by a statement of this connection.
    const bool holds = WriteFactsHold();
    if (holds && writeFacts_.foreignKeys) return *writeFacts_.foreignKeys;
    const std::string sql = "PRAGMA foreign_keys";
    sqlite3_stmt* stmt = Borrow(sql);
    SQLiteCursor cursor(*this, sql, stmt);
    const bool enforced = !cursor.Next() || sqlite3_column_int64(stmt, 0) != 0;
    if (holds) writeFacts_.foreignKeys = enforced;
    return enforced;
}

bool SQLiteConnection::WriteFactsHold() const {
    if (!writeFacts_.valid || writeFacts_.epoch != schemaEpoch_ ||
        sqlite3_txn_state(db_, "main") != SQLITE_TXN_WRITE)
        return false;
    unsigned version = 0;
    return sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK &&
           version == writeFacts_.dataVersion;
}

void SQLiteConnection::NoteWriteFacts() {
    writeFacts_ = WriteFacts();
    described_.clear();
    lastStoreTable_ = {};
    unsigned version = 0;
    // Outside a write transaction another connection may change the schema at any time.
    if (sqlite3_txn_state(db_, "main") != SQLITE_TXN_WRITE ||
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return;
    writeFacts_.valid = true;
    writeFacts_.dataVersion = version;
    writeFacts_.epoch = schemaEpoch_;
}

WriteEffects SQLiteConnection::DescribeWrite(std::string_view table, WriteKind kind) {
    // A series of writes asks the same few questions before every row: while the facts the
    // answers rest on hold, an answer given is given again without parsing the name.
    if (WriteFactsHold())
        for (const DescribedWrite& d : described_)
            if (d.kind == kind && d.table == table) return d.effects;
    const StoreTable* found = StoreTableOf(table);
    if (!found) return WriteEffects();
    StoreTable& t = const_cast<StoreTable&>(*found);
    WriteEffects e = EffectsOf(t, t.upperName, kind);
    // With foreign keys enforced, a write to another table may cascade back into this one.
    if (e.known && !e.rowMayChange && CascadeMayReach(e)) e.rowMayChange = true;
    if (WriteFactsHold()) {
        if (described_.size() >= kDescribedWrites) described_.clear();
        described_.push_back({std::string(table), kind, e});
    }
    return e;
}

bool SQLiteConnection::KeepsWrittenRow(std::string_view table, WriteKind kind,
                                       const std::vector<WrittenValue>& values) {
    if (kind == WriteKind::Delete) return false;
    const StoreTable* found = StoreTableOf(table);
    if (!found) return false;
    StoreTable& t = const_cast<StoreTable&>(*found);
    const WriteEffects& e = EffectsOf(t, t.upperName, kind);
    if (!e.known || e.rowMayChange || CascadeMayReach(e)) return false;
    for (const WrittenValue& v : values) {
        const StoreTable::Column* c = t.Find(v.column);
        if (!c || c->generated || !v.value) return false;
        if (v.leftOut ? !(c->insertDefault && *c->insertDefault == *v.value)
                      : !KeptByAffinity(c->affinity, *v.value))
            return false;
    }
    return true;
}

bool SQLiteConnection::IsReadOnlyStatement(std::string_view sql) {
    sqlite3_stmt* stmt = Borrow(sql);
    const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
    GiveBack(sql, stmt);
    return readOnly;
}

int64_t SQLiteConnection::ChangeCount() const {
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

bool SQLiteConnection::IsRowIdColumn(std::string_view schema, std::string_view table,
                                     std::string_view column) {
    RequireConnected();
    const std::string db = schema.empty() ? std::string("main") : std::string(schema);
    const std::string name(table);
    // A table without row ids has no "rowid" column for SQLite to describe.
    if (name.find('\0') != std::string::npos ||
        ColumnMetadata(db.c_str(), name, "rowid", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // The row id's own name: the one primary key column, declared INTEGER.
    const std::string sql = "SELECT name, type FROM pragma_table_info(?1, ?2) WHERE pk > 0";
    sqlite3_stmt* stmt = Borrow(sql);
    SQLiteCursor cursor(*this, sql, stmt);
    sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, db.data(), static_cast<int>(db.size()), SQLITE_TRANSIENT);
    int keys = 0;
    bool named = false;
    while (cursor.Next()) {
        ++keys;
        const auto text = [&](int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        };
        named = SameText(text(0), column) && SameText(text(1), "INTEGER");
    }
    return keys == 1 && named;
}

} // namespace qz::dac
