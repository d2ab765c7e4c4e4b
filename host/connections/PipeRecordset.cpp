/*
 * Implements the pipe output recordset. Inputs are fetched from the PipeRowSource on first need.
 * Each input is then scanned once, in order, and every row that passes the filter is kept as an
 * input index plus that input's bookmark. Reading or writing a value moves the row's input onto
 * its bookmark and works through that input's fields. Edits are begun and committed on that input,
 * and rows_ grows when an added row is committed. Busy guards on reading_ and describing_ stop a
 * pipe whose input leads back to its own output. Reopen and ForgetUnreadInputs drop the cached
 * state, so the next read asks the source again.
 */
#include "host/connections/PipeRecordset.h"

#include "platform/gmapi/Pipes.h"
#include "platform/ole/objects/EnumVariant.h"

#include <cstring>
#include <map>

namespace qz::host {

namespace {

// A failed lookup and a success that yields no field are both reported as a missing field, so
// callers never receive a null field.
ole::ComPtr<gdo::GField> FieldByName(gdo::GFields& fields, const std::string& name) {
    ole::ComPtr<gdo::GField> field;
    if (FAILED(fields.get_Item(ole::Variant::FromString(name), field.out())) || !field)
        throw Exception("no field \"" + name + "\"");
    return field;
}

} // namespace

TPipeRecordset::TPipeRecordset(std::string kind, ole::ComPtr<IDispatch> pipe, PipeRowSource& source)
    : kind_(std::move(kind)), pipe_(std::move(pipe)), source_(source) {}

// The pipe refers to this output only through a raw pointer, so it must hear of the release before
// that pointer is used again.
TPipeRecordset::~TPipeRecordset() {
    source_.OutputReleased();
}

// inputsRead_ is set only after every check passes, so a list with a null entry or no entries is
// asked for again on the next call.
void TPipeRecordset::EnsureInputs() {
    if (inputsRead_) return;
    inputs_ = source_.RowInputs();
    for (const auto& input : inputs_)
        if (!input) throw Exception("a pipe input is missing");
    if (inputs_.empty()) throw Exception("the pipe has no input");
    inputsRead_ = true;
}

// VariantCopyInd follows a by-reference variant, so the stored copy holds the value itself and not
// a pointer into the caller's memory; setting the same name again replaces the earlier value.
void TPipeRecordset::SetProperty(const std::string& name, const VARIANT& value) {
    ole::Variant copy;
    ole::OleCheck(VariantCopyInd(&copy, &value));
    properties_[name] = std::move(copy);
}

// An unknown name gives an empty Variant, not an error.
ole::Variant TPipeRecordset::Property(const std::string& name) const {
    const auto it = properties_.find(name);
    return it == properties_.end() ? ole::Variant() : it->second;
}

// Refused during a read because the inputs and rows being walked would be cleared under the
// reader; any pending edit state and LastModified are forgotten as well.
void TPipeRecordset::Reopen() {
    if (reading_ || describing_) throw Exception("a pipe's output cannot be reopened while it is read");
    inputs_.clear();
    rows_.clear();
    inputsRead_ = false;
    rowsRead_ = false;
    current_.First();
    editMode_ = gdo::gdbEditNone;
    lastModified_ = -1;
}

// Once rows are read, their bookmarks belong to the current inputs, so only inputs that never
// became rows are dropped.
void TPipeRecordset::ForgetUnreadInputs() {
    if (rowsRead_) return;
    inputs_.clear();
    inputsRead_ = false;
}

// Busy holds reading_ for the whole scan. If an input reads this output again, the nested call
// finds rowsRead_ still false, reaches Busy with the flag set and throws instead of recursing.
// After a failure rowsRead_ stays false, and the partial rows are cleared on the next attempt.
void TPipeRecordset::EnsureRows() {
    if (rowsRead_) return;
    EnsureInputs();
    const Busy busy(reading_);
    rows_.clear();
    for (std::size_t i = 0; i < inputs_.size(); ++i) ScanInput(i);
    rowsRead_ = true;
    current_.First();
}

// A filter column that this input lacks is left out of the map, so the filter's lookup gets null
// for it. Each passing row stores the input's own bookmark so it can be found again later.
void TPipeRecordset::ScanInput(std::size_t i) {
    gdo::GRecordset& input = *inputs_[i];
    if (InputIsEmpty(input)) return;
    const dac::FilterExpression* filter = source_.RowFilter();
    // The filter's columns, found once per input.
    std::map<std::string, ole::ComPtr<gdo::GField>> columns;
    if (filter) {
        ole::ComPtr<gdo::GFields> fields = FieldsOf(input);
        for (const std::string& name : filter->Columns()) {
            ole::ComPtr<gdo::GField> field;
            if (SUCCEEDED(fields->get_Item(ole::Variant::FromString(name), field.out())) && field)
                columns.emplace(name, field);
        }
    }
    std::map<std::string, ole::Variant> values;
    ole::OleCheck(input.raw_MoveFirst());
    while (!InputAtEnd(input)) {
        bool passes = true;
        if (filter) {
            // Clearing values keeps one row's values from answering the filter on the next row.
            values.clear();
            for (auto& [name, field] : columns) ole::OleCheck(field->get_Value(&values[name]));
            passes = filter->Matches([&](std::string_view column) -> const VARIANT* {
                auto it = values.find(std::string(column));
                return it == values.end() ? nullptr : &it->second;
            });
        }
        if (passes) {
            ole::Variant bookmark;
            ole::OleCheck(input.get_Bookmark(&bookmark));
            rows_.push_back({i, std::move(bookmark)});
        }
        ole::OleCheck(input.raw_MoveNext());
    }
}

// During AddNew the input holding the new row is returned without being moved. Outside an edit the
// input is moved to the current row's bookmark on every call. During Edit it is left where Edit
// placed it.
gdo::GRecordset& TPipeRecordset::PositionedInput() {
    EnsureRows();
    if (editMode_ == gdo::gdbEditAdd) return *inputs_[editInput_];
    const PipeRow& row = rows_[current_.Row(rows_.size())];
    gdo::GRecordset& input = *inputs_[row.input];
    if (editMode_ == gdo::gdbEditNone) ole::OleCheck(input.put_Bookmark(row.bookmark));
    return input;
}

// Encodes row+1 as four little-endian bytes, so row 0 gives 01 00 00 00, and row 258 gives n=259
// and bytes 03 01 00 00.
ole::Variant TPipeRecordset::BookmarkAt(std::size_t row) {
    const uint32_t n = static_cast<uint32_t>(row + 1);
    const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return ole::Variant::FromBytes(bytes, sizeof bytes);
}

// Folds the bytes from last to first, so 03 01 00 00 gives 0x103 = 259 and row 258; zero, or a
// number beyond the rows read, is refused.
std::size_t TPipeRecordset::RowOf(const VARIANT& bookmark) const {
    std::string bytes;
    if (!ole::VariantToBytes(bookmark, bytes) || bytes.size() != 4)
        throw Exception("not a bookmark of this recordset");
    uint32_t n = 0;
    for (int k = 3; k >= 0; --k)
        n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)]);
    if (n < 1 || n > rows_.size()) throw Exception("not a bookmark of this recordset");
    return n - 1;
}

