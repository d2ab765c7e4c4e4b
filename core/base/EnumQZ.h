#pragma once
// TEnumQZ: the enumerator every collection of the data server hands out from _NewEnum. It
// walks the collection's list as it stands at each call and holds the collection counted,
// so it keeps working after the client released the collection; the collection does not
// hold its enumerators, so there is no cycle.
#include "platform/comserver/ComModule.h"
#include "platform/ole/objects/EnumVariant.h"
#include "typelibs/QZGDO_TLB.h"

namespace qz {

// What an enumerator walks: the entries of one collection.
class TEnumSource {
public:
    virtual ULONG EnumCount() const = 0;
    // The entry at `index` (below EnumCount) as IDispatch; null for an empty entry.
    virtual ole::ComPtr<IDispatch> EnumItem(ULONG index) const = 0;

protected:
    ~TEnumSource() = default;
};

class TEnumQZ final : public ole::EnumVariantImpl<TEnumQZ, QZGDO_TLB::IEnumQZ, ISupportErrorInfo>,
                      public comserver::ModuleObject {
public:
    static constexpr const char* kProgID = "QZGDO.EnumQZ";

    // `collection` is the object that owns `source`; the enumerator keeps it alive.
    TEnumQZ(ole::ComPtr<IUnknown> collection, const TEnumSource& source);
    // A new enumerator over `source` at position 0, as the counted IUnknown that _NewEnum
    // returns.
    static IUnknown* NewEnum(IUnknown* collection, const TEnumSource& source);
    // A client cannot create an enumerator without a collection.
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    // What EnumVariantImpl builds Next, Skip, Reset and Clone on.
    ULONG Size() const { return FSource.EnumCount(); }
    HRESULT ItemAt(ULONG index, VARIANT* out) const;
    ole::ComPtr<TEnumQZ> CloneObject() const;

private:
    ole::ComPtr<IUnknown> FCollection;
    const TEnumSource& FSource;
};

} // namespace qz
