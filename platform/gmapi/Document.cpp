/*
 * Builds the dispatch tables of the host document and of its coordinate-system manager. Document
 * rows reuse the DocDispid constants. The manager follows the connection scheme, where a getter's
 * id is its function-table entry minus 6.
 */
#include "platform/gmapi/Document.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMDocument>& DGMDocument::Dispatch() {
    using D = DGMDocument;
    static const ole::DispatchTable<DGMDocument> table{
        ole::PropGet("Connections", DocDispid::Connections, &D::get_Connections),
        ole::PropGet("CoordSystemsMgr", DocDispid::CoordSystemsMgr, &D::get_CoordSystemsMgr),
        ole::PropGet("QueryFolders", DocDispid::QueryFolders, &D::get_QueryFolders),
        ole::Method("Refresh", DocDispid::Refresh, &D::raw_Refresh),
        ole::PropGet("SelectedObjects", DocDispid::SelectedObjects, &D::get_SelectedObjects)};
    return table;
}

const ole::DispatchTable<DGMCoordSystemsMgr>& DGMCoordSystemsMgr::Dispatch() {
    using M = DGMCoordSystemsMgr;
    // CoordSystem takes PropPutRef rather than PropPut because its value is an object reference,
    // which Automation assigns by putref, as a Set statement does in script.
    static const ole::DispatchTable<DGMCoordSystemsMgr> table{
        ole::PropGet("Name", 1, &M::get_Name),
        ole::PropPut("Name", 1, &M::put_Name),
        ole::PropGet("CoordSystem", 3, &M::get_CoordSystem),
        ole::PropPutRef("CoordSystem", 3, &M::putref_CoordSystem),
        ole::PropGet("CSSType", 5, &M::get_CSSType),
        ole::PropPut("CSSType", 5, &M::put_CSSType)};
    return table;
}

} // namespace qz::gmapi