gdo::GRecordset& TPipeRecordset::TemplateInput() {
    EnsureInputs();
    return *inputs_.front();
}

// The first input is read by column position, because its fields are the output's template. Other
// inputs are looked up by name, so their fields may stand in another order but must carry the same
// names. The stored value then passes through ShownValue.
ole::Variant TPipeRecordset::ReadValue(std::size_t column, const std::string& name) {
    CheckOpen();
    gdo::GRecordset& input = PositionedInput();
    const std::size_t source =
        editMode_ == gdo::gdbEditAdd ? editInput_ : rows_[current_.Row(rows_.size())].input;
    ole::ComPtr<gdo::GFields> fields = FieldsOf(input);
    ole::ComPtr<gdo::GField> field;
    if (source == 0)
        ole::OleCheck(fields->get_Item(ole::Variant::FromI4(static_cast<LONG>(column)), field.out()));
    else
        field = FieldByName(*fields, name);
    ole::Variant value;
    ole::OleCheck(field->get_Value(&value));
    return source_.ShownValue(name, std::move(value));
}

// Chooses the field as ReadValue does, but by the edited input: by position on the first input and
// by name on any other.
void TPipeRecordset::WriteValue(std::size_t column, const std::string& name, const VARIANT& value) {
    CheckOpen();
    if (editMode_ == gdo::gdbEditNone) throw Exception("the recordset is not being edited");
    gdo::GRecordset& input = PositionedInput();
    ole::ComPtr<gdo::GFields> fields = FieldsOf(input);
    ole::ComPtr<gdo::GField> field;
    if (editInput_ == 0)
        ole::OleCheck(fields->get_Item(ole::Variant::FromI4(static_cast<LONG>(column)), field.out()));
    else
        field = FieldByName(*fields, name);
    ole::OleCheck(field->put_Value(value));
}

