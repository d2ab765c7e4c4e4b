/*
 * Implements the sort key and the sort-key list as COM objects. A key keeps a field name and a
 * direction, which is ascending until set otherwise. The list keeps its keys in the order they
 * were appended. Each member runs inside HostCall under its own error source. A sort reads the
 * list through Specs, which copies each key's settings at that moment, so a key changed afterwards
 * does not alter a copy already taken.
 */
#include "host/connections/SortKeys.h"

namespace qz::host {

namespace {
constexpr const char* kKeySource = "GeoMedia.SortKey";
constexpr const char* kKeysSource = "GeoMedia.SortKeys";
} // namespace

HRESULT TSortKey::get_FieldName(BSTR* value) {
    return HostCall(kKeySource, [&] { HandOutText(fieldName_, value); });
}

HRESULT TSortKey::put_FieldName(BSTR value) {
    return HostCall(kKeySource, [&] { fieldName_ = ole::Utf8FromBstr(value); });
}

HRESULT TSortKey::get_Ascending(VARIANT_BOOL* value) {
    return HostCall(kKeySource, [&] { HandOutValue(AsVariantBool(ascending_), value); });
}

HRESULT TSortKey::put_Ascending(VARIANT_BOOL value) {
    // Any value other than VARIANT_FALSE counts as ascending, so both VARIANT_TRUE (-1) and 1 set
    // it.
    return HostCall(kKeySource, [&] { ascending_ = value != VARIANT_FALSE; });
}

std::vector<SortKeySpec> TSortKeys::Specs() const {
    std::vector<SortKeySpec> specs;
    for (const auto& key : keys_) specs.push_back({key->FieldName(), key->Ascending()});
    return specs;
}

HRESULT TSortKeys::get_Count(LONG* count) {
    return HostCall(kKeysSource, [&] { HandOutValue(static_cast<LONG>(keys_.size()), count); });
}

HRESULT TSortKeys::get_Item(VARIANT index, IDispatch** key) {
    return HostCall(kKeysSource, [&] {
        const std::size_t i = ItemPosition(index, keys_.size());
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::SortKey*>(keys_[i].get())), key);
    });
}

HRESULT TSortKeys::raw_Append(IDispatch* key) {
    return HostCall(kKeysSource, [&] {
        ole::ComPtr<gmapi::SortKey> sortKey;
        // A null key, or one whose QueryInterface fails, leaves sortKey null, and the next line
        // refuses it.
        if (key) key->QueryInterface(ole::IidOf<gmapi::SortKey>(), sortKey.outVoid());
        if (!sortKey) throw Exception("not a sort key");
        // Our own keys only: the sort reads their settings directly.
        auto* own = dynamic_cast<TSortKey*>(sortKey.get());
        if (!own) throw Exception("not a sort key of this host");
        // The list is not changed when a key is refused, and the same key may be appended more
        // than once.
        keys_.emplace_back(own);
    });
}

} // namespace qz::host
