#include "backends/geopackage/GPTransactionEdits.h"

#include "backends/geopackage/GPSchemaTemplates.h"
#include "platform/dac/Field.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/sqlite/SQLiteTriggers.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <algorithm>

namespace qz {

namespace {

bool Named(const std::vector<std::string>& Names, const std::string& Name) {
    return std::any_of(Names.begin(), Names.end(),
                       [&](const std::string& n) { return dac::SameText(n, Name); });
}

// Whether the trigger (as sqlite_master holds it) is a feature-count trigger of Table for writes
// of Kind: the standard's or GDAL's statement (the name compared as it is, or in lower case),
// under whatever name, and its literal naming Table as it compares it. A table renamed keeps
// its triggers' names and literals: such a trigger counts the rows under the old name.
bool CountsRowsOf(const std::string& Sql, const std::string& Table, dac::WriteKind Kind) {
    const dac::TriggerText text = dac::ReadTrigger(Sql);
    if (!text.understood || text.event != Kind || !dac::SameText(text.table, Table)) return false;
    const dac::SqlTokens tokens(Sql);
    std::size_t name = tokens.NextSignificant(0);
    for (int k = 0; k < 2 && name < tokens.Count(); ++k) name = tokens.NextSignificant(name + 1);
    std::optional<std::size_t> literal;
    for (std::size_t i = 0; i < tokens.Count(); ++i) {
        if (tokens[i].kind != dac::SqlTokenKind::String) continue;
        if (literal) return false;
        literal = i;
    }
    if (name >= tokens.Count() || !literal) return false;
    const std::optional<std::string> counted = dac::UnquoteLiteral(tokens.Text(*literal));
    if (!counted) return false;
    const bool insert = Kind == dac::WriteKind::Insert;
    const std::string head = "CREATE TRIGGER " + std::string(tokens.Text(name)) + " AFTER " +
                             (insert ? "INSERT" : "DELETE") + " ON " + GPQuoteIdent(Table) +
                             " BEGIN UPDATE gpkg_ogr_contents SET feature_count = feature_count " +
                             (insert ? "+" : "-") + " 1 WHERE ";
    const std::string given(tokens.Text(*literal));
    if (SameStatement(Sql, head + "table_name = " + given + "; END")) return *counted == Table;
    // SQLite's lower() folds ASCII letters only, as SameText compares them.
    if (SameStatement(Sql, head + "lower(table_name) = lower(" + given + "); END"))
        return dac::SameText(*counted, Table);
    return false;
}

void Widen(std::optional<GPBox>& Extent, const GPBox& Box) {
    if (!Extent) {
        Extent = Box;
        return;
    }
    Extent->XMin = std::min(Extent->XMin, Box.XMin);
    Extent->YMin = std::min(Extent->YMin, Box.YMin);
    Extent->XMax = std::max(Extent->XMax, Box.XMax);
    Extent->YMax = std::max(Extent->YMax, Box.YMax);
}

} // namespace

TGPTransactionEdits::TGPTransactionEdits(dac::SQLiteConnection& Connection) : FConnection(Connection) {}

TGPTransactionEdits::~TGPTransactionEdits() {
    if (FConnection.Connected()) sqlite3_rollback_hook(FConnection.Handle(), nullptr, nullptr);
}

void TGPTransactionEdits::Attach() {
    Forget();
    sqlite3_rollback_hook(FConnection.Handle(), &TGPTransactionEdits::RollbackHook, this);
}

void TGPTransactionEdits::RollbackHook(void* Self) {
    // The rollback restored every trigger the transaction dropped and every count it wrote.
    // Noted only: the hook may run inside one of our own statements.
    static_cast<TGPTransactionEdits*>(Self)->FRolledBack = true;
}

void TGPTransactionEdits::Forget() noexcept {
    FTables.clear();
    FStep = TStep();
    FDeferLog = false;
    FLog.clear();
    FStepLog.reset();
    FLogInStep.clear();
    FRolledBack = false;
}

void TGPTransactionEdits::Resync() noexcept {
    if (FRolledBack) Forget();
}

TGPTransactionEdits::TTableState& TGPTransactionEdits::StateOf(const TTable& Table) {
    for (TTableState& state : FTables)
        if (dac::SameText(state.Name, Table.Name)) return state;
    TTableState& state = FTables.emplace_back();
    state.Name = Table.Name;
    state.Key = Table.Key;
    state.GeometryColumns = Table.GeometryColumns;
    return state;
}

void TGPTransactionEdits::BeforeWrite(const TTable& Table, dac::WriteKind Kind, bool ManyInserts,
                                      const std::vector<std::string>& LogTables,
                                      const std::function<bool(const std::string&)>& Holds) {
    // Whatever was suspended went with a transaction SQLite ended by itself.
    Resync();
    if (!FConnection.InTransaction()) Forget();
    FDeferLog = false;
    FStepLog.reset();
    // Outside the step's savepoint, so that a failing step takes none of the rows before it.
    if (FLog.size() >= kLogRowsPerStatement || !FLogInStep.empty()) WriteLog();
    if (std::any_of(FTables.begin(), FTables.end(), [&](const TTableState& s) {
            return IsSuspended(s) && !dac::SameText(s.Name, Table.Name);
        })) {
        // Another table's inserts would miss their index rows and count if this write's
        // triggers inserted into it.
        const dac::WriteEffects effects = FConnection.DescribeWrite(GPQuoteIdent(Table.Name), Kind);
        for (TTableState& state : FTables)
            if (IsSuspended(state) && !dac::SameText(state.Name, Table.Name) &&
                (!effects.known || Named(effects.tablesWritten, state.Name)))
                SettleTable(state);
    }
    TTableState& state = StateOf(Table);
    if (Kind != dac::WriteKind::Insert) {
        // Its triggers change the tree: the entries of the rows inserted go in first.
        WriteIndexes(state);
        WriteLog();
        return;
    }
    // A bound on the memory the entries take.
    std::size_t kept = 0;
    for (const TIndex& index : state.Indexes) kept += index.Pending.size();
    if (kept >= (std::size_t{1} << 20)) WriteIndexes(state);
    if (!state.Looked && ManyInserts) Suspend(state, LogTables);
    if (IsSuspended(state)) {
        bool holds = state.Indexes.empty() || Holds(state.Key);
        for (const TIndex& index : state.Indexes) holds = holds && Holds(index.Column);
        if (!holds) SettleTable(state);
    }
    FDeferLog = ManyInserts && !LogTables.empty() && !LogTables.front().empty() && LogQuiet(Table, LogTables);
    // A trigger of this write might read the log: it sees every row before it.
    if (!FDeferLog) WriteLog();
}

bool TGPTransactionEdits::LogQuiet(const TTable& Table, const std::vector<std::string>& LogTables) {
    const dac::WriteEffects insert =
        FConnection.DescribeWrite(GPQuoteIdent(Table.Name), dac::WriteKind::Insert);
    if (!insert.known || insert.triggered) return false;
    for (const std::string& log : LogTables) {
        if (log.empty()) continue;
        // A table the store lacks is not known to it either.
        const dac::WriteEffects logged = FConnection.DescribeWrite(GPQuoteIdent(log), dac::WriteKind::Insert);
        if (!logged.known || logged.triggered) return false;
    }
    return true;
}

void RequireLogRows(const std::string& LogTable, int64_t Asked, int64_t Written) {
    if (Written == Asked) return;
    throw Exception("Das Änderungsprotokoll " + LogTable + " nahm von " + std::to_string(Asked) + " Zeilen " +
                    std::to_string(Written) + " auf (eine Regel der Datei verwirft sie): die Änderung wird " +
                    "ohne ihre Protokollzeilen nicht gespeichert");
}

void TGPTransactionEdits::KeepLogRow(const std::string& LogTable, TLogRow Row) {
    if (!dac::SameText(FLogTable, LogTable)) {
        WriteLog();
        FLogTable = LogTable;
    }
    // Room now, so that keeping the row once the step holds cannot fail.
    if (FLog.capacity() == FLog.size())
        FLog.reserve(std::max<std::size_t>(kLogRowsPerStatement, 2 * FLog.size()));
    FStepLog = std::move(Row);
    FDeferLog = false;
}

void TGPTransactionEdits::WriteLog() {
    Resync();
    if (!FLogInStep.empty() && !FConnection.InSavepoint()) {
        // Written inside a step that was not kept: its savepoint took them back.
        FLog.insert(FLog.begin(), std::make_move_iterator(FLogInStep.begin()),
                    std::make_move_iterator(FLogInStep.end()));
        FLogInStep.clear();
    }
    if (FLog.empty()) return;
    std::size_t done = 0;
    while (done < FLog.size()) {
        const std::size_t n = std::min(kLogRowsPerStatement, FLog.size() - done);
        // Bound in order: a statement of many rows would spend more time finding its
        // parameters by name than writing them. Its text and parameters are made once for
        // the batches of that many rows; only the values change.
        if (FLogBatch.Rows != n || FLogBatch.Table != FLogTable) {
            FLogBatch = TLogBatch();
            FLogBatch.Sql = "INSERT INTO " + GPQuoteIdent(FLogTable) +
                            " (Type,ModifiedTableId,SESSIONID,ModifiedDate,KeyValue1) VALUES ";
            for (std::size_t i = 0; i < n; ++i) {
                FLogBatch.Sql += i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)";
                for (dac::FieldKind kind :
                     {dac::FieldKind::Integer, dac::FieldKind::Integer, dac::FieldKind::Integer,
                      dac::FieldKind::String, dac::FieldKind::String})
                    FLogBatch.Params.CreateParam("", kind);
            }
            FLogBatch.Table = FLogTable;
            FLogBatch.Rows = n;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const TLogRow& row = FLog[done + i];
            FLogBatch.Params.Items(5 * i).SetAsInteger(row.Typ);
            FLogBatch.Params.Items(5 * i + 1).SetAsInteger(row.TableID);
            FLogBatch.Params.Items(5 * i + 2).SetAsInteger(row.Session);
            FLogBatch.Params.Items(5 * i + 3).SetAsString(row.At);
            FLogBatch.Params.Items(5 * i + 4).SetAsString(row.Key);
        }
        FConnection.ExecSQL(FLogBatch.Sql, FLogBatch.Params);
        RequireLogRows(FLogTable, static_cast<int64_t>(n), FConnection.RowsAffected());
        done += n;
    }
    if (FConnection.InSavepoint())
        FLogInStep.insert(FLogInStep.end(), std::make_move_iterator(FLog.begin()),
                          std::make_move_iterator(FLog.end()));
    FLog.clear();
}

