/*
 * Presents the tables of an ADO connection as GDO table definitions. TAccessGTableDefs reads the
 * base tables once, at construction, from the connection's table schema. It keeps one
 * TAccessGTableDef per table, each sharing the connection. A table definition queries ADO only
 * when asked: an empty query for its field list, built once and reused, and a fresh count query
 * for its record count. Renaming, creating fields or indexes, and appending or deleting tables all
 * fail through Refuse with E_FAIL and an error text.
 */
#include "host/access/AccessTableDefs.h"

#include "host/access/AccessField.h"
#include "host/access/AccessItemPosition.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ole/objects/EnumVariant.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

namespace qz::host {

namespace {

constexpr const char* kSource = "Access.GDatabase";

HRESULT Refuse() {
    ole::SetErrorText("Das Schema kann hier nicht geändert werden", kSource);
    return E_FAIL;
}

// Quotes an identifier with double quotes and doubles any embedded quote, so a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

TAccessGTableDef::TAccessGTableDef(std::shared_ptr<ado::Connection> connection, std::string name,
                                   bool updatable)
    : connection_(std::move(connection)), name_(std::move(name)), updatable_(updatable) {}

// No creation date is known, so Null is returned; get_LastUpdated answers the same.
HRESULT TAccessGTableDef::get_DateCreated(VARIANT* value) {
    if (!value) return E_POINTER;
    *value = ole::Variant::Null().Detach();
    return S_OK;
}
HRESULT TAccessGTableDef::get_GFields(gdo::GFields** fields) {
    if (!fields) return E_POINTER;
    *fields = nullptr;
    return ole::ComBoundary(kSource, [&] {
        if (!fields_) {
            // The columns only: a query that gives no rows.
            std::shared_ptr<ado::Recordset> rs = ado::Recordset::Create();
            // A static, read-only text command over the quoted name. The fields are created
            // read-only whatever updatable_ says.
            rs->Open("SELECT * FROM " + QuotedName(name_) + " WHERE 0 = 1", connection_, ado::adOpenStatic,
                     ado::adLockReadOnly, ado::adCmdText);
            fields_ = ole::MakeComObject<TAccessGFields>(rs, false);
        }
        *fields = ole::ComPtr<gdo::GFields>(fields_).Detach();
    });
}
HRESULT TAccessGTableDef::get_GIndexes(gdo::GIndexes** indexes) {
    if (indexes) *indexes = nullptr;
    // Sets error text, unlike raw_GetExtension, which returns E_NOTIMPL silently.
    ole::SetErrorText("Nicht unterstützt", kSource);
    return E_NOTIMPL;
}
HRESULT TAccessGTableDef::get_LastUpdated(VARIANT* value) {
    return get_DateCreated(value);
}
HRESULT TAccessGTableDef::get_Name(BSTR* value) {
    if (!value) return E_POINTER;
    *value = ole::BstrFromUtf8(name_);
    return S_OK;
}
HRESULT TAccessGTableDef::put_Name(BSTR) {
    return Refuse();
}
HRESULT TAccessGTableDef::get_RecordCount(LONG* value) {
    if (!value) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        std::shared_ptr<ado::Recordset> rs =
            connection_->Execute("SELECT count(*) FROM " + QuotedName(name_));
        ole::Variant n;
        const ole::Variant count = rs->Fields().Item(0).Value();
        ole::OleCheck(VariantChangeType(&n, &count, 0, VT_I4));
        *value = n.lVal;
    });
}
HRESULT TAccessGTableDef::get_Updatable(VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = updatable_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT TAccessGTableDef::raw_CreateField(VARIANT, VARIANT, VARIANT, gdo::GField** field) {
    if (field) *field = nullptr;
    return Refuse();
}
HRESULT TAccessGTableDef::raw_CreateIndex(VARIANT, gdo::GIndex** index) {
    if (index) *index = nullptr;
    return Refuse();
}
HRESULT TAccessGTableDef::raw_GetExtension(BSTR, IDispatch** value) {
    if (value) *value = nullptr;
    return E_NOTIMPL;
}

TAccessGTableDefs::TAccessGTableDefs(const std::shared_ptr<ado::Connection>& connection, bool updatable) {
    // The list is fixed here, so tables added to the file later are not seen by this collection.
    std::shared_ptr<ado::Recordset> tables = connection->OpenSchema(ado::adSchemaTables);
    for (; !tables->Eof(); tables->MoveNext()) {
        const ole::Variant type = tables->Fields().Item("TABLE_TYPE").Value();
        // Only entries whose TABLE_TYPE is the text TABLE are kept, so other types such as views
        // are skipped.
        if (type.vt != VT_BSTR || ole::Utf8FromBstr(type.bstrVal) != "TABLE") continue;
        const ole::Variant name = tables->Fields().Item("TABLE_NAME").Value();
        items_.push_back(
            ole::MakeComObject<TAccessGTableDef>(connection, ole::Utf8FromBstr(name.bstrVal), updatable));
    }
}

HRESULT TAccessGTableDefs::get_Count(LONG* count) {
    if (!count) return E_POINTER;
    *count = LONG(items_.size());
    return S_OK;
}
HRESULT TAccessGTableDefs::get__NewEnum(IUnknown** e) {
    if (!e) return E_POINTER;
    return ole::ComBoundary(kSource, [&] {
        // Each call snapshots the current items into a new enumerator of dispatch variants.
        std::vector<ole::Variant> items;
        for (const auto& t : items_)
            items.push_back(ole::Variant::FromDispatch(static_cast<gdo::GTableDef*>(t.get())));
        *e = ole::MakeComObject<ole::VariantEnumerator>(std::move(items)).Detach()->GetUnknown();
    });
}
HRESULT TAccessGTableDefs::raw_Append(gdo::GTableDef*) {
    return Refuse();
}
HRESULT TAccessGTableDefs::raw_Delete(BSTR) {
    return Refuse();
}
HRESULT TAccessGTableDefs::get_Item(VARIANT index, gdo::GTableDef** item) {
    if (!item) return E_POINTER;
    *item = nullptr;
    return ole::ComBoundary(kSource, [&]() -> HRESULT {
        // Jet's names compare without regard to case.
        const auto named = [&](const std::string& name) {
            // A linear search: the first name equal up to case wins, and -1 means none matched.
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (rtl::AnsiSameText(items_[i]->Name(), name)) return std::ptrdiff_t(i);
            return std::ptrdiff_t(-1);
        };
        std::size_t position = 0;
        // Names and numbers both resolve here, and its E_INVALIDARG and error text pass through
        // unchanged.
        const HRESULT hr = AccessItemPosition(index, items_.size(), named, position);
        if (FAILED(hr)) return hr;
        *item = ole::ComPtr<gdo::GTableDef>(items_[position].get()).Detach();
        return S_OK;
    });
}

} // namespace qz::host
