#include "platform/dac/Query.h"

#include "platform/dac/values/DateText.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <unordered_map>

namespace qz::dac {

namespace {

// One row of a cursor as values.
class RowCollector : public RowSink {
public:
    std::vector<DbValue> values;
    void PutNull() override { values.emplace_back(); }
    void PutInt(int64_t v) override { values.push_back(DbValue::Int(v)); }
    void PutFloat(double v) override { values.push_back(DbValue::Float(v)); }
    void PutText(std::string_view v) override { values.push_back(DbValue::Text(std::string(v))); }
    void PutBytes(std::string_view v) override { values.push_back(DbValue::Bytes(std::string(v))); }
    void PutObject(std::shared_ptr<ObjectValue> v) override {
        values.push_back(DbValue::Object(std::move(v)));
    }
};

std::string Unqualified(std::string_view name) {
    return SplitQualifiedName(name).back();
}

constexpr const char* kPostSavepoint = "qz_dac_post";

} // namespace

Query::~Query() = default;

ParamList& Query::Params() {
    SyncParams();
    return params_;
}

void Query::SyncParams() {
    std::string text = sql_.Text();
    if (text == scannedText_) return;
    params_.Rebuild(ScanParamNames(text));
    scannedText_ = std::move(text);
}

void Query::Prepare() {
    SyncParams();
    const std::string text = sql_.Text();
    conn_->Prepare(text);
    preparedText_ = text;
}

bool Query::Prepared() const {
    return preparedText_ && *preparedText_ == sql_.Text();
}

void Query::SetUpdatingTable(std::string table) {
    if (!table.empty()) SplitQualifiedName(table); // refuses a name that is not all parts
    updatingTable_ = std::move(table);
}

void Query::MapField(std::string name, FieldKind kind) {
    for (auto& [n, k] : fieldKinds_)
        if (SameText(n, name)) {
            k = kind;
            return;
        }
    fieldKinds_.emplace_back(std::move(name), kind);
}

std::unique_ptr<Cursor> Query::OpenCursor() {
    SyncParams();
    return conn_->Execute(sql_.Text(), params_);
}

void Query::DrainCursor(Cursor& cursor) {
    while (cursor.Next()) {
    }
    rowsAffected_ = conn_->RowsAffected();
}

void Query::ExecSQL() {
    SyncParams();
    if (MasterSource()) FillParamsFromMaster();
    auto cursor = OpenCursor();
    DrainCursor(*cursor);
}

void Query::InternalOpen() {
    defaults_.clear();
    writeBack_.reset();
    SyncParams();
    if (MasterSource()) FillParamsFromMaster();
    auto cursor = OpenCursor();
    const bool have = cursor->Next();
    std::vector<FieldDef> defs;
    for (const ColumnInfo& c : cursor->Columns()) {
        FieldDef d;
        d.name = c.name;
        for (int n = 1; std::any_of(defs.begin(), defs.end(),
                                    [&](const FieldDef& x) { return SameText(x.name, d.name); });
             ++n)
            d.name = c.name + "_" + std::to_string(n);
        d.kind = c.kind;
        d.size = c.size;
        for (auto& [name, kind] : fieldKinds_)
            if (SameText(name, c.name)) d.kind = kind;
        d.originSchema = c.originSchema;
        d.originTable = c.originTable;
        d.originColumn = c.originColumn;
        d.primaryKey = c.primaryKey;
        d.rowIdAlias = c.rowIdAlias;
        d.generated = c.generated;
        d.readOnly = c.generated;
        defs.push_back(std::move(d));
    }
    DefineFields(std::move(defs));
    ResetRows();
    if (Options().uniDirectional) {
        StreamRows(std::move(cursor), have);
    } else if (const std::optional<std::size_t> key = StreamKeyColumn(*cursor)) {
        streamBody_ = std::string(StatementBody(sql_.Text()));
        streamParams_ = params_;
        streamKeyColumn_ = *key;
        readAgainSql_ = "SELECT * FROM (" + streamBody_ + ") WHERE " +
                        QuoteIdentifier(Fields(*key).FieldName()) + " IN (";
        for (std::size_t i = 1; i <= kReadAgainBatch; ++i)
            readAgainSql_ += (i > 1 ? ", :qz_key" : ":qz_key") + std::to_string(i);
        readAgainSql_ += ")";
        StreamRowsByKey(std::move(cursor), have, *key);
    } else if (StreamsByPosition(*cursor)) {
        streamBody_ = std::string(StatementBody(sql_.Text()));
        streamParams_ = params_;
        readAgainSql_.clear();
        StreamRowsByPosition(std::move(cursor), have);
    } else {
        LoadRows(*cursor, have);
    }
}

namespace {

// The table the statement reads when its FROM part names one table, with or without an alias
// (its name as stored, without schema or quotes); empty for any other statement.
std::string TheOneTable(std::string_view sql) {
    SelectClauses c;
    try {
        c = FindSelectClauses(sql);
    } catch (const Exception&) {
        return {};
    }
    if (!c.select.Present() || !c.from.Present() || c.groupBy.Present() || c.having.Present() ||
        c.compound != SqlClause::npos || !TrimSql(sql.substr(0, c.select.keyword)).empty())
        return {};
    const SqlTokens from(c.from.Of(sql));
    const auto isName = [&](std::size_t k) {
        return k < from.Count() &&
               (from[k].kind == SqlTokenKind::Word || from[k].kind == SqlTokenKind::QuotedName) &&
               from[k].terminated;
    };
    std::size_t i = from.NextSignificant(0);
    if (!isName(i)) return {};
    std::string table = UnquoteName(from.Text(i));
    for (i = from.NextSignificant(i + 1); i < from.Count() && from.IsOperator(i, ".");
         i = from.NextSignificant(i + 1)) {
        i = from.NextSignificant(i + 1);
        if (!isName(i)) return {};
        table = UnquoteName(from.Text(i));
    }
    if (i < from.Count() && from.IsWord(i, "AS")) i = from.NextSignificant(i + 1);
    if (i < from.Count()) {
        // An alias, unless it is a word that begins a join or another clause.
        static constexpr const char* kNotAlias[] = {"JOIN",  "NATURAL", "LEFT",    "RIGHT", "FULL", "INNER",
                                                    "CROSS", "OUTER",   "INDEXED", "NOT",   "ON",   "USING"};
        for (const char* w : kNotAlias)
            if (from.IsWord(i, w)) return {};
        if (!isName(i)) return {};
        i = from.NextSignificant(i + 1);
    }
    return i == from.Count() ? table : std::string();
}

} // namespace

std::optional<std::size_t> Query::StreamKeyColumn(Cursor& cursor) {
    if (!conn_->StreamsRows() || !cursor.ViewsInPlace()) return std::nullopt;
    if (Filtered() && !Filter().empty()) return std::nullopt;
    const std::string table = TheOneTable(sql_.Text());
    if (table.empty()) return std::nullopt;
    std::vector<std::size_t> keys;
    try {
        keys = KeyFieldIndexes();
    } catch (const Exception&) {
        return std::nullopt; // KeyFields names no field: FindKey will say so
    }
    if (keys.size() != 1) return std::nullopt;
    const FieldDef& key = Fields(keys[0]).Def();
    // A view names the rows of the tables under it, not its own: only the table read is asked.
    if (!key.rowIdAlias || !IsIntegerKind(key.kind) || !SameText(key.originTable, table)) return std::nullopt;
    // The narrowing statement names the column as the statement's result does, once.
    const std::vector<ColumnInfo>& columns = cursor.Columns();
    if (keys[0] >= columns.size() || columns[keys[0]].name != key.name) return std::nullopt;
    if (std::count_if(columns.begin(), columns.end(),
                      [&](const ColumnInfo& c) { return SameText(c.name, key.name); }) != 1)
        return std::nullopt;
    if (!conn_->IsRowIdColumn(key.originSchema, key.originTable, key.originColumn)) return std::nullopt;
    return keys[0];
}

bool Query::StreamsByPosition(Cursor& cursor) const {
    return streamsByPosition_ && ReadOnly() && conn_->StreamsRows() && cursor.ViewsInPlace() &&
           !(Filtered() && !Filter().empty());
}

std::vector<std::vector<DbValue>> Query::ReadPlacesAgain(const std::vector<int64_t>& places) {
    if (!spillFailed_) {
        try {
            return ReadPlacesSpilled(places);
        } catch (const ESpillFailed&) {
            spillFailed_ = true;
            spillCursor_.reset();
            spill_.reset();
        }
    }
    std::vector<std::vector<DbValue>> rows(places.size());
    std::unordered_map<int64_t, std::size_t> slot;
    slot.reserve(places.size());
    int64_t last = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        slot.emplace(places[i], i);
        last = std::max(last, places[i]);
    }
    auto cursor = conn_->ExecuteUnlogged(streamBody_, streamParams_);
    // Only the rows asked for are read; the steps to them read nothing.
    for (int64_t place = 1; place <= last && cursor->Next(); ++place) {
        const auto it = slot.find(place);
        if (it == slot.end()) continue;
        RowCollector row;
        cursor->ReadRow(row);
        if (row.values.size() != FieldCount()) continue;
        for (std::size_t c = 0; c < row.values.size(); ++c)
            row.values[c] = NormaliseForKind(std::move(row.values[c]), Fields(c).DataType());
        rows[it->second] = std::move(row.values);
    }
    return rows;
}

