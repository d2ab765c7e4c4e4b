/*
 * Holds a dataset's rows as ids in a RowStore, ordered by a RowOrder of all rows and, while a
 * filter applies, a second order of the visible ones. A position with Bof and Eof flags sits over
 * these orders. Rows arrive in one of three ways: kept, with every value loaded into the store;
 * unidirectional, with only the current row held; or streamed, with only ids and keys kept.
 * Streamed values come from the cursor while a row is the frontier, or from rows read again by key
 * into a bounded window (held_). Edits collect in buffer_/modified_ until Post hands them to the
 * ApplyInsert/ApplyUpdate/ApplyDelete hooks. Bookmarks, key search, filters and master/detail
 * links all work through row ids.
 */
#include "platform/dac/DataSet.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/DateText.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace qz::dac {

namespace {

// Marks a Field that DefineFields dropped; SetFieldValue refuses such a field by this value.
constexpr std::size_t kRetired = static_cast<std::size_t>(-1);
// Stands for "no current row" wherever a row id is saved so that the position can be restored
// later.
constexpr uint32_t kNoRow = static_cast<uint32_t>(-1);
// Mixed with the generation into every bookmark's check tag.
constexpr uint32_t kBookmarkSalt = 0x9E3779B9u;

void PutU32(std::string& out, uint32_t v) {
    // Low byte first: 0x01020304 appends the bytes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(std::string_view s, std::size_t at) {
    uint32_t v = 0;
    // The reverse of PutU32. The caller must supply four bytes from `at`; BookmarkValid checks for
    // exactly 12 before calling this.
    for (std::size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}

uint32_t BookmarkTag(uint32_t generation, uint32_t id) {
    // A check value over generation and id: with generation 0 and id 5 it is ~5, that is
    // 0xFFFFFFFA. A bookmark whose stored tag differs is refused.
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
        // A whole double below 9e15 is written as an integer, so 3.0 and 3 find the same key.
        // Doubles hold every integer that small exactly, and the cast cannot overflow int64.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
            part = "i" + std::to_string(static_cast<int64_t>(d));
        } else {
            char buf[64];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
            // Fractional, huge or non-finite doubles use to_chars' shortest text, which names
            // exactly one double.
            part = "f" + std::string(buf, ec == std::errc() ? p : buf);
        }
        break;
    }
    case DbValue::Type::Text: part = "t" + v.TextValue(); break;
    case DbValue::Type::Bytes: part = "b" + v.TextValue(); break;
    case DbValue::Type::Object: part = "o" + v.ObjectPtr()->Encode(); break;
    }
    // A length prefix keeps concatenated parts apart: Int 42 becomes "3:i42" and the text "a"
    // becomes "2:ta", so no two key lists share one string.
    out += std::to_string(part.size());
    out += ':';
    out += part;
}

} // namespace

DataSet::DataSet() = default;

// Leaving its master and cutting every detail's master pointer means no other dataset is left
// pointing at this one.
DataSet::~DataSet() {
    SetMasterSource(nullptr);
    for (DataSet* d : details_) d->master_ = nullptr;
}

#ifndef NDEBUG
// Debug builds only. It checks the invariants that tie the state, edit buffer, position, Bof/Eof
// and streaming structures together; every public operation calls it at its end.
void DataSet::CheckCursor() const {
    const bool editing = state_ == DataSetState::Edit || state_ == DataSetState::Insert;
    if (editing) {
        assert(buffer_.size() == fields_.size() && modified_.size() == fields_.size() &&
               "an edit buffer without a value per field");
    } else {
        assert(buffer_.empty() && modified_.empty() && "an edit buffer outside edit and insert");
    }
    if (!Active()) {
        assert(!cursor_ && !forwardCursor_ && "a closed dataset holding a cursor");
        return;
    }
    const std::size_t n = View().Size();
    if (n == 0) {
        assert(bof_ && eof_ && pos_ == 0 && "an empty dataset not at Bof and Eof");
        assert(state_ != DataSetState::Edit && "editing without a current row");
        assert(!Unread() && "no row visible while rows remain unread");
    } else {
        assert(pos_ < n && "the position beyond the rows");
        assert(store_.Alive(View().At(pos_).id) && "the current row is gone");
        assert(!(bof_ && eof_) && "Bof and Eof both set over rows");
        assert((!bof_ || pos_ == 0) && "Bof off the first row");
        assert((!eof_ || pos_ + 1 == n) && "Eof off the last row");
        assert((!eof_ || !Unread()) && "Eof while rows remain unread");
        assert((!streamed_ || Readable(View().At(pos_).id)) && "a current row whose values cannot be read");
    }
    // Streamed mode keeps a key for every id, no values in the store, and no filter. Rows can stay
    // unread only behind the last row seen, and only with no inserted rows.
    if (streamed_) {
        assert(keys_.Size() == store_.Capacity() && "a streamed row without its key");
        assert(store_.Columns() == 0 && "a streamed dataset keeping values in its store");
        assert(held_.WindowCount() <= held_.Capacity() && "more rows held than the window takes");
        assert(!(filterExpr_ && filtered_) && "a filter over streamed rows");
        if (Unread()) {
            assert(onFrontier_ && !all_.Empty() && all_.At(all_.Size() - 1).id == frontierId_ &&
                   "rows unread behind a row that is not the last one seen");
            assert(rowsAdded_ == 0 && "a row inserted while rows remain unread");
        }
    } else {
        assert(!cursor_ && keys_.Size() == 0 && held_.WindowCount() + held_.PinnedCount() == 0 &&
               "a kept dataset with streaming state");
    }
    assert((!forward_ || (all_.Size() <= 1 && pos_ == 0)) && "a unidirectional dataset holding rows");
}
#endif

void DataSet::NotActive() {
    throw Exception("Cannot perform this operation on a closed dataset");
}

void DataSet::CheckNotForward(const char* what) const {
    if (forward_) throw Exception(std::string(what) + " is not allowed on a unidirectional dataset");
}

// ---- lifecycle ----

