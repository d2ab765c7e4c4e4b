/*
 * Builds the late-bound tables of the host's pipe interfaces and of the small collections some
 * pipes expose. As with the geometry tables, each Dispatch() returns a function-local static table
 * built on the first call, and a property's get and its put or putref share one id. Pipes whose
 * only members are OutputRecordset and a replaceable InputRecordset share one template table
 * through a macro, and the rest list their own. UnionPipe's inputs are reached through a
 * collection getter with no setter, and that collection has its own Append method.
 */
#include "platform/gmapi/Pipes.h"

namespace qz::gmapi {

namespace {

// The table of a pass-through pipe's interface; they all have the same shape.
template <class P> const ole::DispatchTable<P>& PassThroughTable() {
    // OutputRecordset is read-only at id 1, and InputRecordset's get and putref share id 2. Each
    // pipe class instantiates its own static copy.
    static const ole::DispatchTable<P> table{ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
                                             ole::PropGet("InputRecordset", 2, &P::get_InputRecordset),
                                             ole::PropPutRef("InputRecordset", 2, &P::putref_InputRecordset)};
    return table;
}

} // namespace

// Defines Name::Dispatch() by forwarding to the template. The class must declare all three members
// the template names, or the table will not compile.
#define QZ_GMAPI_PASS_THROUGH_TABLE(Name)                                                                    \
    const ole::DispatchTable<Name>& Name::Dispatch() {                                                       \
        return PassThroughTable<Name>();                                                                     \
    }
// Fourteen pipe types use the shared table.
QZ_GMAPI_PASS_THROUGH_TABLE(SpatialFilterPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(OldAttributeFilterPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(MovePipe)
QZ_GMAPI_PASS_THROUGH_TABLE(SchemaProjectPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(CenterPointPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(BufferZonePipe)
QZ_GMAPI_PASS_THROUGH_TABLE(GraphicsTextPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(CachePipe)
QZ_GMAPI_PASS_THROUGH_TABLE(MergePipe)
QZ_GMAPI_PASS_THROUGH_TABLE(BufferPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(FunctionalAttributesPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(SchemaProjectionPipe)
QZ_GMAPI_PASS_THROUGH_TABLE(SpatialDifferencePipe)
QZ_GMAPI_PASS_THROUGH_TABLE(SpatialSubsetPipe)
#undef QZ_GMAPI_PASS_THROUGH_TABLE

const ole::DispatchTable<SpatialQueryConnectionPipe>& SpatialQueryConnectionPipe::Dispatch() {
    using P = SpatialQueryConnectionPipe;
    // This pipe's input is a connection set by putref at id 1, not a recordset. The queried table,
    // filter and geometry field take ids 2 to 4, and the same three for the criteria table take
    // ids 5 to 7. The operator, distance and output coordinate-system settings follow. Each
    // property has one id from 1 to 12, and OutputRecordset comes last and is read-only.
    static const ole::DispatchTable<P> table{
        ole::PropGet("InputConnection", 1, &P::get_InputConnection),
        ole::PropPutRef("InputConnection", 1, &P::putref_InputConnection),
        ole::PropGet("TableName", 2, &P::get_TableName),
        ole::PropPut("TableName", 2, &P::put_TableName),
        ole::PropGet("Filter", 3, &P::get_Filter),
        ole::PropPut("Filter", 3, &P::put_Filter),
        ole::PropGet("GeometryFieldName", 4, &P::get_GeometryFieldName),
        ole::PropPut("GeometryFieldName", 4, &P::put_GeometryFieldName),
        ole::PropGet("CriteriaTableName", 5, &P::get_CriteriaTableName),
        ole::PropPut("CriteriaTableName", 5, &P::put_CriteriaTableName),
        ole::PropGet("CriteriaFilter", 6, &P::get_CriteriaFilter),
        ole::PropPut("CriteriaFilter", 6, &P::put_CriteriaFilter),
        ole::PropGet("CriteriaGeometryFieldName", 7, &P::get_CriteriaGeometryFieldName),
        ole::PropPut("CriteriaGeometryFieldName", 7, &P::put_CriteriaGeometryFieldName),
        ole::PropGet("SpatialOperator", 8, &P::get_SpatialOperator),
        ole::PropPut("SpatialOperator", 8, &P::put_SpatialOperator),
        ole::PropGet("Distance", 9, &P::get_Distance),
        ole::PropPut("Distance", 9, &P::put_Distance),
        ole::PropGet("OutputCSSType", 10, &P::get_OutputCSSType),
        ole::PropPut("OutputCSSType", 10, &P::put_OutputCSSType),
        ole::PropGet("OutputCSS", 11, &P::get_OutputCSS),
        ole::PropPut("OutputCSS", 11, &P::put_OutputCSS),
        ole::PropGet("OutputRecordset", 12, &P::get_OutputRecordset)};
    return table;
}

const ole::DispatchTable<OriginatingPipe>& OriginatingPipe::Dispatch() {
    using P = OriginatingPipe;
    // This pipe has no input recordset. Connection is an object set by putref at id 6, and the
    // other settings are plain values. After OutputRecordset at id 1 the ids step by two: 2, 4, 6
    // up to 12.
    static const ole::DispatchTable<OriginatingPipe> table{
        ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
        ole::PropGet("Table", 2, &P::get_Table),
        ole::PropPut("Table", 2, &P::put_Table),
        ole::PropGet("Filter", 4, &P::get_Filter),
        ole::PropPut("Filter", 4, &P::put_Filter),
        ole::PropGet("Connection", 6, &P::get_Connection),
        ole::PropPutRef("Connection", 6, &P::putref_Connection),
        ole::PropGet("OutputCSSType", 8, &P::get_OutputCSSType),
        ole::PropPut("OutputCSSType", 8, &P::put_OutputCSSType),
        ole::PropGet("GeometryFieldName", 10, &P::get_GeometryFieldName),
        ole::PropPut("GeometryFieldName", 10, &P::put_GeometryFieldName),
        ole::PropGet("OutputCSS", 12, &P::get_OutputCSS),
        ole::PropPut("OutputCSS", 12, &P::put_OutputCSS)};
    return table;
}

const ole::DispatchTable<AttributeFilterPipe>& AttributeFilterPipe::Dispatch() {
    using P = AttributeFilterPipe;
    // This is the shared pass-through shape, plus Filter as a plain value at id 4.
    static const ole::DispatchTable<AttributeFilterPipe> table{
        ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
        ole::PropGet("InputRecordset", 2, &P::get_InputRecordset),
        ole::PropPutRef("InputRecordset", 2, &P::putref_InputRecordset),
        ole::PropGet("Filter", 4, &P::get_Filter), ole::PropPut("Filter", 4, &P::put_Filter)};
    return table;
}

const ole::DispatchTable<DGMRecordsets>& DGMRecordsets::Dispatch() {
    // Count takes id 1, Item is the default member and Append is a method at id 3. No member here
    // takes id 2.
    static const ole::DispatchTable<DGMRecordsets> table{
        ole::PropGet("Count", 1, &DGMRecordsets::get_Count),
        ole::PropGet("Item", DISPID_VALUE, &DGMRecordsets::get_Item),
        ole::Method("Append", 3, &DGMRecordsets::raw_Append)};
    return table;
}

const ole::DispatchTable<UnionPipe>& UnionPipe::Dispatch() {
    // InputRecordsets has no setter, so inputs are added to the returned DGMRecordsets through its
    // Append.
    static const ole::DispatchTable<UnionPipe> table{
        ole::PropGet("OutputRecordset", 1, &UnionPipe::get_OutputRecordset),
        ole::PropGet("InputRecordsets", 2, &UnionPipe::get_InputRecordsets)};
    return table;
}

const ole::DispatchTable<EquijoinPipe>& EquijoinPipe::Dispatch() {
    using P = EquijoinPipe;
    // Two inputs, each replaced by putref: LeftRecordSet at id 2 and RightRecordSet at id 4.
    static const ole::DispatchTable<EquijoinPipe> table{
        ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
        ole::PropGet("LeftRecordSet", 2, &P::get_LeftRecordSet),
        ole::PropPutRef("LeftRecordSet", 2, &P::putref_LeftRecordSet),
        ole::PropGet("RightRecordSet", 4, &P::get_RightRecordSet),
        ole::PropPutRef("RightRecordSet", 4, &P::putref_RightRecordSet)};
    return table;
}

const ole::DispatchTable<CSSTransformPipe>& CSSTransformPipe::Dispatch() {
    using P = CSSTransformPipe;
    // The field name at id 4 is a plain value, while the coordinate-system manager at id 6 is an
    // object set by putref.
    static const ole::DispatchTable<CSSTransformPipe> table{
        ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
        ole::PropGet("InputRecordset", 2, &P::get_InputRecordset),
        ole::PropPutRef("InputRecordset", 2, &P::putref_InputRecordset),
        ole::PropGet("InputGeometryFieldName", 4, &P::get_InputGeometryFieldName),
        ole::PropPut("InputGeometryFieldName", 4, &P::put_InputGeometryFieldName),
        ole::PropGet("CoordSystemsMgr", 6, &P::get_CoordSystemsMgr),
        ole::PropPutRef("CoordSystemsMgr", 6, &P::putref_CoordSystemsMgr)};
    return table;
}

const ole::DispatchTable<SortKey>& SortKey::Dispatch() {
    // FieldName takes id 1 and Ascending takes id 3, each with a plain put.
    static const ole::DispatchTable<SortKey> table{ole::PropGet("FieldName", 1, &SortKey::get_FieldName),
                                                   ole::PropPut("FieldName", 1, &SortKey::put_FieldName),
                                                   ole::PropGet("Ascending", 3, &SortKey::get_Ascending),
                                                   ole::PropPut("Ascending", 3, &SortKey::put_Ascending)};
    return table;
}

const ole::DispatchTable<SortKeys>& SortKeys::Dispatch() {
    // Same shape as DGMRecordsets: Count at id 1, Item as the default member and Append at id 3.
    static const ole::DispatchTable<SortKeys> table{ole::PropGet("Count", 1, &SortKeys::get_Count),
                                                    ole::PropGet("Item", DISPID_VALUE, &SortKeys::get_Item),
                                                    ole::Method("Append", 3, &SortKeys::raw_Append)};
    return table;
}

const ole::DispatchTable<SortPipe>& SortPipe::Dispatch() {
    using P = SortPipe;
    // Unlike UnionPipe's inputs, the whole SortKeys collection can be replaced by putref at id 4.
    static const ole::DispatchTable<SortPipe> table{
        ole::PropGet("OutputRecordset", 1, &P::get_OutputRecordset),
        ole::PropGet("InputRecordset", 2, &P::get_InputRecordset),
        ole::PropPutRef("InputRecordset", 2, &P::putref_InputRecordset),
        ole::PropGet("SortKeys", 4, &P::get_SortKeys), ole::PropPutRef("SortKeys", 4, &P::putref_SortKeys)};
    return table;
}

} // namespace qz::gmapi
