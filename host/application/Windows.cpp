/*
 * Implements the legend, map view, map window, data view and data window objects that commands
 * talk to. Legend objects only report stored settings, and the map view records each display
 * request in the journal instead of drawing. The data view reads its recordset for column lookups
 * and cell text, and it keeps a row selection as a list of integers that it accepts and returns as
 * one-dimensional arrays.
 */
#include "host/application/Windows.h"

#include "foundation/util/StringDatei.h"
#include "platform/ole/values/SafeArray.h"

#include <charconv>

namespace qz::host {

namespace {

constexpr const char* kMapView = "GeoMedia.MapView";
constexpr const char* kDataView = "GeoMedia.DataView";
constexpr const char* kLegend = "GeoMedia.Legend";

// std::to_chars writes the shortest text that reads back to the same double, so 0.1 gives "0.1"
// and 2.0 gives "2"; 32 characters hold any such form.
std::string Number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string RowList(const std::vector<LONG>& rows) {
    std::string s;
    // Joins with ", ", so {3, 7} gives "3, 7"; no rows give an empty string.
    for (LONG r : rows) s += (s.empty() ? "" : ", ") + std::to_string(r);
    return s;
}

// The integers of a one-dimensional array Variant (by reference too).
std::vector<LONG> IntegersOf(const VARIANT& v) {
    const VARIANT* p = &v;
    // A Variant passed by reference is unwrapped one level before the array is looked for.
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    SAFEARRAY* array = nullptr;
    // The array may itself be held by reference; a null reference leaves array null, which then
    // throws below.
    if (p->vt & VT_ARRAY) array = (p->vt & VT_BYREF) ? (p->pparray ? *p->pparray : nullptr) : p->parray;
    if (!array || SafeArrayGetDim(array) != 1) throw Exception("rows are given as a one-dimensional array");
    // For an empty array the upper bound is one below the lower, so the loop below does not run.
    LONG lower = 0, upper = -1;
    ole::OleCheck(SafeArrayGetLBound(array, 1, &lower));
    ole::OleCheck(SafeArrayGetUBound(array, 1, &upper));
    VARTYPE vt = VT_EMPTY;
    ole::OleCheck(SafeArrayGetVartype(array, &vt));
    std::vector<LONG> rows;
    for (LONG i = lower; i <= upper; ++i) {
        ole::Variant element;
        // Variant elements are copied whole; other element types are read into the value storage
        // and tagged with the array's element type.
        if (vt == VT_VARIANT) {
            ole::OleCheck(SafeArrayGetElement(array, &i, &element));
        } else {
            element.vt = vt;
            ole::OleCheck(SafeArrayGetElement(array, &i, &element.llVal));
        }
        ole::Variant n;
        // VariantChangeType accepts any convertible element, so a double 3.0 and the text "3" both
        // give 3; a single failure throws and discards the rows read so far.
        if (FAILED(VariantChangeType(&n, &element, 0, VT_I4))) throw Exception("a row number is no integer");
        rows.push_back(n.lVal);
    }
    return rows;
}

} // namespace

HRESULT TLegendEntry::get_Type(BSTR* value) {
    return HostCall(kLegend, [&] { HandOutText(settings_.type, value); });
}
HRESULT TLegendEntry::get_Visible(VARIANT_BOOL* value) {
    return HostCall(kLegend, [&] { HandOutValue(AsVariantBool(settings_.visible), value); });
}
HRESULT TLegendEntry::get_Status(LONG* value) {
    return HostCall(kLegend, [&] { HandOutValue(settings_.status, value); });
}
HRESULT TLegendEntry::get_Locatable(VARIANT_BOOL* value) {
    return HostCall(kLegend, [&] { HandOutValue(AsVariantBool(settings_.locatable), value); });
}
HRESULT TLegendEntry::get_Title(BSTR* value) {
    return HostCall(kLegend, [&] { HandOutText(settings_.title, value); });
}
HRESULT TLegendEntry::get_DisplayMode(LONG* value) {
    return HostCall(kLegend, [&] { HandOutValue(settings_.displayMode, value); });
}
HRESULT TLegendEntry::get_RecordSet(IDispatch** recordset) {
    return HostCall(kLegend, [&] { HandOut(recordset_, recordset); });
}
HRESULT TLegendEntry::get_InputRecordSet(IDispatch** recordset) {
    return HostCall(kLegend, [&] { HandOut(input_, recordset); });
}

HRESULT TLegendEntries::get_Count(LONG* count) {
    return HostCall(kLegend, [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}
HRESULT TLegendEntries::get_Item(VARIANT index, IDispatch** entry) {
    return HostCall(kLegend, [&] { HandOut(items_[ItemPosition(index, items_.size())], entry); });
}

HRESULT TLegend::get_Title(BSTR* value) {
    return HostCall(kLegend, [&] { HandOutText(title_, value); });
}
HRESULT TLegend::put_Title(BSTR value) {
    return HostCall(kLegend, [&] { title_ = ole::Utf8FromBstr(value); });
}
HRESULT TLegend::get_LegendEntries(IDispatch** entries) {
    return HostCall(kLegend, [&] { HandOut(entries_, entries); });
}

void TMapView::Note(const std::string& what) const {
    // Every map view entry starts with "map view: "; without a journal the request is dropped.
    if (journal_) journal_->Add("map view: " + what);
}

HRESULT TMapView::get_Legend(IDispatch** legend) {
    return HostCall(kMapView, [&] { HandOut(legend_, legend); });
}
HRESULT TMapView::get_SelectedObjects(IDispatch** selectSet) {
    return HostCall(kMapView, [&] { HandOut(selectSet_, selectSet); });
}
HRESULT TMapView::raw_ShowSelection(VARIANT_BOOL zoom) {
    return HostCall(kMapView,
                    [&] { Note(std::string("show selection (23, ") + (zoom ? "True" : "False") + ")"); });
}
HRESULT TMapView::raw_Redraw(LONG how) {
    return HostCall(kMapView, [&] { Note("redraw (29, " + std::to_string(how) + ")"); });
}
HRESULT TMapView::raw_ZoomArea(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
    return HostCall(kMapView, [&] {
        // The request is only recorded: minimum (0, 0, 0) and maximum (10, 5, 0) give "zoom area
        // (0 0 0, 10 5 0)".
        Note("zoom area (" + Number(minX) + " " + Number(minY) + " " + Number(minZ) + ", " + Number(maxX) +
             " " + Number(maxY) + " " + Number(maxZ) + ")");
    });
}
HRESULT TMapView::raw_Refresh() {
    return HostCall(kMapView, [&] { Note("refresh"); });
}
HRESULT TMapView::get_Dispatch(IDispatch** view) {
    return HostCall(kMapView,
                    [&] { HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::_DMapview*>(this)), view); });
}

HRESULT TMapWindow::get_Type(BSTR* value) {
    return HostCall("GeoMedia.MapWindow", [&] { HandOutText(gmapi::kMapWindowType, value); });
}
HRESULT TMapWindow::get_MapView(IDispatch** view) {
    return HostCall("GeoMedia.MapWindow", [&] { HandOut(view_, view); });
}

HRESULT TDataView::get_Recordset(IDispatch** recordset) {
    return HostCall(kDataView, [&] { HandOut(recordset_, recordset); });
}
HRESULT TDataView::get_SelectedRowCount(LONG* count) {
    return HostCall(kDataView, [&] { HandOutValue(static_cast<LONG>(selected_.size()), count); });
}
HRESULT TDataView::raw_GetSelectedRows(VARIANT* rows) {
    return HostCall(kDataView, [&] {
        if (!rows) throw Exception("null out pointer");
        // A zero-based VT_I4 vector of the stored rows in selection order; an empty selection
        // gives a zero-length array.
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(selected_.size()));
        if (!array) throw Exception("out of memory");
        for (LONG i = 0; i < static_cast<LONG>(selected_.size()); ++i) {
            LONG value = selected_[static_cast<std::size_t>(i)];
            SafeArrayPutElement(array, &i, &value);
        }
        // Frees whatever the caller's variant held before it is overwritten.
        VariantClear(rows);
        rows->vt = VT_ARRAY | VT_I4;
        rows->parray = array;
    });
}
HRESULT TDataView::raw_ColumnIndex(BSTR fieldName, LONG* column) {
    return HostCall(kDataView, [&] {
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(recordset_->get_GFields(fields.out()));
        LONG n = 0;
        ole::OleCheck(fields->get_Count(&n));
        const std::string wanted = ole::Utf8FromBstr(fieldName);
        LONG found = -1;
        // Linear scan by position that stops at the first name matching by IstGleichOhneCase; with
        // fields ID and Name, asking for Name gives 1, and no match gives -1.
        for (LONG i = 0; i < n && found < 0; ++i) {
            ole::ComPtr<gdo::GField> field;
            ole::OleCheck(fields->get_Item(ole::Variant::FromI4(i), field.out()));
            ole::Bstr name;
            ole::OleCheck(field->get_Name(name.out()));
            if (IstGleichOhneCase(name.utf8(), wanted)) found = i;
        }
        HandOutValue(found, column);
    });
}
HRESULT TDataView::raw_CellText(LONG row, LONG column, BSTR* text) {
    return HostCall(kDataView, [&] {
        if (row < 0) throw Exception("no row " + std::to_string(row));
        // Rows count from the first record: after MoveFirst, Move by row with no bookmark steps
        // forward that many records, so row 0 stays on the first record.
        ole::OleCheck(recordset_->raw_MoveFirst());
        ole::Variant from = ole::Variant::Missing();
        ole::OleCheck(recordset_->raw_Move(row, &from));
        VARIANT_BOOL eof = VARIANT_FALSE;
        ole::OleCheck(recordset_->get_EOF(&eof));
        // Moving past the last record ends at EOF, which is reported as a missing row.
        if (eof) throw Exception("no row " + std::to_string(row));
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(recordset_->get_GFields(fields.out()));
        ole::ComPtr<gdo::GField> field;
        // The column is a field position, as returned by raw_ColumnIndex.
        ole::OleCheck(fields->get_Item(ole::Variant::FromI4(column), field.out()));
        ole::Variant value;
        ole::OleCheck(field->get_Value(&value));
        HandOutText(VariantText(value), text);
    });
}
HRESULT TDataView::raw_ClearSelection() {
    return HostCall(kDataView, [&] {
        selected_.clear();
        if (journal_) journal_->Add("data view: selection cleared");
    });
}
HRESULT TDataView::raw_SelectRows(VARIANT rows) {
    return HostCall(kDataView, [&] {
        // The new list replaces the old one whole; if parsing throws, the previous selection is
        // kept, because the assignment happens only after IntegersOf returns.
        selected_ = IntegersOf(rows);
        if (journal_) journal_->Add("data view: select rows " + RowList(selected_));
    });
}
HRESULT TDataView::get_Name(BSTR* value) {
    return HostCall(kDataView, [&] { HandOutText(name_, value); });
}

HRESULT TDataWindow::get_Type(BSTR* value) {
    return HostCall("GeoMedia.DataWindow", [&] { HandOutText(gmapi::kDataWindowType, value); });
}
HRESULT TDataWindow::get_DataView(IDispatch** view) {
    return HostCall("GeoMedia.DataWindow", [&] { HandOut(view_, view); });
}

} // namespace qz::host
