#include "platform/dac/DataSet.h"

#include "platform/dac/SqlText.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qz::dac {

namespace {

constexpr std::size_t kRetired = static_cast<std::size_t>(-1);
constexpr uint32_t kBookmarkSalt = 0x9E3779B9u;

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(std::string_view s, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

uint32_t BookmarkTag(uint32_t generation, uint32_t id) {
    return (generation * kBookmarkSalt) ^ ~id;
}

// A key value in a form that compares equal exactly when the values are equal for a search:
// integers and whole doubles alike, text and bytes by their bytes.
void AppendKeyPart(std::string& out, const DbValue& v) {
    std::string part;
    switch (v.type()) {
    case DbValue::Type::Null: part = "n"; break;
    case DbValue::Type::Int: part = "i" + std::to_string(v.IntValue()); break;
    case DbValue::Type::Float: {
        double d = v.FloatValue();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            part = "i" + std::to_string(static_cast<int64_t>(d));
        } else {
            char buf[64];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
            part = "f" + std::string(buf, ec == std::errc() ? p : buf);
        }
        break;
    }
    case DbValue::Type::Text: part = "t" + v.TextValue(); break;
    case DbValue::Type::Bytes: part = "b" + v.TextValue(); break;
    case DbValue::Type::Object: part = "o" + v.ObjectPtr()->Encode(); break;
    }
    out += std::to_string(part.size());
    out += ':';
    out += part;
}

} // namespace

DataSet::DataSet() = default;

DataSet::~DataSet() {
    SetMasterSource(nullptr);
    for (DataSet* d : details_) d->master_ = nullptr;
}

#ifndef NDEBUG
void DataSet::CheckCursor() const {
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    if (editing) {
        assert(buffer_.size() == fields_.size() && modified_.size() == fields_.size() &&
               "an edit buffer without a value per field");
    } else {
        assert(buffer_.empty() && modified_.empty() && "an edit buffer outside edit and insert");
    }
    if (!Active()) return;
    const std::size_t n = View().Size();
    if (n == 0) {
        assert(bof_ && eof_ && pos_ == 0 && "an empty dataset not at Bof and Eof");
        assert(state_ != DataSetState::Edit && "editing without a current row");
    } else {
        assert(pos_ < n && "the position beyond the rows");
        assert(store_.Alive(View().At(pos_).id) && "the current row is gone");
        assert(!(bof_ && eof_) && "Bof and Eof both set over rows");
        assert((!bof_ || pos_ == 0) && "Bof off the first row");
        assert((!eof_ || pos_ + 1 == n) && "Eof off the last row");
    }
    assert((!streaming_ || (all_.Size() <= 1 && pos_ == 0)) && "a unidirectional dataset holding rows");
}
#endif

void DataSet::CheckActive() const {
    if (state_ == DataSetState::Inactive)
        throw Exception("Cannot perform this operation on a closed dataset");
}

void DataSet::CheckNotStreaming(const char* what) const {
    if (streaming_) throw Exception(std::string(what) + " is not allowed on a unidirectional dataset");
}

// ---- lifecycle ----

