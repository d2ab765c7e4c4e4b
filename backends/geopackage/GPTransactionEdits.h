#pragma once
// What the rows a transaction writes through the GeoPackage recordsets change beside
// themselves, kept until the transaction commits:
//
// - The catalogue. gpkg_contents' extent (min_x .. max_y) widens to every geometry inserted
//   or updated; where the catalogue has none (NULL), it becomes the whole layer's (from the
//   R-tree when the table keeps a whole one, else from every value), as GDAL's own edits write
//   it. last_change takes the time of the commit; both are written once, before the commit,
//   in the transaction.
// - A transaction of many inserts. The client's own transaction suspends a table's R-tree and
//   feature-count insert triggers at its first insert: they are dropped inside the
//   transaction, the inserts keep the R-tree entries themselves (the envelope computed by our
//   checked decoder, as the trigger's functions compute it) and count their rows, and before
//   the commit the entries are written (GPRTreeLoad.h: packed at once into an empty tree),
//   the count once, and the triggers are made again from the statements the file held. The
//   entries are written earlier where the tree is read or written otherwise: before a
//   recordset opens, before an update or delete of the table, and at a million entries. A drop inside a
//   transaction is undone with it: a rollback, a failed commit, a closed connection and a killed process all
//   leave the file with its triggers. Only triggers that say exactly what the GeoPackage standard's (or our
//   own) say are suspended, and only while nothing else can insert into the table: every other statement of
//   the connection (ExecSQL, a schema change, a recordset over a statement that writes, a write whose
//   triggers reach the table) settles the table first.
//
// - The modification log of a series of inserts. Where an insert's write fires no trigger
//   and nothing watches the log's inserts, the step's log row waits and is written with the
//   rows before it, many in one statement (the log's AUTOINCREMENT bookkeeping then runs once
//   per statement, not per row): in the same order, so with the same numbers, and before
//   anything else of the transaction might read the log (any other write step, a recordset
//   or query opened, a statement of the client's, a schema change, the commit).
//
// - The feature count of a table whose inserts or deletes no trigger counts (files of older
//   GDAL and of other writers keep gpkg_ogr_contents without the count triggers, and GDAL
//   then keeps the count itself; a table renamed keeps count triggers that count the rows
//   under its old name): the rows the transaction inserted and deleted are added to
//   feature_count before the commit.
//
// All of it is undone when the transaction rolls back; SQLite tells through its rollback
// hook, also when it ends the transaction by itself.
#include "backends/geopackage/GPRTreeLoad.h"
#include "backends/geopackage/GPSQLFunctions.h"
#include "platform/dac/Connection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz {

namespace dac {
class Field;
class SQLiteConnection;
} // namespace dac

// Raises Exception unless the modification log took every row written into it: a rule of the
// file (a trigger's RAISE(IGNORE), a conflict clause that ignores) may drop rows without an
// error, and no edit is kept without its log rows.
void RequireLogRows(const std::string& LogTable, int64_t Asked, int64_t Written);

class TGPTransactionEdits {
public:
    explicit TGPTransactionEdits(dac::SQLiteConnection& Connection);
    ~TGPTransactionEdits();
    TGPTransactionEdits(const TGPTransactionEdits&) = delete;
    TGPTransactionEdits& operator=(const TGPTransactionEdits&) = delete;

    // Joins the connection's transactions; after every connect.
    void Attach();

    // A table a recordset writes, as it names it, with its key column (what its R-tree's ids
    // are) and its geometry columns.
    struct TTable {
        std::string Name;
        std::string Key;
        std::vector<std::string> GeometryColumns;
    };
    // Before a recordset writes one row of Table: settles the suspended tables the write's
    // triggers reach; for an insert with ManyInserts (the client's transaction, no savepoint
    // open) suspends the table's insert triggers at its first insert, unless the log tables'
    // triggers reach it. A recordset that does not hold a column the suspended table's
    // inserts need (Holds) settles the table first.
    void BeforeWrite(const TTable& Table, dac::WriteKind Kind, bool ManyInserts,
                     const std::vector<std::string>& LogTables,
                     const std::function<bool(const std::string&)>& Holds);
    // Inside the write's savepoint, once the store wrote the row: the R-tree entries of the
    // suspended indexes and the step's share of the extent, from the row's values
    // (Value(column): the field, or nullptr when the recordset does not hold it).
    void Written(const TTable& Table, dac::WriteKind Kind,
                 const std::function<const dac::Field*(const std::string&)>& Value);
    // The write's savepoint was released: its share belongs to the transaction.
    void Kept() noexcept;

    // One row of the modification log.
    struct TLogRow {
        int32_t Typ = 0;
        int32_t TableID = 0;
        int32_t Session = 0;
        std::string At;
        std::string Key;
    };
    // The log row of the step BeforeWrite began may wait (see above).
    bool DefersLog() const { return FDeferLog && !FRolledBack; }
    // Keeps the step's log row for LogTable; it joins the rows kept when the step is kept.
    void KeepLogRow(const std::string& LogTable, TLogRow Row);
    // Every log row kept written, in order.
    void WriteLog();

