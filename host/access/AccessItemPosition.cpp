/*
 * Resolves an Item argument of the Access data server's collections to a checked 0-based position,
 * using one rule for names and numbers.
 */
#include "host/access/AccessItemPosition.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"

namespace qz::host {

HRESULT AccessItemPosition(const VARIANT& index, std::size_t count,
                           const std::function<std::ptrdiff_t(const std::string&)>& positionOf,
                           std::size_t& position) {
    const VARIANT* v = &index;
    // Unwraps one level of VT_BYREF|VT_VARIANT, so a text passed by reference is still looked up
    // as a name.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    std::ptrdiff_t found = -1;
    if (v->vt == VT_BSTR) {
        found = positionOf(ole::Utf8FromBstr(v->bstrVal));
    } else {
        ole::Variant number;
        if (FAILED(VariantChangeType(&number, v, 0, VT_I4))) return E_INVALIDARG;
        found = number.lVal;
    }
    // This catches both the -1 of an unknown name and numbers out of range. For example, count 3
    // accepts 0..2, so 3 fails here; a failed number conversion above returns without error text.
    if (found < 0 || std::size_t(found) >= count) {
        ole::SetErrorText("Element nicht gefunden", "Access.GDatabase");
        return E_INVALIDARG;
    }
    position = std::size_t(found);
    return S_OK;
}

} // namespace qz::host
