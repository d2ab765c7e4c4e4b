/*
 * Gives each outside-application interface a table from names to dispatch ids: every Dispatch()
 * builds its table once, as a function-local static, on the first call, then returns a reference
 * to that same object for the rest of the program. Each entry pairs a name with an id and a member
 * pointer, so a name such as StartDialog resolves per interface and can carry a different id in
 * each table (2, 4 or 6 here).
 */
#include "platform/orvadaapi/Orvada_TLB.h"

namespace qz::orvadaapi {

// Dispatch ids are the positions; the credentials follow the last method.

const ole::DispatchTable<IOV_ZeigeAttribute>& IOV_ZeigeAttribute::Dispatch() {
    using I = IOV_ZeigeAttribute;
    // The ids skip numbers (3, 5 to 7, 10, 16 to 18), so an entry's id cannot be derived from its
    // place in the list, and a new entry needs the id of its position. UserName through Database
    // are registered as property writes to the put_ setters, with ids 21 to 25 after SetReadOnly
    // at 20.
    static const ole::DispatchTable<IOV_ZeigeAttribute> table{
        ole::Method("Reset", 1, &I::Reset),
        ole::Method("StartDialog", 2, &I::StartDialog),
        ole::Method("Shutdown", 4, &I::Shutdown),
        ole::Method("SetSingleForm", 8, &I::SetSingleForm),
        ole::Method("AddKeyValues", 9, &I::AddKeyValues),
        ole::Method("SetTableName", 11, &I::SetTableName),
        ole::Method("SetFeatureName", 12, &I::SetFeatureName),
        ole::Method("SetPrimKeyName", 13, &I::SetPrimKeyName),
        ole::Method("SetCallback", 14, &I::SetCallback),
        ole::Method("Finish", 15, &I::Finish),
        ole::Method("SetBindToken", 19, &I::SetBindToken),
        ole::Method("SetReadOnly", 20, &I::SetReadOnly),
        ole::PropPut("UserName", 21, &I::put_UserName),
        ole::PropPut("Password", 22, &I::put_Password),
        ole::PropPut("Host", 23, &I::put_Host),
        ole::PropPut("Schema", 24, &I::put_Schema),
        ole::PropPut("Database", 25, &I::put_Database)};
    return table;
}

const ole::DispatchTable<IOV_UebertrageAuswahl>& IOV_UebertrageAuswahl::Dispatch() {
    using I = IOV_UebertrageAuswahl;
    // Shares method names with the table above but not their ids: SetTableName is 8 here against
    // 11, and SetReadOnly and the credential properties each sit one id higher, at 21 to 26.
    static const ole::DispatchTable<IOV_UebertrageAuswahl> table{
        ole::Method("Reset", 1, &I::Reset),
        ole::Method("StartDialog", 2, &I::StartDialog),
        ole::Method("SetFormFlag", 6, &I::SetFormFlag),
        ole::Method("AddKeyValues", 7, &I::AddKeyValues),
        ole::Method("SetTableName", 8, &I::SetTableName),
        ole::Method("SetFeatureName", 9, &I::SetFeatureName),
        ole::Method("SetPrimKeyName", 10, &I::SetPrimKeyName),
        ole::Method("AddObjectValues", 11, &I::AddObjectValues),
        ole::Method("AddNummerValues", 12, &I::AddNummerValues),
        ole::Method("SetBindToken", 20, &I::SetBindToken),
        ole::Method("SetReadOnly", 21, &I::SetReadOnly),
        ole::PropPut("UserName", 22, &I::put_UserName),
        ole::PropPut("Password", 23, &I::put_Password),
        ole::PropPut("Host", 24, &I::put_Host),
        ole::PropPut("Schema", 25, &I::put_Schema),
        ole::PropPut("Database", 26, &I::put_Database)};
    return table;
}

const ole::DispatchTable<IOV_ViewVerwaltung>& IOV_ViewVerwaltung::Dispatch() {
    using I = IOV_ViewVerwaltung;
    // Holds methods only, with no property writes; StartDialog is 4 and SetCallback is 9, so ids
    // for equal names cannot be copied between tables.
    static const ole::DispatchTable<IOV_ViewVerwaltung> table{
        ole::Method("Init", 1, &I::Init),
        ole::Method("ResetConnections", 2, &I::ResetConnections),
        ole::Method("StartDialog", 4, &I::StartDialog),
        ole::Method("GetChangedView", 6, &I::GetChangedView),
        ole::Method("Finish", 8, &I::Finish),
        ole::Method("SetCallback", 9, &I::SetCallback),
        ole::Method("AddConnection", 10, &I::AddConnection),
        ole::Method("AddConnectionDB", 11, &I::AddConnectionDB)};
    return table;
}

const ole::DispatchTable<IOV_Zeitbezug>& IOV_Zeitbezug::Dispatch() {
    // Three entries with ids 5 to 7; SetConnection appears again in the object-analysis table
    // below, under id 11.
    static const ole::DispatchTable<IOV_Zeitbezug> table{
        ole::Method("SetConnection", 5, &IOV_Zeitbezug::SetConnection),
        ole::Method("StartDialog", 6, &IOV_Zeitbezug::StartDialog),
        ole::Method("SetCallback", 7, &IOV_Zeitbezug::SetCallback)};
    return table;
}

const ole::DispatchTable<IOV_HoleAuswahl>& IOV_HoleAuswahl::Dispatch() {
    // Ids 1, 3 and 4; id 2 has no entry.
    static const ole::DispatchTable<IOV_HoleAuswahl> table{
        ole::Method("GetValues", 1, &IOV_HoleAuswahl::GetValues),
        ole::Method("GetTables", 3, &IOV_HoleAuswahl::GetTables),
        ole::Method("GetFields", 4, &IOV_HoleAuswahl::GetFields)};
    return table;
}

const ole::DispatchTable<IOV_ObjektAnalyse>& IOV_ObjektAnalyse::Dispatch() {
    using I = IOV_ObjektAnalyse;
    // The only table here with no entry at id 1: it starts with NewProtocol at 2 and leaves out id
    // 10 between GetEntryCount and SetConnection.
    static const ole::DispatchTable<IOV_ObjektAnalyse> table{
        ole::Method("NewProtocol", 2, &I::NewProtocol),
        ole::Method("AnalyseFeatureClass", 3, &I::AnalyseFeatureClass),
        ole::Method("DeleteProtocol", 4, &I::DeleteProtocol),
        ole::Method("BeginAnalysis", 5, &I::BeginAnalysis),
        ole::Method("AnalyseObject", 6, &I::AnalyseObject),
        ole::Method("EndAnalysis", 7, &I::EndAnalysis),
        ole::Method("IsBusy", 8, &I::IsBusy),
        ole::Method("GetEntryCount", 9, &I::GetEntryCount),
        ole::Method("SetConnection", 11, &I::SetConnection)};
    return table;
}

} // namespace qz::orvadaapi
