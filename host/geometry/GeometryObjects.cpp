/*
 * Implements the host's geometry objects: reading coordinates from any point or vector object,
 * inserting and fetching in points collections, the property accessors of each geometry type, and
 * the centre of an arc. Each COM accessor runs its body through HostCall, with the geometry's type
 * constant as the source name. Getters hand out the geometry's own TGeoPoint or TGeoVector.
 * Putrefs copy the coordinates of the given object into that same object through Take, so a point
 * fetched earlier sees the new values. get_CenterPoint is the only getter that builds a new
 * object, from ArcCentre.
 */
#include "host/geometry/GeometryObjects.h"
#include "platform/ole/QueryOrThrow.h"

#include <cmath>

namespace qz::host {

namespace {

// Take reads through _DGMPoint, so any point implementation is accepted, not only TGeoPoint. It
// keeps the target object in place and overwrites its coordinates, instead of storing the caller's
// object.
void Take(TGeoPoint& target, IDispatch* point) {
    const XYZValue p = ReadPoint(point);
    target.Set(p.x, p.y, p.z);
}

// Same as the point overload: the vector object keeps its identity and only its components change.
void Take(TGeoVector& target, IDispatch* vector) {
    const XYZValue v = ReadVector(vector);
    target.Set(v.x, v.y, v.z);
}

} // namespace

// QueryOrThrow fails with "not a point" when the object lacks _DGMPoint. Each getter's HRESULT
// goes through OleCheck before the next coordinate is read.
XYZValue ReadPoint(IDispatch* point) {
    ole::ComPtr<gmapi::_DGMPoint> p = ole::QueryOrThrow<gmapi::_DGMPoint>(point, "not a point");
    XYZValue r;
    ole::OleCheck(p->get_X(&r.x));
    ole::OleCheck(p->get_Y(&r.y));
    ole::OleCheck(p->get_Z(&r.z));
    return r;
}

// A vector's I, J and K land in x, y and z, so callers can use one XYZValue type for both points
// and vectors.
XYZValue ReadVector(IDispatch* vector) {
    ole::ComPtr<gmapi::_DGMVector> v = ole::QueryOrThrow<gmapi::_DGMVector>(vector, "not a vector");
    XYZValue r;
    ole::OleCheck(v->get_I(&r.x));
    ole::OleCheck(v->get_J(&r.y));
    ole::OleCheck(v->get_K(&r.z));
    return r;
}

// An omitted optional VARIANT arrives either as VT_EMPTY or as VT_ERROR with DISP_E_PARAMNOTFOUND,
// and both mean append. Any other value is resolved against count + 1, so one past the end is
// valid. For example, with 3 members, position 1 inserts before the first and position 4 appends.
std::size_t InsertPosition(const VARIANT& position, std::size_t count) {
    if (position.vt == VT_EMPTY || (position.vt == VT_ERROR && position.scode == DISP_E_PARAMNOTFOUND))
        return count;
    return ItemPosition(position, count + 1); // count + 1 appends
}

// Append builds the point from raw numbers, without a COM object to read. The storage service uses
// it when it fills polylines and polygons from a blob.
void TPoints::Append(double x, double y, double z) {
    points_.push_back(ole::MakeComObject<TGeoPoint>(x, y, z));
}

HRESULT TPoints::get_Count(LONG* count) {
    return HostCall("Points", [&] { HandOutValue(static_cast<LONG>(points_.size()), count); });
}

// The point is read before the position is resolved or the vector is touched. A non-point argument
// or a bad position therefore leaves the collection unchanged.
HRESULT TPoints::raw_Add(IDispatch* point, VARIANT position) {
    return HostCall("Points", [&] {
        const XYZValue p = ReadPoint(point); // a copy: the caller may reuse its point object
        const std::size_t at = InsertPosition(position, points_.size());
        points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(at),
                       ole::MakeComObject<TGeoPoint>(p.x, p.y, p.z));
    });
}

// The stored TGeoPoint itself is handed out, so writes through it change the collection. The bound
// here is the size, with no append slot as in Add.
HRESULT TPoints::get_Item(VARIANT index, IDispatch** point) {
    return HostCall("Points", [&] { HandOut(points_[ItemPosition(index, points_.size())], point); });
}

HRESULT TPointGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kPointGeometry, [&] { HandOutText(gmapi::kPointGeometry, value); });
}
HRESULT TPointGeometry::get_Origin(IDispatch** point) {
    return HostCall(gmapi::kPointGeometry, [&] { HandOut(origin_, point); });
}
HRESULT TPointGeometry::putref_Origin(IDispatch* point) {
    return HostCall(gmapi::kPointGeometry, [&] { Take(*origin_, point); });
}

