#pragma once
// The SQLite provider: one database file, prepared statements kept for reuse, values
// always bound, extensions loaded through the C API only. A statement is stopped through
// SQLite's progress handler (Connection's Interrupt, time limit and the process-wide stop).
//
// Transactions begin IMMEDIATE: a second writer waits for the first (its busy timeout) at
// BEGIN, rather than both reading and then neither being able to write. A statement that
// waited its busy timeout in vain fails with EStoreLocked. BEGIN, COMMIT and the savepoint
// statements are prepared once and kept, and the connection knows which savepoints it holds.
//
// A file in write-ahead-log mode opened read-only is read as GDAL reads it: in a folder that
// takes no new files (so SQLite cannot make its -shm file) it is opened immutable, provided
// no log with changes lies beside it; and the -wal and -shm files that SQLite makes for a
// reader are gone again after Disconnect, as after a writer's close.
#include "platform/dac/Connection.h"
#include "platform/dac/sqlite/SQLiteNesting.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qz::dac {

class SQLiteCursor;

class SQLiteConnection : public Connection {
public:
    SQLiteConnection() = default;
    explicit SQLiteConnection(std::string database) : database_(std::move(database)) {}
    ~SQLiteConnection() override;
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // The file to open (":memory:" for a private in-memory database); set before Connect.
    void SetDatabase(std::string database) { database_ = std::move(database); }
    const std::string& Database() const { return database_; }
    void SetOpenReadOnly(bool on) { openReadOnly_ = on; }

    void Connect() override;
    void Disconnect() override;
    bool Connected() const override { return db_ != nullptr; }

    bool InTransaction() const override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

    std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) override;
    void Prepare(std::string_view sql) override;
    int64_t RowsAffected() const override { return rowsAffected_; }
    int64_t LastInsertId() const override;

    void Savepoint(std::string_view name) override;
    void ReleaseSavepoint(std::string_view name) override;
    void RollbackToSavepoint(std::string_view name) override;
    bool InSavepoint() const override;

    DbValue ColumnDefault(std::string_view table, std::string_view column) override;
    // Read from the table's definition, its columns and its triggers (SQLiteTriggers.h), once
    // per version of the schema.
    WriteEffects DescribeWrite(std::string_view table, WriteKind kind) override;
    bool KeepsWrittenRow(std::string_view table, WriteKind kind,
                         const std::vector<WrittenValue>& values) override;
    // The statement changes nothing in the database itself (sqlite3_stmt_readonly).
    bool IsReadOnlyStatement(std::string_view sql);
    // How long a statement waits for another connection's lock before it fails.
    void SetBusyTimeout(int milliseconds);

    // Statements read the file itself, cursors view values in place, and the connection's
    // statements share one read transaction while one of them is unfinished: rows may stream.
    bool StreamsRows() const override { return true; }
    int64_t ChangeCount() const override;
    bool IsRowIdColumn(std::string_view schema, std::string_view table, std::string_view column) override;

    sqlite3* Handle() const { return db_; }

    // A table or view of that name in the main schema (letter case ignored, as SQLite does),
    // looked up in SQLite's own schema: no statement runs and none scans the catalogue.
    bool HasTable(const std::string& name);
    // sqlite3_table_column_metadata of a table (column null: the table alone) without its
    // out-texts. SQLite finds a name by walking one chain of a hash table that stops growing at
    // 64 chains, so each lookup costs a 64th of the file's tables: for the main schema the
    // answers are kept while the file's data version stands outside a transaction, in which
    // nothing can have changed the schema they were read from. `generated`: a generated column
    // of a table of the main schema.
    int ColumnMetadata(const char* schema, const std::string& table, const char* column, int* notNull,
                       int* primaryKey, int* autoIncrement, int* generated = nullptr);
    // The most memory SQLite may take in this process, for every connection (SQLite's hard heap
    // limit, one for the process); zero or less for none. Setting names where the bound came
    // from: a statement that would pass it fails with EStoreOutOfMemory naming both.
    static void SetMemoryBound(int64_t Bytes, std::string Setting);

    // The file is read immutable (see above): no other process may change it meanwhile.
    bool OpenedImmutable() const { return immutable_; }

    // From now on no statement is prepared, and no table described, that reaches views and
    // triggers nested past Limits (SQLiteNesting.h): it fails naming the object instead. The
    // schema's nesting is read again whenever its version moved. A connection to a file from
    // outside sets it right after Connect.
    void SetNestingLimits(SQLiteNesting::Limits Limits);

protected:
    // The kind of a column from its declared type; the server stand-in adds its object types.
    virtual FieldKind MapDeclaredType(std::string_view declared, int& size) const;
    // Runs a statement on SQLite itself (what Execute does after any interception).
    std::unique_ptr<Cursor> ExecuteNative(std::string_view sql, const ParamList& params);
    void ExecPlain(const std::string& sql); // internal statements, never logged
    // SQLite's result code `rc` (0 when none) decides the exception: EStoreLocked for a
    // busy store, else Exception.
    [[noreturn]] void Fail(std::string_view sql, const char* what = nullptr, int rc = 0) const;

