/*
 * Backs the Access server's GDO fields with live reads from one shared ADO recordset. Each
 * TAccessGField is fixed to a column position and asks the recordset for that column's metadata
 * and current-row value on every call, so it follows whatever row the recordset is on.
 * TAccessGFields builds one field per column when it is constructed and hands out those same
 * objects by position or name. Values can be written only when the updatable flag was set, and
 * every setter of the definition refuses with E_FAIL.
 */
#include "host/access/AccessField.h"

#include "host/access/AccessItemPosition.h"
#include "host/access/AccessRecordset.h"
#include "platform/ado/Recordset.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/objects/EnumVariant.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

namespace qz::host {

namespace {

constexpr const char* kSource = "Access.GDatabase";

// E_POINTER when the out-parameter is null; otherwise the caller owns the new BSTR.
HRESULT PutBstr(BSTR* out, const std::string& text) {
    if (!out) return E_POINTER;
    *out = ole::BstrFromUtf8(text);
    return S_OK;
}

// Narrows with static_cast to the out type, as when the size_t field count becomes a LONG.
template <class T, class V> HRESULT Put(T* out, V value) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(value);
    return S_OK;
}

// A table's definition belongs to the file; a recordset's fields cannot change it.
HRESULT Refuse() {
    ole::SetErrorText("Die Felddefinition kann hier nicht geändert werden", kSource);
    return E_FAIL;
}

} // namespace

TAccessGField::TAccessGField(std::shared_ptr<ado::Recordset> rs, int32_t index, bool updatable)
    : rs_(std::move(rs)), index_(index), updatable_(updatable) {}

HRESULT TAccessGField::get_AllowZeroLength(VARIANT_BOOL* value) {
    return Put(value, VARIANT_TRUE);
}
HRESULT TAccessGField::put_AllowZeroLength(VARIANT_BOOL) {
    return Refuse();
}
HRESULT TAccessGField::get_Attributes(LONG* value) {
    return ole::ComBoundary(kSource, [&] {
        // When the field was made non-updatable the updatable bit is removed; it is subtracted
        // only when present, so other bits are never disturbed.
        LONG attributes = MapAccessFieldType(*rs_, index_).attributes;
        if (!updatable_ && gdo::IsUpdatableAttribute(attributes))
            attributes -= gdo::GdoAttribute::UpdatableField;
        return Put(value, attributes);
    });
}
HRESULT TAccessGField::put_Attributes(LONG) {
    return Refuse();
}
HRESULT TAccessGField::get_CollatingOrder(LONG* value) {
    return Put(value, 1033);
}
HRESULT TAccessGField::get_DataUpdatable(VARIANT_BOOL* value) {
    return ole::ComBoundary(kSource, [&] {
        // Needs all three: a writable open, a column ADO reports as updatable, and a column that
        // is not auto-increment.
        const bool can = updatable_ && rs_->Fields().Item(index_).Info().updatable &&
                         !rs_->Fields().Item(index_).Info().autoIncrement;
        return Put(value, can ? VARIANT_TRUE : VARIANT_FALSE);
    });
}
HRESULT TAccessGField::get_DefaultValue(BSTR* value) {
    // No default value is known, so it is always an empty string.
    return PutBstr(value, {});
}
HRESULT TAccessGField::put_DefaultValue(BSTR) {
    return Refuse();
}
HRESULT TAccessGField::get_Name(BSTR* value) {
    return ole::ComBoundary(kSource, [&] { return PutBstr(value, rs_->Fields().Item(index_).Name()); });
}
HRESULT TAccessGField::put_Name(BSTR) {
    return Refuse();
}
HRESULT TAccessGField::get_Required(VARIANT_BOOL* value) {
    return ole::ComBoundary(kSource, [&] {
        // The inverse of the column's nullable flag.
        return Put(value, rs_->Fields().Item(index_).Info().nullable ? VARIANT_FALSE : VARIANT_TRUE);
    });
}
HRESULT TAccessGField::put_Required(VARIANT_BOOL) {
    return Refuse();
}
HRESULT TAccessGField::get_Size(LONG* value) {
    return ole::ComBoundary(kSource, [&] { return Put(value, MapAccessFieldType(*rs_, index_).size); });
}
HRESULT TAccessGField::put_Size(LONG) {
    return Refuse();
}
HRESULT TAccessGField::get_SourceDatabase(BSTR* value) {
    return PutBstr(value, {});
}
HRESULT TAccessGField::get_SourceField(BSTR* value) {
    return ole::ComBoundary(kSource,
                            [&] { return PutBstr(value, rs_->Fields().Item(index_).Info().baseColumn); });
}
HRESULT TAccessGField::get_SourceTable(BSTR* value) {
    return ole::ComBoundary(kSource,
                            [&] { return PutBstr(value, rs_->Fields().Item(index_).Info().baseTable); });
}
HRESULT TAccessGField::get_Type(SHORT* value) {
    return ole::ComBoundary(kSource, [&] { return Put(value, MapAccessFieldType(*rs_, index_).type); });
}
HRESULT TAccessGField::put_Type(SHORT) {
    return Refuse();
}
HRESULT TAccessGField::get_Value(VARIANT* value) {
    if (!value) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        // The value is detached into the caller's out-parameter, so the caller owns it.
        ole::Variant v = rs_->Fields().Item(index_).Value();
        *value = v.Detach();
    });
}
HRESULT TAccessGField::put_Value(VARIANT value) {
    return ole::ComBoundary(kSource, [&] {
        // Checked before the recordset is touched; the write lands on the recordset's current row.
        if (!updatable_) throw Exception("Datenbank ist Read-Only geöffnet!");
        rs_->Fields().Item(index_).SetValue(value);
    });
}
HRESULT TAccessGField::raw_AppendChunk(VARIANT data) {
    return ole::ComBoundary(kSource, [&] {
        if (!updatable_) throw Exception("Datenbank ist Read-Only geöffnet!");
        rs_->Fields().Item(index_).AppendChunk(data);
    });
}
HRESULT TAccessGField::get_FieldSize(LONG* value) {
    return ole::ComBoundary(kSource, [&] { return Put(value, rs_->Fields().Item(index_).ActualSize()); });
}
HRESULT TAccessGField::raw_GetChunk(LONG offset, LONG bytes, VARIANT* data) {
    if (!data) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        // Negative ranges are rejected before anything is read.
        if (offset < 0 || bytes < 0) throw Exception("Ungültiger Bereich");
        // ADO reads a long value in order; skip to `offset` first.
        ado::Field& field = rs_->Fields().Item(index_);
        // With offset 10 and bytes 5, ten bytes are read and dropped, then the next five are
        // returned.
        if (offset > 0) field.GetChunk(offset);
        ole::Variant v = field.GetChunk(bytes);
        *data = v.Detach();
    });
}
HRESULT TAccessGField::get_CoordSystemGUID(VARIANT* value) {
    if (!value) return E_POINTER;
    *value = ole::Variant::Null().Detach();
    return S_OK;
}
HRESULT TAccessGField::put_CoordSystemGUID(VARIANT) {
    return Refuse();
}
HRESULT TAccessGField::get_SubType(LONG* value) {
    return Put(value, 0);
}
HRESULT TAccessGField::put_SubType(LONG) {
    return Refuse();
}
HRESULT TAccessGField::raw_GetExtension(BSTR, IDispatch** value) {
    if (value) *value = nullptr;
    // Unlike the other refusals, this one returns E_NOTIMPL and sets no error text.
    return E_NOTIMPL;
}

