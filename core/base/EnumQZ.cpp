/*
 * Creates the enumerators that collections hand out and serves their items one by one from the
 * collection's source.
 */
#include "core/base/EnumQZ.h"

#include "core/base/CompanionObjects.h"

namespace qz {

TEnumQZ::TEnumQZ(ole::ComPtr<IUnknown> collection, const TEnumSource& source)
    : FCollection(std::move(collection)), FSource(source) {}

IUnknown* TEnumQZ::NewEnum(IUnknown* collection, const TEnumSource& source) {
    ole::ComPtr<TEnumQZ> e = ole::MakeComObject<TEnumQZ>(ole::ComPtr<IUnknown>(collection), source);
    IUnknown* result = e->GetUnknown();
    // The extra reference belongs to the caller; the ComPtr drops its own when the function
    // returns.
    result->AddRef();
    return result;
}

HRESULT TEnumQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TEnumQZ::ItemAt(ULONG index, VARIANT* out) const {
    out->vt = VT_DISPATCH;
    // Detach moves the reference into the VARIANT, which the client then owns.
    out->pdispVal = FSource.EnumItem(index).Detach();
    return S_OK;
}

ole::ComPtr<TEnumQZ> TEnumQZ::CloneObject() const {
    return ole::MakeComObject<TEnumQZ>(FCollection, FSource);
}

} // namespace qz
