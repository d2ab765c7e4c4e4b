/*
 * Shows a recordset from a SortRowSource in sorted order without copying its rows: the first call
 * that needs rows reads each input row's bookmark and sort-key values, stable-sorts the row
 * indices and keeps the bookmarks in that order in rows_. Moves change only current_ over rows_;
 * reads, writes, Edit and Delete first put the matching bookmark onto the input through
 * PositionedInput. Every COM method but Close runs through Call, which refuses work once Close has
 * run. SettingsChanged can swap the input only until rows are read; after that the order stays
 * fixed and rows added through AddNew and Update go at the end.
 */
#include "host/SortRecordset.h"

#include "host/OutputFields.h"

#include "foundation/util/StringDatei.h"
#include "platform/ole/EnumVariant.h"
#include "platform/ole/VariantCompare.h"

#include <algorithm>
#include <numeric>

namespace qz::host {

namespace {

constexpr const char* kSource = "GeoMedia.SortPipe";
// The largest size_t; ColumnOf returns it when no field has the name.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// A member pointer lets one helper read either EOF or BOF.
bool Flag(HRESULT (gdo::GRecordset::*get)(VARIANT_BOOL*), gdo::GRecordset& rs) {
    VARIANT_BOOL b = VARIANT_FALSE;
    ole::OleCheck((rs.*get)(&b));
    return b != VARIANT_FALSE;
}

ole::ComPtr<gdo::GFields> FieldsOf(gdo::GRecordset& rs) {
    ole::ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs.get_GFields(fields.out()));
    if (!fields) throw Exception("a recordset without fields");
    return fields;
}

// Bookmarks are compared by their bytes; if either cannot be turned into bytes they count as
// different.
bool SameBytes(const VARIANT& a, const VARIANT& b) {
    std::string x, y;
    return ole::VariantToBytes(a, x) && ole::VariantToBytes(b, y) && x == y;
}

} // namespace

TSortRecordset::TSortRecordset(ole::ComPtr<IDispatch> pipe, SortRowSource& source)
    : pipe_(std::move(pipe)), source_(source) {}

TSortRecordset::~TSortRecordset() {
    // Tells the source that this output is gone.
    source_.OutputReleased();
}

template <class F> HRESULT TSortRecordset::Call(F&& body) {
    return HostCall(kSource, [&] {
        if (closed_) throw Exception("the recordset is closed");
        return body();
    });
}

void TSortRecordset::SettingsChanged() {
    // Once rows are read the bookmarks belong to the current input, so it is kept.
    if (!rowsRead_) input_ = nullptr;
}