// lastModified_ is a row index, returned in this recordset's own bookmark format rather than the
// input's.
HRESULT TPipeRecordset::get_LastModified(VARIANT* value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        if (lastModified_ < 0) throw Exception("no record was changed");
        VariantClear(value);
        *value = BookmarkAt(static_cast<std::size_t>(lastModified_)).Detach();
    });
}

HRESULT TPipeRecordset::get_Name(BSTR* value) {
    return Call([&] { HandOutText(source_.OutputName(), value); });
}

// Rows are read first so that the inputs exist; the new row joins rows_ only when Update succeeds.
HRESULT TPipeRecordset::raw_AddNew() {
    return Call([&] {
        EnsureRows();
        if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
        editInput_ = 0; // new rows go to the first input
        ole::OleCheck(inputs_[editInput_]->raw_AddNew());
        editMode_ = gdo::gdbEditAdd;
    });
}

// PositionedInput runs while editMode_ is still none, so it moves the input onto the current row;
// the edited input is then taken from that same row.
HRESULT TPipeRecordset::raw_Edit() {
    return Call([&] {
        if (editMode_ != gdo::gdbEditNone) throw Exception("an edit is in progress");
        gdo::GRecordset& input = PositionedInput();
        ole::OleCheck(input.raw_Edit());
        editInput_ = rows_[current_.Row(rows_.size())].input;
        editMode_ = gdo::gdbEditInProgress;
    });
}

// For an added row, the input's LastModified bookmark becomes a new last row, and LastModified
// points at it: with 5 rows read, it becomes row 5, bookmark 06 00 00 00. After an edit it is the
// current position.
HRESULT TPipeRecordset::raw_Update() {
    return Call([&] {
        if (editMode_ == gdo::gdbEditNone) throw Exception("the recordset is not being edited");
        gdo::GRecordset& input = EditedInput();
        ole::OleCheck(input.raw_Update());
        if (editMode_ == gdo::gdbEditAdd) {
            ole::Variant bookmark;
            ole::OleCheck(input.get_LastModified(&bookmark));
            rows_.push_back({editInput_, std::move(bookmark)});
            lastModified_ = static_cast<long>(rows_.size() - 1);
        } else {
            lastModified_ = current_.At();
        }
        editMode_ = gdo::gdbEditNone;
    });
}

// query_ is a raw pointer to a query that holds this output and clears query_ when destroyed, so
// repeated requests return the same query until it is released.
HRESULT TPipeRecordset::raw_GetExtension(BSTR name, IDispatch** value) {
    return Call([&] {
        if (!value) throw Exception("null out pointer");
        *value = nullptr;
        const std::string n = ole::Utf8FromBstr(name);
        if (n == kind_) {
            HandOut(pipe_, value);
        } else if (n == gmapi::kNameExtension) {
            ole::ComPtr<TQuery> query(query_);
            if (!query) {
                query = ole::MakeComObject<TQuery>(ole::ComPtr<TPipeRecordset>(this));
                query_ = query.get();
            }
            HandOut(query, value);
        } else {
            throw Exception("no extension \"" + n + "\"");
        }
    });
}

HRESULT TQuery::get_Name(BSTR* value) {
    return HostCall("GeoMedia.Query", [&] { HandOutText(output_->QueryName(), value); });
}

HRESULT TQuery::put_Name(BSTR value) {
    return HostCall("GeoMedia.Query", [&] { output_->SetQueryName(ole::Utf8FromBstr(value)); });
}

HRESULT TQuery::get_OutputRecordset(IDispatch** recordset) {
    return HostCall("GeoMedia.Query", [&] { HandOut(output_, recordset); });
}

// Makes a new property set object on each call; every one of them reads and writes the output's
// property map.
HRESULT TQuery::get_PropertySet(IDispatch** properties) {
    return HostCall("GeoMedia.Query", [&] {
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::DGMPropertySet*>(
                    ole::MakeComObject<TQueryPropertySet>(output_).get())),
                properties);
    });
}

HRESULT TQueryPropertySet::raw_SetValue(BSTR name, VARIANT value) {
    return HostCall("GeoMedia.PropertySet", [&] { output_->SetProperty(ole::Utf8FromBstr(name), value); });
}

HRESULT TQueryPropertySet::raw_GetValue(BSTR name, VARIANT* value) {
    return HostCall("GeoMedia.PropertySet", [&] {
        if (!value) throw Exception("null out pointer");
        ole::Variant v = output_->Property(ole::Utf8FromBstr(name));
        *value = v.Detach();
    });
}

} // namespace qz::host
