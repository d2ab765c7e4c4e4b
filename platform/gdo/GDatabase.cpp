/*
 * Holds the dispatch table that maps GDatabase's names and dispids to its virtual methods.
 */
#include "platform/gdo/GDatabase.h"

namespace qz::gdo {

const ole::DispatchTable<GDatabase>& GDatabase::Dispatch() {
    using D = GDatabase;
    // Built on the first call and shared by every later call. Dispids run without gaps from
    // kGdoBase + 0 to + 21, properties first and then methods, each group in alphabetical order.
    // They must match the numbers noted in GDatabase.h. Inserting an entry means renumbering those
    // after it in both files and changes the dispids clients call.
    static const ole::DispatchTable<GDatabase> table{
        ole::PropGet("CollatingOrder", kGdoBase + 0, &D::get_CollatingOrder),
        ole::PropGet("Connect", kGdoBase + 1, &D::get_Connect),
        ole::PropGet("GAliasTable", kGdoBase + 2, &D::get_GAliasTable),
        ole::PropGet("GErrors", kGdoBase + 3, &D::get_GErrors),
        ole::PropGet("GRecordsets", kGdoBase + 4, &D::get_GRecordsets),
        ole::PropGet("GTableDefs", kGdoBase + 5, &D::get_GTableDefs),
        ole::PropGet("Name", kGdoBase + 6, &D::get_Name),
        ole::PropGet("SchemaUpdatable", kGdoBase + 7, &D::get_SchemaUpdatable),
        ole::PropGet("SQLConformance", kGdoBase + 8, &D::get_SQLConformance),
        ole::PropGet("Transactions", kGdoBase + 9, &D::get_Transactions),
        ole::PropGet("Updatable", kGdoBase + 10, &D::get_Updatable),
        ole::PropGet("Version", kGdoBase + 11, &D::get_Version),
        ole::Method("BeginTrans", kGdoBase + 12, &D::raw_BeginTrans),
        ole::Method("ClearModificationLog", kGdoBase + 13, &D::raw_ClearModificationLog),
        ole::Method("Close", kGdoBase + 14, &D::raw_Close),
        ole::Method("CommitTrans", kGdoBase + 15, &D::raw_CommitTrans),
        ole::Method("CreateDatabase", kGdoBase + 16, &D::raw_CreateDatabase),
        ole::Method("CreateTableDef", kGdoBase + 17, &D::raw_CreateTableDef),
        ole::Method("GetExtension", kGdoBase + 18, &D::raw_GetExtension),
        ole::Method("OpenDatabase", kGdoBase + 19, &D::raw_OpenDatabase),
        ole::Method("OpenRecordset", kGdoBase + 20, &D::raw_OpenRecordset),
        ole::Method("Rollback", kGdoBase + 21, &D::raw_Rollback)};
    return table;
}

} // namespace qz::gdo
