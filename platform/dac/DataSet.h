#pragma once
// The dataset model every provider shares: open and close, the cursor over the rows,
// the state machine (inactive, browse, edit, insert) with its editing operations,
// 12-byte bookmarks, key search, the client-side filter and the master/detail link.
// Subclasses supply the rows (InternalOpen) and write changes to their store (Apply*).
#include "platform/dac/Field.h"
#include "platform/dac/HeldRows.h"
#include "platform/dac/RowKeys.h"
#include "platform/dac/RowOrder.h"
#include "platform/dac/RowStore.h"
#include "platform/dac/filter/FilterExpression.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::dac {

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct DataSetOptions {
    bool fetchAll = true;            // accepted: how rows are held follows from the provider (below)
    bool defaultValues = false;      // Append and Insert fill fields with their column defaults
    bool setEmptyStrToNull = false;  // an empty text assigned to a field stores null
    bool refreshAfterInsert = false; // Post re-reads an inserted row from the store
    bool refreshAfterUpdate = false; // Post re-reads an updated row from the store
    bool queryIdentity = true;       // Post puts the identity of an inserted row into its field
    bool strictUpdate = true;        // an UPDATE or DELETE that touches no row is an error
    bool uniDirectional = false;     // forwards only, one row held at a time
    bool requiredFields = true;      // Post refuses null in a required field
};

// How a dataset holds its rows, fixed when it opens:
//
//   Kept      every row's values in the row store (Store()), read whole at Open: the memory
//             table, a provider that cannot read a row again by key (the server stand-in,
//             stored procedures), a statement whose rows no integer row key names (unless
//             it streams by position, below), and a dataset a filter applies to (it reads the
//             rest and keeps every row from then on).
//   Streamed  rows come from the provider's cursor as the position moves on (StreamRowsByKey).
//             Kept of each row seen: its id and its key (RowKeys: the integer of the key
//             column; nothing for a run of consecutive keys, else eight bytes), no values.
//             The current row's values are read in place:
//             - the frontier (the last row fetched) from the cursor, which stands on it;
//             - any other row from the rows held whole (HeldRows): each row this dataset
//               wrote or read again by RefreshRecord, pinned as written, and a window of
//               at most kWindowRows rows read again from the store.
//             A row the position reaches that is neither (moving back, a bookmark, a key, a
//             row passed while the rest was read) is read again by its key, the statement
//             narrowed to it, with its neighbours in the direction of travel; a row the store
//             no longer answers leaves the dataset, as after RefreshRecord.
//   Streamed by position
//             as Streamed, for a read-only statement whose rows no integer row key names (a
//             view): each row is named by its place in the statement's answer (1, 2, ...), so
//             the rows seen cost what a table read in key order costs. Rows read again are
//             read by place (ReadRowsAgain given places): the provider may keep the rows
//             passed outside memory to read them from there (Query) rather than running the
//             statement again to them; a key search (FindKey on one integer column) looks
//             through the rows seen by running the statement again, then reads on. Such a
//             dataset cannot be edited.
//   Forward   (the unidirectional option) one row held at a time, copied from the cursor.
//
// A key search (FindKey) of a streamed dataset for a row not seen yet reads on through the
// cursor (keys only) until the row comes or the rows end. Before a streamed dataset writes
// (Post, Delete) it reads the remaining keys, so that none of its own writes comes back
// through its cursor; inserted rows follow every row of the statement.
//
// RecordCount is exact when asked. Kept: the rows held. Streamed: the rows seen and those the
// cursor still has: once counted by the provider (the statement's own count, read in the same
// snapshot as the cursor) while no statement of the connection changed rows since the
// cursor began (Connection::ChangeCount); otherwise by reading the remaining keys.
//
// The cursor's invariants. Every operation leaves the dataset so; debug builds check them
// after each move and each change of state (CheckCursor), and callers such as recordsets
// may rely on them. With n the rows visible so far (through the filter, if one applies):
//
//   Inactive       no edit buffer; no cursor; the rows are gone unless the dataset keeps them
//                  closed.
//   Browse         no edit buffer.
//   Edit           a current row (the one being edited); a buffer and a modified flag
//                  per field.
//   Insert         a buffer and a modified flag per field; the current row, if any, is where
//                  the new row goes.
//   n == 0         Bof and Eof both set; position 0; no current row; no unread row.
//   n > 0          the position names a live, visible row (the current row) whose values can
//                  be read now; Bof and Eof are not both set; Bof only on the first row, Eof
//                  only on the last and only when no unread row follows it.
//   streamed       every id has a key; while rows remain unread the frontier is the last row
//                  of the order, the cursor stands on it and no row was inserted; at most
//                  kWindowRows rows are held unpinned; no filter applies.
//   unidirectional at most one row held, at position 0.
//
// RecNo is the position + 1 (0 when n == 0), or the number of rows streamed so far when
// unidirectional.
class DataSet {
public:
    // Rows of a streamed dataset read again from the store in one statement, and the most it
    // holds so beside the rows it wrote.
    static constexpr std::size_t kReadAgainBatch = 64;
    static constexpr std::size_t kWindowRows = 4 * kReadAgainBatch;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // Lifecycle.
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    DataSetState State() const { return state_; }
    virtual void Refresh();       // reads the rows again
    virtual void RefreshRecord(); // reads the current row again
    // The rows stream from the provider (see above) rather than being kept.
    bool Streamed() const { return streamed_; }
    // Streamed, each row named by its place in the statement's answer.
    bool StreamedByPosition() const { return streamed_ && byPosition_; }

