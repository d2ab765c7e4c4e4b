/*
 * Implements the sort pipe's output. The first time rows are needed, it reads every row of the
 * input once and records each row's bookmark and sort-key values. It then orders the rows with a
 * stable sort and keeps the ordered bookmarks as its row list. Reading and writing a field stand
 * the input on the current row's bookmark, and edits are forwarded to the input. A row added
 * through the output is appended after the sorted rows instead of being placed by the keys. The
 * pipe is told through OutputReleased when the output is destroyed.
 */
#include "host/connections/SortRecordset.h"

#include "host/connections/InputRecordset.h"

#include "platform/ole/VariantCompare.h"

#include <algorithm>
#include <numeric>

namespace qz::host {

namespace {

// Bookmarks are compared by their byte form. If either one cannot be turned into bytes, the two
// never match.
bool SameBytes(const VARIANT& a, const VARIANT& b) {
    std::string x, y;
    return ole::VariantToBytes(a, x) && ole::VariantToBytes(b, y) && x == y;
}

} // namespace

TSortRecordset::TSortRecordset(ole::ComPtr<IDispatch> pipe, SortRowSource& source)
    : pipe_(std::move(pipe)), source_(source) {}

TSortRecordset::~TSortRecordset() {
    source_.OutputReleased();
}

void TSortRecordset::SettingsChanged() {
    // Once the rows are read, the output keeps its input and its order. A changed setting only
    // reaches an output that has not been read yet.
    if (!rowsRead_) input_ = nullptr;
}

gdo::GRecordset& TSortRecordset::Input() {
    if (!input_) {
        input_ = source_.SortInput();
        // A missing input is refused here and is not cached, so a later call asks the pipe again.
        if (!input_) throw Exception("the sort pipe has no input");
    }
    return *input_;
}

void TSortRecordset::EnsureRows() {
    if (rowsRead_) return;
    gdo::GRecordset& input = Input();
    const std::vector<SortKeySpec> keys = source_.SortKeySpecs();
    ole::ComPtr<gdo::GFields> fields = FieldsOf(input);
    std::vector<ole::ComPtr<gdo::GField>> keyFields;
    for (const SortKeySpec& key : keys) {
        ole::ComPtr<gdo::GField> field;
        // Every key field is looked up before any row is read. A missing name therefore fails the
        // read before the input is moved, and rowsRead_ stays false so a later call tries again.
        if (FAILED(fields->get_Item(ole::Variant::FromString(key.fieldName), field.out())) || !field)
            throw Exception("the sort key names a field the input does not have: " + key.fieldName);
        keyFields.push_back(std::move(field));
    }
    std::vector<ole::Variant> bookmarks;
    std::vector<std::vector<ole::Variant>> values; // per row, per key
    if (!InputIsEmpty(input)) {
        ole::OleCheck(input.raw_MoveFirst());
        while (!InputAtEnd(input)) {
            ole::Variant bookmark;
            ole::OleCheck(input.get_Bookmark(&bookmark));
            bookmarks.push_back(std::move(bookmark));
            // values[row][k] is key k's value on that row. VariantCopyInd stores the value itself
            // instead of a reference, because the field moves on with the input.
            std::vector<ole::Variant>& row = values.emplace_back(keyFields.size());
            for (std::size_t k = 0; k < keyFields.size(); ++k) {
                ole::Variant v;
                ole::OleCheck(keyFields[k]->get_Value(&v));
                ole::OleCheck(VariantCopyInd(&row[k], &v));
            }
            ole::OleCheck(input.raw_MoveNext());
        }
    }
    std::vector<std::size_t> order(bookmarks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Rows equal on one key fall through to the next key. Rows equal on every key keep their input
    // order, because the sort is stable. For example, with keys (A ascending, B descending), the
    // rows (1,5), (1,7), (0,2) come out as (0,2), (1,7), (1,5).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int c = ole::CompareVariants(values[a][k], values[b][k]);
            if (c != 0) return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    rows_.clear();
    for (const std::size_t i : order) rows_.push_back(std::move(bookmarks[i]));
    rowsRead_ = true;
    // With no rows, this position counts as both before the first row and after the last.
    current_.First();
}

gdo::GRecordset& TSortRecordset::PositionedInput() {
    EnsureRows();
    gdo::GRecordset& input = Input();
    // A row being added is not in the list yet, so the input stays where AddNew put it.
    if (editMode_ == gdo::gdbEditAdd) return input;
    const std::size_t row = current_.Row(rows_.size());
    // During an edit, the input is already on the edited row and is not moved again. Even then,
    // Row fails when there is no current row.
    if (editMode_ == gdo::gdbEditNone) ole::OleCheck(input.put_Bookmark(rows_[row]));
    return input;
}

ole::Variant TSortRecordset::BookmarkAt(std::size_t row) const {
    ole::Variant bookmark;
    ole::OleCheck(VariantCopy(&bookmark, &rows_[row]));
    return bookmark;
}

std::size_t TSortRecordset::RowOf(const VARIANT& bookmark) const {
    // Each lookup is a linear search, costing up to one byte comparison per row.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (SameBytes(rows_[i], bookmark)) return i;
    throw Exception("not a bookmark of this recordset");
}

ole::ComPtr<gdo::GField> TSortRecordset::PositionedField(std::size_t column) {
    CheckOpen();
    return FieldAt(*FieldsOf(PositionedInput()), column);
}

ole::Variant TSortRecordset::ReadValue(std::size_t column, const std::string&) {
    ole::Variant value;
    ole::OleCheck(PositionedField(column)->get_Value(&value));
    return value;
}

void TSortRecordset::WriteValue(std::size_t column, const std::string&, const VARIANT& value) {
    ole::OleCheck(PositionedField(column)->put_Value(value));
}

HRESULT TSortRecordset::get_LastModified(VARIANT* value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        // Only Update sets lastModified_, so it stays empty until an edit or an added row has been
        // saved.
        if (lastModified_.vt == VT_EMPTY) throw Exception("no record was changed");
        VariantClear(value);
        ole::OleCheck(VariantCopy(value, &lastModified_));
    });
}