void DataSet::Open() {
    if (Active()) return;
    streaming_ = false;
    stream_.reset();
    try {
        InternalOpen();
    } catch (...) {
        if (!KeepsRowsWhenClosed()) ResetRows();
        throw;
    }
    state_ = DataSetState::Browse;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Reload() {
    CheckBrowseMode();
    stream_.reset();
    streaming_ = false;
    try {
        InternalOpen();
    } catch (...) {
        state_ = DataSetState::Inactive;
        ResetRows();
        throw;
    }
    CheckCursor();
    NotifyDetails();
}

void DataSet::LoadRows(Cursor& cursor, bool have) {
    const std::vector<FieldKind> kinds = FieldKinds();
    RowFiller filler(store_, kinds);
    while (have) {
        const uint32_t id = AddLoadedRow();
        filler.Read(cursor, store_.Row(id));
        have = cursor.Next();
    }
    streaming_ = false;
    AfterRowsLoaded();
}

void DataSet::StreamRows(std::unique_ptr<Cursor> cursor, bool have) {
    streaming_ = true;
    streamKinds_ = FieldKinds();
    if (have) {
        RowFiller filler(store_, streamKinds_);
        const uint32_t id = AddLoadedRow();
        filler.Read(*cursor, store_.Row(id));
        stream_ = std::move(cursor);
    }
    AfterRowsLoaded();
}

void DataSet::Close() {
    if (!Active()) return;
    stream_.reset();
    state_ = DataSetState::Inactive;
    buffer_.clear();
    modified_.clear();
    InternalClose();
    if (!KeepsRowsWhenClosed()) ResetRows();
    streaming_ = false;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    RebuildVisible();
    if (pos_ >= View().Size()) pos_ = View().Empty() ? 0 : View().Size() - 1;
    CheckCursor();
    NotifyDetails();
}

void DataSet::RefreshRecord() {
    CheckActive();
}

// ---- fields ----

void DataSet::DefineFields(std::vector<FieldDef> defs) {
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        auto it = std::find_if(fields_.begin(), fields_.end(), [&](const std::unique_ptr<Field>& f) {
            return f && SameText(f->def_.name, defs[i].name);
        });
        if (it != fields_.end()) {
            (*it)->index_ = i;
            (*it)->def_ = defs[i];
            next.push_back(std::move(*it));
        } else {
            next.push_back(std::make_unique<Field>(*this, i, defs[i]));
        }
    }
    for (auto& f : fields_) {
        if (!f) continue;
        f->index_ = kRetired;
        retired_.push_back(std::move(f));
    }
    fields_ = std::move(next);
    fieldDefs_.Assign(std::move(defs));
}