TAccessGFields::TAccessGFields(const std::shared_ptr<ado::Recordset>& rs, bool updatable) : rs_(rs) {
    // The field list is fixed by the column count at construction; every field shares the
    // recordset and the same updatable flag.
    for (int32_t i = 0; i < rs->Fields().Count(); ++i)
        items_.emplace_back(ole::MakeComObject<TAccessGField>(rs, i, updatable));
}

HRESULT TAccessGFields::get_Count(LONG* count) {
    return Put(count, items_.size());
}
HRESULT TAccessGFields::get__NewEnum(IUnknown** e) {
    if (!e) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        std::vector<ole::Variant> items;
        // The enumerator gets a snapshot of Variants, each wrapping one field's dispatch pointer.
        for (const auto& f : items_) items.push_back(ole::Variant::FromDispatch(f.get()));
        *e = ole::MakeComObject<ole::VariantEnumerator>(std::move(items)).Detach()->GetUnknown();
    });
}
HRESULT TAccessGFields::raw_Append(gdo::GField*) {
    return Refuse();
}
HRESULT TAccessGFields::raw_Delete(BSTR) {
    return Refuse();
}
HRESULT TAccessGFields::get_Item(VARIANT index, gdo::GField** item) {
    if (!item) return E_POINTER;
    *item = nullptr;
    return ole::ComBoundary(kSource, [&]() -> HRESULT {
        std::size_t position = 0;
        // AccessItemPosition resolves the index against the count and looks names up through the
        // recordset's IndexOf; its failing HRESULT is returned unchanged, and *item stays null.
        const HRESULT hr = AccessItemPosition(
            index, items_.size(), [&](const std::string& name) { return rs_->Fields().IndexOf(name); },
            position);
        if (FAILED(hr)) return hr;
        *item = ole::ComPtr<gdo::GField>(items_[position]).Detach();
        return S_OK;
    });
}

} // namespace qz::host