HRESULT TSortRecordset::get_Name(BSTR* value) {
    return Call([&] { ole::OleCheck(Input().get_Name(value)); });
}

HRESULT TSortRecordset::raw_AddNew() {
    return Call([&] {
        EnsureRows();
        if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
        ole::OleCheck(Input().raw_AddNew());
        editMode_ = gdo::gdbEditAdd;
    });
}

HRESULT TSortRecordset::raw_Edit() {
    return Call([&] {
        if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
        ole::OleCheck(PositionedInput().raw_Edit());
        editMode_ = gdo::gdbEditInProgress;
    });
}

HRESULT TSortRecordset::raw_Update() {
    return Call([&] {
        if (editMode_ == gdo::gdbEditNone) throw Exception("the recordset is not being edited");
        gdo::GRecordset& input = Input();
        ole::OleCheck(input.raw_Update());
        ole::Variant bookmark;
        if (editMode_ == gdo::gdbEditAdd) {
            // A new row comes after the sorted ones: the order was taken when the output was read.
            ole::OleCheck(input.get_LastModified(&bookmark));
            rows_.push_back(bookmark);
        } else {
            // An edited row keeps its place in the order, and its bookmark is the current row's.
            bookmark = rows_[current_.Row(rows_.size())];
        }
        lastModified_ = std::move(bookmark);
        editMode_ = gdo::gdbEditNone;
    });
}

HRESULT TSortRecordset::raw_GetExtension(BSTR name, IDispatch** value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        *value = nullptr;
        // The sort pipe's own name gives back the pipe. Any other extension name is asked of the
        // input.
        if (ole::Utf8FromBstr(name) == gmapi::kSortPipe)
            HandOut(pipe_, value);
        else
            ole::OleCheck(Input().raw_GetExtension(name, value));
    });
}

} // namespace qz::host
