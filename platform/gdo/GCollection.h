#pragma once
// _IGCollection: what every GDO collection has (its size and an enumerator).
#include "platform/gdo/GdoDispids.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::gdo {

struct _IGCollection : IDispatch {
    QZ_INTERFACE(_IGCollection, IDispatch, "{08BC24FA-A1EC-4692-A772-2AAB8D7B84B2}");
    QZ_DISPATCH(_IGCollection);
    virtual HRESULT get_Count(LONG* count) = 0;     // kGdoBase + 0
    virtual HRESULT get__NewEnum(IUnknown** e) = 0; // DISPID_NEWENUM, an IEnumVARIANT

protected:
    ~_IGCollection() = default;
};

} // namespace qz::gdo
