/*
 * Implements GDO recordset behaviour on top of a shared ADO recordset. MapAccessFieldType
 * translates an ADO column's metadata into GDO's type, size and attributes. TAccessGRecordset
 * forwards navigation and editing to ADO and converts bookmarks between ADO's Double and GDO's
 * 8-byte array in get_Bookmark, put_Bookmark, Move and Update. Navigation and data calls go
 * through Open(), which throws on a closed recordset, and changing calls go through
 * CheckUpdatable. Bodies run inside ole::ComBoundary under kSource, which reports what they throw
 * as the call's failure.
 */
#include "host/access/AccessRecordset.h"

#include "host/access/AccessField.h"
#include "platform/ado/Recordset.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"

#include <cstring>

namespace qz::host {

namespace {

// This is the error source name, the same one the table definitions use.
constexpr const char* kSource = "Access.GDatabase";

// A GDO bookmark is a byte array: here the 8 bytes of ADO's Double bookmark.
ole::Variant ToGdoBookmark(const VARIANT& ado) {
    ole::Variant number;
    // Whatever bookmark ADO gives is coerced to Double first; a failed coercion throws through
    // OleCheck.
    ole::OleCheck(VariantChangeType(&number, &ado, 0, VT_R8));
    return ole::Variant::FromBytes(&number.dblVal, sizeof number.dblVal);
}

// Reverses ToGdoBookmark. It accepts only a 1-dimensional byte array of exactly sizeof(double)
// bytes, also by reference, and rebuilds the Double that ADO expects.
ole::Variant FromGdoBookmark(const VARIANT& gdo) {
    const VARIANT* v = &gdo;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* psa = v->vt == (VT_ARRAY | VT_UI1) ? v->parray : nullptr;
    // With lower 0 and upper -1 the length is 0 when no usable array is present, so the size check
    // rejects it. Bounds 0..7 give 8 and pass.
    LONG lower = 0, upper = -1;
    if (psa && SafeArrayGetDim(psa) == 1) {
        SafeArrayGetLBound(psa, 1, &lower);
        SafeArrayGetUBound(psa, 1, &upper);
    }
    double number = 0;
    if (!psa || upper - lower + 1 != LONG(sizeof number))
        throw EOleException("Ungültiges Lesezeichen", E_INVALIDARG, kSource);
    void* data = nullptr;
    // The bytes are copied while the array is locked, and the lock is released before the Variant
    // is built.
    ole::OleCheck(SafeArrayAccessData(psa, &data));
    std::memcpy(&number, data, sizeof number);
    SafeArrayUnaccessData(psa);
    return ole::Variant::FromR8(number);
}

// Treats an empty VARIANT, or the DISP_E_PARAMNOTFOUND error Automation passes for an omitted
// optional argument, as missing.
bool IsMissing(const VARIANT& v) {
    return v.vt == VT_EMPTY || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND);
}

// Shared writer for the VARIANT_BOOL getters; a null out pointer gives E_POINTER.
HRESULT PutBool(VARIANT_BOOL* out, bool value) {
    if (!out) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace

// Fixed-size types get the FixedField base. Text and the binary fallback get VariableField. The
// attributes then add AutoIncrField or UpdatableField.
AccessFieldType MapAccessFieldType(const ado::Recordset& rs, int32_t index) {
    // The const_cast lets Fields() be reached from the const reference; the column's info is only
    // read.
    const ado::FieldInfo& f = const_cast<ado::Recordset&>(rs).Fields().Item(index).Info();
    AccessFieldType t;
    LONG base = gdo::GdoAttribute::FixedField;
    switch (f.type) {
    case ado::adSmallInt:
    case ado::adTinyInt:
    case ado::adUnsignedSmallInt: t = {gdo::GdoType::Integer, 2}; break;
    case ado::adInteger:
    case ado::adUnsignedInt: t = {gdo::GdoType::Long, 4}; break;
    case ado::adSingle: t = {gdo::GdoType::Single, 4}; break;
    case ado::adDouble:
    case ado::adDecimal:
    case ado::adBigInt:
    // Decimal and the 64-bit integers become Double with 8 bytes.
    case ado::adUnsignedBigInt: t = {gdo::GdoType::Double, 8}; break;
    case ado::adCurrency: t = {gdo::GdoType::Currency, 8}; break;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTime:
    case ado::adDBTimeStamp: t = {gdo::GdoType::Date, 8}; break;
    case ado::adBSTR:
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adLongVarChar:
    case ado::adVarWChar:
    case ado::adLongVarWChar:
        // Text up to 255 characters stays Text with its defined size, and longer becomes Memo. For
        // example, definedSize 300 gives Memo with size 300.
        t = {SHORT(f.definedSize <= 255 ? gdo::GdoType::Text : gdo::GdoType::Memo), f.definedSize};
        base = gdo::GdoAttribute::VariableField;
        break;
    case ado::adBoolean: t = {gdo::GdoType::Boolean, 1}; break;
    case ado::adUnsignedTinyInt: t = {gdo::GdoType::Byte, 1}; break;
    case ado::adGUID: t = {gdo::GdoType::Guid, 38}; break;
    case ado::adNumeric:
    case ado::adVarNumeric:
        // Numeric with a positive scale other than 255 maps to Double; any other scale maps to
        // Long. So scale 2 gives Double and scale 0 gives Long.
        t = f.numericScale > 0 && f.numericScale != 255 ? AccessFieldType{gdo::GdoType::Double, 8}
                                                        : AccessFieldType{gdo::GdoType::Long, 4};
        break;
    default:
        // Every other ADO type, binary columns among them, falls back to LongBinary with size 0.
        t = {gdo::GdoType::LongBinary, 0};
        base = gdo::GdoAttribute::VariableField;
        break;
    }
    // The attributes are a sum: the fixed or variable base plus exactly one of auto-increment or
    // updatable.
    t.attributes =
        base + (f.autoIncrement ? gdo::GdoAttribute::AutoIncrField : gdo::GdoAttribute::UpdatableField);
    return t;
}

// The fields collection is built once over the same ADO recordset and updatable flag, so
// get_GFields hands out this one object on every call.
TAccessGRecordset::TAccessGRecordset(std::shared_ptr<ado::Recordset> rs, std::string name, LONG type,
                                     bool updatable)
    : rs_(std::move(rs)), name_(std::move(name)), type_(type), updatable_(updatable) {
    fields_ = ole::MakeComObject<TAccessGFields>(rs_, updatable_);
}

// Throws when the shared ADO recordset is not open, for example after raw_Close.
ado::Recordset& TAccessGRecordset::Open() const {
    if (rs_->State() != ado::adStateOpen) throw Exception("RecordSet geschlossen!");
    return *rs_;
}

// Order matters here: a closed recordset is reported before the read-only state.
void TAccessGRecordset::CheckUpdatable() const {
    Open();
    if (!updatable_) throw Exception("Datenbank ist Read-Only geöffnet!");
}

HRESULT TAccessGRecordset::get_BOF(VARIANT_BOOL* value) {
    return ole::ComBoundary(kSource, [&] { return PutBool(value, Open().Bof()); });
}
HRESULT TAccessGRecordset::get_Bookmark(VARIANT* value) {
    if (!value) return E_POINTER;
    return ole::ComBoundary(kSource, [&] { *value = ToGdoBookmark(Open().Bookmark()).Detach(); });
}
HRESULT TAccessGRecordset::put_Bookmark(VARIANT value) {
    return ole::ComBoundary(kSource, [&] { Open().SetBookmark(FromGdoBookmark(value)); });
}
HRESULT TAccessGRecordset::get_Bookmarkable(VARIANT_BOOL* value) {
    // Answers true without asking ADO.
    return PutBool(value, true);
}
// Reads EditMode without Open(), so it also answers on a closed recordset. ADO states other than
// in-progress and add map to gdbEditNone.
HRESULT TAccessGRecordset::get_EditMode(LONG* value) {
    if (!value) return E_POINTER;
    switch (rs_->EditMode()) {
    case ado::adEditInProgress: *value = gdo::gdbEditInProgress; break;
    case ado::adEditAdd: *value = gdo::gdbEditAdd; break;
    default: *value = gdo::gdbEditNone; break;
    }
    return S_OK;
}
HRESULT TAccessGRecordset::get_EOF(VARIANT_BOOL* value) {
    return ole::ComBoundary(kSource, [&] { return PutBool(value, Open().Eof()); });
}
HRESULT TAccessGRecordset::get_GFields(gdo::GFields** fields) {
    if (!fields) return E_POINTER;
    *fields = ole::ComPtr<gdo::GFields>(fields_).Detach();
    return S_OK;
}
HRESULT TAccessGRecordset::get_LastModified(VARIANT* value) {
    if (!value) return E_POINTER;
    // Copies the bookmark raw_Update stored last, so the caller gets its own VARIANT.
    return VariantCopy(value, &lastModified_);
}
HRESULT TAccessGRecordset::get_Name(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8(name_);
    return S_OK;
}
HRESULT TAccessGRecordset::get_RecordCount(LONG* value) {
    if (!value) return E_POINTER;
    return ole::ComBoundary(kSource, [&] { *value = Open().RecordCount(); });
}
HRESULT TAccessGRecordset::get_Type(LONG* value) {
    if (!value) return E_POINTER;
    *value = type_;
    return S_OK;
}
HRESULT TAccessGRecordset::get_Updatable(VARIANT_BOOL* value) {
    return PutBool(value, updatable_);
}
HRESULT TAccessGRecordset::raw_AddNew() {
    return ole::ComBoundary(kSource, [&] {
        CheckUpdatable();
        // CheckUpdatable has already proven rs_ open, so rs_ is used directly.
        rs_->AddNew();
    });
}
HRESULT TAccessGRecordset::raw_CancelUpdate() {
    return ole::ComBoundary(kSource, [&] { Open().CancelUpdate(); });
}
HRESULT TAccessGRecordset::raw_Close() {
    return ole::ComBoundary(kSource, [&] {
        // Closing a recordset that is not open returns without error. A pending edit or add is
        // cancelled before Close.
        if (rs_->State() != ado::adStateOpen) return;
        if (rs_->EditMode() != ado::adEditNone) rs_->CancelUpdate();
        rs_->Close();
    });
}
HRESULT TAccessGRecordset::raw_Delete() {
    return ole::ComBoundary(kSource, [&] {
        CheckUpdatable();
        rs_->Delete();
    });
}
HRESULT TAccessGRecordset::raw_Edit() {
    // ADO edits the current row as soon as a value is set; GDO's explicit Edit only checks.
    return ole::ComBoundary(kSource, [&] {
        CheckUpdatable();
        // BOF or EOF means there is no current row to edit.
        if (rs_->Bof() || rs_->Eof()) throw Exception("Kein aktueller Datensatz");
    });
}
HRESULT TAccessGRecordset::raw_GetExtension(BSTR, IDispatch** value) {
    // The out pointer is cleared before E_NOTIMPL is returned.
    if (value) *value = nullptr;
    return E_NOTIMPL;
}
HRESULT TAccessGRecordset::raw_GetRows(VARIANT rows, VARIANT* result) {
    if (!result) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        // An omitted count reads all remaining rows. Any given value is coerced to a 32-bit
        // integer, and a failed coercion throws.
        int32_t count = ado::adGetRowsRest;
        const VARIANT* v = &rows;
        if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
        if (!IsMissing(*v)) {
            ole::Variant number;
            ole::OleCheck(VariantChangeType(&number, v, 0, VT_I4));
            count = number.lVal;
        }
        *result = Open().GetRows(count).Detach();
    });
}
HRESULT TAccessGRecordset::raw_Move(LONG rows, VARIANT* start) {
    return ole::ComBoundary(kSource, [&] {
        ado::Recordset& rs = Open();
        // With a start bookmark the move counts from that row instead of the current one: Move 2
        // from bookmark B lands two rows after B.
        if (start && !IsMissing(*start)) rs.SetBookmark(FromGdoBookmark(*start));
        rs.Move(rows);
    });
}
HRESULT TAccessGRecordset::raw_MoveFirst() {
    return ole::ComBoundary(kSource, [&] { Open().MoveFirst(); });
}
HRESULT TAccessGRecordset::raw_MoveLast() {
    return ole::ComBoundary(kSource, [&] { Open().MoveLast(); });
}
HRESULT TAccessGRecordset::raw_MoveNext() {
    return ole::ComBoundary(kSource, [&] { Open().MoveNext(); });
}
HRESULT TAccessGRecordset::raw_MovePrevious() {
    return ole::ComBoundary(kSource, [&] { Open().MovePrevious(); });
}
HRESULT TAccessGRecordset::raw_Update() {
    return ole::ComBoundary(kSource, [&] {
        CheckUpdatable();
        rs_->Update();
        // After a successful Update the current row's bookmark is kept for LastModified. If Update
        // throws, the previous value stays.
        lastModified_ = ToGdoBookmark(rs_->Bookmark());
    });
}

} // namespace qz::host
