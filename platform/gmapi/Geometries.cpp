/*
 * Builds the late-bound tables of the host's geometry interfaces. Each table maps a property or
 * method name and its dispatch id to the member that serves it in the function table. Each
 * Dispatch() returns a function-local static table, built on the first call and kept until the
 * process ends. A property's get and its put or putref share one id, the id of the get. For every
 * get and method except Item, that id is its function-table entry minus 6, so ids skip where a
 * setter sits. Item is registered as DISPID_VALUE, the default member, so a call that gives only
 * an index reaches it.
 */
#include "platform/gmapi/Geometries.h"

namespace qz::gmapi {

namespace {

// The composites and the collection share one shape.
template <class C> const ole::DispatchTable<C>& CollectionTable() {
    // Each instantiation of this template has its own static table, so the three collection types
    // share a layout but not an object. Type, Count and Add at entries 7 to 9 take ids 1 to 3, and
    // Item at entry 10 is the default member.
    static const ole::DispatchTable<C> table{
        ole::PropGet("Type", 1, &C::get_Type), ole::PropGet("Count", 2, &C::get_Count),
        ole::Method("Add", 3, &C::raw_Add), ole::PropGet("Item", DISPID_VALUE, &C::get_Item)};
    return table;
}

} // namespace

// The rule traced: get_X is entry 7 and so takes id 1. put_X at entry 8 reuses id 1, and get_Y at
// entry 9 takes id 3.
const ole::DispatchTable<_DGMPoint>& _DGMPoint::Dispatch() {
    using P = _DGMPoint;
    static const ole::DispatchTable<_DGMPoint> table{
        ole::PropGet("X", 1, &P::get_X), ole::PropPut("X", 1, &P::put_X), ole::PropGet("Y", 3, &P::get_Y),
        ole::PropPut("Y", 3, &P::put_Y), ole::PropGet("Z", 5, &P::get_Z), ole::PropPut("Z", 5, &P::put_Z)};
    return table;
}

// Same shape as the point: I, J and K at ids 1, 3 and 5, each with its put.
const ole::DispatchTable<_DGMVector>& _DGMVector::Dispatch() {
    using V = _DGMVector;
    static const ole::DispatchTable<_DGMVector> table{
        ole::PropGet("I", 1, &V::get_I), ole::PropPut("I", 1, &V::put_I), ole::PropGet("J", 3, &V::get_J),
        ole::PropPut("J", 3, &V::put_J), ole::PropGet("K", 5, &V::get_K), ole::PropPut("K", 5, &V::put_K)};
    return table;
}

// This table has no Type member, so Count is entry 7 and id 1, and Add is entry 8 and id 2.
// raw_Add is reached under the late-bound name Add.
const ole::DispatchTable<DGMPoints>& DGMPoints::Dispatch() {
    static const ole::DispatchTable<DGMPoints> table{
        ole::PropGet("Count", 1, &DGMPoints::get_Count), ole::Method("Add", 2, &DGMPoints::raw_Add),
        ole::PropGet("Item", DISPID_VALUE, &DGMPoints::get_Item)};
    return table;
}

// Origin is an object, so it is set with PropPutRef rather than PropPut.
const ole::DispatchTable<DGMPointGeometry>& DGMPointGeometry::Dispatch() {
    using G = DGMPointGeometry;
    static const ole::DispatchTable<DGMPointGeometry> table{ole::PropGet("Type", 1, &G::get_Type),
                                                            ole::PropGet("Origin", 2, &G::get_Origin),
                                                            ole::PropPutRef("Origin", 2, &G::putref_Origin)};
    return table;
}

const ole::DispatchTable<DGMLineGeometry>& DGMLineGeometry::Dispatch() {
    using G = DGMLineGeometry;
    // Start and End are entries 8 and 10, giving ids 2 and 4, each with a putref that shares its
    // id.
    static const ole::DispatchTable<DGMLineGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type), ole::PropGet("Start", 2, &G::get_Start),
        ole::PropPutRef("Start", 2, &G::putref_Start), ole::PropGet("End", 4, &G::get_End),
        ole::PropPutRef("End", 4, &G::putref_End)};
    return table;
}