std::vector<std::vector<DbValue>> Query::ReadPlacesSpilled(const std::vector<int64_t>& places) {
    if (places.empty()) return {};
    const auto [low, high] = std::minmax_element(places.begin(), places.end());
    // Made anew from the first row when a row before it, or (when it began after the first)
    // one past it, is asked for.
    const bool anew = spill_ && (*low < spill_->First() || (spill_->First() > 1 && *high > spill_->Last()));
    if (!spill_ || anew) {
        // While the dataset's cursor is open a row read again lies behind it (a move back, a
        // bookmark): the rows are written from the first on, as a walk back will want them.
        // Once it has ended, the first row read again is mostly the one it ran off, the last:
        // only the rows asked for are written, not every row of a read that ends there.
        const int64_t first = !spill_ && !CursorOpen() ? *low : 1;
        spillCursor_.reset();
        spillEnded_ = false;
        spill_.reset();
        spill_ = std::make_unique<RowSpill>(first);
    }
    if (*high > spill_->Last() && !spillEnded_) ExtendSpill(*high);
    std::vector<std::vector<DbValue>> rows = spill_->Read(places, FieldKinds());
    if (!CursorOpen()) spillCursor_.reset();
    return rows;
}

void Query::ExtendSpill(int64_t last) {
    if (!spillCursor_) {
        // A run anew passes the rows written first: it goes at least as far again.
        const int64_t passed = spill_->Last();
        last = std::max(last, std::min(RowsFetched(), passed + spill_->Count()));
        std::unique_ptr<Cursor> run = conn_->ExecuteUnlogged(streamBody_, streamParams_);
        for (int64_t place = 1; place <= passed; ++place)
            if (!run->Next()) {
                spillEnded_ = true; // fewer rows than before: those past its end are gone
                return;
            }
        spillCursor_ = std::move(run);
        // A writer of this process waiting for the store: the run ends, and goes again when needed.
        spillCursor_->WhenAskedToLetGo([this] { spillCursor_.reset(); });
    }
    try {
        while (spill_->Last() < last) {
            if (!spillCursor_->Next()) {
                spillCursor_.reset();
                spillEnded_ = true;
                return;
            }
            spill_->Append(*spillCursor_);
        }
    } catch (...) {
        spillCursor_.reset(); // a run that failed goes no further
        throw;
    }
}

