#pragma once
// The host's geometry objects, created through the application's CreateService (or plain COM
// creation) by "GeoMedia." + the type name, and read and written through their function
// tables: "entry N" counts the table (IUnknown 0-2, IDispatch 3-6, own members from 7). Every
// geometry has its late-bound "Type" at entry 7. Point and vector members are live objects:
// setting their X, Y, Z changes the geometry they belong to; a putref of a point or vector
// takes the coordinates of the object given. Collections count from 1; a
// position left out (the missing optional argument) appends.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::gmapi {

// The "Type" texts.
inline constexpr char kPointGeometry[] = "PointGeometry";
inline constexpr char kLineGeometry[] = "LineGeometry";
inline constexpr char kPolylineGeometry[] = "PolylineGeometry";
inline constexpr char kPolygonGeometry[] = "PolygonGeometry";
inline constexpr char kBoundaryGeometry[] = "BoundaryGeometry";
inline constexpr char kGeometryCollection[] = "GeometryCollection";
inline constexpr char kRectangleGeometry[] = "RectangleGeometry";
inline constexpr char kOrientedPointGeometry[] = "OrientedPointGeometry";
inline constexpr char kTextPointGeometry[] = "TextPointGeometry";
inline constexpr char kArcGeometry[] = "ArcGeometry";
inline constexpr char kCompositePolylineGeometry[] = "CompositePolylineGeometry";
inline constexpr char kCompositePolygonGeometry[] = "CompositePolygonGeometry";

// "GeoMedia.Point".
struct _DGMPoint : IDispatch {
    QZ_INTERFACE(_DGMPoint, IDispatch, "{CE361C90-B00C-11CF-ABEF-08003601B769}");
    QZ_DISPATCH(_DGMPoint);
    virtual HRESULT get_X(double* value) = 0; // entry 7
    virtual HRESULT put_X(double value) = 0;  // entry 8
    virtual HRESULT get_Y(double* value) = 0; // entry 9
    virtual HRESULT put_Y(double value) = 0;  // entry 10
    virtual HRESULT get_Z(double* value) = 0; // entry 11
    virtual HRESULT put_Z(double value) = 0;  // entry 12

protected:
    ~_DGMPoint() = default;
};

// "GeoMedia.Vector".
struct _DGMVector : IDispatch {
    QZ_INTERFACE(_DGMVector, IDispatch, "{CE361C91-B00C-11CF-ABEF-08003601B769}");
    QZ_DISPATCH(_DGMVector);
    virtual HRESULT get_I(double* value) = 0; // entry 7
    virtual HRESULT put_I(double value) = 0;  // entry 8
    virtual HRESULT get_J(double* value) = 0; // entry 9
    virtual HRESULT put_J(double value) = 0;  // entry 10
    virtual HRESULT get_K(double* value) = 0; // entry 11
    virtual HRESULT put_K(double value) = 0;  // entry 12

protected:
    ~_DGMVector() = default;
};

// The vertices of a polyline or polygon.
struct DGMPoints : IDispatch {
    QZ_INTERFACE(DGMPoints, IDispatch, "{8D7CAEBD-1B93-43AE-B651-634B87F8BA06}");
    QZ_DISPATCH(DGMPoints);
    virtual HRESULT get_Count(LONG* count) = 0; // entry 7
    // entry 8: adds a copy of the point's coordinates before `position` (from 1), or last.
    virtual HRESULT raw_Add(IDispatch* point, VARIANT position) = 0;
    virtual HRESULT get_Item(VARIANT index, IDispatch** point) = 0; // entry 9: a live _DGMPoint

protected:
    ~DGMPoints() = default;
};