HRESULT TLineGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kLineGeometry, [&] { HandOutText(gmapi::kLineGeometry, value); });
}
HRESULT TLineGeometry::get_Start(IDispatch** point) {
    return HostCall(gmapi::kLineGeometry, [&] { HandOut(start_, point); });
}
HRESULT TLineGeometry::putref_Start(IDispatch* point) {
    return HostCall(gmapi::kLineGeometry, [&] { Take(*start_, point); });
}
HRESULT TLineGeometry::get_End(IDispatch** point) {
    return HostCall(gmapi::kLineGeometry, [&] { HandOut(end_, point); });
}
HRESULT TLineGeometry::putref_End(IDispatch* point) {
    return HostCall(gmapi::kLineGeometry, [&] { Take(*end_, point); });
}

HRESULT TBoundaryGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kBoundaryGeometry, [&] { HandOutText(gmapi::kBoundaryGeometry, value); });
}
// The exterior is handed out as the stored object, which is not necessarily a host object.
HRESULT TBoundaryGeometry::get_Exterior(IDispatch** geometry) {
    return HostCall(gmapi::kBoundaryGeometry, [&] { HandOut(exterior_, geometry); });
}
// Unlike the point putrefs, this keeps the caller's object itself. A null argument leaves
// exterior_ empty, and BlobOf then writes no exterior.
HRESULT TBoundaryGeometry::putref_Exterior(IDispatch* geometry) {
    return HostCall(gmapi::kBoundaryGeometry, [&] { exterior_ = ole::ComPtr<IDispatch>(geometry); });
}
// The holes collection is the boundary's own TGeometryCollection, so holes are added through its
// Add.
HRESULT TBoundaryGeometry::get_Holes(IDispatch** holes) {
    return HostCall(gmapi::kBoundaryGeometry, [&] { HandOut(holes_, holes); });
}

HRESULT TRectangleGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOutText(gmapi::kRectangleGeometry, value); });
}
HRESULT TRectangleGeometry::get_Width(double* v) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOutValue(width_, v); });
}
HRESULT TRectangleGeometry::get_Height(double* v) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOutValue(height_, v); });
}
HRESULT TRectangleGeometry::get_Rotation(double* v) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOutValue(rotation_, v); });
}
HRESULT TRectangleGeometry::get_Origin(IDispatch** point) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOut(origin_, point); });
}
HRESULT TRectangleGeometry::putref_Origin(IDispatch* point) {
    return HostCall(gmapi::kRectangleGeometry, [&] { Take(*origin_, point); });
}
HRESULT TRectangleGeometry::get_Normal(IDispatch** vector) {
    return HostCall(gmapi::kRectangleGeometry, [&] { HandOut(normal_, vector); });
}
HRESULT TRectangleGeometry::putref_Normal(IDispatch* vector) {
    return HostCall(gmapi::kRectangleGeometry, [&] { Take(*normal_, vector); });
}

HRESULT TOrientedPointGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kOrientedPointGeometry,
                    [&] { HandOutText(gmapi::kOrientedPointGeometry, value); });
}
HRESULT TOrientedPointGeometry::get_Origin(IDispatch** point) {
    return HostCall(gmapi::kOrientedPointGeometry, [&] { HandOut(origin_, point); });
}
HRESULT TOrientedPointGeometry::putref_Origin(IDispatch* point) {
    return HostCall(gmapi::kOrientedPointGeometry, [&] { Take(*origin_, point); });
}
HRESULT TOrientedPointGeometry::get_Orientation(IDispatch** vector) {
    return HostCall(gmapi::kOrientedPointGeometry, [&] { HandOut(orientation_, vector); });
}
HRESULT TOrientedPointGeometry::putref_Orientation(IDispatch* vector) {
    return HostCall(gmapi::kOrientedPointGeometry, [&] { Take(*orientation_, vector); });
}