void Query::CursorEnded() {
    spillCursor_.reset();
    if (StreamedByPosition()) return;
    spill_.reset();
    spillEnded_ = spillFailed_ = false;
}

int64_t Query::FindPlaceOf(std::size_t column, int64_t value, int64_t below) {
    if (below <= 1 || column >= FieldCount()) return 0;
    auto cursor = conn_->ExecuteUnlogged(streamBody_, streamParams_);
    for (int64_t place = 1; place < below && cursor->Next(); ++place) {
        const CellView cell = cursor->View(column);
        if (cell.type == DbValue::Type::Int && cell.i == value) return place;
    }
    return 0;
}

std::vector<std::vector<DbValue>> Query::ReadRowsAgain(const std::vector<int64_t>& keys) {
    std::vector<std::vector<DbValue>> rows(keys.size());
    if (keys.empty()) return rows;
    if (StreamedByPosition()) return ReadPlacesAgain(keys);
    ParamList params = streamParams_;
    // Always the whole batch of parameters, so that the one statement is prepared once.
    for (std::size_t i = 0; i < kReadAgainBatch; ++i)
        params.CreateParam("qz_key" + std::to_string(i + 1), FieldKind::LargeInt)
            .SetStored(DbValue::Int(keys[std::min(i, keys.size() - 1)]));
    auto cursor = conn_->ExecuteUnlogged(readAgainSql_, params);
    std::unordered_map<int64_t, std::size_t> slot;
    slot.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) slot.emplace(keys[i], i);
    const std::size_t keyColumn = streamKeyColumn_;
    while (cursor->Next()) {
        RowCollector row;
        cursor->ReadRow(row);
        if (row.values.size() != FieldCount() || row.values[keyColumn].type() != DbValue::Type::Int) continue;
        const auto it = slot.find(row.values[keyColumn].IntValue());
        if (it == slot.end()) continue;
        for (std::size_t c = 0; c < row.values.size(); ++c)
            row.values[c] = NormaliseForKind(std::move(row.values[c]), Fields(c).DataType());
        rows[it->second] = std::move(row.values);
    }
    return rows;
}