void DataSet::Open() {
    // Opening an open dataset does nothing.
    if (Active()) return;
    forward_ = false;
    forwardCursor_.reset();
    // state_ becomes Browse only after InternalOpen succeeds. On failure the cursor ends, the rows
    // are cleared unless the subclass keeps them when closed, and the error propagates.
    try {
        InternalOpen();
    } catch (...) {
        EndCursor();
        if (!KeepsRowsWhenClosed()) ResetRows();
        throw;
    }
    state_ = DataSetState::Browse;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Reload() {
    // A pending edit is posted or cancelled before the rows are replaced.
    CheckBrowseMode();
    forwardCursor_.reset();
    forward_ = false;
    // The old statement ends before the new one runs: it holds the store's snapshot.
    EndCursor();
    onFrontier_ = false;
    try {
        InternalOpen();
    } catch (...) {
        // A failed reload leaves the dataset closed and empty, not holding stale rows.
        state_ = DataSetState::Inactive;
        ResetRows();
        throw;
    }
    CheckCursor();
    NotifyDetails();
}

// `have` says whether the cursor already stands on a first row. Every row is read into the store,
// so the cursor can end once this returns.
void DataSet::LoadRows(Cursor& cursor, bool have) {
    const std::vector<FieldKind> kinds = FieldKinds();
    RowFiller filler(store_, kinds);
    while (have) {
        const uint32_t id = AddLoadedRow();
        filler.Read(cursor, store_.Row(id));
        have = cursor.Next();
    }
    forward_ = false;
    AfterRowsLoaded();
}

// Unidirectional mode: the store holds only the current row. The cursor is kept only when there is
// a first row, so an empty result holds no statement open.
void DataSet::StreamRows(std::unique_ptr<Cursor> cursor, bool have) {
    forward_ = true;
    forwardKinds_ = FieldKinds();
    if (have) {
        RowFiller filler(store_, forwardKinds_);
        const uint32_t id = AddLoadedRow();
        filler.Read(*cursor, store_.Row(id));
        forwardCursor_ = std::move(cursor);
    }
    AfterRowsLoaded();
}

void DataSet::StreamRowsByKey(std::unique_ptr<Cursor> cursor, bool have, std::size_t keyColumn) {
    byPosition_ = false;
    StartStreaming(std::move(cursor), have, keyColumn);
}

void DataSet::StreamRowsByPosition(std::unique_ptr<Cursor> cursor, bool have) {
    byPosition_ = true;
    StartStreaming(std::move(cursor), have, static_cast<std::size_t>(-1));
}

void DataSet::StartStreaming(std::unique_ptr<Cursor> cursor, bool have, std::size_t keyColumn) {
    // Streaming needs a cursor that shows values in place, because RowCell reads the frontier
    // straight from it.
    if (!cursor->ViewsInPlace())
        throw Exception("Rows can stream only from a cursor that shows them in place");
    // Zero columns: only ids and order keys live here, while values come from the cursor or from
    // held_.
    store_.Reset(0); // ids and order keys; the values stay with the provider
    streamed_ = true;
    forward_ = false;
    keyColumn_ = keyColumn;
    streamKinds_ = FieldKinds();
    frontierInPlace_.assign(streamKinds_.size(), 0);
    // Date columns are flagged as not shown in place, because RowCell converts their text to OLE
    // dates.
    for (std::size_t c = 0; c < streamKinds_.size(); ++c) frontierInPlace_[c] = !IsDateKind(streamKinds_[c]);
    // Recorded so that StreamedCount can tell later whether a change of this connection made a
    // count of the statement's rows stale.
    changesAtStart_ = StoreChanges();
    cursor_ = std::move(cursor);
    if (have) {
        ++fetched_;
        TakeFrontier();
        // The let-go callback is registered only while rows remain unread; with none, the
        // statement ends at once.
        cursor_->WhenAskedToLetGo([this] { LetGoOfCursor(); });
    } else {
        EndCursor();
    }
    AfterRowsLoaded();
}

void DataSet::LetGoOfCursor() {
    // All remaining keys are read, so the provider can end the statement. A failure is not thrown
    // into the provider's call but saved, and the next Next throws it.
    try {
        ReadRemainingKeys();
    } catch (const std::exception& e) {
        // The rows end where the reading failed; the next move says why.
        lostRows_ = e.what();
    }
}

void DataSet::EndCursor() {
    // Dropping the cursor ends the statement; CursorEnded lets a subclass react.
    cursor_.reset();
    CursorEnded();
}

void DataSet::Close() {
    if (!Active()) return;
    // The order matters: the cursors and edit buffer go before InternalClose, and the rows go
    // after it unless the subclass keeps them.
    forwardCursor_.reset();
    EndCursor();
    onFrontier_ = false;
    state_ = DataSetState::Inactive;
    buffer_.clear();
    modified_.clear();
    InternalClose();
    if (!KeepsRowsWhenClosed()) ResetRows();
    forward_ = false;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Refresh() {
    CheckActive();
    CheckBrowseMode();
    // The filter is applied again, then the position is clamped: 5 visible rows with pos_ 7 puts
    // pos_ at 4.
    RebuildVisible();
    if (pos_ >= View().Size()) pos_ = View().Empty() ? 0 : View().Size() - 1;
    // For streamed rows this moves back to a readable row; it does nothing for kept rows.
    SettleOnRow(-1);
    CheckCursor();
    NotifyDetails();
}

void DataSet::RefreshRecord() {
    // Does nothing beyond the active check.
    CheckActive();
}

// ---- streamed rows ----

namespace {

// Apart from TakeFrontier, which runs once per row read on, so that it stays small.
[[noreturn, gnu::noinline]] void NoRowKey(const std::string& field) {
    throw Exception("Field '" + field + "' names no row: its value is not an integer");
}

} // namespace

bool DataSet::TakeFrontier() {
    // Rows named by position use their ordinal as the key: with fetched_ at 3, the new row's key
    // is 3.
    int64_t key = fetched_; // by position: the place of the row
    if (!byPosition_) {
        const CellView cell = cursor_->View(keyColumn_);
        // The key column must answer an integer; anything else cannot name a row to read again.
        if (cell.type != DbValue::Type::Int) NoRowKey(fields_[keyColumn_]->def_.name);
        key = cell.i;
        // A change of this connection may have moved a row seen already ahead of the cursor:
        // it is the same row and is not shown twice.
        if (keys_.MayHold(key) && keys_.Find(key)) return false;
    }
    // The new row gets an id and order key with no values. Its values stay in the cursor while it
    // is the frontier.
    const uint32_t id = AddLoadedRow();
    keys_.Append(key);
    frontierId_ = id;
    onFrontier_ = true;
    // frontierHeld_ false means RowCell reads this row straight from the cursor.
    frontierHeld_ = false;
    return true;
}

bool DataSet::FetchRow() {
    // Without a cursor, no rows remain unread.
    if (!cursor_) return false;
    onFrontier_ = false;
    // The loop runs past rows already seen, which TakeFrontier refuses, until a new row comes or
    // the cursor runs out.
    for (;;) {
        bool have = false;
        try {
            have = cursor_->Next();
        } catch (...) {
            // A failed step ends the cursor, so Unread becomes false and later moves do not retry
            // the same broken statement.
            EndCursor(); // a failed read ends the rows
            throw;
        }
        if (!have) {
            EndCursor();
            return false;
        }
        ++fetched_;
        if (TakeFrontier()) return true;
    }
}

void DataSet::HoldFrontier() {
    // Only the current row needs saving. Once the cursor moves on, its in-place values would no
    // longer be valid.
    if (!onFrontier_ || !HasCurrentRow() || CurrentRowId() != frontierId_) return;
    std::vector<DbValue> row;
    row.reserve(fields_.size());
    // The values are copied into held_ while the cursor still shows them.
    for (std::size_t c = 0; c < fields_.size(); ++c) row.push_back(RowCell(frontierId_, c).ToDbValue());
    held_.Hold(frontierId_, std::move(row), frontierId_);
}

void DataSet::ReadRemainingKeys() {
    if (!Unread()) return;
    // The current frontier row is saved before the cursor moves, so it stays readable afterwards.
    HoldFrontier();
    try {
        while (FetchRow()) {
        }
    } catch (...) {
        // After a failure the last row seen is no longer trusted to be the frontier.
        onFrontier_ = false;
        throw;
    }
}

bool DataSet::ReadAgainAround(std::size_t pos, int direction) {
    const RowOrder& view = View();
    // The batch starts at `pos` and grows in `direction` up to kReadAgainBatch rows. From pos 10
    // going back it collects 10, 9, 8 and so on, stopping at row 0, at the view's end or at the
    // first row that is still readable.
    std::vector<uint32_t> ids{view.At(pos).id};
    for (std::size_t step = 1; ids.size() < kReadAgainBatch; ++step) {
        if (direction < 0 ? step > pos : pos + step >= view.Size()) break;
        const uint32_t id = view.At(direction < 0 ? pos - step : pos + step).id;
        if (Readable(id)) break; // what lies beyond it was read with it
        ids.push_back(id);
    }
    std::vector<int64_t> keys;
    keys.reserve(ids.size());
    for (uint32_t id : ids) keys.push_back(keys_.At(id));
    std::vector<std::vector<DbValue>> rows = ReadRowsAgain(keys);
    // The subclass must answer one entry per key, even when some are empty.
    if (rows.size() != ids.size()) throw Exception("Rows read again do not match their keys");
    // An answer whose width differs from the fields, such as an empty one, means the store no
    // longer has that row, and it is not held. Rows are held from the far end back to `pos`, with
    // ids[0] passed to each Hold call.
    for (std::size_t i = ids.size(); i-- > 0;)
        if (rows[i].size() == fields_.size()) held_.Hold(ids[i], std::move(rows[i]), ids[0]);
    // The result says whether the row at `pos` itself became readable.
    return held_.Find(ids[0]) != nullptr;
}

void DataSet::DropRowAt(std::size_t pos) {
    DropRow(View().At(pos).id);
}

void DataSet::DropRow(uint32_t id) {
    // The order key is read before Kill, because both orders are searched by it.
    const int64_t key = store_.OrderKey(id);
    UnindexRow(id);
    if (std::size_t p = all_.Find(key); p != RowOrder::npos) all_.Erase(p);
    if (std::size_t p = visible_.Find(key); p != RowOrder::npos) visible_.Erase(p);
    store_.Kill(id);
    if (streamed_) {
        held_.Drop(id);
        keys_.Forget(id);
        if (id == frontierId_) onFrontier_ = false;
    }
    // rowsLeft_ counts removed rows, so that RowsAsOpened can work back to the count at open.
    ++rowsLeft_;
}

int DataSet::SettleOnRow(int direction) {
    // Kept rows are always readable; only streamed ones can turn out to be gone.
    if (!streamed_) return 0;
    // The return value is 0 when the row was settled in the direction asked, +1 when it ran off
    // the end and came back to the last row, and -1 when it ran off the start going back and
    // turned forwards.
    int fell = 0;
    for (;;) {
        if (View().Empty() && !Unread()) {
            pos_ = 0;
            bof_ = eof_ = true;
            return fell;
        }
        if (pos_ >= View().Size()) {
            // Past the end, the next row is fetched; if none comes, the search turns back from the
            // last row.
            if (FetchRow()) {
                pos_ = View().Size() - 1;
                return fell;
            }
            // The view is empty but rows may still be unread, so the loop tries again.
            if (View().Empty()) continue;
            pos_ = View().Size() - 1;
            fell = +1;
            direction = -1;
        }
        if (Readable(View().At(pos_).id) || ReadAgainAround(pos_, direction)) return fell;
        // The row is dropped. Going forwards, pos_ stays put because the next row slides into its
        // place.
        DropRowAt(pos_); // the store no longer has it
        if (direction < 0) {
            if (pos_ > 0) {
                --pos_;
            } else {
                fell = -1;
                direction = +1;
            }
        }
    }
}

int64_t DataSet::StreamedCount() {
    // The statement's count holds only while no change happened since the cursor began. Seen rows
    // plus those not yet fetched: 10 shown with 10 fetched and a count of 100 gives 100.
    if (StoreChanges() == changesAtStart_) {
        if (counted_ < 0) counted_ = CountStatementRows();
        if (counted_ >= 0)
            return static_cast<int64_t>(View().Size()) + std::max<int64_t>(0, counted_ - fetched_);
    }
    // Otherwise every row is read through, so the view itself gives the count.
    ReadRemainingKeys();
    return static_cast<int64_t>(View().Size());
}

std::optional<int64_t> DataSet::KeyValueOf(const std::vector<DbValue>& row) const {
    if (keyColumn_ >= row.size()) return std::nullopt;
    const DbValue& v = row[keyColumn_];
    // Only an integer names a row; a row with any other key value cannot be read again.
    if (v.type() == DbValue::Type::Int) return v.IntValue();
    return std::nullopt;
}

int64_t DataSet::FindPlaceOf(std::size_t, int64_t, int64_t) {
    // The base finds no place: 0 means unknown, and the caller then reads on.
    return 0;
}

std::vector<std::vector<DbValue>> DataSet::ReadRowsAgain(const std::vector<int64_t>& keys) {
    // The base reads nothing back. Each answer is an empty row, which callers take as a row the
    // store no longer has.
    return std::vector<std::vector<DbValue>>(keys.size());
}

void DataSet::KeepRows() {
    if (!streamed_) return;
    // RowsAsOpened is computed and cached first, while the added and removed counts still describe
    // the open.
    RowsAsOpened(); // while the rows still are what they were
    ReadRemainingKeys();
    // Every row's values, in batches of rows read again.
    std::vector<uint32_t> ids;
    std::vector<int64_t> keys;
    // Rows named by their place are read in one run of the statement, not one run per batch.
    const std::size_t batch = byPosition_ ? all_.Size() : kReadAgainBatch;
    const auto readBatch = [&] {
        if (ids.empty()) return;
        std::vector<std::vector<DbValue>> rows = ReadRowsAgain(keys);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (i < rows.size() && rows[i].size() == fields_.size()) held_.Pin(ids[i], std::move(rows[i]));
        ids.clear();
        keys.clear();
    };
    for (std::size_t p = 0; p < all_.Size(); ++p) {
        const uint32_t id = all_.At(p).id;
        if (held_.Find(id)) {
            // A row already held is pinned from its copy instead of being read again.
            held_.Pin(id, *held_.Find(id));
            continue;
        }
        ids.push_back(id);
        keys.push_back(keys_.At(id));
        if (ids.size() == batch) readBatch();
    }
    readBatch();
    // Rows the store no longer answers leave; the position stays on its row where it can.
    const uint32_t current = HasCurrentRow() ? CurrentRowId() : kNoRow;
    // The walk runs from the end, so erasing a row does not move the places still to be visited. A
    // position past a dropped row moves down by one.
    for (std::size_t p = all_.Size(); p-- > 0;)
        if (!held_.Find(all_.At(p).id)) {
            DropRow(all_.At(p).id);
            if (pos_ > p) --pos_;
        }
    // The same ids and bookmarks, the values in a store of their own.
    RowStore kept;
    kept.Reset(fields_.size());
    // Same generation and same ids, with dead ids killed in place, so bookmarks taken while
    // streaming still match.
    kept.KeepGeneration(store_.Generation());
    for (uint32_t id = 0; id < store_.Capacity(); ++id) {
        const uint32_t got = kept.AddRow(store_.Alive(id) ? store_.OrderKey(id) : RowStore::kDeleted);
        if (!store_.Alive(id)) {
            kept.Kill(got);
            continue;
        }
        const std::vector<DbValue>& row = *held_.Find(id);
        for (std::size_t c = 0; c < fields_.size(); ++c)
            kept.Put(kept.Row(got)[c], NormaliseForKind(row[c], fields_[c]->def_.kind));
    }
    store_ = std::move(kept);
    streamed_ = false;
    byPosition_ = false;
    EndCursor();
    onFrontier_ = false;
    keys_.Clear();
    held_.Clear();
    ClearKeyIndex();
    if (pos_ >= all_.Size()) pos_ = all_.Empty() ? 0 : all_.Size() - 1;
    // The position returns to the row that was current, if it survived.
    if (current != kNoRow && store_.Alive(current))
        if (std::size_t p = all_.Find(store_.OrderKey(current)); p != RowOrder::npos) pos_ = p;
    // Bof holds only at place 0, and Eof only on the last row or over no rows.
    bof_ = bof_ && pos_ == 0;
    eof_ = all_.Empty() || (eof_ && pos_ + 1 == all_.Size());
    if (all_.Empty()) bof_ = true;
}

// ---- fields ----

void DataSet::DefineFields(std::vector<FieldDef> defs) {
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // Fields are matched by name with SameText, so a Field object keeps its identity when
        // definitions are given again, and only its index and definition change.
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
        // Dropped fields are kept alive in retired_, so references callers hold stay valid
        // objects, and kRetired makes writes through them fail.
        f->index_ = kRetired;
        retired_.push_back(std::move(f));
    }
    fields_ = std::move(next);
    fieldDefs_.Assign(std::move(defs));
}

void DataSet::NoSuchFieldIndex(std::size_t index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

Field* DataSet::FindField(std::string_view name) const {
    // The first field that matches by SameText wins.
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

CellView DataSet::CurrentViewOtherwise(std::size_t column) const {
    // A column out of range reports a closed dataset first, through CheckActive, and only
    // otherwise "Field not found".
    if (column >= fields_.size()) {
        CheckActive();
        throw Exception("Field not found");
    }
    switch (state_) {
    case DataSetState::Browse: {
        const RowOrder& view = View();
        // Browse with no current row gives an empty view.
        if (pos_ >= view.Size()) return {};
        return RowCell(view.At(pos_).id, column);
    }
    case DataSetState::Edit:
    // While editing or inserting, fields show the edit buffer, not the stored row.
    case DataSetState::Insert: return CellView::Of(buffer_[column]);
    case DataSetState::Inactive: break;
    }
    // Inactive ends here, and CheckActive throws.
    CheckActive();
    return {};
}

qz::ole::Variant DataSet::CurrentValueOtherwise(std::size_t column, FieldKind kind) const {
    return ValueToVariant(CurrentViewOtherwise(column), kind);
}

CellView DataSet::RowCell(uint32_t id, std::size_t column) const {
    // Kept rows read from the store; streamed rows read from the cursor while they are the unheld
    // frontier, then from held_, and otherwise give an empty view.
    if (!streamed_) return store_.View(store_.Row(id)[column]);
    if (AtFrontier(id) && !frontierHeld_) {
        // Returned as the cursor makes it: a copy on the way would cost more than the value.
        if (!IsDateKind(streamKinds_[column])) return cursor_->View(column);
        // Dates come as the store's text; a field of a date kind shows them as OLE dates.
        CellView v = cursor_->View(column);
        double date = 0;
        // Text that ParseDateText accepts becomes a Float holding the OLE date; text it rejects
        // passes on as text.
        if (v.type == DbValue::Type::Text && ParseDateText(v.s, date)) {
            v.type = DbValue::Type::Float;
            v.d = date;
            v.s = {};
        }
        return v;
    }
    if (const std::vector<DbValue>* row = held_.Find(id)) return CellView::Of((*row)[column]);
    return {};
}

void DataSet::SetFieldValue(Field& f, DbValue v) {
    CheckActive();
    // A field retired by DefineFields is refused even though the object still exists.
    if (f.index_ == kRetired) throw Exception("Field '" + f.def_.name + "' not found");
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw Exception("Dataset not in edit or insert mode");
    if (f.def_.readOnly) throw Exception("Field '" + f.def_.name + "' cannot be modified");
    // The option turns "" into null before the kind is applied.
    if (options_.setEmptyStrToNull && v.type() == DbValue::Type::Text && v.TextValue().empty()) v = DbValue();
    if (v.type() == DbValue::Type::Object)
        v = DbValue::Object(v.ObjectPtr()->Clone()); // the caller keeps its own
    // The value is normalised to the field's kind on entry, so Post writes what a reader of the
    // field would see.
    buffer_[f.index_] = NormaliseForKind(std::move(v), f.def_.kind);
    modified_[f.index_] = true;
}

std::shared_ptr<ObjectValue> DataSet::EditObject(Field& f, const std::string& typeName) {
    // Setting the current value runs the state and read-only checks and marks the field modified.
    SetFieldValue(f, CurrentView(f.index_).ToDbValue()); // the state and read-only checks
    DbValue& v = buffer_[f.index_];
    // A copy of its own: the row held in the store stays as it was until Post.
    v = DbValue::Object(v.type() == DbValue::Type::Object ? v.ObjectPtr()->Clone()
                                                          : std::make_shared<ObjectValue>(typeName));
    return v.ObjectPtr();
}

// ---- rows ----

void DataSet::ResetRows() {
    // Back to an empty dataset: Bof and Eof are both set. counted_ and openedRows_ at -1 mean "not
    // known yet", so they are computed on first request.
    store_.Reset(fields_.size());
    all_.Clear();
    visible_.Clear();
    ClearKeyIndex();
    keyIndexDuplicates_ = false;
    pos_ = 0;
    bof_ = eof_ = true;
    forwardCount_ = 0;
    streamed_ = false;
    byPosition_ = false;
    EndCursor();
    onFrontier_ = false;
    keys_.Clear();
    held_.Clear();
    fetched_ = 0;
    counted_ = -1;
    lostRows_.clear();
    openedRows_ = -1;
    rowsAdded_ = rowsLeft_ = 0;
}

uint32_t DataSet::AddLoadedRow() {
    // Each loaded row's order key is the last key plus kStep, so the first row gets kStep and the
    // next 2·kStep. The gaps leave room for inserts between rows.
    const int64_t key = (all_.Empty() ? 0 : all_.At(all_.Size() - 1).key) + RowOrder::kStep;
    const uint32_t id = store_.AddUnsetRow(key);
    all_.PushBack({key, id});
    return id;
}

void DataSet::AfterRowsLoaded() {
    // The filter is applied again and the key index dropped, because both describe earlier rows.
    RebuildVisible();
    ClearKeyIndex();
    pos_ = 0;
    bof_ = true;
    eof_ = View().Empty();
    // A unidirectional dataset with a first row counts it as row 1.
    forwardCount_ = forward_ && !all_.Empty() ? 1 : 0;
    rowsAdded_ = rowsLeft_ = 0;
    // Only kept rows know their count at open now; for the other modes RowsAsOpened works it out
    // later.
    openedRows_ = streamed_ || forward_ ? -1 : static_cast<int64_t>(View().Size());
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
    for (std::size_t i = 0; i < fields_.size(); ++i) r.push_back(RowCell(id, i).ToDbValue());
    return r;
}

std::vector<const Cell*> DataSet::ColumnCells(std::size_t column) const {
    // Streamed rows have no cells in the store to point at.
    if (streamed_) throw Exception("The cells of a streamed dataset are not kept");
    std::vector<const Cell*> cells;
    cells.reserve(all_.Size());
    // The order is that of all rows, ignoring any filter. The pointers stay valid only while the
    // store is unchanged.
    for (std::size_t p = 0; p < all_.Size(); ++p) cells.push_back(store_.Row(all_.At(p).id) + column);
    return cells;
}

std::vector<DbValue> DataSet::CurrentRowValues() const {
    return RowValues(CurrentRowId());
}

void DataSet::ReplaceCurrentRow(const std::vector<DbValue>& values) {
    const uint32_t id = CurrentRowId();
    if (streamed_) {
        // A row read again or written stays as it is now, whatever the statement would answer.
        std::vector<DbValue> row = CurrentRowValues();
        for (std::size_t i = 0; i < fields_.size() && i < values.size(); ++i)
            row[i] = NormaliseForKind(values[i], fields_[i]->def_.kind);
        if (byPosition_) {
            // The row keeps its place.
        } else if (const std::optional<int64_t> key = KeyValueOf(row)) {
            keys_.Set(id, *key);
        } else {
            keys_.Forget(id);
        }
        held_.Pin(id, std::move(row));
        // A frontier row that gets written is shown from held_ from now on, not from the cursor.
        if (id == frontierId_) frontierHeld_ = true;
        CheckCursor();
        return;
    }
    // The row leaves the key index and comes back under its new values.
    UnindexRow(id);
    for (std::size_t i = 0; i < fields_.size() && i < values.size(); ++i)
        store_.Put(store_.Row(id)[i], NormaliseForKind(values[i], fields_[i]->def_.kind));
    IndexRow(id);
    // A row the filter now rejects leaves the visible order. The position clamps to the new last
    // row, so removing the last of 4 visible rows at place 3 moves to place 2.
    if (filterExpr_ && filtered_ && !Passes(id)) {
        visible_.Erase(pos_);
        if (pos_ >= visible_.Size() && pos_ > 0) pos_ = visible_.Size() - 1;
        if (visible_.Empty()) bof_ = eof_ = true;
    }
    CheckCursor();
}

void DataSet::RemoveCurrentRow() {
    // The row goes from both orders, the store and the streaming structures before the position is
    // fixed.
    DropRowAt(pos_);
    if (streamed_) {
        // The row after it takes its place, or the one before it when it was the last.
        if (pos_ >= View().Size() && !Unread() && pos_ > 0) pos_ = View().Size() - 1;
        // When nothing lies after the removed row, the search goes back to the previous readable
        // row; otherwise it goes forwards.
        SettleOnRow(pos_ + 1 >= View().Size() && !Unread() ? -1 : +1);
    } else if (pos_ >= View().Size() && pos_ > 0) {
        pos_ = View().Size() - 1;
    }
    // Bof and Eof both clear when rows remain, and both set when none do.
    bof_ = eof_ = View().Empty();
    CheckCursor();
}

void DataSet::CopyRowsFrom(const DataSet& source) {
    // The source shows the same rows once it keeps them; its bookmarks stay valid.
    const_cast<DataSet&>(source).KeepRows();
    // Fields are matched by name; a field the source lacks stays null in every copied row.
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
    // The store shares the source's generation, so the source's bookmarks are accepted here too.
    store_.ShareGeneration(source.store_.Generation(), static_cast<uint32_t>(source.store_.Capacity()));
}

// ---- navigation ----

void DataSet::MoveTo(std::size_t pos) {
    pos_ = pos;
}

void DataSet::CheckBrowseMode() {
    CheckActive();
    // Any move ends an edit: changes are posted, and an untouched edit is cancelled.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        if (Modified())
            Post();
        else
            Cancel();
    }
}

void DataSet::First() {
    CheckBrowseMode();
    // First is allowed on a unidirectional dataset only while it is still on its first row.
    if (forward_ && forwardCount_ > 1) throw Exception("First is not allowed on a unidirectional dataset");
    MoveTo(0);
    bof_ = true;
    // For streamed rows, the first readable row becomes current.
    SettleOnRow(+1);
    eof_ = View().Empty();
    CheckCursor();
    NotifyDetails();
}

void DataSet::Next() {
    // Once per row of a read going forward: browsing, the usual state, asks no more.
    if (state_ != DataSetState::Browse) CheckBrowseMode();
    // A failure saved by LetGoOfCursor is thrown here once and then cleared.
    if (!lostRows_.empty()) throw Exception(std::exchange(lostRows_, std::string()));
    if (eof_) return;
    bof_ = false;
    if (forward_) {
        if (forwardCursor_ && forwardCursor_->Next()) {
            // Unidirectional mode reuses the store for the next row, so only one row is ever held.
            store_.Recycle();
            all_.Clear();
            RowFiller filler(store_, forwardKinds_);
            const uint32_t id = AddLoadedRow();
            filler.Read(*forwardCursor_, store_.Row(id));
            ++forwardCount_;
            pos_ = 0;
        } else {
            forwardCursor_.reset();
            eof_ = true;
        }
    } else if (pos_ + 1 < View().Size()) {
        ++pos_;
        // A positive result means the rows after this one were gone and the position came back to
        // the last row, which is therefore Eof.
        if (SettleOnRow(+1) > 0) eof_ = true;
    } else if (Unread()) {
        // The current row is the frontier: the cursor steps on from it.
        bool more = false;
        try {
            // The current row was the frontier; HoldFrontier is not called here, so the row is
            // read again by key when it is needed.
            more = FetchRow();
        } catch (...) {
            SettleOnRow(-1); // the row stays current and readable
            throw;
        }
        if (more) {
            ++pos_;
        } else {
            eof_ = true;
            // The cursor is done. Eof is set on the row it left, which is now read again by its
            // key or dropped.
            SettleOnRow(-1); // the row the cursor left is read again by its key
        }
    } else {
        eof_ = true;
    }
    if (View().Empty()) bof_ = eof_ = true;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Prior() {
    CheckBrowseMode();
    CheckNotForward("Prior");
    // Already at Bof: nothing moves.
    if (bof_) return;
    eof_ = false;
    if (pos_ > 0) {
        --pos_;
        // A negative result means no readable row was left before the start, so Bof is set.
        if (SettleOnRow(-1) < 0) bof_ = true;
    } else {
        bof_ = true;
    }
    if (View().Empty()) bof_ = eof_ = true;
    CheckCursor();
    NotifyDetails();
}

void DataSet::Last() {
    CheckBrowseMode();
    CheckNotForward("Last");
    // Last needs every row's place, so all remaining keys are read first.
    ReadRemainingKeys();
    MoveTo(View().Empty() ? 0 : View().Size() - 1);
    SettleOnRow(-1);
    eof_ = true;
    bof_ = View().Empty();
    CheckCursor();
    NotifyDetails();
}

int64_t DataSet::RecordCount() const {
    CheckActive();
    // Unidirectional: the count is the rows passed so far, not the statement's total.
    if (forward_) return forwardCount_;
    // Counting leaves what the dataset shows as it is.
    if (Unread()) return const_cast<DataSet*>(this)->StreamedCount();
    return static_cast<int64_t>(View().Size());
}

int64_t DataSet::RecNo() const {
    CheckActive();
    if (forward_) return forwardCount_;
    // The count starts at 1 and is 0 over no rows. For a unidirectional dataset it is the number
    // of rows passed.
    return View().Empty() ? 0 : static_cast<int64_t>(pos_) + 1;
}

int64_t DataSet::RowsAsOpened() const {
    CheckActive();
    // Cached on first call: 5 rows now, with 2 inserted and 1 deleted since open, gives 5 - 2 + 1
    // = 4.
    if (openedRows_ < 0) openedRows_ = RecordCount() - rowsAdded_ + rowsLeft_;
    return openedRows_;
}

// ---- editing ----

bool DataSet::Modified() const {
    // Outside Edit and Insert, nothing counts as modified.
    return (state_ == DataSetState::Edit || state_ == DataSetState::Insert) &&
           std::find(modified_.begin(), modified_.end(), true) != modified_.end();
}

void DataSet::Edit() {
    CheckActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    // Rows named only by their place are refused for writes just like a read-only dataset.
    if (readOnly_ || byPosition_) throw Exception("Cannot modify a read-only dataset");
    // Edit over no rows starts an insert instead.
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
    if (readOnly_ || byPosition_) throw Exception("Cannot modify a read-only dataset");
    insertAtEnd_ = atEnd;
    insertBefore_.reset();
    // The current row's id is remembered, not its place, so the insert point survives renumbering
    // of order keys.
    if (!atEnd && HasCurrentRow()) insertBefore_ = CurrentRowId();
    buffer_.assign(fields_.size(), DbValue());
    modified_.assign(fields_.size(), false);
    state_ = DataSetState::Insert;
    if (options_.defaultValues) {
        for (auto& f : fields_) {
            DbValue v = DefaultValueFor(*f);
            if (v.IsNull()) continue;
            try {
                // A default the field's kind cannot take is skipped by the catch below, without
                // failing the insert.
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
    // None of the dataset's own writes may come back through its cursor.
    ReadRemainingKeys();
    std::vector<DbValue> row = buffer_;
    // ApplyInsert may change `row`, for example by filling values the store assigned, before it is
    // stored.
    ApplyInsert(row, modified_);

    int64_t key = 0;
    std::size_t at = all_.Size();
    // The new row goes before the remembered row if that row is still alive, and at the end
    // otherwise.
    if (!insertAtEnd_ && insertBefore_ && store_.Alive(*insertBefore_))
        at = all_.Find(store_.OrderKey(*insertBefore_));
    // KeyBefore looks for a key between the neighbours. When the gap is used up, every row is
    // renumbered in even steps, the store and visible order take the new keys, and the search is
    // tried again.
    if (!all_.KeyBefore(at, key)) {
        for (auto& e : all_.Renumber()) store_.SetOrderKey(e.id, e.key);
        RebuildVisible();
        all_.KeyBefore(at, key);
    }
    // A unidirectional dataset holds only the new row.
    if (forward_) {
        store_.Reset(fields_.size());
        all_.Clear();
        key = RowOrder::kStep;
    }
    const uint32_t id = store_.AddRow(key);
    if (streamed_) {
        std::vector<DbValue> values(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i)
            values[i] = NormaliseForKind(row[i], fields_[i]->def_.kind);
        const std::optional<int64_t> rowKey = KeyValueOf(values);
        // In streamed mode the row is pinned with its written values. Without an integer key it is
        // forgotten as a key, so it is never read back.
        keys_.Append(rowKey.value_or(0));
        if (!rowKey) keys_.Forget(id); // nothing names it in the store: it stays as written
        held_.Pin(id, std::move(values));
    } else {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            store_.Put(store_.Row(id)[i], NormaliseForKind(row[i], fields_[i]->def_.kind));
    }
    ++rowsAdded_;
    all_.Insert({key, id});
    // An inserted row enters the visible order only when the filter passes it.
    if (filterExpr_ && filtered_ && Passes(id)) visible_.Insert({key, id});
    IndexRow(id);
    state_ = DataSetState::Browse;
    buffer_.clear();
    modified_.clear();
    // The position goes to the new row if it is visible, and otherwise is clamped.
    if (std::size_t p = View().Find(key); p != RowOrder::npos) pos_ = p;
    if (pos_ >= View().Size()) pos_ = View().Empty() ? 0 : View().Size() - 1;
    bof_ = eof_ = View().Empty(); // a row the filter hides may leave nothing to show
}

void DataSet::PostEdit() {
    // An edit that changed nothing is cancelled, and no update is issued.
    if (!Modified()) {
        Cancel();
        return;
    }
    if (options_.requiredFields)
        for (auto& f : fields_)
            if (f->def_.required && buffer_[f->index_].IsNull())
                throw Exception("Field '" + f->def_.name + "' must have a value");
    // All keys are read before writing, as PostInsert does, so the update cannot come back through
    // the cursor.
    ReadRemainingKeys();
    const std::vector<DbValue> old = CurrentRowValues();
    std::vector<DbValue> row = buffer_;
    // ApplyUpdate gets the row as it was and may change the new values before they replace it.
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
    // Delete during an insert only discards the unsaved row.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (readOnly_ || byPosition_) throw Exception("Cannot modify a read-only dataset");
    if (!HasCurrentRow()) throw Exception("Cannot perform this operation on an empty dataset");
    ReadRemainingKeys();
    // The store is told first; only if ApplyDelete succeeds does the row leave the dataset.
    ApplyDelete(CurrentRowValues());
    RemoveCurrentRow();
    NotifyDetails();
}

// The base hooks write nothing, so edits stay in the dataset alone.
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
    // A bookmark is 12 bytes: the row's generation, its id and the check tag, each four bytes
    // little-endian.
    PutU32(b, gen);
    PutU32(b, id);
    PutU32(b, BookmarkTag(gen, id));
    return b;
}

bool DataSet::BookmarkValid(std::string_view b) const {
    if (!Active() || b.size() != 12) return false;
    const uint32_t gen = GetU32(b, 0), id = GetU32(b, 4);
    // The id must be alive with the same generation and tag, and visible under the current filter.
    // A bookmark taken before a row was replaced or filtered out therefore fails.
    return store_.Alive(id) && gen == store_.GenerationOf(id) && GetU32(b, 8) == BookmarkTag(gen, id) &&
           Visible(id);
}

void DataSet::GotoBookmark(std::string_view b) {
    CheckBrowseMode();
    CheckNotForward("GotoBookmark");
    if (!BookmarkValid(b)) throw Exception("Record not found");
    // MoveToRow can still fail for a streamed row the store has since dropped.
    if (!MoveToRow(GetU32(b, 4))) throw Exception("Record not found");
    CheckCursor();
    NotifyDetails();
}

bool DataSet::MoveToRow(uint32_t id) {
    // The old row and flags are saved so a failed move can go back.
    const uint32_t was = HasCurrentRow() ? CurrentRowId() : kNoRow;
    const bool bof = bof_, eof = eof_;
    pos_ = View().Find(store_.OrderKey(id));
    bof_ = eof_ = false;
    // For streamed rows that are unreadable, a batch read from here onwards is tried before the
    // row is given up.
    if (!streamed_ || Readable(id) || ReadAgainAround(pos_, +1)) return true;
    // The store no longer has the row: it leaves, and the position stays where it was.
    DropRowAt(pos_);
    // The row is gone, so the position returns to the earlier row if it is alive and to 0
    // otherwise, then settles forwards.
    pos_ = was != kNoRow && store_.Alive(was) ? View().Find(store_.OrderKey(was)) : 0;
    bof_ = bof;
    eof_ = eof;
    SettleOnRow(+1);
    if (View().Empty()) bof_ = eof_ = true;
    return false;
}

bool DataSet::Visible(uint32_t id) const {
    if (!store_.Alive(id)) return false;
    if (!(filterExpr_ && filtered_)) return true;
    return visible_.Find(store_.OrderKey(id)) != RowOrder::npos;
}

// ---- key search ----

void DataSet::SetKeyFields(std::string list) {
    keyFields_ = std::move(list);
    // The index was built on the old key fields, so it is dropped and built again on next use.
    ClearKeyIndex();
}

std::vector<std::size_t> DataSet::KeyFieldIndexes() const {
    std::vector<std::size_t> idx;
    if (!keyFields_.empty()) {
        // A named list wins, and an unknown name in it throws. Without a list, the fields marked
        // as primary key are used.
        for (auto& name : SplitNameList(keyFields_)) idx.push_back(FieldByName(name).index_);
        return idx;
    }
    for (auto& f : fields_)
        if (f->def_.primaryKey) idx.push_back(f->index_);
    return idx;
}

std::string DataSet::KeyOf(const std::vector<DbValue>& values, const std::vector<std::size_t>& idx) const {
    std::string k;
    // `values` holds exactly one value per key field, in idx order, as FindKey builds it.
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
    // A clash on a new row keeps the old entry and marks duplicates.
    if (!keyIndex_.emplace(KeyOfRow(id), id).second) keyIndexDuplicates_ = true;
}

void DataSet::UnindexRow(uint32_t id) {
    if (!keyIndexReady_) return;
    // With duplicates, removing one entry could orphan another row with the same key, so the whole
    // index is dropped and built again later.
    if (keyIndexDuplicates_) {
        ClearKeyIndex(); // another row may carry the same key: build again when asked
        return;
    }
    auto it = keyIndex_.find(KeyOfRow(id));
    if (it != keyIndex_.end() && it->second == id) keyIndex_.erase(it);
}

bool DataSet::FindKey(const std::vector<DbValue>& values) {
    CheckBrowseMode();
    CheckNotForward("FindKey");
    const std::vector<std::size_t> idx = KeyFieldIndexes();
    // The number of values must equal the number of key fields.
    if (values.size() != idx.size())
        throw Exception("FindKey expects " + std::to_string(idx.size()) + " key values");
    std::vector<DbValue> keyValues;
    try {
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const FieldKind kind = fields_[idx[i]]->def_.kind;
            keyValues.push_back(NormaliseForKind(CoerceToKind(values[i], kind), kind));
        }
    } catch (const EConvertError&) {
        // A value that cannot convert to the key's kind matches nothing, so the answer is false,
        // not an exception.
        return false; // no row can hold such a key
    }
    // Rows named by their place are searched for one integer as they stream: kept, an
    // endless statement would never be searched at all.
    if (streamed_ && byPosition_ && idx.size() == 1 && keyValues[0].type() == DbValue::Type::Int &&
        IsIntegerKind(fields_[idx[0]]->def_.kind)) {
        if (!FindPlacedValue(idx[0], keyValues[0].IntValue())) return false;
        CheckCursor();
        NotifyDetails();
        return true;
    }
    // Rows that stream are found by the key that names them; any other key needs them kept.
    if (streamed_ && (byPosition_ || !(idx.size() == 1 && idx[0] == keyColumn_))) KeepRows();
    // Kept rows use the hash index. Streamed rows reaching here are keyed by the single key
    // column.
    if (!streamed_) EnsureKeyIndex();
    if (streamed_) {
        // A streamed row key is an integer, so any other value finds nothing.
        if (keyValues[0].type() != DbValue::Type::Int) return false;
        if (!FindStreamedKey(keyValues[0].IntValue())) return false;
    } else {
        auto it = keyIndex_.find(KeyOf(keyValues, idx));
        // A matching row the filter hides counts as not found.
        if (it == keyIndex_.end() || !Visible(it->second)) return false;
        pos_ = View().Find(store_.OrderKey(it->second));
        bof_ = eof_ = false;
    }
    CheckCursor();
    NotifyDetails();
    return true;
}

bool DataSet::FindStreamedKey(int64_t key) {
    // A key already seen moves straight to its row, which may still turn out to be gone.
    if (const std::optional<uint32_t> id = keys_.Find(key); id && store_.Alive(*id)) return MoveToRow(*id);
    // Not among the rows seen: read on until it comes; a miss leaves the current row current.
    HoldFrontier();
    while (FetchRow())
        if (keys_.At(frontierId_) == key) {
            pos_ = View().Size() - 1;
            bof_ = eof_ = false;
            return true;
        }
    // On a miss every row has been read, and the position settles back to a readable row.
    SettleOnRow(-1);
    return false;
}

bool DataSet::FindPlacedValue(std::size_t column, int64_t value) {
    const auto holds = [&](uint32_t id) {
        const CellView cell = RowCell(id, column);
        return cell.type == DbValue::Type::Int && cell.i == value;
    };
    // The current row first: a bookmark mostly names a row just read.
    if (HasCurrentRow() && holds(CurrentRowId())) return true;
    // Then the rows seen, in the order of the statement; the frontier is readable in place.
    const int64_t frontierPlace = onFrontier_ ? keys_.At(frontierId_) : fetched_ + 1;
    if (const int64_t place = FindPlaceOf(column, value, frontierPlace); place > 0)
        if (const std::optional<uint32_t> id = keys_.Find(place); id && store_.Alive(*id)) {
            // A place found but no longer readable falls through to the checks below.
            if (MoveToRow(*id)) return true;
        }
    if (onFrontier_ && holds(frontierId_)) return MoveToRow(frontierId_);
    // Not among the rows seen: read on until it comes; a miss leaves the current row current.
    HoldFrontier();
    while (FetchRow()) {
        // Rows read on are compared straight from the cursor, without copying their values.
        const CellView cell = cursor_->View(column);
        if (cell.type == DbValue::Type::Int && cell.i == value) {
            pos_ = View().Size() - 1;
            bof_ = eof_ = false;
            return true;
        }
    }
    SettleOnRow(-1);
    return false;
}

bool DataSet::FindKey(const std::vector<qz::ole::Variant>& values) {
    CheckActive();
    const std::vector<std::size_t> idx = KeyFieldIndexes();
    std::vector<DbValue> converted;
    try {
        // Each value converts to its key field's kind. Extra values get Unknown, and FindKey's
        // count check then refuses the call.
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
    // The text is parsed before anything changes, so bad filter text throws with the old filter
    // intact.
    if (!text.empty()) parsed.emplace(FilterExpression::Parse(text));
    if (Active()) CheckBrowseMode();
    std::swap(filterExpr_, parsed);
    std::swap(filterText_, text);
    // The swap leaves the old expression and text in the locals, so the undo can swap them back if
    // applying fails.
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
    // On failure the flag goes back to its old value.
    if (Active()) ApplyFilterOrUndo([&] { filtered_ = !on; });
}

void DataSet::SetFilterOptions(FilterOptions o) {
    const FilterOptions old = filterOptions_;
    filterOptions_ = o;
    // Options matter only while a filter applies.
    if (Active() && filtered_) ApplyFilterOrUndo([&] { filterOptions_ = old; });
}

template <class Undo> void DataSet::ApplyFilterOrUndo(Undo undo) {
    // The filter reads values from the store, so streamed rows are kept first. That stays in
    // effect even if applying fails.
    if (filterExpr_ && filtered_) KeepRows(); // the filter reads every row
    try {
        RebuildVisible(); // a filter naming a column the rows lack fails here
    } catch (...) {
        undo();
        RebuildVisible();
        throw;
    }
    // A successful change moves to the first visible row.
    First();
}

bool DataSet::Passes(uint32_t id) const {
    if (!filterExpr_) return true;
    // Values come straight from the store, so only kept rows can be tested.
    const Cell* row = store_.Row(id);
    std::vector<std::pair<std::size_t, qz::ole::Variant>> cache;
    FilterRow lookup = [&](std::string_view column) -> const VARIANT* {
        Field* f = FindField(column);
        if (!f) return nullptr;
        for (auto& [i, v] : cache)
            if (i == f->index_) return &v;
        // Each column is converted to a VARIANT once per row, however often the expression names
        // it. An unknown column gives null to Matches.
        cache.emplace_back(f->index_, ValueToVariant(store_.View(row[f->index_]), f->def_.kind));
        return &cache.back().second;
    };
    cache.reserve(filterExpr_->Columns().size());
    return filterExpr_->Matches(lookup, filterOptions_);
}

void DataSet::RebuildVisible() {
    visible_.Clear();
    // Without an active filter, visible_ stays empty and View shows all rows.
    if (!filterExpr_ || !filtered_) return;
    for (std::size_t p = 0; p < all_.Size(); ++p)
        if (Passes(all_.At(p).id)) visible_.PushBack(all_.At(p));
}

// ---- master/detail ----

void DataSet::SetMasterSource(DataSet* master) {
    if (master == this) throw Exception("A dataset cannot be its own master");
    if (master_) {
        auto& d = master_->details_;
        // The dataset leaves its old master's detail list before joining the new one, so it is
        // never listed twice.
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    if (master_) master_->details_.push_back(this);
}

void DataSet::FollowMaster() {
    // The list is copied because a detail's MasterChanged may change details_ while the loop runs.
    const std::vector<DataSet*> details = details_;
    for (DataSet* d : details) d->MasterChanged();
}

} // namespace qz::dac
