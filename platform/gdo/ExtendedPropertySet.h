#pragma once
// ExtendedPropertySet: named extra properties of a GDO object, reached through the
// object's GetExtension("ExtendedPropertySet"); IGMProperties is the host's name for the
// same set; GMProperty is one item a client adds to it.
#include "platform/gdo/GdoDispids.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::gdo {

struct GMProperty : IDispatch {
    QZ_INTERFACE(GMProperty, IDispatch, "{C8ADCFB6-159B-4D0E-9074-4BD517603432}");
    QZ_DISPATCH(GMProperty);
    virtual HRESULT get_Name(BSTR* value) = 0;     // kGdoBase + 0
    virtual HRESULT get_Value(VARIANT* value) = 0; // DISPID_VALUE
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~GMProperty() = default;
};

struct ExtendedPropertySet : IDispatch {
    QZ_INTERFACE(ExtendedPropertySet, IDispatch, "{F6CDD900-2AD4-11D0-8C0C-00409541F7A2}");
    QZ_DISPATCH(ExtendedPropertySet);
    virtual HRESULT raw_GetPropertyValue(BSTR name, VARIANT* value) = 0; // kGdoBase + 0
    // status: 0 taken, -1 the name is refused.
    virtual HRESULT raw_SetPropertyValue(BSTR name, VARIANT value, LONG* status) = 0; // + 1
    virtual HRESULT get_Count(LONG* count) = 0;                                       // + 2
    virtual HRESULT get_Item(VARIANT index, GMProperty** item) = 0;                   // DISPID_VALUE
    virtual HRESULT raw_Add(IDispatch* item) = 0;                                     // + 3
    virtual HRESULT raw_Remove(VARIANT index, LONG* result) = 0;                      // + 4
    virtual HRESULT get__NewEnum(IUnknown** e) = 0;                                   // DISPID_NEWENUM
    virtual HRESULT raw_Append(IDispatch* item) = 0;                                  // + 5

protected:
    ~ExtendedPropertySet() = default;
};

struct IGMProperties : ExtendedPropertySet {
    QZ_INTERFACE(IGMProperties, ExtendedPropertySet, "{1FB5933B-0D14-405D-8DAD-67EE2CCA71A9}");
    QZ_DISPATCH(IGMProperties);

protected:
    ~IGMProperties() = default;
};

} // namespace qz::gdo