int64_t Query::CountStatementRows() {
    // The ordering changes no count, and a statement without it is counted without sorting.
    std::string body = streamBody_;
    try {
        const SelectClauses c = FindSelectClauses(body);
        if (c.orderBy.Present() && !c.limit.Present())
            body = body.substr(0, c.orderBy.keyword) + body.substr(c.orderBy.end);
    } catch (const Exception&) {
    }
    auto cursor = conn_->ExecuteUnlogged("SELECT count(*) FROM (" + body + ")", streamParams_);
    if (!cursor->Next()) return -1;
    RowCollector row;
    cursor->ReadRow(row);
    while (cursor->Next()) {
    }
    return row.values.empty() || row.values[0].type() != DbValue::Type::Int ? -1 : row.values[0].IntValue();
}

// ---- writing rows back ----

std::string Query::TableOfUpdates() const {
    if (!updatingTable_.empty()) return updatingTable_;
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        const Field& f = const_cast<Query*>(this)->Fields(i);
        if (f.Def().originTable.empty()) continue;
        return (f.Def().originSchema.empty() ? std::string() : QuoteIdentifier(f.Def().originSchema) + ".") +
               QuoteIdentifier(f.Def().originTable);
    }
    throw Exception("Table to update is not defined");
}

bool Query::FieldInUpdatingTable(const Field& f, bool anyOrigin, std::string_view table) const {
    if (f.Def().originTable.empty()) return !anyOrigin; // a server answer without origins: by name
    return SameText(f.Def().originTable, table);
}

const Query::WriteBack& Query::Writer() const {
    if (writeBack_ && writeBack_->updatingTable == updatingTable_ && writeBack_->keyFields == KeyFields())
        return *writeBack_;
    auto* self = const_cast<Query*>(this);
    bool anyOrigin = false;
    for (std::size_t i = 0; i < FieldCount(); ++i)
        anyOrigin = anyOrigin || !self->Fields(i).Def().originTable.empty();
    std::vector<ColumnTarget> columns, keys;
    std::string target = TableOfUpdates();
    std::string table = Unqualified(target);
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        const Field& f = self->Fields(i);
        // The store computes a generated column: an INSERT or UPDATE naming it fails whole.
        if (f.Def().generated || !FieldInUpdatingTable(f, anyOrigin, table)) continue;
        columns.push_back(
            {i, f.Def().originColumn.empty() ? f.FieldName() : f.Def().originColumn, f.DataType()});
    }
    for (std::size_t k : KeyFieldIndexes()) {
        auto it =
            std::find_if(columns.begin(), columns.end(), [&](const ColumnTarget& c) { return c.field == k; });
        if (it != columns.end()) keys.push_back(*it);
    }
    writeBack_.emplace(WriteBack{updatingTable_, KeyFields(),
                                 UpdateSql(std::move(target), std::move(columns), std::move(keys)),
                                 std::move(table), anyOrigin});
    return *writeBack_;
}