    // Fields (valid while open; a field keeps its object across reopening while its name stays).
    FieldDefList& FieldDefs() { return fieldDefs_; }
    const FieldDefList& FieldDefs() const { return fieldDefs_; }
    std::size_t FieldCount() const { return fields_.size(); }
    Field& Fields(std::size_t index) {
        if (index >= fields_.size()) NoSuchFieldIndex(index);
        return *fields_[index];
    }
    Field* FindField(std::string_view name) const;   // without regard to case
    Field& FieldByName(std::string_view name) const; // fails with "Field 'X' not found"

    // Navigation.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const {
        CheckActive();
        return View().Empty();
    }
    int64_t RecordCount() const; // the rows visible through the filter
    int64_t RecNo() const;       // 1-based place of the current row; 0 when there is none
    // The rows the dataset showed when it opened, before any was written, deleted or left
    // (kept: known at Open; streamed: counted when first asked).
    int64_t RowsAsOpened() const;

    // Editing.
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    DataSetOptions& Options() { return options_; }
    const DataSetOptions& Options() const { return options_; }

    // Bookmarks: 12 bytes naming a row for as long as the row exists; empty without a current row.
    std::string GetBookmark() const;
    void GotoBookmark(std::string_view bookmark); // fails with "Record not found"
    bool BookmarkValid(std::string_view bookmark) const;

    // Key search over KeyFields ("A;B" or "A,B"), by hash: no scan per search.
    void SetKeyFields(std::string list);
    const std::string& KeyFields() const { return keyFields_; }
    bool FindKey(const std::vector<DbValue>& values);
    bool FindKey(const std::vector<qz::ole::Variant>& values);

    // Client-side filter (never sent to a store as SQL).
    void SetFilter(std::string text);
    const std::string& Filter() const { return filterText_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    void SetFilterOptions(FilterOptions o);

    // Master/detail: a detail's parameters follow the master's fields of the same names.
    void SetMasterSource(DataSet* master);
    DataSet* MasterSource() const { return master_; }

    // The current row's value of a column (the edit buffer while editing), in place: valid
    // until the dataset moves or changes.
    CellView CurrentView(std::size_t column) const {
        if (ReadsCursorInPlace(column)) return cursor_->View(column);
        return CurrentViewOtherwise(column);
    }
    // The same as the VARIANT a field of `kind` answers with: read by the cursor straight into
    // it on the usual way (below).
    qz::ole::Variant CurrentValue(std::size_t column, FieldKind kind) const {
        if (ReadsCursorInPlace(column)) return cursor_->Value(column, kind);
        return CurrentValueOtherwise(column, kind);
    }
    // The current row's value of a column written into `out` (raw memory, taken over) when the
    // cursor shows it in place and it is one `how` names (Cursor::ReadPlain); false, with `out`
    // untouched, otherwise: the caller then reads it the usual way.
    bool CurrentPlain(std::size_t column, const PlainCells& how, VARIANT& out) const {
        return ReadsCursorInPlace(column) && cursor_->ReadPlain(column, how, out);
    }

    // What a streamed dataset holds (for tests and benchmarks): keys in bytes, rows held whole.
    std::size_t KeyBytes() const { return keys_.Bytes(); }
    std::size_t HeldRowCount() const { return held_.WindowCount() + held_.PinnedCount(); }

protected:
    // Subclass hooks.
    virtual void InternalOpen() = 0; // defines the fields and loads the rows
    virtual void InternalClose() {}
    virtual bool KeepsRowsWhenClosed() const { return false; }
    virtual void ApplyInsert(std::vector<DbValue>& row, const std::vector<bool>& assigned);
    virtual void ApplyUpdate(const std::vector<DbValue>& oldRow, std::vector<DbValue>& row,
                             const std::vector<bool>& changed);
    virtual void ApplyDelete(const std::vector<DbValue>& oldRow);
    virtual DbValue DefaultValueFor(const Field& field);
    virtual void MasterChanged() {}
    // For a streamed dataset. The rows of these keys as the statement answers them now, in
    // the order of `keys` (an empty row for a key the statement no longer answers), each
    // value in its field's kind.
    virtual std::vector<std::vector<DbValue>> ReadRowsAgain(const std::vector<int64_t>& keys);
    // The rows the statement answers now, read in the cursor's snapshot; -1 when the
    // provider cannot tell without reading them.
    virtual int64_t CountStatementRows() { return -1; }
    // Changes made through the connection so far (Connection::ChangeCount).
    virtual int64_t StoreChanges() const { return 0; }
    // For a dataset streamed by position: the first place (1-based) below `below` at which the
    // statement answers now a row whose `column` holds the integer `value`; 0 for none.
    virtual int64_t FindPlaceOf(std::size_t column, int64_t value, int64_t below);
    // For a streamed dataset: its cursor has ended (every row read, the rows kept, the dataset
    // closed or about to read its rows again). A statement the provider holds open beside it
    // ends with it; what it holds to read rows again stays while StreamedByPosition() does.
    virtual void CursorEnded() {}
    // Of a streamed dataset: the rows taken from its cursor so far (by position, the places
    // 1 .. RowsFetched() are the rows seen), and whether its cursor may still give more.
    int64_t RowsFetched() const { return fetched_; }
    bool CursorOpen() const { return Unread(); }

    // For subclasses building their rows.
    void DefineFields(std::vector<FieldDef> defs); // fields in this order; keeps objects by name
    RowStore& Store() { return store_; }
    const RowStore& Store() const { return store_; }
    void ResetRows();        // an empty store for the present fields
    uint32_t AddLoadedRow(); // appends a row at the end of the order; write every cell (RowFiller)
    void AfterRowsLoaded();  // filter, key index, cursor on the first row
    // Every row of a cursor (its first row already stepped to when haveFirst), kept.
    void LoadRows(Cursor& cursor, bool haveFirst);
    // One row at a time as Next asks for it (unidirectional).
    void StreamRows(std::unique_ptr<Cursor> cursor, bool haveFirst);
    // Rows fetched from the cursor as the position moves on, each named by the integer in
    // column keyColumn (unique among the statement's rows); the cursor must view in place.
    void StreamRowsByKey(std::unique_ptr<Cursor> cursor, bool haveFirst, std::size_t keyColumn);
    // Rows fetched from the cursor as the position moves on, each named by its place in the
    // statement's answer (ReadRowsAgain is then given places); the cursor must view in place.
    void StreamRowsByPosition(std::unique_ptr<Cursor> cursor, bool haveFirst);
    // Reads the rows again while open (a detail following its master).
    void Reload();
    void ReplaceCurrentRow(const std::vector<DbValue>& values);
    void RemoveCurrentRow(); // the row is gone from the store's side
    std::vector<DbValue> RowValues(uint32_t id) const;
    std::vector<const Cell*> ColumnCells(std::size_t column) const; // of every row, filter or not; kept
    std::vector<DbValue> CurrentRowValues() const;
    bool HasCurrentRow() const;
    uint32_t CurrentRowId() const;
    std::vector<std::size_t> KeyFieldIndexes() const; // KeyFields, else the origin's primary key
    // The details follow the current row (asked after every move).
    void NotifyDetails() {
        if (!details_.empty()) FollowMaster();
    }
    void CheckActive() const {
        if (state_ == DataSetState::Inactive) NotActive();
    }
    std::vector<FieldKind> FieldKinds() const;
    void CopyRowsFrom(const DataSet& source); // every visible row of source, by field name

    // Asserts the cursor's invariants (above); compiled out under NDEBUG.
#ifdef NDEBUG
    void CheckCursor() const {}
#else
    void CheckCursor() const;
#endif
    void CheckBrowseMode(); // posts a modified edit, cancels an unmodified one

private:
    friend class Field;
    [[noreturn]] static void NoSuchFieldIndex(std::size_t index);
    [[noreturn]] static void NotActive();
    void FollowMaster();
    // The usual read of a streamed dataset reading on: the row its cursor stands on, whose
    // value of the column is the cursor's as it is. Every other read goes the whole way.
    // Asked for every cell, so it asks no more than it must: a dataset with a frontier is
    // streamed, and a streamed dataset has no filter (one makes it keep its rows), so its
    // order is all of its rows.
    bool ReadsCursorInPlace(std::size_t column) const {
        if (state_ != DataSetState::Browse || !onFrontier_ || frontierHeld_ ||
            column >= frontierInPlace_.size() || !frontierInPlace_[column])
            return false;
        return pos_ < all_.Size() && all_.At(pos_).id == frontierId_;
    }
    CellView CurrentViewOtherwise(std::size_t column) const;
    qz::ole::Variant CurrentValueOtherwise(std::size_t column, FieldKind kind) const;
    void SetFieldValue(Field& f, DbValue v);
    std::shared_ptr<ObjectValue> EditObject(Field& f, const std::string& typeName);
    void CheckNotForward(const char* what) const;
    const RowOrder& View() const {
        return filterExpr_ && filtered_ ? visible_ : all_;
    }
    RowOrder& View() {
        return filterExpr_ && filtered_ ? visible_ : all_;
    }
    // The value of a row's column: kept, from the store; streamed, in place from the cursor
    // at the frontier, else from the rows held (empty for a row neither holds).
    CellView RowCell(uint32_t id, std::size_t column) const;
    bool Visible(uint32_t id) const;
    bool Passes(uint32_t id) const;
    void RebuildVisible();
    template <class Undo> void ApplyFilterOrUndo(Undo undo);
    void StartInsert(bool atEnd);
    void PostInsert();
    void PostEdit();
    void MoveTo(std::size_t pos);
    std::string KeyOf(const std::vector<DbValue>& values, const std::vector<std::size_t>& idx) const;
    std::string KeyOfRow(uint32_t id) const;
    std::string KeyOfRow(uint32_t id, const std::vector<std::size_t>& idx) const;
    void EnsureKeyIndex();
    void IndexRow(uint32_t id);
    void UnindexRow(uint32_t id);
    void ClearKeyIndex() {
        keyIndex_.clear();
        keyIndexReady_ = false;
    }

    // ---- Streamed rows.
    bool Unread() const {
        return cursor_ != nullptr;
    } // rows may remain in the cursor
    bool AtFrontier(uint32_t id) const {
        return onFrontier_ && id == frontierId_;
    }
    bool Readable(uint32_t id) const {
        return AtFrontier(id) || held_.Find(id);
    }
    // The row the cursor stands on appended to the order as the frontier; false (and not
    // appended) when its key names a row seen already.
    bool TakeFrontier();
    // The cursor's next row appended to the order (true), or the cursor done (false).
    bool FetchRow();
    // The current row, when it is the frontier, copied into the rows held, so that the
    // cursor may step on while the row stays current.
    void HoldFrontier();
    // Reads the remaining rows' keys (the current row stays readable).
    void ReadRemainingKeys();
    // Makes the current row readable: read again by key when needed. A row the store no
    // longer answers leaves; the row after it takes its place (before it when travelling
    // back). Answers +1 when it fell back onto the last row because none followed, -1 when
    // it fell forward onto the first because none preceded, else 0.
    int SettleOnRow(int direction);
    // Reads the row at `pos` and its neighbours towards `direction` again; false when the
    // store no longer answers that row.
    bool ReadAgainAround(std::size_t pos, int direction);
    // The position on row `id`, readable; false (the row gone, the position where it was)
    // when the store no longer answers it.
    bool MoveToRow(uint32_t id);
    bool FindStreamedKey(int64_t key);
    // FindKey of a dataset streamed by position: the first row whose `column` holds `value`.
    bool FindPlacedValue(std::size_t column, int64_t value);
    void StartStreaming(std::unique_ptr<Cursor> cursor, bool haveFirst, std::size_t keyColumn);
    // The cursor gone, and the provider told (CursorEnded).
    void EndCursor();
    // Removes a row from the order (and the view), with its key and its held values.
    void DropRowAt(std::size_t pos);
    void DropRow(uint32_t id);
    // The streamed dataset made kept: every row's values read into the store, its ids and
    // bookmarks as they were.
    void KeepRows();
    // Asked by the provider (a writer of another connection waits for the cursor's lock):
    // the remaining keys are read and the cursor ends.
    void LetGoOfCursor();
    std::optional<int64_t> KeyValueOf(const std::vector<DbValue>& row) const;
    int64_t StreamedCount();

    DataSetState state_ = DataSetState::Inactive;
    FieldDefList fieldDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> retired_; // fields of an earlier layout stay valid objects
    RowStore store_;
    RowOrder all_, visible_;
    std::size_t pos_ = 0;
    bool bof_ = true, eof_ = true;
    // Unidirectional.
    bool forward_ = false;
    int64_t forwardCount_ = 0;
    std::unique_ptr<Cursor> forwardCursor_;
    std::vector<FieldKind> forwardKinds_;
    // Streamed: the store hands out ids and order keys only (no columns).
    bool streamed_ = false;
    bool byPosition_ = false; // streamed: the key of each row is its place (keyColumn_ is none)
    std::unique_ptr<Cursor> cursor_;
    bool onFrontier_ = false;
    uint32_t frontierId_ = 0;
    bool frontierHeld_ = false; // the frontier's values are (also) held: those are the ones shown
    std::size_t keyColumn_ = 0;
    std::vector<FieldKind> streamKinds_;
    // Per column: the frontier's value is the cursor's as it is (not a date the kind reads).
    std::vector<unsigned char> frontierInPlace_;
    RowKeys keys_;
    HeldRows held_{kWindowRows};
    int64_t fetched_ = 0;        // rows taken from the cursor
    int64_t counted_ = -1;       // the statement's rows when counted; -1 while not
    int64_t changesAtStart_ = 0; // StoreChanges when the cursor began
    std::string lostRows_;       // why the rows ended early while the cursor let go
    // Rows as opened: -1 until known; rows added and rows that left since the open.
    mutable int64_t openedRows_ = -1;
    int64_t rowsAdded_ = 0, rowsLeft_ = 0;
    // Edit buffer.
    std::vector<DbValue> buffer_;
    std::vector<bool> modified_;
    bool insertAtEnd_ = true;
    std::optional<uint32_t> insertBefore_;
    bool readOnly_ = false;
    DataSetOptions options_;
    // Key search.
    std::string keyFields_;
    std::unordered_map<std::string, uint32_t> keyIndex_;
    bool keyIndexReady_ = false;
    bool keyIndexDuplicates_ = false;
    // Filter.
    std::string filterText_;
    bool filtered_ = false;
    std::optional<FilterExpression> filterExpr_;
    FilterOptions filterOptions_;
    // Master/detail.
    DataSet* master_ = nullptr;
    std::vector<DataSet*> details_;
};

} // namespace qz::dac