void TGPTransactionEdits::Suspend(TTableState& State, const std::vector<std::string>& LogTables) {
    State.Looked = true;
    // Only where nothing but the suspended triggers sees an insert's side effects: the row
    // stays as written, no other insert trigger of the table (it might read the index or the
    // count), no trigger on the log tables our own inserts write.
    const dac::WriteEffects insert =
        FConnection.DescribeWrite(GPQuoteIdent(State.Name), dac::WriteKind::Insert);
    if (!insert.known || insert.rowMayChange) return;
    for (const std::string& log : LogTables) {
        if (log.empty() || !FConnection.HasTable(log)) continue;
        const dac::WriteEffects logged = FConnection.DescribeWrite(GPQuoteIdent(log), dac::WriteKind::Insert);
        if (!logged.known || logged.triggered) return;
    }
    // The count is written once instead of by every row: only where no trigger watches it.
    const bool countable = [&] {
        if (!FConnection.HasTable("gpkg_ogr_contents")) return false;
        const dac::WriteEffects counted =
            FConnection.DescribeWrite(GPQuoteIdent("gpkg_ogr_contents"), dac::WriteKind::Update);
        return counted.known && !counted.triggered;
    }();

    struct Trigger {
        std::string name, sql;
        std::optional<TIndex> index;
        bool count = false, lower = false;
        std::string on;
    };
    std::vector<Trigger> triggers;
    {
        dac::ParamList params;
        params.CreateParam("t").SetAsString(State.Name);
        auto rows = FConnection.Execute("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND "
                                        "tbl_name = :t COLLATE NOCASE ORDER BY rowid",
                                        params);
        struct Pair : dac::RowSink {
            std::vector<std::string> values;
            void PutNull() override { values.emplace_back(); }
            void PutInt(int64_t) override { values.emplace_back(); }
            void PutFloat(double) override { values.emplace_back(); }
            void PutText(std::string_view v) override { values.emplace_back(v); }
            void PutBytes(std::string_view) override { values.emplace_back(); }
            void PutObject(std::shared_ptr<dac::ObjectValue>) override { values.emplace_back(); }
        };
        while (rows->Next()) {
            Pair pair;
            rows->ReadRow(pair);
            triggers.push_back({pair.values.at(0), pair.values.at(1), std::nullopt, false, false, {}});
        }
    }
    for (Trigger& trigger : triggers) {
        const dac::TriggerText text = dac::ReadTrigger(trigger.sql);
        if (!text.understood) return;
        if (text.event != dac::WriteKind::Insert) continue;
        trigger.on = text.table;
        trigger.count =
            SameStatement(trigger.sql, ExpandTemplate(GPTemplate::InsertFeatureCount, text.table, "", ""));
        trigger.lower =
            !trigger.count && SameStatement(trigger.sql, ExpandTemplate(GPTemplate::InsertFeatureCountLower,
                                                                        text.table, "", ""));
        if (!State.Key.empty())
            for (const std::string& column : State.GeometryColumns) {
                const std::string rtree = "rtree_" + text.table + "_" + column;
                if (SameStatement(trigger.sql,
                                  ExpandTemplate(GPTemplate::InsertTrigger, text.table, State.Key, column)) &&
                    FConnection.HasTable(rtree))
                    trigger.index = TIndex{column, rtree, {}};
            }
        // An insert trigger of the table's own stays, and with it all the others.
        if (!trigger.count && !trigger.lower && !trigger.index) return;
    }
    for (const Trigger& trigger : triggers) {
        if (!trigger.index && !((trigger.count || trigger.lower) && countable)) continue;
        FConnection.ExecSQL("DROP TRIGGER " + GPQuoteIdent(trigger.name));
        State.Suspended.emplace_back(trigger.name, trigger.sql);
        if (trigger.index) State.Indexes.push_back(*trigger.index);
        if (trigger.count || trigger.lower) {
            State.Counting = true;
            State.CountByLower = trigger.lower;
            State.CountName = trigger.on;
        }
    }
}