template <class Fn> void Query::Atomically(Fn&& fn) {
    // Inside a savepoint its caller holds, a failure is undone by that caller with the rest of
    // its unit: a savepoint of the post's own would only cost the store a second journal.
    if (conn_->InSavepoint()) {
        fn();
        return;
    }
    conn_->Savepoint(kPostSavepoint);
    try {
        fn();
    } catch (...) {
        try {
            conn_->RollbackToSavepoint(kPostSavepoint);
        } catch (...) {
            // the store already undid the work; the first error is the one to report
        }
        throw;
    }
    conn_->ReleaseSavepoint(kPostSavepoint);
}

void Query::RunChange(const GeneratedStatement& st, bool strict) {
    auto cursor = conn_->Execute(st.sql, st.params);
    DrainCursor(*cursor);
    if (strict && rowsAffected_ != 1)
        throw Exception("Update failed. Found " + std::to_string(rowsAffected_) + " records");
}

void Query::ApplyInsert(std::vector<DbValue>& row, const std::vector<bool>& assigned) {
    const GeneratedStatement st = Generator().Insert(row, assigned);
    std::optional<std::size_t> identity;
    if (Options().queryIdentity) {
        for (std::size_t i = 0; i < FieldCount() && !identity; ++i)
            if (Fields(i).Def().rowIdAlias) identity = i;
        if (!identity) {
            auto keys = KeyFieldIndexes();
            if (keys.size() == 1 && IsIntegerKind(Fields(keys[0]).DataType())) identity = keys[0];
        }
    }
    const std::optional<std::size_t> numbered = identity && row[*identity].IsNull() ? identity : std::nullopt;
    const auto number = [&] {
        if (numbered) row[*numbered] = DbValue::Int(conn_->LastInsertId());
    };
    // A row the store keeps as written (no trigger or conflict clause may change or skip it)
    // is not read again, and its INSERT is then the post's only write: atomic by itself, it
    // needs no savepoint, which would cost every row a copy of each page it touches.
    if (!Options().refreshAfterInsert ||
        (readBackOnlyWhenChanged_ && StoreHoldsRow(WriteKind::Insert, row, assigned, numbered))) {
        RunChange(st, false);
        number();
        return;
    }
    Atomically([&] {
        RunChange(st, false);
        number();
        if (auto fresh = ReadRowAgain(row)) {
            // A trigger that skipped the row, or a conflict clause that ignored it.
            if (fresh->empty()) throw Exception("Insert failed. The table holds no row written");
            row = std::move(*fresh);
        }
    });
}

void Query::ApplyUpdate(const std::vector<DbValue>& oldRow, std::vector<DbValue>& row,
                        const std::vector<bool>& changed) {
    // A date set to the instant the row holds is no change: its stored text stays as another
    // writer wrote it (without a zone, with an offset), where writing it would give it our form.
    std::vector<bool> written = changed;
    for (std::size_t i = 0; i < written.size() && i < FieldCount(); ++i) {
        const FieldKind kind = Fields(i).DataType();
        if (!written[i] || !IsDateKind(kind) || row[i].type() != DbValue::Type::Float) continue;
        const DbValue held = NormaliseForKind(oldRow[i], kind);
        if (held.type() == DbValue::Type::Float && held.FloatValue() == row[i].FloatValue())
            written[i] = false;
    }
    const GeneratedStatement st = Generator().Update(oldRow, row, written);
    if (st.sql.empty()) return;
    Atomically([&] {
        RunChange(st, Options().strictUpdate);
        if (Options().refreshAfterUpdate && !(readBackOnlyWhenChanged_ && rowsAffected_ == 1 &&
                                              StoreHoldsRow(WriteKind::Update, row, written, std::nullopt))) {
            // A row gone meanwhile keeps what was written to it.
            if (auto fresh = ReadRowAgain(row); fresh && !fresh->empty()) row = std::move(*fresh);
        }
    });
}

