/*
 * Maps the host's connection and connection-collection interfaces to dispatch ids. A connection
 * getter's id is its member number, which is its function-table entry minus 6. Its put shares that
 * id, so the put's own member number never appears. Reserved slots have no row and cannot be
 * reached by name.
 */
#include "platform/gmapi/Connection.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMConnection>& DGMConnection::Dispatch() {
    using C = DGMConnection;
    // For example, Mode's getter at entry 18 gets id 12, and Description's at entry 43 gets 37.
    // After CoordSystemsMgr at 18, the ids jump to 26 because entries 25 to 31 are reserved.
    static const ole::DispatchTable<DGMConnection> table{
        ole::PropGet("ConnectionName", 1, &C::get_ConnectionName),
        ole::PropPut("ConnectionName", 1, &C::put_ConnectionName),
        ole::PropGet("Type", 3, &C::get_Type),
        ole::PropPut("Type", 3, &C::put_Type),
        ole::PropGet("Location", 5, &C::get_Location),
        ole::PropPut("Location", 5, &C::put_Location),
        ole::PropGet("ConnectInfo", 7, &C::get_ConnectInfo),
        ole::PropPut("ConnectInfo", 7, &C::put_ConnectInfo),
        ole::PropGet("Status", 9, &C::get_Status),
        ole::PropPut("Status", 9, &C::put_Status),
        ole::PropGet("Database", 11, &C::get_Database),
        ole::PropGet("Mode", 12, &C::get_Mode),
        ole::PropPut("Mode", 12, &C::put_Mode),
        ole::PropGet("CoordSystemsMgr", 18, &C::get_CoordSystemsMgr),
        ole::Method("Connect", 26, &C::raw_Connect),
        ole::Method("Disconnect", 27, &C::raw_Disconnect),
        ole::Method("Refresh", 28, &C::raw_Refresh),
        ole::Method("CreateOriginatingPipe", 29, &C::raw_CreateOriginatingPipe),
        ole::Method("ReloadMetadata", 30, &C::raw_ReloadMetadata),
        ole::PropGet("Description", 37, &C::get_Description),
        ole::PropPut("Description", 37, &C::put_Description)};
    return table;
}

const ole::DispatchTable<DGMConnections>& DGMConnections::Dispatch() {
    // Count keeps member number 1, while Item is the default member, so connections(1) or
    // connections("name") reaches get_Item.
    static const ole::DispatchTable<DGMConnections> table{
        ole::PropGet("Count", 1, &DGMConnections::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMConnections::get_Item)};
    return table;
}

} // namespace qz::gmapi
