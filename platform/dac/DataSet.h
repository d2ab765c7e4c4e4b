#pragma once
// The dataset model every provider shares: open and close, the cursor over the rows,
// the state machine (inactive, browse, edit, insert) with its editing operations,
// 12-byte bookmarks, key search, the client-side filter and the master/detail link.
// Subclasses supply the rows (InternalOpen) and write changes to their store (Apply*).
#include "platform/dac/Field.h"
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
    bool fetchAll = true;            // rows are read whole at Open in any case (exact RecordCount)
    bool defaultValues = false;      // Append and Insert fill fields with their column defaults
    bool setEmptyStrToNull = false;  // an empty text assigned to a field stores null
    bool refreshAfterInsert = false; // Post re-reads an inserted row from the store
    bool refreshAfterUpdate = false; // Post re-reads an updated row from the store
    bool queryIdentity = true;       // Post puts the identity of an inserted row into its field
    bool strictUpdate = true;        // an UPDATE or DELETE that touches no row is an error
    bool uniDirectional = false;     // forwards only, one row held at a time
    bool requiredFields = true;      // Post refuses null in a required field
};

// The cursor's invariants. Every operation leaves the dataset so; debug builds check them
// after each move and each change of state (CheckCursor), and callers such as recordsets
// may rely on them. With n rows visible (through the filter, if one applies):
//
//   Inactive       no edit buffer; the rows are gone unless the dataset keeps them closed.
//   Browse         no edit buffer.
//   Edit           a current row (the one being edited); a buffer and a modified flag
//                  per field.
//   Insert         a buffer and a modified flag per field; the current row, if any, is where
//                  the new row goes.
//   n == 0         Bof and Eof both set; position 0; no current row.
//   n > 0          the position names a live, visible row (the current row); Bof and Eof
//                  are not both set; Bof only on the first row, Eof only on the last.
//   unidirectional at most one row held, at position 0.
//
// RecNo is the position + 1 (0 when n == 0), or the number of rows streamed so far.
class DataSet {
public:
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

    // Fields (valid while open; a field keeps its object across reopening while its name stays).
    FieldDefList& FieldDefs() { return fieldDefs_; }
    const FieldDefList& FieldDefs() const { return fieldDefs_; }
    std::size_t FieldCount() const { return fields_.size(); }
    Field& Fields(std::size_t index);
    Field* FindField(std::string_view name) const;   // without regard to case
    Field& FieldByName(std::string_view name) const; // fails with "Field 'X' not found"

    // Navigation.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    int64_t RecordCount() const; // the rows visible through the filter
    int64_t RecNo() const;       // 1-based place of the current row; 0 when there is none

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

    // The current row's value of a column (the edit buffer while editing).
    CellView CurrentView(std::size_t column) const;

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

    // For subclasses building their rows.
    void DefineFields(std::vector<FieldDef> defs); // fields in this order; keeps objects by name
    RowStore& Store() { return store_; }
    const RowStore& Store() const { return store_; }
    void ResetRows();        // an empty store for the present fields
    uint32_t AddLoadedRow(); // appends a row at the end of the order; write every cell (RowFiller)
    void AfterRowsLoaded();  // filter, key index, cursor on the first row
    // Every row of a cursor (its first row already stepped to when haveFirst), or, for a
    // unidirectional dataset, one row at a time as Next asks for it.
    void LoadRows(Cursor& cursor, bool haveFirst);
    void StreamRows(std::unique_ptr<Cursor> cursor, bool haveFirst);
    // Reads the rows again while open (a detail following its master).
    void Reload();
    void ReplaceCurrentRow(const std::vector<DbValue>& values);
    void RemoveCurrentRow(); // the row is gone from the store's side
    std::vector<DbValue> RowValues(uint32_t id) const;
    std::vector<const Cell*> ColumnCells(std::size_t column) const; // of every row, filter or not
    std::vector<DbValue> CurrentRowValues() const;
    bool HasCurrentRow() const;
    uint32_t CurrentRowId() const;
    std::vector<std::size_t> KeyFieldIndexes() const; // KeyFields, else the origin's primary key
    void NotifyDetails();
    void CheckActive() const;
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
    void SetFieldValue(Field& f, DbValue v);
    std::shared_ptr<ObjectValue> EditObject(Field& f, const std::string& typeName);
    void CheckNotStreaming(const char* what) const;
    const RowOrder& View() const {
        return filterExpr_ && filtered_ ? visible_ : all_;
    }
    RowOrder& View() {
        return filterExpr_ && filtered_ ? visible_ : all_;
    }
    // The current row's cell of a column while browsing; nullptr otherwise (editing, no row).
    const Cell* BrowseCell(std::size_t column) const {
        if (state_ != DataSetState::Browse || column >= fields_.size()) return nullptr;
        const RowOrder& view = View();
        return pos_ < view.Size() ? store_.Row(view.At(pos_).id) + column : nullptr;
    }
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

    DataSetState state_ = DataSetState::Inactive;
    FieldDefList fieldDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::unique_ptr<Field>> retired_; // fields of an earlier layout stay valid objects
    RowStore store_;
    RowOrder all_, visible_;
    std::size_t pos_ = 0;
    bool bof_ = true, eof_ = true;
    bool streaming_ = false;
    int64_t streamed_ = 0;
    std::unique_ptr<Cursor> stream_;
    std::vector<FieldKind> streamKinds_;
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
