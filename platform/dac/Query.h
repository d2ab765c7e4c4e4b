#pragma once
// A dataset over an SQL statement on a connection: SQL lines with ":name" parameters,
// Prepare, ExecSQL; edits are written back with statements generated for UpdatingTable
// and KeyFields (or the table's primary key); RefreshRecord re-reads a row by its key or
// by SQLRefresh. As a detail it takes its parameters from its master's fields.
#include "platform/dac/Connection.h"
#include "platform/dac/DataSet.h"
#include "platform/dac/RowSpill.h"
#include "platform/dac/UpdateSql.h"
#include "platform/dac/sqltext/SqlText.h"

#include <optional>
#include <unordered_map>

namespace qz::dac {

class Query : public DataSet {
public:
    explicit Query(Connection& connection) : conn_(&connection) {}
    ~Query() override;

    Connection& GetConnection() const { return *conn_; }
    SqlLines& SQL() { return sql_; }
    const SqlLines& SQL() const { return sql_; }
    ParamList& Params();
    Param& ParamByName(std::string_view name) { return Params().ParamByName(name); }

    virtual void Prepare();
    void UnPrepare() { preparedText_.reset(); }
    virtual bool Prepared() const;
    void ExecSQL(); // a statement without rows
    int64_t RowsAffected() const { return rowsAffected_; }

    // Empty: the table the first field comes from. Throws for a name that does not parse.
    void SetUpdatingTable(std::string table);
    const std::string& UpdatingTable() const { return updatingTable_; }
    SqlLines& SQLRefresh() { return sqlRefresh_; }
    // A column read as another kind than its store says (for example a geometry as Blob).
    void MapField(std::string name, FieldKind kind);
    // With refreshAfterInsert and refreshAfterUpdate: a row written is read again only when the
    // store may hold it other than written (a trigger that writes it, a default the store
    // computes, a value its column's type converts, a column from elsewhere); otherwise the
    // row already holds what the store holds. Off by default: every row written is read again.
    void SetReadBackOnlyWhenChanged(bool on) { readBackOnlyWhenChanged_ = on; }
    // A read-only statement whose rows no integer row key names (a view) streams by position
    // (DataSet) instead of being kept whole. Off by default.
    void SetStreamsByPosition(bool on) { streamsByPosition_ = on; }
    // Streamed by position: the rows held in the temporary file to be read again (for tests
    // and benchmarks).
    int64_t SpilledRows() const { return spill_ ? spill_->Count() : 0; }

    void Refresh() override;       // runs the statement again; stays on the same key when it can
    void RefreshRecord() override; // re-reads the current row; a row gone from the store leaves

protected:
    void InternalOpen() override;
    void ApplyInsert(std::vector<DbValue>& row, const std::vector<bool>& assigned) override;
    void ApplyUpdate(const std::vector<DbValue>& oldRow, std::vector<DbValue>& row,
                     const std::vector<bool>& changed) override;
    void ApplyDelete(const std::vector<DbValue>& oldRow) override;
    DbValue DefaultValueFor(const Field& field) override;
    void MasterChanged() override;
    std::vector<std::vector<DbValue>> ReadRowsAgain(const std::vector<int64_t>& keys) override;
    int64_t CountStatementRows() override;
    int64_t FindPlaceOf(std::size_t column, int64_t value, int64_t below) override;
    void CursorEnded() override;
    int64_t StoreChanges() const override { return conn_->ChangeCount(); }
    virtual std::unique_ptr<Cursor> OpenCursor();
    virtual void SyncParams(); // the parameter list follows the SQL text
    void DrainCursor(Cursor& cursor);