void TGPTransactionEdits::Written(const TTable& Table, dac::WriteKind Kind,
                                  const std::function<const dac::Field*(const std::string&)>& Value) {
    Resync();
    FDeferLog = false;
    TTableState& state = StateOf(Table);
    FStep = TStep();
    FStep.Table = static_cast<std::size_t>(&state - FTables.data());
    FStep.Inserted = Kind == dac::WriteKind::Insert && state.Counting;
    if (!FStep.Inserted && Kind != dac::WriteKind::Update && !FileCounts(state, Kind))
        FStep.Uncounted = Kind == dac::WriteKind::Insert ? 1 : -1;
    if (Kind == dac::WriteKind::Delete) {
        FStep.Pending = true;
        return;
    }
    std::optional<int64_t> key;
    if (Kind == dac::WriteKind::Insert && !state.Indexes.empty()) {
        const dac::Field* field = Value(state.Key);
        if (!field || field->IsNull())
            throw Exception("Die neue Zeile von " + state.Name + " hat keinen Schlüssel");
        key = field->AsLargeInt();
    }
    for (const std::string& column : state.GeometryColumns) {
        const dac::Field* field = Value(column);
        if (!field || field->IsNull()) continue;
        const std::optional<GPBox> box = FReader.Extent(field->BytesView());
        if (!box) continue;
        Widen(FStep.Extent, *box);
        if (!key) continue;
        for (std::size_t i = 0; i < state.Indexes.size(); ++i) {
            if (!dac::SameText(state.Indexes[i].Column, column)) continue;
            // Room now, so that keeping the entry once the step holds cannot fail.
            std::vector<GPRTreeEntry>& pending = state.Indexes[i].Pending;
            if (pending.capacity() == pending.size())
                pending.reserve(std::max<std::size_t>(64, 2 * pending.size()));
            FStep.Entries.emplace_back(i, GPRTreeEntry{*key, *box});
        }
    }
    FStep.Pending = true;
}

