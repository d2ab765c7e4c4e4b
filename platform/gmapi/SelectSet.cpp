/*
 * Builds the select set's and record object's dispatch tables, each once in a function-local
 * static that every call returns by reference.
 */
#include "platform/gmapi/SelectSet.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMSelectSet>& DGMSelectSet::Dispatch() {
    static const ole::DispatchTable<DGMSelectSet> table{
        ole::PropGet("Count", 1, &DGMSelectSet::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMSelectSet::get_Item),
        ole::Method("Add", 3, &DGMSelectSet::raw_Add), ole::Method("Clear", 4, &DGMSelectSet::raw_Clear)};
    return table;
}

const ole::DispatchTable<DGMRecordObject>& DGMRecordObject::Dispatch() {
    using R = DGMRecordObject;
    // Recordset holds an object, so it is set through putref; Bookmark, a byte-array Variant,
    // takes a plain put, and each pair keeps one id.
    static const ole::DispatchTable<DGMRecordObject> table{
        ole::PropGet("Type", 1, &R::get_Type), ole::PropGet("Recordset", 2, &R::get_Recordset),
        ole::PropPutRef("Recordset", 2, &R::putref_Recordset), ole::PropGet("Bookmark", 4, &R::get_Bookmark),
        ole::PropPut("Bookmark", 4, &R::put_Bookmark)};
    return table;
}

} // namespace qz::gmapi