const ole::DispatchTable<DGMPolylineGeometry>& DGMPolylineGeometry::Dispatch() {
    // Points has a getter only, so a late-bound client changes the vertices through the returned
    // DGMPoints and cannot replace the list.
    static const ole::DispatchTable<DGMPolylineGeometry> table{
        ole::PropGet("Type", 1, &DGMPolylineGeometry::get_Type),
        ole::PropGet("Points", 2, &DGMPolylineGeometry::get_Points)};
    return table;
}

const ole::DispatchTable<DGMPolygonGeometry>& DGMPolygonGeometry::Dispatch() {
    static const ole::DispatchTable<DGMPolygonGeometry> table{
        ole::PropGet("Type", 1, &DGMPolygonGeometry::get_Type),
        ole::PropGet("Points", 2, &DGMPolygonGeometry::get_Points)};
    return table;
}

const ole::DispatchTable<DGMGeometryCollection>& DGMGeometryCollection::Dispatch() {
    // The composite polyline and composite polygon below return their own instantiations of the
    // same template.
    return CollectionTable<DGMGeometryCollection>();
}

const ole::DispatchTable<DGMCompositePolylineGeometry>& DGMCompositePolylineGeometry::Dispatch() {
    return CollectionTable<DGMCompositePolylineGeometry>();
}

const ole::DispatchTable<DGMCompositePolygonGeometry>& DGMCompositePolygonGeometry::Dispatch() {
    return CollectionTable<DGMCompositePolygonGeometry>();
}

const ole::DispatchTable<DGMBoundaryGeometry>& DGMBoundaryGeometry::Dispatch() {
    using G = DGMBoundaryGeometry;
    // Holes has no setter at id 4, while Exterior is replaced by putref at id 2.
    static const ole::DispatchTable<DGMBoundaryGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type), ole::PropGet("Exterior", 2, &G::get_Exterior),
        ole::PropPutRef("Exterior", 2, &G::putref_Exterior), ole::PropGet("Holes", 4, &G::get_Holes)};
    return table;
}

const ole::DispatchTable<DGMRectangleGeometry>& DGMRectangleGeometry::Dispatch() {
    using G = DGMRectangleGeometry;
    // Width, Height and Rotation are plain numbers set by PropPut, while Origin and Normal are
    // objects set by PropPutRef. The gets sit at even entries 8 to 16, giving ids 2 to 10.
    static const ole::DispatchTable<DGMRectangleGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type),           ole::PropGet("Width", 2, &G::get_Width),
        ole::PropPut("Width", 2, &G::put_Width),         ole::PropGet("Height", 4, &G::get_Height),
        ole::PropPut("Height", 4, &G::put_Height),       ole::PropGet("Rotation", 6, &G::get_Rotation),
        ole::PropPut("Rotation", 6, &G::put_Rotation),   ole::PropGet("Origin", 8, &G::get_Origin),
        ole::PropPutRef("Origin", 8, &G::putref_Origin), ole::PropGet("Normal", 10, &G::get_Normal),
        ole::PropPutRef("Normal", 10, &G::putref_Normal)};
    return table;
}

const ole::DispatchTable<DGMOrientedPointGeometry>& DGMOrientedPointGeometry::Dispatch() {
    using G = DGMOrientedPointGeometry;
    static const ole::DispatchTable<DGMOrientedPointGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type), ole::PropGet("Origin", 2, &G::get_Origin),
        ole::PropPutRef("Origin", 2, &G::putref_Origin), ole::PropGet("Orientation", 4, &G::get_Orientation),
        ole::PropPutRef("Orientation", 4, &G::putref_Orientation)};
    return table;
}