Field& DataSet::Fields(std::size_t index) {
    if (index >= fields_.size()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *fields_[index];
}

Field* DataSet::FindField(std::string_view name) const {
    for (auto& f : fields_)
        if (SameText(f->def_.name, name)) return f.get();
    return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) const {
    if (Field* f = FindField(name)) return *f;
    throw Exception("Field '" + std::string(name) + "' not found");
}

std::vector<FieldKind> DataSet::FieldKinds() const {
    std::vector<FieldKind> kinds;
    for (auto& f : fields_) kinds.push_back(f->def_.kind);
    return kinds;
}

CellView DataSet::CurrentView(std::size_t column) const {
    if (column >= fields_.size()) {
        CheckActive();
        throw Exception("Field not found");
    }
    switch (state_) {
    case DataSetState::Browse: {
        const RowOrder& view = View();
        if (pos_ >= view.Size()) return {};
        return store_.View(store_.Row(view.At(pos_).id)[column]);
    }
    case DataSetState::Edit:
    case DataSetState::Insert: {
        const DbValue& v = buffer_[column];
        CellView cv;
        cv.type = v.type();
        cv.i = v.IntValue();
        cv.d = v.FloatValue();
        cv.s = v.TextValue();
        cv.o = &v.ObjectPtr();
        return cv;
    }
    case DataSetState::Inactive: break;
    }
    CheckActive();
    return {};
}

void DataSet::SetFieldValue(Field& f, DbValue v) {
    CheckActive();
    if (f.index_ == kRetired) throw Exception("Field '" + f.def_.name + "' not found");
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Exception("Dataset not in edit or insert mode");
    if (f.def_.readOnly) throw Exception("Field '" + f.def_.name + "' cannot be modified");
    if (options_.setEmptyStrToNull && v.type() == DbValue::Type::Text && v.TextValue().empty()) v = DbValue();
    if (v.type() == DbValue::Type::Object)
        v = DbValue::Object(v.ObjectPtr()->Clone()); // the caller keeps its own
    buffer_[f.index_] = NormaliseForKind(std::move(v), f.def_.kind);
    modified_[f.index_] = true;
}

std::shared_ptr<ObjectValue> DataSet::EditObject(Field& f, const std::string& typeName) {
    SetFieldValue(f, CurrentView(f.index_).ToDbValue()); // the state and read-only checks
    DbValue& v = buffer_[f.index_];
    // A copy of its own: the row held in the store stays as it was until Post.
    v = DbValue::Object(v.type() == DbValue::Type::Object ? v.ObjectPtr()->Clone()
                                                          : std::make_shared<ObjectValue>(typeName));
    return v.ObjectPtr();
}

// ---- rows ----

void DataSet::ResetRows() {
    store_.Reset(fields_.size());
    all_.Clear();
    visible_.Clear();
    ClearKeyIndex();
    keyIndexDuplicates_ = false;
    pos_ = 0;
    bof_ = eof_ = true;
    streamed_ = 0;
}

uint32_t DataSet::AddLoadedRow() {
    const int64_t key = (all_.Empty() ? 0 : all_.At(all_.Size() - 1).key) + RowOrder::kStep;
    const uint32_t id = store_.AddUnsetRow(key);
    all_.PushBack({key, id});
    return id;
}

void DataSet::AfterRowsLoaded() {
    RebuildVisible();
    ClearKeyIndex();
    pos_ = 0;
    bof_ = true;
    eof_ = View().Empty();
    streamed_ = streaming_ && !all_.Empty() ? 1 : 0;
}

bool DataSet::HasCurrentRow() const {
    return Active() && pos_ < View().Size();
}

uint32_t DataSet::CurrentRowId() const {
    if (!HasCurrentRow()) throw Exception("Cannot perform this operation on an empty dataset");
    return View().At(pos_).id;
}

std::vector<DbValue> DataSet::RowValues(uint32_t id) const {
    std::vector<DbValue> r;
    r.reserve(fields_.size());
    const Cell* row = store_.Row(id);
    for (std::size_t i = 0; i < fields_.size(); ++i) r.push_back(store_.Get(row[i]));
    return r;
}

std::vector<const Cell*> DataSet::ColumnCells(std::size_t column) const {
    std::vector<const Cell*> cells;
    cells.reserve(all_.Size());
    for (std::size_t p = 0; p < all_.Size(); ++p) cells.push_back(store_.Row(all_.At(p).id) + column);
    return cells;
}

std::vector<DbValue> DataSet::CurrentRowValues() const {
    return RowValues(CurrentRowId());
}

void DataSet::ReplaceCurrentRow(const std::vector<DbValue>& values) {
    const uint32_t id = CurrentRowId();
    UnindexRow(id);
    for (std::size_t i = 0; i < fields_.size() && i < values.size(); ++i)
        store_.Put(store_.Row(id)[i], NormaliseForKind(values[i], fields_[i]->def_.kind));
    IndexRow(id);
    if (filterExpr_ && filtered_ && !Passes(id)) {
        visible_.Erase(pos_);
        if (pos_ >= visible_.Size() && pos_ > 0) pos_ = visible_.Size() - 1;
        if (visible_.Empty()) bof_ = eof_ = true;
    }
    CheckCursor();
}

void DataSet::RemoveCurrentRow() {
    const uint32_t id = CurrentRowId();
    const int64_t key = store_.OrderKey(id);
    UnindexRow(id);
    if (std::size_t p = all_.Find(key); p != RowOrder::npos) all_.Erase(p);
    if (std::size_t p = visible_.Find(key); p != RowOrder::npos) visible_.Erase(p);
    store_.Kill(id);
    if (pos_ >= View().Size() && pos_ > 0) pos_ = View().Size() - 1;
    bof_ = eof_ = View().Empty();
    CheckCursor();
}

void DataSet::CopyRowsFrom(const DataSet& source) {
    std::vector<int> map(fields_.size(), -1);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (Field* f = source.FindField(fields_[i]->def_.name)) map[i] = static_cast<int>(f->index_);
    // Each copied row keeps its id and place, so a bookmark names the same row in both.
    const RowOrder& rows = source.View();
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        const RowOrder::Entry e = rows.At(r);
        while (store_.Capacity() < e.id) store_.Kill(store_.AddRow(RowStore::kDeleted));
        const uint32_t id = store_.AddRow(e.key);
        all_.PushBack({e.key, id});
        const Cell* from = source.store_.Row(e.id);
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (map[i] >= 0) store_.Put(store_.Row(id)[i], source.store_.Get(from[map[i]]));
    }
    store_.ShareGeneration(source.store_.Generation(), static_cast<uint32_t>(source.store_.Capacity()));
}