void TGPTransactionEdits::Kept() noexcept {
    Resync();
    FDeferLog = false;
    // KeepLogRow made room for it.
    FLogInStep.clear();
    if (FStepLog) FLog.push_back(std::move(*FStepLog));
    FStepLog.reset();
    if (!FStep.Pending || FStep.Table >= FTables.size()) return;
    TTableState& state = FTables[FStep.Table];
    state.Changed = true;
    if (FStep.Extent) Widen(state.Extent, *FStep.Extent);
    if (FStep.Inserted) ++state.Inserted;
    state.Uncounted += FStep.Uncounted;
    // Written made room for them.
    for (const auto& [index, entry] : FStep.Entries) state.Indexes[index].Pending.push_back(entry);
    FStep = TStep();
}

bool TGPTransactionEdits::FileCounts(TTableState& State, dac::WriteKind Kind) {
    std::optional<bool>& counts =
        Kind == dac::WriteKind::Insert ? State.FileCountsInserts : State.FileCountsDeletes;
    if (!counts) {
        if (!FConnection.HasTable("gpkg_ogr_contents")) {
            counts = true;
        } else {
            const dac::WriteEffects effects = FConnection.DescribeWrite(GPQuoteIdent(State.Name), Kind);
            // A trigger that writes the count may count another table's rows (one renamed, or
            // copied with its triggers): only a count trigger of this table is trusted.
            counts = !effects.known ||
                     (Named(effects.tablesWritten, "gpkg_ogr_contents") && CountTriggerOf(State.Name, Kind));
        }
    }
    return *counts;
}

