/*
 * Builds the dispatch tables through which late-bound callers reach the query folder, query and
 * property-set interfaces. Each Dispatch builds its table once, in a function-local static, and
 * every later call gets that same table by reference.
 */
#include "platform/gmapi/QueryFolders.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMQueryFolders>& DGMQueryFolders::Dispatch() {
    // Item takes DISPID_VALUE, which makes it the collection's default member, so a script can
    // index the folders directly.
    static const ole::DispatchTable<DGMQueryFolders> table{
        ole::PropGet("Count", 1, &DGMQueryFolders::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMQueryFolders::get_Item),
        ole::Method("Add", 3, &DGMQueryFolders::raw_Add)};
    return table;
}

const ole::DispatchTable<DGMQueryFolder>& DGMQueryFolder::Dispatch() {
    using F = DGMQueryFolder;
    // Name's get and put share id 1, and Queries and QueryFolders have only get entries.
    static const ole::DispatchTable<DGMQueryFolder> table{
        ole::PropGet("Name", 1, &F::get_Name), ole::PropPut("Name", 1, &F::put_Name),
        ole::PropGet("Queries", 3, &F::get_Queries), ole::PropGet("QueryFolders", 4, &F::get_QueryFolders)};
    return table;
}

const ole::DispatchTable<DGMQueries>& DGMQueries::Dispatch() {
    static const ole::DispatchTable<DGMQueries> table{
        ole::PropGet("Count", 1, &DGMQueries::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMQueries::get_Item),
        ole::Method("Append", 3, &DGMQueries::raw_Append)};
    return table;
}

const ole::DispatchTable<_DGMQuery>& _DGMQuery::Dispatch() {
    // OutputRecordset and PropertySet have no put entries, so a script can read a query's
    // recordset and properties but cannot replace them.
    static const ole::DispatchTable<_DGMQuery> table{
        ole::PropGet("Name", 1, &_DGMQuery::get_Name), ole::PropPut("Name", 1, &_DGMQuery::put_Name),
        ole::PropGet("OutputRecordset", 3, &_DGMQuery::get_OutputRecordset),
        ole::PropGet("PropertySet", 4, &_DGMQuery::get_PropertySet)};
    return table;
}

const ole::DispatchTable<DGMPropertySet>& DGMPropertySet::Dispatch() {
    static const ole::DispatchTable<DGMPropertySet> table{
        ole::Method("SetValue", 1, &DGMPropertySet::raw_SetValue),
        ole::Method("GetValue", 2, &DGMPropertySet::raw_GetValue)};
    return table;
}

} // namespace qz::gmapi