// ---- navigation ----

void DataSet::MoveTo(std::size_t pos) {
    pos_ = pos;
}

void DataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (Modified())
            Post();
        else
            Cancel();
    }
}

void DataSet::First() {
    CheckBrowseMode();
    if (streaming_ && streamed_ > 1) throw Exception("First is not allowed on a unidirectional dataset");
    MoveTo(0);
    bof_ = true;
    eof_ = View().Empty();
    CheckCursor();
    NotifyDetails();
}

void DataSet::Next() {
    CheckBrowseMode();
    if (eof_) return;
    bof_ = false;
    if (streaming_) {
        if (stream_ && stream_->Next()) {
            store_.Recycle();
            all_.Clear();
            RowFiller filler(store_, streamKinds_);
            const uint32_t id = AddLoadedRow();
            filler.Read(*stream_, store_.Row(id));
            ++streamed_;
            pos_ = 0;
        } else {
            stream_.reset();
            eof_ = true;
        }
    } else if (pos_ + 1 < View().Size()) {
        ++pos_;
    } else {
        eof_ = true;
    }
    CheckCursor();
    NotifyDetails();
}

void DataSet::Prior() {
    CheckBrowseMode();
    CheckNotStreaming("Prior");
    if (bof_) return;
    eof_ = false;
    if (pos_ > 0)
        --pos_;
    else
        bof_ = true;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Last() {
    CheckBrowseMode();
    CheckNotStreaming("Last");
    MoveTo(View().Empty() ? 0 : View().Size() - 1);
    eof_ = true;
    bof_ = View().Empty();
    CheckCursor();
    NotifyDetails();
}

bool DataSet::IsEmpty() const {
    CheckActive();
    return View().Empty();
}

int64_t DataSet::RecordCount() const {
    CheckActive();
    return streaming_ ? streamed_ : static_cast<int64_t>(View().Size());
}

int64_t DataSet::RecNo() const {
    CheckActive();
    if (streaming_) return streamed_;
    return View().Empty() ? 0 : static_cast<int64_t>(pos_) + 1;
}

// ---- editing ----

bool DataSet::Modified() const {
    return (state_ == DataSetState::Edit || state_ == DataSetState::Insert) &&
           std::find(modified_.begin(), modified_.end(), true) != modified_.end();
}

void DataSet::Edit() {
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (readOnly_) throw Exception("Cannot modify a read-only dataset");
    if (!HasCurrentRow()) {
        Insert();
        return;
    }
    buffer_ = CurrentRowValues();
    modified_.assign(fields_.size(), false);
    state_ = DataSetState::Edit;
    CheckCursor();
}

void DataSet::Append() {
    StartInsert(true);
}
void DataSet::Insert() {
    StartInsert(false);
}

void DataSet::StartInsert(bool atEnd) {
    CheckBrowseMode();
    if (readOnly_) throw Exception("Cannot modify a read-only dataset");
    insertAtEnd_ = atEnd;
    insertBefore_.reset();
    if (!atEnd && HasCurrentRow()) insertBefore_ = CurrentRowId();
    buffer_.assign(fields_.size(), DbValue());
    modified_.assign(fields_.size(), false);
    state_ = DataSetState::Insert;
    if (options_.defaultValues) {
        for (auto& f : fields_) {
            DbValue v = DefaultValueFor(*f);
            if (v.IsNull()) continue;
            try {
                buffer_[f->index_] = NormaliseForKind(CoerceToKind(std::move(v), f->def_.kind), f->def_.kind);
                modified_[f->index_] = true;
            } catch (const EConvertError&) {
                // a default the field cannot hold is left to the store
            }
        }
    }
    CheckCursor();
}

void DataSet::Post() {
    CheckActive();
    if (state_ == DataSetState::Insert)
        PostInsert();
    else if (state_ == DataSetState::Edit)
        PostEdit();
    else
        return;
    CheckCursor();
    NotifyDetails();
}

void DataSet::PostInsert() {
    if (options_.requiredFields)
        for (auto& f : fields_)
            if (f->def_.required && buffer_[f->index_].IsNull())
                throw Exception("Field '" + f->def_.name + "' must have a value");
    std::vector<DbValue> row = buffer_;
    ApplyInsert(row, modified_);

    int64_t key = 0;
    std::size_t at = all_.Size();
    if (!insertAtEnd_ && insertBefore_ && store_.Alive(*insertBefore_))
        at = all_.Find(store_.OrderKey(*insertBefore_));
    if (!all_.KeyBefore(at, key)) {
        for (auto& e : all_.Renumber()) store_.SetOrderKey(e.id, e.key);
        RebuildVisible();
        all_.KeyBefore(at, key);
    }
    if (streaming_) {
        store_.Reset(fields_.size());
        all_.Clear();
        key = RowOrder::kStep;
    }
    const uint32_t id = store_.AddRow(key);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        store_.Put(store_.Row(id)[i], NormaliseForKind(row[i], fields_[i]->def_.kind));
    all_.Insert({key, id});
    if (filterExpr_ && filtered_ && Passes(id)) visible_.Insert({key, id});
    IndexRow(id);
    state_ = DataSetState::Browse;
    buffer_.clear();
    modified_.clear();
    if (std::size_t p = View().Find(key); p != RowOrder::npos) pos_ = p;
    if (pos_ >= View().Size()) pos_ = View().Empty() ? 0 : View().Size() - 1;
    bof_ = eof_ = View().Empty(); // a row the filter hides may leave nothing to show
}

void DataSet::PostEdit() {
    if (!Modified()) {
        Cancel();
        return;
    }
    if (options_.requiredFields)
        for (auto& f : fields_)
            if (f->def_.required && buffer_[f->index_].IsNull())
                throw Exception("Field '" + f->def_.name + "' must have a value");
    const std::vector<DbValue> old = CurrentRowValues();
    std::vector<DbValue> row = buffer_;
    ApplyUpdate(old, row, modified_);
    state_ = DataSetState::Browse;
    buffer_.clear();
    modified_.clear();
    ReplaceCurrentRow(row);
}

void DataSet::Cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    state_ = DataSetState::Browse;
    buffer_.clear();
    modified_.clear();
    CheckCursor();
}