gdo::GRecordset& TSortRecordset::Input() {
    if (!input_) {
        // The input is asked for lazily, on first use or after SettingsChanged dropped it.
        input_ = source_.SortInput();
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
    // Every key field is looked up before any row is read, so an unknown key fails with no rows
    // taken.
    for (const SortKeySpec& key : keys) {
        ole::ComPtr<gdo::GField> field;
        if (FAILED(fields->get_Item(ole::Variant::FromString(key.fieldName), field.out())) || !field)
            throw Exception("the sort key names a field the input does not have: " + key.fieldName);
        keyFields.push_back(std::move(field));
    }
    std::vector<ole::Variant> bookmarks;
    std::vector<std::vector<ole::Variant>> values; // per row, per key
    if (!(Flag(&gdo::GRecordset::get_EOF, input) && Flag(&gdo::GRecordset::get_BOF, input))) {
        ole::OleCheck(input.raw_MoveFirst());
        while (!Flag(&gdo::GRecordset::get_EOF, input)) {
            ole::Variant bookmark;
            ole::OleCheck(input.get_Bookmark(&bookmark));
            bookmarks.push_back(std::move(bookmark));
            std::vector<ole::Variant>& row = values.emplace_back(keyFields.size());
            for (std::size_t k = 0; k < keyFields.size(); ++k) {
                ole::Variant v;
                ole::OleCheck(keyFields[k]->get_Value(&v));
                // VariantCopyInd takes the value behind a by-reference variant, so the stored key
                // stays fixed when the input moves on.
                ole::OleCheck(VariantCopyInd(&row[k], &v));
            }
            ole::OleCheck(input.raw_MoveNext());
        }
    }
    std::vector<std::size_t> order(bookmarks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps input order for equal keys: key values 3, 1, 3 ascending give order 1, 0,
    // 2; a descending key uses c > 0.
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
    // The output starts on its first row.
    current_.First();
}

gdo::GRecordset& TSortRecordset::PositionedInput() {
    EnsureRows();
    gdo::GRecordset& input = Input();
    // During AddNew the input stays on its new row and is not moved.
    if (editMode_ == gdo::gdbEditAdd) return input;
    const std::size_t row = current_.Row(rows_.size());
    // Only when no edit is in progress is the input moved; during Edit it stays on the row Edit
    // put it on.
    if (editMode_ == gdo::gdbEditNone) ole::OleCheck(input.put_Bookmark(rows_[row]));
    return input;
}

// A linear search over rows_; a bookmark not found throws.
std::size_t TSortRecordset::RowOf(const VARIANT& bookmark) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (SameBytes(rows_[i], bookmark)) return i;
    throw Exception("not a bookmark of this recordset");
}

ole::ComPtr<gdo::GField> TSortRecordset::InputField(std::size_t column, bool positioned) {
    if (closed_) throw Exception("the recordset is closed");
    gdo::GRecordset& input = positioned ? PositionedInput() : Input();
    ole::ComPtr<gdo::GField> field;
    ole::OleCheck(FieldsOf(input)->get_Item(ole::Variant::FromI4(static_cast<LONG>(column)), field.out()));
    if (!field) throw Exception("no field at " + std::to_string(column));
    return field;
}

ole::Variant TSortRecordset::ReadValue(std::size_t column, const std::string&) {
    ole::Variant value;
    ole::OleCheck(InputField(column, true)->get_Value(&value));
    return value;
}

void TSortRecordset::WriteValue(std::size_t column, const std::string&, const VARIANT& value) {
    ole::OleCheck(InputField(column, true)->put_Value(value));
}

std::size_t TSortRecordset::ColumnCount() {
    if (closed_) throw Exception("the recordset is closed");
    LONG n = 0;
    ole::OleCheck(FieldsOf(Input())->get_Count(&n));
    // A negative count is taken as zero columns.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t TSortRecordset::ColumnOf(const std::string& name) {
    const std::size_t n = ColumnCount();
    ole::ComPtr<gdo::GFields> fields = FieldsOf(Input());
    for (std::size_t i = 0; i < n; ++i) {
        ole::ComPtr<gdo::GField> field;
        ole::OleCheck(fields->get_Item(ole::Variant::FromI4(static_cast<LONG>(i)), field.out()));
        ole::Bstr fieldName;
        ole::OleCheck(field->get_Name(fieldName.out()));
        // Names match ignoring case; the first match gives the column.
        if (IstGleichOhneCase(fieldName.utf8(), name)) return i;
    }
    return kNoColumn;
}

HRESULT TSortRecordset::get_BOF(VARIANT_BOOL* value) {
    return Call([&] {
        EnsureRows();
        HandOutValue(AsVariantBool(current_.BeforeFirst(rows_.size())), value);
    });
}

HRESULT TSortRecordset::get_EOF(VARIANT_BOOL* value) {
    return Call([&] {
        EnsureRows();
        HandOutValue(AsVariantBool(current_.AfterLast(rows_.size())), value);
    });
}

HRESULT TSortRecordset::get_Bookmark(VARIANT* value) {
    return Call([&] {
        EnsureRows();
        if (!value) throw Exception("null out pointer");
        const std::size_t row = current_.Row(rows_.size());
        VariantClear(value);
        ole::OleCheck(VariantCopy(value, &rows_[row]));
    });
}

HRESULT TSortRecordset::put_Bookmark(VARIANT value) {
    return Call([&] {
        EnsureRows();
        current_.Set(RowOf(value));
    });
}

HRESULT TSortRecordset::get_Bookmarkable(VARIANT_BOOL* value) {
    return Call([&] { HandOutValue(VARIANT_TRUE, value); });
}

HRESULT TSortRecordset::get_EditMode(LONG* value) {
    return Call([&] { HandOutValue(editMode_, value); });
}

HRESULT TSortRecordset::get_GFields(gdo::GFields** fields) {
    return Call([&] {
        // Input is called so that a missing input fails here, before the fields object is made;
        // that object holds a reference to this recordset.
        Input();
        HandOut(ole::MakeComObject<TOutputFields<TSortRecordset>>(ole::ComPtr<TSortRecordset>(this)), fields);
    });
}

HRESULT TSortRecordset::get_LastModified(VARIANT* value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        // Throws until an Update has run.
        if (lastModified_.vt == VT_EMPTY) throw Exception("no record was changed");
        VariantClear(value);
        ole::OleCheck(VariantCopy(value, &lastModified_));
    });
}

