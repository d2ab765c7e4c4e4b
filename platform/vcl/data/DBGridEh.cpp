/*
 * Joins columns to the data link's dataset: each column finds its field and width. The grid moves
 * the dataset to clicked rows, keeps selected rows as bookmarks and sort markers in the order set,
 * and writes edited text to the current column's field. Opening, closing or re-reading the dataset
 * drops the current column and the selection.
 */
#include "platform/vcl/data/DBGridEh.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>

namespace qz::vcl {

namespace {

constexpr int kDefaultWidth = 64;
// Width is DisplayChars × kCharWidth + kCellPadding: an Integer field gives 11 × 6 + 4 = 70, and a
// string with no declared size counts as 20 characters.
constexpr int kCharWidth = 6; // an average character of the form's font
constexpr int kCellPadding = 4;

// The characters a field of this kind shows, as the dataset's display width.
int DisplayChars(const dac::Field& f) {
    using K = dac::FieldKind;
    switch (f.DataType()) {
    case K::String:
    case K::WideString: return f.Size() > 0 ? f.Size() : 20;
    case K::Guid: return 38;
    case K::Boolean: return 5;
    case K::SmallInt:
    case K::Word:
    case K::Byte: return 6;
    case K::Integer:
    case K::AutoInc: return 11;
    case K::LargeInt: return 15;
    case K::Date: return 10;
    case K::Time: return 10;
    case K::DateTime: return 18;
    default: return 10;
    }
}

// The user's text as the field's value: numbers and dates by the format settings, empty
// as null.
void SetFromText(dac::Field& f, std::string_view text) {
    using K = dac::FieldKind;
    if (text.empty()) {
        // Empty text sets null on a field of any kind.
        f.Clear();
        return;
    }
    const K kind = f.DataType();
    if (kind == K::Boolean)
        f.SetAsBoolean(rtl::SameText(text, "True"));
    else if (dac::IsIntegerKind(kind))
        f.SetAsLargeInt(rtl::StrToInt64(text));
    else if (kind == K::Float || kind == K::Currency)
        f.SetAsFloat(rtl::StrToFloat(text));
    else if (dac::IsDateKind(kind))
        f.SetAsDateTime(rtl::StrToDateTime(text));
    else
        f.SetAsString(std::string(text));
}

} // namespace

int TColumnEh::Width() const {
    // A width of -1, the start value, means no width has been set.
    if (width_ >= 0) return width_;
    if (const dac::Field* f = Field()) return DisplayChars(*f) * kCharWidth + kCellPadding;
    return kDefaultWidth;
}

dac::Field* TColumnEh::Field() const {
    const dac::DataSet* ds = grid_->DataSet();
    // The field is looked up on each call, so the column follows the dataset as it opens and
    // closes.
    return ds && ds->Active() ? ds->FindField(FieldName) : nullptr;
}

TColumnEh& TDBGridEh::AddColumn(std::string fieldName) {
    // Columns live in a deque so that sortMarked_ and selectedColumn_ keep valid pointers while
    // more columns are added.
    TColumnEh& c = columns_.emplace_back(TColumnEh(*this));
    c.FieldName = std::move(fieldName);
    return c;
}

TColumnEh* TDBGridEh::FindColumn(std::string_view fieldName) {
    for (TColumnEh& c : columns_)
        if (rtl::SameText(c.FieldName, fieldName)) return &c;
    return nullptr;
}

void TDBGridEh::SetSortMarker(TColumnEh& column, TSortMarkerEh marker) {
    column.Title.SortMarker = marker;
    // Erasing first lists a column only once, and a column marked again moves to the end of the
    // marking order.
    std::erase(sortMarked_, &column);
    if (marker != TSortMarkerEh::smNoneEh) sortMarked_.push_back(&column);
}

bool TDBGridEh::RowSelected(const std::string& bookmark) const {
    return std::find(selected_.begin(), selected_.end(), bookmark) != selected_.end();
}

bool TDBGridEh::CurrentRowSelected() const {
    const dac::DataSet* ds = DataSet();
    return ds && ds->Active() && RowSelected(ds->GetBookmark());
}

void TDBGridEh::SelectRow(const std::string& bookmark) {
    // An empty bookmark, or one already selected, changes nothing and fires nothing.
    if (bookmark.empty() || RowSelected(bookmark)) return;
    selected_.push_back(bookmark);
    SelectionChanged();
}

void TDBGridEh::UnselectRow(const std::string& bookmark) {
    if (std::erase(selected_, bookmark) > 0) SelectionChanged();
}

void TDBGridEh::ClearSelection() {
    if (selected_.empty()) return;
    selected_.clear();
    SelectionChanged();
}

void TDBGridEh::SelectionChanged() {
    Fire(OnSelectionChanged);
}

void TDBGridEh::ActiveChanged() {
    // After the dataset is opened, closed or re-read, the current column and the row selection are
    // dropped. OnSelectionChanged fires only if rows were selected.
    selectedColumn_ = nullptr;
    ClearSelection();
}

dac::DataSet& TDBGridEh::OpenDataSet() const {
    dac::DataSet* ds = DataSet();
    if (!ds || !ds->Active()) throw EUserActionRefused("'" + Name() + "' shows no rows");
    return *ds;
}

void TDBGridEh::GoToRow(int row) {
    dac::DataSet& ds = OpenDataSet();
    if (row < 1 || row > ds.RecordCount())
        throw EUserActionRefused("'" + Name() + "' has no row " + std::to_string(row));
    // Moves from the first record: row 3 calls First, then Next twice. The current row moves
    // nothing.
    if (ds.RecNo() == row) return;
    ds.First();
    for (int i = 1; i < row; ++i) ds.Next();
}

TColumnEh& TDBGridEh::ColumnOf(std::string_view field) {
    TColumnEh* c = FindColumn(field);
    if (!c) throw EUserActionRefused("'" + Name() + "' has no column '" + std::string(field) + "'");
    return *c;
}

void TDBGridEh::UserSelectRow(int row, bool extend) {
    GoToRow(row);
    if (!Options.MultiSelect) return;
    const std::string bm = OpenDataSet().GetBookmark();
    if (extend) {
        // Extend toggles this row and keeps the others.
        RowSelected(bm) ? UnselectRow(bm) : SelectRow(bm);
        return;
    }
    // A plain click makes this row the only one selected; if it already is, nothing fires.
    if (selected_.size() == 1 && selected_[0] == bm) return;
    selected_ = {bm};
    SelectionChanged();
}

void TDBGridEh::UserCellClick(int row, std::string_view field) {
    // The column is checked before moving, so an unknown column leaves the record where it was.
    TColumnEh& column = ColumnOf(field);
    GoToRow(row);
    selectedColumn_ = &column;
    // A cell click drops the row selection.
    if (Options.MultiSelect) ClearSelection();
}

void TDBGridEh::UserTitleClick(std::string_view field, bool extend) {
    TColumnEh& column = ColumnOf(field);
    // The column is checked even when TitleSortMarking is off, so an unknown title is still
    // refused.
    if (!TitleSortMarking) return;
    // A column with no marker, or with smUpEh, gets smDownEh; smDownEh becomes smUpEh.
    const TSortMarkerEh next =
        column.Title.SortMarker == TSortMarkerEh::smDownEh ? TSortMarkerEh::smUpEh : TSortMarkerEh::smDownEh;
    // Without extend, every other column loses its marker, leaving this one alone in the marking
    // order.
    if (!extend)
        for (TColumnEh& c : columns_)
            if (&c != &column) SetSortMarker(c, TSortMarkerEh::smNoneEh);
    if (column.Title.SortMarker == TSortMarkerEh::smNoneEh)
        SetSortMarker(column, next);
    else
        column.Title.SortMarker = next; // keeps its place in the marking order
    Fire(OnSortMarkingChanged);
}

// A cell edited in a row the user was only browsing is posted at once, as when the user
// leaves the row; in a row being inserted or edited it waits for the post. An edit that
// cannot be written is dropped again.
void TDBGridEh::UserText(std::string_view text) {
    dac::DataSet& ds = OpenDataSet();
    // Refusals come in this order: grid or dataset not editable, no current cell, read-only
    // column, then no field or a read-only field.
    if (!Options.Editing || ds.ReadOnly()) Refuse("editing");
    if (!selectedColumn_) throw EUserActionRefused("'" + Name() + "' has no current cell");
    if (selectedColumn_->ReadOnly) Refuse("editing in column " + selectedColumn_->FieldName);
    dac::Field* field = selectedColumn_->Field();
    if (!field || field->ReadOnly()) Refuse("editing in column " + selectedColumn_->FieldName);
    const bool postNow = ds.State() == dac::DataSetState::Browse;
    try {
        if (postNow) ds.Edit();
        SetFromText(*field, text);
        if (postNow) ds.Post();
    } catch (...) {
        // If setting or posting throws, this cancels only the edit this method opened, then passes
        // the error on. An insert or edit already under way is left as it was.
        if (postNow && ds.State() != dac::DataSetState::Browse) ds.Cancel();
        throw;
    }
}

void TDBGridEh::UserPick(std::string_view item) {
    if (!selectedColumn_) throw EUserActionRefused("'" + Name() + "' has no current cell");
    const int index = selectedColumn_->PickList.IndexOf(item);
    if (index < 0)
        throw EUserActionRefused("'" + std::string(item) + "' is not in the pick list of column " +
                                 selectedColumn_->FieldName);
    // Writes the pick list's own entry, not the text as given, through the same checks as typed
    // text.
    UserText(selectedColumn_->PickList[static_cast<std::size_t>(index)]);
}

void TDBGridEh::UserDelete() {
    dac::DataSet& ds = OpenDataSet();
    // An empty dataset ignores delete before any permission check.
    if (ds.IsEmpty()) return;
    if (!Options.Editing || ds.ReadOnly()) Refuse("delete");
    if (Options.ConfirmDelete && MessageDlg("Delete record?", TMsgDlgType::mtConfirmation,
                                            {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
        return;
    // The bookmark is taken before Delete moves the current record, so the deleted row also leaves
    // the selection.
    const std::string bm = ds.GetBookmark();
    ds.Delete();
    UnselectRow(bm);
}

} // namespace qz::vcl