void DataSet::Delete() {
    CheckActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (readOnly_) throw Exception("Cannot modify a read-only dataset");
    if (!HasCurrentRow()) throw Exception("Cannot perform this operation on an empty dataset");
    ApplyDelete(CurrentRowValues());
    RemoveCurrentRow();
    NotifyDetails();
}

void DataSet::ApplyInsert(std::vector<DbValue>&, const std::vector<bool>&) {}
void DataSet::ApplyUpdate(const std::vector<DbValue>&, std::vector<DbValue>&, const std::vector<bool>&) {}
void DataSet::ApplyDelete(const std::vector<DbValue>&) {}
DbValue DataSet::DefaultValueFor(const Field&) {
    return DbValue();
}

// ---- bookmarks ----

std::string DataSet::GetBookmark() const {
    CheckActive();
    if (!HasCurrentRow()) return {};
    const uint32_t id = CurrentRowId();
    const uint32_t gen = store_.GenerationOf(id);
    std::string b;
    PutU32(b, gen);
    PutU32(b, id);
    PutU32(b, BookmarkTag(gen, id));
    return b;
}

bool DataSet::BookmarkValid(std::string_view b) const {
    if (!Active() || b.size() != 12) return false;
    const uint32_t gen = GetU32(b, 0), id = GetU32(b, 4);
    return store_.Alive(id) && gen == store_.GenerationOf(id) && GetU32(b, 8) == BookmarkTag(gen, id) &&
           Visible(id);
}