HRESULT TSortRecordset::get_Name(BSTR* value) {
    return Call([&] { ole::OleCheck(Input().get_Name(value)); });
}

HRESULT TSortRecordset::get_RecordCount(LONG* value) {
    return Call([&] {
        EnsureRows();
        HandOutValue(static_cast<LONG>(rows_.size()), value);
    });
}

HRESULT TSortRecordset::get_Type(LONG* value) {
    return Call([&] { ole::OleCheck(Input().get_Type(value)); });
}

HRESULT TSortRecordset::get_Updatable(VARIANT_BOOL* value) {
    return Call([&] { ole::OleCheck(Input().get_Updatable(value)); });
}

HRESULT TSortRecordset::raw_AddNew() {
    return Call([&] {
        EnsureRows();
        // Rows are read first, so the sorted order does not include the row being added.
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

HRESULT TSortRecordset::raw_CancelUpdate() {
    return Call([&] {
        // Cancelling with no edit in progress does nothing.
        if (editMode_ == gdo::gdbEditNone) return;
        ole::OleCheck(Input().raw_CancelUpdate());
        editMode_ = gdo::gdbEditNone;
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
            // An edited row keeps its bookmark and its place in the order.
            bookmark = rows_[current_.Row(rows_.size())];
        }
        lastModified_ = std::move(bookmark);
        editMode_ = gdo::gdbEditNone;
    });
}

HRESULT TSortRecordset::raw_Delete() {
    return Call([&] {
        if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
        // The input deletes first; if that fails, rows_ is left as it was.
        ole::OleCheck(PositionedInput().raw_Delete());
        rows_.erase(rows_.begin() + current_.At()); // the next row becomes the current one
    });
}

HRESULT TSortRecordset::raw_Close() {
    // Close does not go through Call, so closing again does not throw.
    return HostCall(kSource, [&] {
        closed_ = true;
        rows_.clear();
        input_ = nullptr;
    });
}

HRESULT TSortRecordset::raw_GetExtension(BSTR name, IDispatch** value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        *value = nullptr;
        // The sort pipe's own name gives back pipe_; any other name is asked of the input.
        if (ole::Utf8FromBstr(name) == gmapi::kSortPipe)
            HandOut(pipe_, value);
        else
            ole::OleCheck(Input().raw_GetExtension(name, value));
    });
}

HRESULT TSortRecordset::raw_GetRows(VARIANT, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT TSortRecordset::raw_Move(LONG rows, VARIANT* start) {
    return Call([&] {
        EnsureRows();
        long from = current_.At();
        // A missing start, either empty or the DISP_E_PARAMNOTFOUND error value, counts from the
        // current row; otherwise from the row of the given bookmark.
        if (start && start->vt != VT_EMPTY &&
            !(start->vt == VT_ERROR && start->scode == DISP_E_PARAMNOTFOUND))
            from = static_cast<long>(RowOf(*start));
        current_.Move(from, rows, rows_.size());
    });
}

HRESULT TSortRecordset::raw_MoveFirst() {
    return Call([&] {
        EnsureRows();
        current_.First();
    });
}

HRESULT TSortRecordset::raw_MoveLast() {
    return Call([&] {
        EnsureRows();
        current_.Last(rows_.size());
    });
}

HRESULT TSortRecordset::raw_MoveNext() {
    return Call([&] {
        EnsureRows();
        // The row count is passed so the move can stop past the last row.
        current_.Next(rows_.size());
    });
}

HRESULT TSortRecordset::raw_MovePrevious() {
    return Call([&] {
        EnsureRows();
        current_.Previous();
    });
}

} // namespace qz::host