private:
    friend class SQLiteCursor;
    struct StoreTable;
    // BEGIN, COMMIT, ROLLBACK and the savepoint statements, prepared once; never logged.
    void RunControl(const std::string& sql);
    // Savepoints SQLite ended itself (a transaction it rolled back) are forgotten.
    void ForgetEndedSavepoints();
    void PopSavepoint(std::string_view name);
    int64_t SchemaVersion();
    // The table of a quoted, possibly qualified name in the main schema, as the schema now
    // stands; nullptr for another schema or a name that does not parse.
    const StoreTable* StoreTableOf(std::string_view table);
    // A generated column of a table of the main schema; `kept`: answered from generatedKept_.
    bool GeneratedColumn(const std::string& table, const char* column, bool kept);
    StoreTable& LoadStoreTable(const std::string& upperName);
    const WriteEffects& EffectsOf(StoreTable& table, const std::string& upperName, WriteKind kind);
    // Foreign keys are enforced and a table the write's triggers write may be a parent.
    bool CascadeMayReach(const WriteEffects& Effects);
    // The schema version storeTables_ describe and the foreign-key setting, as last read, still
    // hold: the same write transaction of the file and no statement since that might change a
    // schema or a setting (see writeFacts_).
    bool WriteFactsHold() const;
    void NoteWriteFacts();
    // A statement that might change a schema or a setting, or undo such a change, ran or begins.
    void SchemaMayChange() { ++schemaEpoch_; }
    sqlite3_stmt* Borrow(std::string_view sql);
    void GiveBack(std::string_view sql, sqlite3_stmt* stmt);
    void FinishedStatement(sqlite3_stmt* stmt);
    void RequireConnected() const;
    // A failed step: SQLite's message, or why the statement was stopped.
    [[noreturn]] void FailStep(std::string_view sql, int rc, sqlite3_stmt* stmt) const;
    void RemoveReaderSideFiles();
    // A read-only handle of a file that an interrupted writer left with a hot journal: the
    // journal is rolled back through a writer of its own where the file may be written, and a
    // new read-only handle returned; else the open fails saying so.
    sqlite3* FinishInterruptedEdit(sqlite3* db, const std::string& name, int flags);
    // The busy handler: first asks this process's readers of the same file on other
    // connections to let go of their statements, then waits as a busy timeout would.
    static int WaitForLock(void* connection, int waits);
    bool AskReadersToLetGo(); // true when a reader was asked
    void LetOwnReadersGo();   // before this connection waits for the write lock

    // The schema's nesting read again when its version moved since it was last read, before
    // sql is prepared.
    void ReadNesting(std::string_view sql);
    // Fails naming the object when the statement (or a name bound to a pragma's table function
    // in it) reaches past the nesting limits, as last read.
    void CheckNesting(std::string_view sql, const ParamList* params = nullptr) const;

    std::string database_;
    bool openReadOnly_ = false;
    std::optional<SQLiteNesting::Limits> nestingLimits_;
    SQLiteNesting nesting_;
    int64_t nestingVersion_ = -1; // the schema version nesting_ was read at
    bool immutable_ = false;
    // A read-only open of a log-mode file made -wal and -shm files that were not there before:
    // Disconnect makes them go.
    bool sideFilesToRemove_ = false;
    sqlite3* db_ = nullptr;
    std::unordered_set<std::string> views_; // upper-cased names, at schema version viewsVersion_
    int64_t viewsVersion_ = -1;
    std::unordered_set<std::string> notTables_; // "schema.name" result columns come from that are no table
    struct KeptColumnMetadata {
        int rc = 0;
        int notNull = 0;
        int primaryKey = 0;
        int autoIncrement = 0;
        int generated = -1; // not yet asked
    };
    // By upper-cased "table\0column" of the main schema, read at data version metadataVersion_.
    std::unordered_map<std::string, KeptColumnMetadata> columnMetadata_;
    // The generated columns of each table asked, kept as columnMetadata_ (upper-cased name).
    std::unordered_map<std::string, std::vector<std::string>> generatedKept_;
    std::optional<unsigned> metadataVersion_;
    // columnMetadata_ may answer: outside a transaction, with SQLite's schema read again when the
    // data version moved.
    bool MetadataKept();
    // Prepared statements not in use, found by their text without a copy of it; the map's
    // nodes a borrow takes out are kept for the give-back, so neither allocates.
    using IdleStatements = std::multimap<std::string, sqlite3_stmt*, std::less<>>;
    IdleStatements idle_;
    std::vector<IdleStatements::node_type> spareNodes_;
    std::vector<SQLiteCursor*> live_; // cursors not yet destroyed
    int busyTimeoutMs_ = 5000;        // how long a statement waits for another connection's lock in all
    int64_t rowsAffected_ = 0;
    std::vector<std::string> savepoints_; // open savepoints opened here, innermost last
    int64_t storeVersion_ = -1;           // schema version storeTables_ describe
    // Every write's read-back asks whether the schema moved and whether foreign keys are
    // enforced. While this connection holds the file's write transaction no other connection
    // changes the schema, and the pager's data version moves with every commit (ours or
    // another's) and every change another connection made that the pager took in; so the
    // answers hold until one of those moves, or until this connection runs a statement that
    // might change a schema or a setting (schemaEpoch_), or fails one (SQLite may then have
    // rolled back what the transaction changed).
    struct WriteFacts {
        bool valid = false;
        unsigned dataVersion = 0;
        uint64_t epoch = 0;
        std::optional<bool> foreignKeys;
    };
    WriteFacts writeFacts_;
    // DescribeWrite's answers while writeFacts_ holds, by the name as asked; emptied whenever
    // the facts are read again.
    struct DescribedWrite {
        std::string table;
        WriteKind kind;
        WriteEffects effects;
    };
    static constexpr std::size_t kDescribedWrites = 16;
    std::vector<DescribedWrite> described_;
    // StoreTableOf's last answer while writeFacts_ holds: the name as asked and its table.
    struct LastStoreTable {
        std::string name;
        std::shared_ptr<StoreTable> table;
    };
    LastStoreTable lastStoreTable_;
    mutable uint64_t schemaEpoch_ = 0;
    std::unordered_map<std::string, std::shared_ptr<StoreTable>> storeTables_; // by upper-cased name
    bool loadingStoreTable_ = false; // LoadStoreTable's statements are under way
};

} // namespace qz::dac