void DataSet::GotoBookmark(std::string_view b) {
    CheckBrowseMode();
    CheckNotStreaming("GotoBookmark");
    if (!BookmarkValid(b)) throw Exception("Record not found");
    pos_ = View().Find(store_.OrderKey(GetU32(b, 4)));
    bof_ = eof_ = false;
    CheckCursor();
    NotifyDetails();
}

bool DataSet::Visible(uint32_t id) const {
    if (!store_.Alive(id)) return false;
    if (!(filterExpr_ && filtered_)) return true;
    return visible_.Find(store_.OrderKey(id)) != RowOrder::npos;
}

// ---- key search ----

void DataSet::SetKeyFields(std::string list) {
    keyFields_ = std::move(list);
    ClearKeyIndex();
}

std::vector<std::size_t> DataSet::KeyFieldIndexes() const {
    std::vector<std::size_t> idx;
    if (!keyFields_.empty()) {
        for (auto& name : SplitNameList(keyFields_)) idx.push_back(FieldByName(name).index_);
        return idx;
    }
    for (auto& f : fields_)
        if (f->def_.primaryKey) idx.push_back(f->index_);
    return idx;
}

std::string DataSet::KeyOf(const std::vector<DbValue>& values, const std::vector<std::size_t>& idx) const {
    std::string k;
    for (std::size_t i = 0; i < idx.size(); ++i) AppendKeyPart(k, values[i]);
    return k;
}

std::string DataSet::KeyOfRow(uint32_t id) const {
    return KeyOfRow(id, KeyFieldIndexes());
}

std::string DataSet::KeyOfRow(uint32_t id, const std::vector<std::size_t>& idx) const {
    std::string k;
    const Cell* row = store_.Row(id);
    for (std::size_t i : idx) AppendKeyPart(k, store_.Get(row[i]));
    return k;
}

void DataSet::EnsureKeyIndex() {
    if (keyIndexReady_) return;
    const std::vector<std::size_t> idx = KeyFieldIndexes();
    if (idx.empty()) throw Exception("Key fields are not defined");
    keyIndex_.clear();
    keyIndex_.reserve(all_.Size());
    keyIndexDuplicates_ = false;
    for (std::size_t p = 0; p < all_.Size(); ++p)
        if (!keyIndex_.emplace(KeyOfRow(all_.At(p).id, idx), all_.At(p).id).second)
            keyIndexDuplicates_ = true;
    keyIndexReady_ = true;
}

void DataSet::IndexRow(uint32_t id) {
    if (!keyIndexReady_) return;
    if (!keyIndex_.emplace(KeyOfRow(id), id).second) keyIndexDuplicates_ = true;
}

void DataSet::UnindexRow(uint32_t id) {
    if (!keyIndexReady_) return;
    if (keyIndexDuplicates_) {
        ClearKeyIndex(); // another row may carry the same key: build again when asked
        return;
    }
    auto it = keyIndex_.find(KeyOfRow(id));
    if (it != keyIndex_.end() && it->second == id) keyIndex_.erase(it);
}