    ParamList params_;
    std::optional<std::string> preparedText_;
    // Column defaults as of the open, like the field definitions: asking the store for them
    // on every new row made a series of inserts pay a catalogue read per field and row.
    std::unordered_map<std::string, DbValue> defaults_;

private:
    // The write-back statements' generator, kept from the open on while the updating table and
    // the key fields stay: built anew for every row posted, it cost a series of inserts a
    // tenth of its time.
    struct WriteBack {
        std::string updatingTable, keyFields; // as the generator was built for
        UpdateSql generator;
        std::string table; // the table's own name, unqualified
        bool anyOrigin = false;
    };
    const WriteBack& Writer() const;
    const UpdateSql& Generator() const { return Writer().generator; }
    std::string TableOfUpdates() const;
    // `table`: the updating table's own name, unqualified (asked once per statement, not per field).
    bool FieldInUpdatingTable(const Field& f, bool anyOrigin, std::string_view table) const;
    std::optional<std::vector<DbValue>> ReadRowAgain(const std::vector<DbValue>& row);
    // Whether the store holds the row just written exactly as `row` holds it (see
    // SetReadBackOnlyWhenChanged); `written` flags the columns the statement wrote,
    // `identity` a field the store numbered.
    bool StoreHoldsRow(WriteKind kind, const std::vector<DbValue>& row, const std::vector<bool>& written,
                       std::optional<std::size_t> identity);
    void RunChange(const GeneratedStatement& st, bool strict);
    void FillParamsFromMaster();
    template <class Fn> void Atomically(Fn&& fn);
    // The column whose integer names each row of the statement, when the rows may stream:
    // the provider streams, the statement reads one table (no join, grouping, compound or
    // common table expression) and the key is the table's row id (its INTEGER PRIMARY KEY).
    std::optional<std::size_t> StreamKeyColumn(Cursor& cursor);
    // Whether the rows may stream by position: asked for, read only, no filter, and the
    // provider streams.
    bool StreamsByPosition(Cursor& cursor) const;
    // ReadRowsAgain of rows named by their place: from the rows spilled (below), else by
    // running the statement again and stepping through it.
    std::vector<std::vector<DbValue>> ReadPlacesAgain(const std::vector<int64_t>& places);
    std::vector<std::vector<DbValue>> ReadPlacesSpilled(const std::vector<int64_t>& places);
    // The spill made to hold the places up to `last` (ExtendSpill's policy below).
    void ExtendSpill(int64_t last);

    mutable std::optional<WriteBack> writeBack_;
    Connection* conn_;
    SqlLines sql_;
    SqlLines sqlRefresh_;
    std::string scannedText_;
    std::string updatingTable_;
    std::vector<std::pair<std::string, FieldKind>> fieldKinds_;
    std::vector<DbValue> lastMasterValues_;
    int64_t rowsAffected_ = 0;
    bool readBackOnlyWhenChanged_ = false;
    bool streamsByPosition_ = false;
    // Of a streamed open: the statement and its parameters as the cursor ran them, and the
    // statement that reads rows again by key.
    std::string streamBody_;
    ParamList streamParams_;
    std::size_t streamKeyColumn_ = 0;
    std::string readAgainSql_;
    // Of an open streaming by position: the rows passed, written once to a temporary file by a
    // second run of the statement (spillCursor_) as far as a row is read again, so that a row
    // moved back to costs a read of its block, not a run of the statement to it (where the
    // file begins: ReadPlacesSpilled). The second run stands where it stopped, to go on from
    // there, while the dataset's own cursor holds the store's snapshot anyway; once that has
    // ended, the run ends after each use (it would hold the store's lock), and a run made
    // anew, which passes the rows written first, goes at least as far again: the runs then
    // cost a small multiple of the rows, never a run per batch. A temporary file that fails
    // (no room, no folder) leaves the rows read again by running the statement.
    std::unique_ptr<RowSpill> spill_;
    std::unique_ptr<Cursor> spillCursor_;
    bool spillEnded_ = false;  // the second run found the statement's last row
    bool spillFailed_ = false; // the temporary file failed: rows are read again by running the statement
};

// A query over one whole table.
class Table : public Query {
public:
    using Query::Query;
    void SetTableName(std::string name);
    const std::string& TableName() const { return tableName_; }

private:
    std::string tableName_;
};

// A stored procedure: its parameters by position and name as the server declares them,
// ExecProc filling the output parameters; Open shows the rows it answers.
class StoredProc : public Query {
public:
    using Query::Query;
    // Reads the parameters the server declares (when connected), so their types can be
    // changed before Prepare.
    void SetStoredProcName(std::string name);
    const std::string& StoredProcName() const { return procName_; }
    void Prepare() override; // reads the parameters from the server when there are none
    bool Prepared() const override { return preparedText_ && *preparedText_ == procName_; }
    void ExecProc();

protected:
    std::unique_ptr<Cursor> OpenCursor() override;
    void SyncParams() override {}

private:
    std::string procName_;
};

} // namespace qz::dac