HRESULT TTextPointGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutText(gmapi::kTextPointGeometry, value); });
}
HRESULT TTextPointGeometry::get_Origin(IDispatch** point) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOut(origin_, point); });
}
HRESULT TTextPointGeometry::putref_Origin(IDispatch* point) {
    return HostCall(gmapi::kTextPointGeometry, [&] { Take(*origin_, point); });
}
HRESULT TTextPointGeometry::get_Rotation(double* v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutValue(rotation_, v); });
}
HRESULT TTextPointGeometry::get_Alignment(BYTE* v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutValue(alignment_, v); });
}
HRESULT TTextPointGeometry::get_Normal(IDispatch** vector) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOut(normal_, vector); });
}
HRESULT TTextPointGeometry::putref_Normal(IDispatch* vector) {
    return HostCall(gmapi::kTextPointGeometry, [&] { Take(*normal_, vector); });
}
HRESULT TTextPointGeometry::get_Text(BSTR* v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutText(text_, v); });
}
// The text is kept as UTF-8; get_Text converts it back through HandOutText.
HRESULT TTextPointGeometry::put_Text(BSTR v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { text_ = ole::Utf8FromBstr(v); });
}
HRESULT TTextPointGeometry::get_Format(SHORT* v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutValue(format_, v); });
}
HRESULT TTextPointGeometry::get_Flags(BYTE* v) {
    return HostCall(gmapi::kTextPointGeometry, [&] { HandOutValue(flags_, v); });
}

HRESULT TArcGeometry::get_Type(BSTR* value) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOutText(gmapi::kArcGeometry, value); });
}
HRESULT TArcGeometry::get_Start(IDispatch** point) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOut(start_, point); });
}
HRESULT TArcGeometry::putref_Start(IDispatch* point) {
    return HostCall(gmapi::kArcGeometry, [&] { Take(*start_, point); });
}
HRESULT TArcGeometry::get_End(IDispatch** point) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOut(end_, point); });
}
HRESULT TArcGeometry::putref_End(IDispatch* point) {
    return HostCall(gmapi::kArcGeometry, [&] { Take(*end_, point); });
}
HRESULT TArcGeometry::get_Normal(IDispatch** vector) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOut(normal_, vector); });
}
HRESULT TArcGeometry::putref_Normal(IDispatch* vector) {
    return HostCall(gmapi::kArcGeometry, [&] { Take(*normal_, vector); });
}
HRESULT TArcGeometry::get_Radius(double* v) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOutValue(radius_, v); });
}
// greater_ is a C++ bool and must become VARIANT_BOOL (VARIANT_TRUE or VARIANT_FALSE) for COM
// callers.
HRESULT TArcGeometry::get_GreaterThanHalf(VARIANT_BOOL* v) {
    return HostCall(gmapi::kArcGeometry, [&] { HandOutValue(AsVariantBool(greater_), v); });
}
// The centre is computed afresh on each call from the current start, end, radius and normal. The
// point handed out is new, so changing it does not move the arc. A normal K of exactly 0 counts as
// counter-clockwise.
HRESULT TArcGeometry::get_CenterPoint(IDispatch** point) {
    return HostCall(gmapi::kArcGeometry, [&] {
        const XYZValue c =
            ArcCentre({start_->X(), start_->Y(), start_->Z()}, {end_->X(), end_->Y(), end_->Z()}, radius_,
                      greater_, normal_->K() >= 0.0);
        HandOut(ole::MakeComObject<TGeoPoint>(c.x, c.y, c.z), point);
    });
}

// Works in the XY plane only; the centre's z is the average of the two end z values. Example:
// start (0,0), end (2,0), radius 2, counter-clockwise, not greater than half. Then chord = 2, half
// = 1, d = √3 ≈ 1.732 and side = 1, which gives the centre (1, 1.732), left of the chord.
XYZValue ArcCentre(XYZValue start, XYZValue end, double radius, bool greaterThanHalf, bool counterClockwise) {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double chord = std::hypot(dx, dy);
    XYZValue mid{(start.x + end.x) / 2, (start.y + end.y) / 2, (start.z + end.z) / 2};
    const double half = chord / 2;
    // The sign of the radius is ignored here; the stored form uses that sign for the
    // greater-than-half flag.
    const double r = std::fabs(radius);
    // A zero chord would divide by zero below. When r ≤ half, no circle of that radius reaches
    // both ends (at r = half the centre is the midpoint itself), so the midpoint is returned.
    if (chord == 0.0 || r <= half) return mid;
    // By Pythagoras, d is the distance from the chord's midpoint to the centre along the chord's
    // perpendicular.
    const double d = std::sqrt(r * r - half * half);
    // The centre of a counter-clockwise arc of at most half a circle lies left of the chord.
    const double side = (counterClockwise != greaterThanHalf) ? 1.0 : -1.0;
    // (-dy, dx) / chord is the unit normal pointing left of the direction from start to end.
    mid.x += side * d * (-dy / chord);
    mid.y += side * d * (dx / chord);
    return mid;
}

} // namespace qz::host