struct DGMPointGeometry : IDispatch {
    QZ_INTERFACE(DGMPointGeometry, IDispatch, "{EE622580-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMPointGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;           // entry 7
    virtual HRESULT get_Origin(IDispatch** point) = 0;   // entry 8
    virtual HRESULT putref_Origin(IDispatch* point) = 0; // entry 9: takes the coordinates

protected:
    ~DGMPointGeometry() = default;
};

struct DGMLineGeometry : IDispatch {
    QZ_INTERFACE(DGMLineGeometry, IDispatch, "{EE622581-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMLineGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;          // entry 7
    virtual HRESULT get_Start(IDispatch** point) = 0;   // entry 8
    virtual HRESULT putref_Start(IDispatch* point) = 0; // entry 9
    virtual HRESULT get_End(IDispatch** point) = 0;     // entry 10
    virtual HRESULT putref_End(IDispatch* point) = 0;   // entry 11

protected:
    ~DGMLineGeometry() = default;
};

struct DGMPolylineGeometry : IDispatch {
    QZ_INTERFACE(DGMPolylineGeometry, IDispatch, "{EE622582-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMPolylineGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;          // entry 7
    virtual HRESULT get_Points(IDispatch** points) = 0; // entry 8: DGMPoints

protected:
    ~DGMPolylineGeometry() = default;
};

// A closed ring: its last vertex repeats the first.
struct DGMPolygonGeometry : IDispatch {
    QZ_INTERFACE(DGMPolygonGeometry, IDispatch, "{EE622583-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMPolygonGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;          // entry 7
    virtual HRESULT get_Points(IDispatch** points) = 0; // entry 8: DGMPoints

protected:
    ~DGMPolygonGeometry() = default;
};

// A geometry collection, and the shape the composites share with it.
struct DGMGeometryCollection : IDispatch {
    QZ_INTERFACE(DGMGeometryCollection, IDispatch, "{EE622586-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMGeometryCollection);
    virtual HRESULT get_Type(BSTR* value) = 0;  // entry 7
    virtual HRESULT get_Count(LONG* count) = 0; // entry 8
    // entry 9: adds a geometry object (kept, not copied) before `position` (from 1), or last.
    virtual HRESULT raw_Add(IDispatch* geometry, VARIANT position) = 0;
    virtual HRESULT get_Item(VARIANT index, IDispatch** geometry) = 0; // entry 10

protected:
    ~DGMGeometryCollection() = default;
};

// An exterior with holes (a DGMGeometryCollection).
struct DGMBoundaryGeometry : IDispatch {
    QZ_INTERFACE(DGMBoundaryGeometry, IDispatch, "{EE622585-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMBoundaryGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;                // entry 7
    virtual HRESULT get_Exterior(IDispatch** geometry) = 0;   // entry 8; null when none was set
    virtual HRESULT putref_Exterior(IDispatch* geometry) = 0; // entry 9
    virtual HRESULT get_Holes(IDispatch** holes) = 0;         // entry 10

protected:
    ~DGMBoundaryGeometry() = default;
};

// Corners: origin, origin + (Width, 0), origin + (Width, Height), origin + (0, Height), the
// offsets rotated counter-clockwise by Rotation degrees.
struct DGMRectangleGeometry : IDispatch {
    QZ_INTERFACE(DGMRectangleGeometry, IDispatch, "{EE622587-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMRectangleGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;            // entry 7
    virtual HRESULT get_Width(double* value) = 0;         // entry 8
    virtual HRESULT put_Width(double value) = 0;          // entry 9
    virtual HRESULT get_Height(double* value) = 0;        // entry 10
    virtual HRESULT put_Height(double value) = 0;         // entry 11
    virtual HRESULT get_Rotation(double* degrees) = 0;    // entry 12
    virtual HRESULT put_Rotation(double degrees) = 0;     // entry 13
    virtual HRESULT get_Origin(IDispatch** point) = 0;    // entry 14
    virtual HRESULT putref_Origin(IDispatch* point) = 0;  // entry 15
    virtual HRESULT get_Normal(IDispatch** vector) = 0;   // entry 16: the plane's normal
    virtual HRESULT putref_Normal(IDispatch* vector) = 0; // entry 17

protected:
    ~DGMRectangleGeometry() = default;
};

struct DGMOrientedPointGeometry : IDispatch {
    QZ_INTERFACE(DGMOrientedPointGeometry, IDispatch, "{EE622588-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMOrientedPointGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;                 // entry 7
    virtual HRESULT get_Origin(IDispatch** point) = 0;         // entry 8
    virtual HRESULT putref_Origin(IDispatch* point) = 0;       // entry 9
    virtual HRESULT get_Orientation(IDispatch** vector) = 0;   // entry 10
    virtual HRESULT putref_Orientation(IDispatch* vector) = 0; // entry 11

protected:
    ~DGMOrientedPointGeometry() = default;
};

struct DGMTextPointGeometry : IDispatch {
    QZ_INTERFACE(DGMTextPointGeometry, IDispatch, "{EE622589-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMTextPointGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;            // entry 7
    virtual HRESULT get_Origin(IDispatch** point) = 0;    // entry 8
    virtual HRESULT putref_Origin(IDispatch* point) = 0;  // entry 9
    virtual HRESULT get_Rotation(double* degrees) = 0;    // entry 10
    virtual HRESULT put_Rotation(double degrees) = 0;     // entry 11
    virtual HRESULT get_Alignment(BYTE* value) = 0;       // entry 12: the text's fourth format byte
    virtual HRESULT put_Alignment(BYTE value) = 0;        // entry 13
    virtual HRESULT get_Normal(IDispatch** vector) = 0;   // entry 14
    virtual HRESULT putref_Normal(IDispatch* vector) = 0; // entry 15
    virtual HRESULT get_Text(BSTR* value) = 0;            // entry 16
    virtual HRESULT put_Text(BSTR value) = 0;             // entry 17
    // entry 18: the third format byte (how the text is stored) in the low byte, the second in
    // the high byte.
    virtual HRESULT get_Format(SHORT* value) = 0;
    virtual HRESULT put_Format(SHORT value) = 0; // entry 19
    virtual HRESULT get_Flags(BYTE* value) = 0;  // entry 20: the first format byte
    virtual HRESULT put_Flags(BYTE value) = 0;   // entry 21

protected:
    ~DGMTextPointGeometry() = default;
};

// A circular arc from Start to End with the given radius; GreaterThanHalf picks the longer of
// the two arcs, the sign of the normal's K the direction (0 or above counter-clockwise).
struct DGMArcGeometry : IDispatch {
    QZ_INTERFACE(DGMArcGeometry, IDispatch, "{EE62258A-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMArcGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;                    // entry 7
    virtual HRESULT get_Start(IDispatch** point) = 0;             // entry 8
    virtual HRESULT putref_Start(IDispatch* point) = 0;           // entry 9
    virtual HRESULT get_End(IDispatch** point) = 0;               // entry 10
    virtual HRESULT putref_End(IDispatch* point) = 0;             // entry 11
    virtual HRESULT get_Normal(IDispatch** vector) = 0;           // entry 12
    virtual HRESULT putref_Normal(IDispatch* vector) = 0;         // entry 13
    virtual HRESULT get_Radius(double* value) = 0;                // entry 14
    virtual HRESULT put_Radius(double value) = 0;                 // entry 15
    virtual HRESULT get_GreaterThanHalf(VARIANT_BOOL* value) = 0; // entry 16
    virtual HRESULT put_GreaterThanHalf(VARIANT_BOOL value) = 0;  // entry 17
    // entry 18: the circle's centre, computed from the other members (a new point each time).
    virtual HRESULT get_CenterPoint(IDispatch** point) = 0;

protected:
    ~DGMArcGeometry() = default;
};

// Lines, polylines and arcs joined end to end; the members are held as added.
struct DGMCompositePolylineGeometry : IDispatch {
    QZ_INTERFACE(DGMCompositePolylineGeometry, IDispatch, "{EE62258B-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMCompositePolylineGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;                          // entry 7
    virtual HRESULT get_Count(LONG* count) = 0;                         // entry 8
    virtual HRESULT raw_Add(IDispatch* geometry, VARIANT position) = 0; // entry 9
    virtual HRESULT get_Item(VARIANT index, IDispatch** geometry) = 0;  // entry 10

protected:
    ~DGMCompositePolylineGeometry() = default;
};

// Members joined into one closed ring.
struct DGMCompositePolygonGeometry : IDispatch {
    QZ_INTERFACE(DGMCompositePolygonGeometry, IDispatch, "{EE62258C-8CCE-11CF-ABDE-08003601B769}");
    QZ_DISPATCH(DGMCompositePolygonGeometry);
    virtual HRESULT get_Type(BSTR* value) = 0;                          // entry 7
    virtual HRESULT get_Count(LONG* count) = 0;                         // entry 8
    virtual HRESULT raw_Add(IDispatch* geometry, VARIANT position) = 0; // entry 9
    virtual HRESULT get_Item(VARIANT index, IDispatch** geometry) = 0;  // entry 10

protected:
    ~DGMCompositePolygonGeometry() = default;
};

// Declared only: the host does not make these yet (the image command brings them).

// "GeoMedia.Matrix": a placement, by its axis vectors and translation.
struct DGMMatrix : IDispatch {
    QZ_INTERFACE(DGMMatrix, IDispatch, "{CE361C92-B00C-11CF-ABEF-08003601B769}");
    QZ_DISPATCH(DGMMatrix);
    virtual HRESULT get_XAxis(IDispatch** vector) = 0; // entry 7, member 1: a live _DGMVector
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT get_YAxis(IDispatch** vector) = 0; // entry 9, member 3
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT get_Translation(IDispatch** vector) = 0; // entry 19, member 13
    virtual HRESULT Reserved20() = 0;
    virtual HRESULT Reserved21() = 0;
    // entry 22, member 16: sets one element (row, column, from 1).
    virtual HRESULT raw_SetElement(LONG row, LONG column, double value) = 0;

protected:
    ~DGMMatrix() = default;
};

// "GeoMedia.RasterGeometry": an image placed by a matrix.
struct DGMRasterGeometry : IDispatch {
    QZ_INTERFACE(DGMRasterGeometry, IDispatch, "{C6539481-DA9A-11CF-825A-080036FE2802}");
    QZ_DISPATCH(DGMRasterGeometry);
    virtual HRESULT get_Matrix(IDispatch** matrix) = 0;   // entry 7
    virtual HRESULT putref_Matrix(IDispatch* matrix) = 0; // entry 8, member 2
    virtual HRESULT get_FileName(BSTR* value) = 0;        // entry 9
    virtual HRESULT put_FileName(BSTR value) = 0;         // entry 10, member 4
    virtual HRESULT get_Type(BSTR* value) = 0;            // entry 11

protected:
    ~DGMRasterGeometry() = default;
};

} // namespace qz::gmapi
