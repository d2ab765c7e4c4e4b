/*
 * Defines the dispatch tables that QZ_DISPATCH declares for the QZGDO interfaces. Each Dispatch()
 * builds one function-local static table on its first call and returns it by reference. Each table
 * chains the base GDO interface's table with the names, dispatch ids and raw_ methods the QZ
 * interface adds. Interfaces that add nothing pass an empty list, and the two that derive straight
 * from IDispatch get a default-constructed table.
 */
#include "typelibs/QZGDO_TLB.h"

namespace QZGDO_TLB {

namespace ole = qz::ole;

const ole::DispatchTable<IGDatabaseQZ>& IGDatabaseQZ::Dispatch() {
    using D = IGDatabaseQZ;
    // A function-local static is initialized once, on the first call, and C++11 makes that
    // initialization thread-safe. The base table is passed first, followed by the five added ids
    // 0x12D to 0x131 (301 to 305).
    static const ole::DispatchTable<IGDatabaseQZ> table{
        GDatabase::Dispatch(),
        {ole::Method("GetPrimKeyFieldName", 0x12D, &D::raw_GetPrimKeyFieldName),
         ole::Method("GetOrvada_Kennung", 0x12E, &D::raw_GetOrvada_Kennung),
         ole::Method("Zeitbezug", 0x12F, &D::raw_Zeitbezug),
         ole::Method("ZeigeAttribute", 0x130, &D::raw_ZeigeAttribute),
         ole::Method("Uncommited", 0x131, &D::raw_Uncommited)}};
    return table;
}

const ole::DispatchTable<IGTableDefsQZ>& IGTableDefsQZ::Dispatch() {
    // With an empty member list, the table carries only what GTableDefs::Dispatch() supplies.
    static const ole::DispatchTable<IGTableDefsQZ> table{GTableDefs::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGTableDefQZ>& IGTableDefQZ::Dispatch() {
    static const ole::DispatchTable<IGTableDefQZ> table{GTableDef::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGRecordSetsQZ>& IGRecordSetsQZ::Dispatch() {
    static const ole::DispatchTable<IGRecordSetsQZ> table{
        GRecordsets::Dispatch(), {ole::Method("Append", 0x191, &IGRecordSetsQZ::raw_Append)}};
    return table;
}

const ole::DispatchTable<IGRecordSetQZ>& IGRecordSetQZ::Dispatch() {
    static const ole::DispatchTable<IGRecordSetQZ> table{
        GRecordset::Dispatch(),
        {ole::Method("Open", 0x12D, &IGRecordSetQZ::raw_Open),
         ole::Method("Open_NSQ", 0x12E, &IGRecordSetQZ::raw_Open_NSQ)}};
    return table;
}

const ole::DispatchTable<IGIndexQZ>& IGIndexQZ::Dispatch() {
    static const ole::DispatchTable<IGIndexQZ> table{GIndex::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGIndexesQZ>& IGIndexesQZ::Dispatch() {
    static const ole::DispatchTable<IGIndexesQZ> table{GIndexes::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGFieldQZ>& IGFieldQZ::Dispatch() {
    static const ole::DispatchTable<IGFieldQZ> table{
        GField::Dispatch(),
        {ole::Method("AfterUpdate", 0x1, &IGFieldQZ::raw_AfterUpdate),
         ole::Method("BeforeEdit", 0x2, &IGFieldQZ::raw_BeforeEdit),
         ole::Method("ClearCache", 0x3, &IGFieldQZ::raw_ClearCache)}};
    return table;
}

const ole::DispatchTable<IGFieldsQZ>& IGFieldsQZ::Dispatch() {
    static const ole::DispatchTable<IGFieldsQZ> table{GFields::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGErrorQZ>& IGErrorQZ::Dispatch() {
    static const ole::DispatchTable<IGErrorQZ> table{GError::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<IGErrorsQZ>& IGErrorsQZ::Dispatch() {
    // Chains _IGCollection's table, matching the header, where IGErrorsQZ derives from
    // _IGCollection.
    static const ole::DispatchTable<IGErrorsQZ> table{_IGCollection::Dispatch(),
                                                      {ole::Method("Append", 0x12D, &IGErrorsQZ::raw_Append),
                                                       ole::Method("Clear", 0x12E, &IGErrorsQZ::raw_Clear)}};
    return table;
}

const ole::DispatchTable<IExtendedPropertySetQZ>& IExtendedPropertySetQZ::Dispatch() {
    static const ole::DispatchTable<IExtendedPropertySetQZ> table{ExtendedPropertySet::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<INotificationQZ>& INotificationQZ::Dispatch() {
    static const ole::DispatchTable<INotificationQZ> table{Notification::Dispatch(), {}};
    return table;
}

const ole::DispatchTable<ILiteralConversionQZ>& ILiteralConversionQZ::Dispatch() {
    // Default-constructed with no base table and no members, because ILiteralConversionQZ derives
    // straight from IDispatch and declares nothing of its own.
    static const ole::DispatchTable<ILiteralConversionQZ> table{};
    return table;
}

const ole::DispatchTable<INativeSpatialQueryQZ>& INativeSpatialQueryQZ::Dispatch() {
    static const ole::DispatchTable<INativeSpatialQueryQZ> table{};
    return table;
}

} // namespace QZGDO_TLB