    // Rows inserted into Table (less rows deleted where no trigger counts them) that
    // gpkg_ogr_contents does not count yet.
    int64_t PendingInserts(const std::string& Table) const;
    // The R-tree entries kept so far written, before a statement that may read a tree.
    void WriteIndexes();
    // Every suspended trigger made again and every count written; with Catalogue, the
    // extent and last_change of every table written too. Nothing is left to do afterwards.
    void Settle(bool Catalogue);
    // The transaction ended: nothing of it is left to write.
    void Forget() noexcept;
    bool Empty() const { return (FTables.empty() && FLog.empty() && FLogInStep.empty()) || FRolledBack; }

private:
    struct TIndex {
        std::string Column;
        std::string RTree;
        std::vector<GPRTreeEntry> Pending; // entries of rows kept, not yet in the tree
    };
    struct TTableState {
        std::string Name;
        std::string Key;
        bool Looked = false; // the triggers were looked at for suspension
        std::vector<std::string> GeometryColumns;
        bool Changed = false;        // last_change is due
        std::optional<GPBox> Extent; // of the geometries written
        // Triggers dropped in this transaction: name and statement, in the order made.
        std::vector<std::pair<std::string, std::string>> Suspended;
        std::vector<TIndex> Indexes; // R-trees the inserts fill themselves
        bool Counting = false;       // the count trigger is suspended
        bool CountByLower = false;   // it compared lower(table_name)
        std::string CountName;       // the name it compared with
        int64_t Inserted = 0;        // rows inserted while it was suspended
        // Whether the file's own triggers count an insert, a delete; unknown until asked.
        std::optional<bool> FileCountsInserts, FileCountsDeletes;
        int64_t Uncounted = 0; // rows inserted less rows deleted that no trigger counted
    };
    struct TStep {
        bool Pending = false;
        std::size_t Table = 0;
        bool Inserted = false;
        int64_t Uncounted = 0;
        std::optional<GPBox> Extent;
        std::vector<std::pair<std::size_t, GPRTreeEntry>> Entries; // index, entry
    };

    TTableState& StateOf(const TTable& Table);
    bool IsSuspended(const TTableState& State) const { return !State.Suspended.empty(); }
    // Whether a write of Kind into the table updates its gpkg_ogr_contents row through the
    // file's own triggers (one that counts another table's rows does not); true also where there
    // is no count to keep or the store cannot tell.
    bool FileCounts(TTableState& State, dac::WriteKind Kind);
    // A trigger of Table fires for writes of Kind and counts Table's rows in gpkg_ogr_contents.
    bool CountTriggerOf(const std::string& Table, dac::WriteKind Kind);
    void Suspend(TTableState& State, const std::vector<std::string>& LogTables);
    void SettleTable(TTableState& State);
    void WriteIndexes(TTableState& State);
    void WriteCatalogue(TTableState& State);
    // The extent of every value of the table's geometry columns, none when no value has one.
    std::optional<GPBox> LayerExtent(const TTableState& State);
    // The same from the column's R-tree, reading only the values at its edges; none when the
    // table has no tree that its triggers keep and that holds every value.
    std::optional<GPBox> IndexedExtent(const TTableState& State, const std::string& Column);
    // No trigger watches an insert into Table or into the log tables (the log's first).
    bool LogQuiet(const TTable& Table, const std::vector<std::string>& LogTables);
    static void RollbackHook(void* Self);
    static constexpr std::size_t kLogRowsPerStatement = 64;
    // Forgets what a rollback took away.
    void Resync() noexcept;

    dac::SQLiteConnection& FConnection;
    std::vector<TTableState> FTables;
    TStep FStep;
    bool FDeferLog = false;
    std::string FLogTable;           // where the kept log rows go
    std::vector<TLogRow> FLog;       // log rows of kept steps, not yet written
    std::optional<TLogRow> FStepLog; // the log row of the step under way
    // Log rows written inside a savepoint (a step's): they are the transaction's once the
    // step is kept, and kept again if its savepoint was rolled back instead.
    std::vector<TLogRow> FLogInStep;
    // The statement of the last batch of log rows written: its text and its parameters, for
    // as many rows into that table.
    struct TLogBatch {
        std::string Table;
        std::size_t Rows = 0;
        std::string Sql;
        dac::ParamList Params;
    };
    TLogBatch FLogBatch;
    bool FRolledBack = false;
    TGPValueReader FReader;
    // Whether a table's own triggers count its inserts and deletes, as of a version of the
    // schema; kept from transaction to transaction, by name, ASCII letters upper-cased.
    struct TCountTriggers {
        int64_t SchemaVersion = -1;
        bool Inserts = false, Deletes = false;
    };
    std::unordered_map<std::string, TCountTriggers> FCountTriggers;
};

} // namespace qz