bool TGPTransactionEdits::CountTriggerOf(const std::string& Table, dac::WriteKind Kind) {
    // The data server's own questions, not the client's: not in the statement log. The
    // triggers are read again only when the schema changed since, not for every transaction.
    struct Row : dac::RowSink {
        std::string text;
        int64_t number = -1;
        void PutNull() override {}
        void PutInt(int64_t v) override { number = v; }
        void PutFloat(double) override {}
        void PutText(std::string_view v) override { text = v; }
        void PutBytes(std::string_view) override {}
        void PutObject(std::shared_ptr<dac::ObjectValue>) override {}
    };
    Row version;
    {
        auto rows = FConnection.ExecuteUnlogged("PRAGMA main.schema_version", {});
        if (rows->Next()) rows->ReadRow(version);
    }
    // As SQLite finds a table: ASCII letters without regard to case.
    std::string key = Table;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    TCountTriggers& known = FCountTriggers[key];
    if (known.SchemaVersion != version.number || version.number < 0) {
        known = TCountTriggers();
        known.SchemaVersion = version.number;
        dac::ParamList params;
        params.CreateParam("t").SetAsString(Table);
        auto rows = FConnection.ExecuteUnlogged(
            "SELECT sql FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = :t COLLATE NOCASE",
            params);
        while (rows->Next()) {
            Row sql;
            rows->ReadRow(sql);
            known.Inserts = known.Inserts || CountsRowsOf(sql.text, Table, dac::WriteKind::Insert);
            known.Deletes = known.Deletes || CountsRowsOf(sql.text, Table, dac::WriteKind::Delete);
        }
    }
    return Kind == dac::WriteKind::Insert ? known.Inserts : known.Deletes;
}