bool Query::StoreHoldsRow(WriteKind kind, const std::vector<DbValue>& row, const std::vector<bool>& written,
                          std::optional<std::size_t> identity) {
    const WriteBack& writer = Writer();
    // The values as bound: a date as the text it is written in.
    std::vector<DbValue> bound(FieldCount());
    std::vector<WrittenValue> values;
    values.reserve(FieldCount());
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        const Field& f = Fields(i);
        // A value from another table or an expression is known only from a read, and so is
        // one the store computes from the row.
        if (f.Def().generated || !FieldInUpdatingTable(f, writer.anyOrigin, writer.table)) return false;
        if (identity && *identity == i) continue; // numbered by the store: what it holds
        const bool wrote = written[i];
        if (kind == WriteKind::Update && !wrote) continue; // unchanged
        DbValue v = NormaliseForKind(row[i], f.DataType());
        if (wrote && IsDateKind(f.DataType()) && v.type() == DbValue::Type::Float) {
            // Read back, the text gives the date again only when it holds all of it.
            const std::string text = FormatDateText(v.FloatValue(), f.DataType());
            double again = 0;
            if (!ParseDateText(text, again) || again != v.FloatValue()) return false;
            v = DbValue::Text(text);
        }
        bound[i] = std::move(v);
        values.push_back({f.Def().originColumn.empty() ? std::string_view(f.FieldName())
                                                       : std::string_view(f.Def().originColumn),
                          &bound[i], !wrote});
    }
    return conn_->KeepsWrittenRow(writer.generator.Table(), kind, values);
}

void Query::ApplyDelete(const std::vector<DbValue>& oldRow) {
    const GeneratedStatement st = Generator().Delete(oldRow);
    Atomically([&] { RunChange(st, Options().strictUpdate); });
}