bool DataSet::FindKey(const std::vector<DbValue>& values) {
    CheckBrowseMode();
    CheckNotStreaming("FindKey");
    EnsureKeyIndex();
    const std::vector<std::size_t> idx = KeyFieldIndexes();
    if (values.size() != idx.size())
        throw Exception("FindKey expects " + std::to_string(idx.size()) + " key values");
    std::vector<DbValue> keyValues;
    try {
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const FieldKind kind = fields_[idx[i]]->def_.kind;
            keyValues.push_back(NormaliseForKind(CoerceToKind(values[i], kind), kind));
        }
    } catch (const EConvertError&) {
        return false; // no row can hold such a key
    }
    auto it = keyIndex_.find(KeyOf(keyValues, idx));
    if (it == keyIndex_.end() || !Visible(it->second)) return false;
    pos_ = View().Find(store_.OrderKey(it->second));
    bof_ = eof_ = false;
    CheckCursor();
    NotifyDetails();
    return true;
}

bool DataSet::FindKey(const std::vector<qz::ole::Variant>& values) {
    CheckActive();
    const std::vector<std::size_t> idx = KeyFieldIndexes();
    std::vector<DbValue> converted;
    try {
        for (std::size_t i = 0; i < values.size(); ++i)
            converted.push_back(ValueFromVariant(values[i], i < idx.size() ? fields_[idx[i]]->def_.kind
                                                                           : FieldKind::Unknown));
    } catch (const EConvertError&) {
        return false;
    }
    return FindKey(converted);
}

// ---- filter ----

void DataSet::SetFilter(std::string text) {
    std::optional<FilterExpression> parsed;
    if (!text.empty()) parsed.emplace(FilterExpression::Parse(text));
    if (Active()) CheckBrowseMode();
    std::swap(filterExpr_, parsed);
    std::swap(filterText_, text);
    if (Active() && filtered_)
        ApplyFilterOrUndo([&] {
            std::swap(filterExpr_, parsed);
            std::swap(filterText_, text);
        });
}

void DataSet::SetFiltered(bool on) {
    if (filtered_ == on) return;
    if (Active()) CheckBrowseMode();
    filtered_ = on;
    if (Active()) ApplyFilterOrUndo([&] { filtered_ = !on; });
}

void DataSet::SetFilterOptions(FilterOptions o) {
    const FilterOptions old = filterOptions_;
    filterOptions_ = o;
    if (Active() && filtered_) ApplyFilterOrUndo([&] { filterOptions_ = old; });
}

template <class Undo> void DataSet::ApplyFilterOrUndo(Undo undo) {
    try {
        RebuildVisible(); // a filter naming a column the rows lack fails here
    } catch (...) {
        undo();
        RebuildVisible();
        throw;
    }
    First();
}

bool DataSet::Passes(uint32_t id) const {
    if (!filterExpr_) return true;
    const Cell* row = store_.Row(id);
    std::vector<std::pair<std::size_t, qz::ole::Variant>> cache;
    FilterRow lookup = [&](std::string_view column) -> const VARIANT* {
        Field* f = FindField(column);
        if (!f) return nullptr;
        for (auto& [i, v] : cache)
            if (i == f->index_) return &v;
        cache.emplace_back(f->index_, ValueToVariant(store_.Get(row[f->index_]), f->def_.kind));
        return &cache.back().second;
    };
    cache.reserve(filterExpr_->Columns().size());
    return filterExpr_->Matches(lookup, filterOptions_);
}

void DataSet::RebuildVisible() {
    visible_.Clear();
    if (!filterExpr_ || !filtered_) return;
    for (std::size_t p = 0; p < all_.Size(); ++p)
        if (Passes(all_.At(p).id)) visible_.PushBack(all_.At(p));
}

// ---- master/detail ----

void DataSet::SetMasterSource(DataSet* master) {
    if (master == this) throw Exception("A dataset cannot be its own master");
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    if (master_) master_->details_.push_back(this);
}

void DataSet::NotifyDetails() {
    const std::vector<DataSet*> details = details_;
    for (DataSet* d : details) d->MasterChanged();
}

} // namespace qz::dac