const ole::DispatchTable<DGMTextPointGeometry>& DGMTextPointGeometry::Dispatch() {
    using G = DGMTextPointGeometry;
    // Seven properties follow Type, with gets at entries 8 to 20 and so ids 2 to 14. Only Origin
    // and Normal take objects, and Alignment, Format and Flags are the byte-sized format fields.
    static const ole::DispatchTable<DGMTextPointGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type),           ole::PropGet("Origin", 2, &G::get_Origin),
        ole::PropPutRef("Origin", 2, &G::putref_Origin), ole::PropGet("Rotation", 4, &G::get_Rotation),
        ole::PropPut("Rotation", 4, &G::put_Rotation),   ole::PropGet("Alignment", 6, &G::get_Alignment),
        ole::PropPut("Alignment", 6, &G::put_Alignment), ole::PropGet("Normal", 8, &G::get_Normal),
        ole::PropPutRef("Normal", 8, &G::putref_Normal), ole::PropGet("Text", 10, &G::get_Text),
        ole::PropPut("Text", 10, &G::put_Text),          ole::PropGet("Format", 12, &G::get_Format),
        ole::PropPut("Format", 12, &G::put_Format),      ole::PropGet("Flags", 14, &G::get_Flags),
        ole::PropPut("Flags", 14, &G::put_Flags)};
    return table;
}

const ole::DispatchTable<DGMArcGeometry>& DGMArcGeometry::Dispatch() {
    using G = DGMArcGeometry;
    // CenterPoint at entry 18 and id 12 is get-only, because it is computed from the other
    // members.
    static const ole::DispatchTable<DGMArcGeometry> table{
        ole::PropGet("Type", 1, &G::get_Type),
        ole::PropGet("Start", 2, &G::get_Start),
        ole::PropPutRef("Start", 2, &G::putref_Start),
        ole::PropGet("End", 4, &G::get_End),
        ole::PropPutRef("End", 4, &G::putref_End),
        ole::PropGet("Normal", 6, &G::get_Normal),
        ole::PropPutRef("Normal", 6, &G::putref_Normal),
        ole::PropGet("Radius", 8, &G::get_Radius),
        ole::PropPut("Radius", 8, &G::put_Radius),
        ole::PropGet("GreaterThanHalf", 10, &G::get_GreaterThanHalf),
        ole::PropPut("GreaterThanHalf", 10, &G::put_GreaterThanHalf),
        ole::PropGet("CenterPoint", 12, &G::get_CenterPoint)};
    return table;
}

const ole::DispatchTable<DGMMatrix>& DGMMatrix::Dispatch() {
    using M = DGMMatrix;
    // Only four members are named here. The reserved slots at entries 8, 10 to 18, 20 and 21 would
    // be ids 2, 4 to 12, 14 and 15, and those ids stay unbound.
    static const ole::DispatchTable<DGMMatrix> table{ole::PropGet("XAxis", 1, &M::get_XAxis),
                                                     ole::PropGet("YAxis", 3, &M::get_YAxis),
                                                     ole::PropGet("Translation", 13, &M::get_Translation),
                                                     ole::Method("SetElement", 16, &M::raw_SetElement)};
    return table;
}

const ole::DispatchTable<DGMRasterGeometry>& DGMRasterGeometry::Dispatch() {
    using R = DGMRasterGeometry;
    // Here Type is the last member, at entry 11 and id 5, rather than at entry 7. FileName is a
    // string set by PropPut.
    static const ole::DispatchTable<DGMRasterGeometry> table{
        ole::PropGet("Matrix", 1, &R::get_Matrix), ole::PropPutRef("Matrix", 1, &R::putref_Matrix),
        ole::PropGet("FileName", 3, &R::get_FileName), ole::PropPut("FileName", 3, &R::put_FileName),
        ole::PropGet("Type", 5, &R::get_Type)};
    return table;
}

} // namespace qz::gmapi