int64_t TGPTransactionEdits::PendingInserts(const std::string& Table) const {
    if (FRolledBack) return 0;
    for (const TTableState& state : FTables)
        if (dac::SameText(state.Name, Table)) return state.Inserted + state.Uncounted;
    return 0;
}

void TGPTransactionEdits::WriteIndexes(TTableState& State) {
    for (TIndex& index : State.Indexes) {
        GPWriteRTree(FConnection, index.RTree, index.Pending);
        index.Pending.clear();
    }
}

void TGPTransactionEdits::WriteIndexes() {
    Resync();
    // What reads a tree may read the log too.
    WriteLog();
    for (TTableState& state : FTables) WriteIndexes(state);
}

void TGPTransactionEdits::SettleTable(TTableState& State) {
    WriteIndexes(State);
    if (State.Inserted != 0) {
        dac::ParamList params;
        params.CreateParam("n").SetAsLargeInt(State.Inserted);
        params.CreateParam("t").SetAsString(State.CountName);
        // As the suspended trigger compared the name.
        FConnection.ExecSQL(State.CountByLower
                                ? "UPDATE gpkg_ogr_contents SET feature_count = feature_count + :n "
                                  "WHERE lower(table_name) = lower(:t)"
                                : "UPDATE gpkg_ogr_contents SET feature_count = feature_count + :n "
                                  "WHERE table_name = :t",
                            params);
        State.Inserted = 0;
    }
    if (State.Uncounted != 0) {
        dac::ParamList params;
        params.CreateParam("n").SetAsLargeInt(State.Uncounted);
        params.CreateParam("t").SetAsString(State.Name);
        // As GDAL names the layer there. An unknown count (NULL) stays unknown.
        FConnection.ExecSQL("UPDATE gpkg_ogr_contents SET feature_count = feature_count + :n "
                            "WHERE lower(table_name) = lower(:t)",
                            params);
        State.Uncounted = 0;
    }
    // Made again in the order they were made, each from the statement the file held.
    while (!State.Suspended.empty()) {
        FConnection.ExecSQL(State.Suspended.front().second);
        State.Suspended.erase(State.Suspended.begin());
    }
    State.Indexes.clear();
    State.Counting = false;
}

std::optional<GPBox> TGPTransactionEdits::IndexedExtent(const TTableState& State, const std::string& Column) {
    // The tree is the layer's only where the standard's triggers keep it and it holds an
    // entry for every stored value: else the values are read.
    const std::string rtree = "rtree_" + State.Name + "_" + Column;
    if (State.Key.empty() || !FConnection.HasTable(rtree)) return std::nullopt;
    const std::string tree = GPQuoteIdent(rtree), table = GPQuoteIdent(State.Name),
                      column = GPQuoteIdent(Column);
    {
        dac::Query kept(FConnection);
        kept.SQL().SetText(
            "SELECT (SELECT count(*) FROM main.sqlite_master WHERE type = 'trigger' AND name IN "
            "(:i, :d)), (SELECT count(*) FROM " +
            tree + "), (SELECT count(*) FROM " + table + " WHERE " + column + " IS NOT NULL)");
        kept.ParamByName("i").SetAsString(rtree + "_insert");
        kept.ParamByName("d").SetAsString(rtree + "_delete");
        kept.Open();
        if (kept.Fields(0).AsLargeInt() != 2 || kept.Fields(1).AsLargeInt() != kept.Fields(2).AsLargeInt())
            return std::nullopt;
    }
    // The tree's boxes are the values' rounded outwards to 32-bit floats, and the rounding
    // keeps their order: the value lying furthest out on a side is among the entries lying
    // furthest out on it, and only those are read, exactly.
    dac::Query bounds(FConnection);
    bounds.SQL().SetText("SELECT min(minx), min(miny), max(maxx), max(maxy) FROM " + tree);
    bounds.Open();
    if (bounds.Fields(0).IsNull()) return std::nullopt;
    dac::Query outer(FConnection);
    // As bytes, whatever type the column declares.
    outer.SQL().SetText("SELECT CAST(" + column + " AS BLOB) FROM " + table + " WHERE " +
                        GPQuoteIdent(State.Key) + " IN (SELECT id FROM " + tree +
                        " WHERE minx <= :x0 UNION SELECT id FROM " + tree +
                        " WHERE miny <= :y0 UNION SELECT id FROM " + tree +
                        " WHERE maxx >= :x1 UNION SELECT id FROM " + tree + " WHERE maxy >= :y1)");
    outer.ParamByName("x0").SetAsFloat(bounds.Fields(0).AsFloat());
    outer.ParamByName("y0").SetAsFloat(bounds.Fields(1).AsFloat());
    outer.ParamByName("x1").SetAsFloat(bounds.Fields(2).AsFloat());
    outer.ParamByName("y1").SetAsFloat(bounds.Fields(3).AsFloat());
    outer.Open();
    std::optional<GPBox> extent;
    for (; !outer.Eof(); outer.Next())
        if (!outer.Fields(0).IsNull())
            if (const std::optional<GPBox> box = FReader.Extent(outer.Fields(0).AsBytes()))
                Widen(extent, *box);
    return extent;
}

