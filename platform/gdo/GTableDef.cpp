/*
 * Builds the tables through which late-bound callers reach the index, index collection, table
 * definition and table-definition collection. Each Dispatch() returns a function-local static
 * table, so it is built once on first use and then shared by every object of that interface. A row
 * pairs a name and id with the member to call. A property's get and put rows share one id.
 */
#include "platform/gdo/GTableDef.h"

namespace qz::gdo {

// The ids run from kGdoBase + 0 to + 6 in the order the interface declares its members, so moving
// a row changes the id a caller resolves for that name.
const ole::DispatchTable<GIndex>& GIndex::Dispatch() {
    using I = GIndex;
    static const ole::DispatchTable<GIndex> table{
        ole::PropGet("GFields", kGdoBase + 0, &I::get_GFields),
        ole::PropGet("IgnoreNulls", kGdoBase + 1, &I::get_IgnoreNulls),
        ole::PropPut("IgnoreNulls", kGdoBase + 1, &I::put_IgnoreNulls),
        ole::PropGet("Name", kGdoBase + 2, &I::get_Name),
        ole::PropPut("Name", kGdoBase + 2, &I::put_Name),
        ole::PropGet("Primary", kGdoBase + 3, &I::get_Primary),
        ole::PropPut("Primary", kGdoBase + 3, &I::put_Primary),
        ole::PropGet("Required", kGdoBase + 4, &I::get_Required),
        ole::PropPut("Required", kGdoBase + 4, &I::put_Required),
        ole::PropGet("Unique", kGdoBase + 5, &I::get_Unique),
        ole::PropPut("Unique", kGdoBase + 5, &I::put_Unique),
        ole::Method("CreateField", kGdoBase + 6, &I::raw_CreateField)};
    return table;
}

// The base collection's rows come first, and these ids continue from kGdoBase + 1. Item, as
// DISPID_VALUE, is the default member, so collection(0) or collection("name") in a script reaches
// get_Item.
const ole::DispatchTable<GIndexes>& GIndexes::Dispatch() {
    static const ole::DispatchTable<GIndexes> table{
        _IGCollection::Dispatch(),
        {ole::Method("Append", kGdoBase + 1, &GIndexes::raw_Append),
         ole::Method("Delete", kGdoBase + 2, &GIndexes::raw_Delete),
         ole::PropGet("Item", DISPID_VALUE, &GIndexes::get_Item)}};
    return table;
}

const ole::DispatchTable<GTableDef>& GTableDef::Dispatch() {
    using T = GTableDef;
    static const ole::DispatchTable<GTableDef> table{
        ole::PropGet("DateCreated", kGdoBase + 0, &T::get_DateCreated),
        ole::PropGet("GFields", kGdoBase + 1, &T::get_GFields),
        ole::PropGet("GIndexes", kGdoBase + 2, &T::get_GIndexes),
        ole::PropGet("LastUpdated", kGdoBase + 3, &T::get_LastUpdated),
        ole::PropGet("Name", kGdoBase + 4, &T::get_Name),
        ole::PropPut("Name", kGdoBase + 4, &T::put_Name),
        ole::PropGet("RecordCount", kGdoBase + 5, &T::get_RecordCount),
        ole::PropGet("Updatable", kGdoBase + 6, &T::get_Updatable),
        ole::Method("CreateField", kGdoBase + 7, &T::raw_CreateField),
        ole::Method("CreateIndex", kGdoBase + 8, &T::raw_CreateIndex),
        ole::Method("GetExtension", kGdoBase + 9, &T::raw_GetExtension)};
    return table;
}

// Built the same way as the index collection's table.
const ole::DispatchTable<GTableDefs>& GTableDefs::Dispatch() {
    static const ole::DispatchTable<GTableDefs> table{
        _IGCollection::Dispatch(),
        {ole::Method("Append", kGdoBase + 1, &GTableDefs::raw_Append),
         ole::Method("Delete", kGdoBase + 2, &GTableDefs::raw_Delete),
         ole::PropGet("Item", DISPID_VALUE, &GTableDefs::get_Item)}};
    return table;
}

} // namespace qz::gdo