DbValue Query::DefaultValueFor(const Field& field) {
    if (field.Def().originTable.empty() || field.Def().originColumn.empty()) return DbValue();
    const auto& d = field.Def();
    const std::string table =
        (d.originSchema.empty() ? std::string() : QuoteIdentifier(d.originSchema) + ".") +
        QuoteIdentifier(d.originTable);
    // No identifier holds a NUL, so the pair cannot collide with another.
    std::string key = table;
    key.push_back('\0');
    key += d.originColumn;
    if (const auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    DbValue value = conn_->ColumnDefault(table, d.originColumn);
    defaults_.emplace(std::move(key), value);
    return value;
}

// ---- reading rows again ----

std::optional<std::vector<DbValue>> Query::ReadRowAgain(const std::vector<DbValue>& row) {
    GeneratedStatement st;
    const std::string refresh = sqlRefresh_.Text();
    if (!refresh.empty()) {
        st.sql = refresh;
        for (auto& name : ScanParamNames(refresh)) {
            Param& p = st.params.CreateParam(name);
            std::string_view fieldName = name;
            if (fieldName.size() > 4 && SameText(fieldName.substr(0, 4), "OLD_")) fieldName.remove_prefix(4);
            if (Field* f = FindField(fieldName)) {
                p.SetDataType(f->DataType());
                p.SetStored(row[f->Index()]);
            } else if (const Param* q = params_.FindParam(name)) {
                p = *q;
            }
        }
    } else {
        const auto keys = KeyFieldIndexes();
        if (keys.empty()) return std::nullopt; // nothing names the row
        // The statement as a subquery: what may follow its last token (a comment, a ";")
        // would swallow the closing parenthesis or end the statement early.
        st.sql = "SELECT * FROM (" + std::string(StatementBody(sql_.Text())) + ") WHERE ";
        for (std::size_t i = 0; i < params_.Count(); ++i)
            st.params.CreateParam(params_.Items(i).Name()) = params_.Items(i);
        for (std::size_t n = 0; n < keys.size(); ++n) {
            const Field& f = Fields(keys[n]);
            if (n) st.sql += " AND ";
            const std::string p = "qz_key" + std::to_string(n + 1);
            st.sql += QuoteIdentifier(f.FieldName()) + " = :" + p;
            Param& param = st.params.CreateParam(p, f.DataType());
            param.SetStored(row[keys[n]]);
        }
    }
    auto cursor = conn_->Execute(st.sql, st.params);
    if (!cursor->Next()) return std::vector<DbValue>(); // the row is gone
    RowCollector collector;
    cursor->ReadRow(collector);
    std::vector<DbValue> fresh = row;
    const auto& cols = cursor->Columns();
    for (std::size_t c = 0; c < cols.size(); ++c)
        if (Field* f = FindField(cols[c].name))
            fresh[f->Index()] = NormaliseForKind(collector.values[c], f->DataType());
    while (cursor->Next()) {
    }
    return fresh;
}

void Query::RefreshRecord() {
    CheckActive();
    // A pending edit is settled first, as a move settles it: its buffer must not outlive
    // the row it was taken from.
    CheckBrowseMode();
    if (!HasCurrentRow()) return;
    auto fresh = ReadRowAgain(CurrentRowValues());
    if (!fresh) return;
    if (fresh->empty())
        RemoveCurrentRow();
    else
        ReplaceCurrentRow(*fresh);
    NotifyDetails();
}

void Query::Refresh() {
    CheckActive();
    std::vector<DbValue> key;
    const auto keys = KeyFieldIndexes();
    if (HasCurrentRow() && !keys.empty()) {
        const auto values = CurrentRowValues();
        for (std::size_t k : keys) key.push_back(values[k]);
    }
    const int64_t recNo = RecNo();
    Reload();
    if (!key.empty() && FindKey(key)) return;
    for (int64_t i = 1; i < recNo && !Eof(); ++i) Next();
    if (Eof() && !IsEmpty()) Last();
}

// ---- master/detail ----

void Query::FillParamsFromMaster() {
    DataSet* master = MasterSource();
    lastMasterValues_.clear();
    for (std::size_t i = 0; i < params_.Count(); ++i) {
        Param& p = params_.Items(i);
        Field* f = master->FindField(p.Name());
        if (!f) continue;
        if (p.DataType() == FieldKind::Unknown) p.SetDataType(f->DataType());
        DbValue v = master->Active() ? f->AsDbValue() : DbValue();
        p.SetStored(v);
        lastMasterValues_.push_back(std::move(v));
    }
}

void Query::MasterChanged() {
    if (!Active() || !MasterSource()) return;
    std::vector<DbValue> before = lastMasterValues_;
    SyncParams();
    FillParamsFromMaster();
    if (before == lastMasterValues_) return;
    Reload();
}

// ---- table and stored procedure ----

void Table::SetTableName(std::string name) {
    std::string select = "SELECT * FROM " + QuoteQualifiedName(name); // refuses a name that does not parse
    tableName_ = std::move(name);
    SQL().Clear();
    SQL().Add(std::move(select));
    SetUpdatingTable(tableName_);
}

void StoredProc::SetStoredProcName(std::string name) {
    procName_ = std::move(name);
    preparedText_.reset();
    params_.Clear();
    if (GetConnection().Connected()) Prepare(), preparedText_.reset();
}

void StoredProc::Prepare() {
    if (params_.Count() == 0)
        for (auto& d : GetConnection().DescribeProcedure(procName_))
            params_.CreateParam(d.Name(), d.DataType(), d.Direction());
    preparedText_ = procName_;
}

std::unique_ptr<Cursor> StoredProc::OpenCursor() {
    if (!Prepared()) Prepare();
    return GetConnection().ExecuteProcedure(procName_, params_);
}

void StoredProc::ExecProc() {
    auto cursor = OpenCursor();
    DrainCursor(*cursor);
}

} // namespace qz::dac
