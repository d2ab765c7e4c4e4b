/*
 * Builds the name-and-dispid tables through which IDispatch callers reach the extended property
 * interfaces.
 */
#include "platform/gdo/ExtendedPropertySet.h"

namespace qz::gdo {

// Value has a get and a put sharing DISPID_VALUE, making it the default property; Name has only a
// get, so it is read-only to dispatch callers.
const ole::DispatchTable<GMProperty>& GMProperty::Dispatch() {
    static const ole::DispatchTable<GMProperty> table{
        ole::PropGet("Name", kGdoBase + 0, &GMProperty::get_Name),
        ole::PropGet("Value", DISPID_VALUE, &GMProperty::get_Value),
        ole::PropPut("Value", DISPID_VALUE, &GMProperty::put_Value)};
    return table;
}

const ole::DispatchTable<ExtendedPropertySet>& ExtendedPropertySet::Dispatch() {
    using E = ExtendedPropertySet;
    static const ole::DispatchTable<ExtendedPropertySet> table{
        ole::Method("GetPropertyValue", kGdoBase + 0, &E::raw_GetPropertyValue),
        ole::Method("SetPropertyValue", kGdoBase + 1, &E::raw_SetPropertyValue),
        ole::PropGet("Count", kGdoBase + 2, &E::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &E::get_Item),
        ole::Method("Add", kGdoBase + 3, &E::raw_Add),
        ole::Method("Remove", kGdoBase + 4, &E::raw_Remove),
        ole::PropGet("_NewEnum", DISPID_NEWENUM, &E::get__NewEnum),
        ole::Method("Append", kGdoBase + 5, &E::raw_Append)};
    return table;
}

const ole::DispatchTable<IGMProperties>& IGMProperties::Dispatch() {
    // Reuses ExtendedPropertySet's entries with an empty list of its own, so IGMProperties answers
    // every name and dispid the same way.
    static const ole::DispatchTable<IGMProperties> table{ExtendedPropertySet::Dispatch(), {}};
    return table;
}

} // namespace qz::gdo
