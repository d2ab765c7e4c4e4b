/*
 * Builds the dispatch tables for the host's services, dialogs and style objects. Each Dispatch
 * builds its table once in a function-local static and hands every caller that same table by
 * reference. An entry pairs a script name and a dispatch id with a member. PropGet and PropPut are
 * for value properties, PropPutRef is for object-valued ones, and Method is for calls, which map
 * to the raw_ members.
 */
#include "platform/gmapi/Services.h"

namespace qz::gmapi {

const ole::DispatchTable<DGMMetadataService>& DGMMetadataService::Dispatch() {
    using S = DGMMetadataService;
    // Each property's get and put share one id (Connection 1, TableName 3), and the six methods
    // take 5 through 10. Connection holds an object and is set through putref.
    static const ole::DispatchTable<DGMMetadataService> table{
        ole::PropGet("Connection", 1, &S::get_Connection),
        ole::PropPutRef("Connection", 1, &S::putref_Connection),
        ole::PropGet("TableName", 3, &S::get_TableName),
        ole::PropPut("TableName", 3, &S::put_TableName),
        ole::Method("GetTables", 5, &S::raw_GetTables),
        ole::Method("GetTableMetadata", 6, &S::raw_GetTableMetadata),
        ole::Method("GetFields", 7, &S::raw_GetFields),
        ole::Method("GetFieldMetadata", 8, &S::raw_GetFieldMetadata),
        ole::Method("AddTableMetadata", 9, &S::raw_AddTableMetadata),
        ole::Method("AddFieldMetadata", 10, &S::raw_AddFieldMetadata)};
    return table;
}

const ole::DispatchTable<DGMTableProperty>& DGMTableProperty::Dispatch() {
    using T = DGMTableProperty;
    // Every table property here is both readable and writable, and each get and put pair sits on
    // one odd id from 1 to 7.
    static const ole::DispatchTable<DGMTableProperty> table{
        ole::PropGet("Name", 1, &T::get_Name),
        ole::PropPut("Name", 1, &T::put_Name),
        ole::PropGet("Description", 3, &T::get_Description),
        ole::PropPut("Description", 3, &T::put_Description),
        ole::PropGet("GeometryType", 5, &T::get_GeometryType),
        ole::PropPut("GeometryType", 5, &T::put_GeometryType),
        ole::PropGet("PrimaryGeometryFieldName", 7, &T::get_PrimaryGeometryFieldName),
        ole::PropPut("PrimaryGeometryFieldName", 7, &T::put_PrimaryGeometryFieldName)};
    return table;
}

const ole::DispatchTable<DGMFieldProperty>& DGMFieldProperty::Dispatch() {
    using F = DGMFieldProperty;
    // Entries here are not in id order: the gets of Displayable and Key come before their puts.
    // FieldType has only a get entry, so a script cannot assign a field's type. A new property
    // should use the same id for its get and its put.
    static const ole::DispatchTable<DGMFieldProperty> table{
        ole::PropGet("Name", 1, &F::get_Name),
        ole::PropPut("Name", 1, &F::put_Name),
        ole::PropGet("FieldType", 3, &F::get_FieldType),
        ole::PropGet("Displayable", 4, &F::get_Displayable),
        ole::PropGet("Key", 5, &F::get_Key),
        ole::PropPut("Displayable", 4, &F::put_Displayable),
        ole::PropPut("Key", 5, &F::put_Key),
        ole::PropGet("PrimaryGeometryFlag", 6, &F::get_PrimaryGeometryFlag),
        ole::PropPut("PrimaryGeometryFlag", 6, &F::put_PrimaryGeometryFlag),
        ole::PropGet("Format", 8, &F::get_Format),
        ole::PropPut("Format", 8, &F::put_Format)};
    return table;
}

const ole::DispatchTable<DGMGeometryStorageService>& DGMGeometryStorageService::Dispatch() {
    using S = DGMGeometryStorageService;
    // There are no properties here, only three methods, so callers pass everything as arguments.
    static const ole::DispatchTable<DGMGeometryStorageService> table{
        ole::Method("GeometryToStorage", 1, &S::raw_GeometryToStorage),
        ole::Method("StorageToGeometry", 2, &S::raw_StorageToGeometry),
        ole::Method("CoordSystemReference", 3, &S::raw_CoordSystemReference)};
    return table;
}

const ole::DispatchTable<_DGMGeometryEditService>& _DGMGeometryEditService::Dispatch() {
    using S = _DGMGeometryEditService;
    // MapView holds an object and is set by reference. GeometryCount has no put entry, so a script
    // can read it but not assign it.
    static const ole::DispatchTable<_DGMGeometryEditService> table{
        ole::PropGet("MapView", 1, &S::get_MapView), ole::PropPutRef("MapView", 1, &S::putref_MapView),
        ole::Method("AddGeometry", 3, &S::raw_AddGeometry),
        ole::PropGet("GeometryCount", 4, &S::get_GeometryCount),
        ole::Method("RemoveAllGeometries", 5, &S::raw_RemoveAllGeometries)};
    return table;
}

const ole::DispatchTable<DGMLinearStyle2>& DGMLinearStyle2::Dispatch() {
    using L = DGMLinearStyle2;
    // Each line-style property has a get and a put on one id. Units sits apart at 23, and moving
    // it would break callers that cached that id.
    static const ole::DispatchTable<DGMLinearStyle2> table{
        ole::PropGet("Name", 1, &L::get_Name),       ole::PropPut("Name", 1, &L::put_Name),
        ole::PropGet("Pattern", 3, &L::get_Pattern), ole::PropPut("Pattern", 3, &L::put_Pattern),
        ole::PropGet("Color", 5, &L::get_Color),     ole::PropPut("Color", 5, &L::put_Color),
        ole::PropGet("Width", 7, &L::get_Width),     ole::PropPut("Width", 7, &L::put_Width),
        ole::PropGet("Units", 23, &L::get_Units),    ole::PropPut("Units", 23, &L::put_Units)};
    return table;
}

const ole::DispatchTable<DGMAreaStyle>& DGMAreaStyle::Dispatch() {
    using A = DGMAreaStyle;
    // BoundaryStyle holds another style object, so it takes a putref; the other properties are
    // values with plain puts.
    static const ole::DispatchTable<DGMAreaStyle> table{
        ole::PropGet("Name", 1, &A::get_Name),
        ole::PropPut("Name", 1, &A::put_Name),
        ole::PropGet("Pattern", 3, &A::get_Pattern),
        ole::PropPut("Pattern", 3, &A::put_Pattern),
        ole::PropGet("BackColor", 5, &A::get_BackColor),
        ole::PropPut("BackColor", 5, &A::put_BackColor),
        ole::PropGet("Color", 7, &A::get_Color),
        ole::PropPut("Color", 7, &A::put_Color),
        ole::PropGet("BoundaryStyle", 11, &A::get_BoundaryStyle),
        ole::PropPutRef("BoundaryStyle", 11, &A::putref_BoundaryStyle),
        ole::PropGet("Units", 16, &A::get_Units),
        ole::PropPut("Units", 16, &A::put_Units),
        ole::PropGet("Translucency", 18, &A::get_Translucency),
        ole::PropPut("Translucency", 18, &A::put_Translucency)};
    return table;
}

const ole::DispatchTable<DGMAnyStyle>& DGMAnyStyle::Dispatch() {
    using A = DGMAnyStyle;
    // A combined style holds an area, a line and a point style. Each is an object that is set by
    // reference through putref on its own id.
    static const ole::DispatchTable<DGMAnyStyle> table{
        ole::PropGet("Name", 1, &A::get_Name),
        ole::PropPut("Name", 1, &A::put_Name),
        ole::PropGet("AreaStyle", 3, &A::get_AreaStyle),
        ole::PropPutRef("AreaStyle", 3, &A::putref_AreaStyle),
        ole::PropGet("LineStyle", 5, &A::get_LineStyle),
        ole::PropPutRef("LineStyle", 5, &A::putref_LineStyle),
        ole::PropGet("PointStyle", 7, &A::get_PointStyle),
        ole::PropPutRef("PointStyle", 7, &A::putref_PointStyle)};
    return table;
}

const ole::DispatchTable<DGMServerTransService>& DGMServerTransService::Dispatch() {
    using S = DGMServerTransService;
    static const ole::DispatchTable<DGMServerTransService> table{
        ole::Method("GetAltCoordSystemPath", 1, &S::raw_GetAltCoordSystemPath),
        ole::Method("TransformGeometry", 2, &S::raw_TransformGeometry)};
    return table;
}

const ole::DispatchTable<DGMRasterPropertiesService>& DGMRasterPropertiesService::Dispatch() {
    using S = DGMRasterPropertiesService;
    // FileName is the one writable property here, while Height and Width have only get entries.
    static const ole::DispatchTable<DGMRasterPropertiesService> table{
        ole::PropGet("FileName", 1, &S::get_FileName),
        ole::PropPut("FileName", 1, &S::put_FileName),
        ole::PropGet("Height", 5, &S::get_Height),
        ole::PropGet("Width", 6, &S::get_Width),
        ole::Method("PlacementFromCorners", 12, &S::raw_PlacementFromCorners),
        ole::Method("PlacementFromImage", 15, &S::raw_PlacementFromImage)};
    return table;
}

const ole::DispatchTable<DGMFilterDialog>& DGMFilterDialog::Dispatch() {
    using D = DGMFilterDialog;
    // Connection is an object set by reference, and Table and Filter take plain puts. Show is the
    // only method.
    static const ole::DispatchTable<DGMFilterDialog> table{
        ole::PropGet("Connection", 1, &D::get_Connection),
        ole::PropPutRef("Connection", 1, &D::putref_Connection),
        ole::PropGet("Table", 2, &D::get_Table),
        ole::PropPut("Table", 2, &D::put_Table),
        ole::PropGet("Filter", 3, &D::get_Filter),
        ole::PropPut("Filter", 3, &D::put_Filter),
        ole::Method("Show", 4, &D::raw_Show)};
    return table;
}

const ole::DispatchTable<DGMPageCallback>& DGMPageCallback::Dispatch() {
    // The table has a single entry, so Change is the only name a script can invoke on a page
    // callback.
    static const ole::DispatchTable<DGMPageCallback> table{
        ole::Method("Change", 1, &DGMPageCallback::raw_Change)};
    return table;
}

} // namespace qz::gmapi