std::optional<GPBox> TGPTransactionEdits::LayerExtent(const TTableState& State) {
    std::optional<GPBox> extent;
    for (const std::string& column : State.GeometryColumns) {
        std::optional<GPBox> box = IndexedExtent(State, column);
        if (!box) {
            // Every value through our decoder, as the trigger functions read it.
            dac::Query values(FConnection);
            values.SQL().SetText("SELECT CAST(" + GPQuoteIdent(column) + " AS BLOB) FROM " +
                                 GPQuoteIdent(State.Name) + " WHERE " + GPQuoteIdent(column) +
                                 " IS NOT NULL");
            values.Open();
            for (; !values.Eof(); values.Next())
                if (const std::optional<GPBox> one = FReader.Extent(values.Fields(0).AsBytes()))
                    Widen(box, *one);
        }
        if (box) Widen(extent, *box);
    }
    return extent;
}

void TGPTransactionEdits::WriteCatalogue(TTableState& State) {
    if (!State.Changed) return;
    if (FConnection.HasTable("gpkg_contents")) {
        const auto write = [&](const std::optional<GPBox>& Extent, const char* Assign,
                               const char* Condition) {
            dac::ParamList params;
            params.CreateParam("t").SetAsString(State.Name);
            std::string sql = "UPDATE gpkg_contents SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";
            if (Extent) {
                params.CreateParam("x0").SetAsFloat(Extent->XMin);
                params.CreateParam("y0").SetAsFloat(Extent->YMin);
                params.CreateParam("x1").SetAsFloat(Extent->XMax);
                params.CreateParam("y1").SetAsFloat(Extent->YMax);
                sql += Assign;
            }
            FConnection.ExecSQL(sql + " WHERE lower(table_name) = lower(:t)" + Condition, params);
            return FConnection.RowsAffected();
        };
        // A known extent widens to the rows written. One the catalogue does not know (NULL:
        // allowed, and GDAL's own edits then write the layer's) becomes the whole layer's,
        // never the box of the rows this transaction wrote; a layer without a geometry leaves
        // it unknown.
        if (write(
                State.Extent,
                ", min_x = min(min_x, :x0), min_y = min(min_y, :y0), max_x = max(max_x, :x1), "
                "max_y = max(max_y, :y1)",
                " AND min_x IS NOT NULL AND min_y IS NOT NULL AND max_x IS NOT NULL AND max_y IS NOT NULL") ==
            0)
            write(LayerExtent(State), ", min_x = :x0, min_y = :y0, max_x = :x1, max_y = :y1", "");
    }
    State.Changed = false;
    State.Extent.reset();
}

void TGPTransactionEdits::Settle(bool Catalogue) {
    Resync();
    WriteLog();
    for (TTableState& state : FTables) {
        SettleTable(state);
        if (Catalogue) WriteCatalogue(state);
    }
}

} // namespace qz
