/*
 * Declares the COM classes of points, vectors, points collections and geometries. Each geometry
 * creates its TGeoPoint and TGeoVector members at construction and never replaces them. Because of
 * that, the C++ reference accessors (Origin(), Start(), Normal()) and the COM getters reach the
 * same objects. Two templates share one implementation: one for polylines and polygons, one for
 * collections and composites. Their type-name constant drives both get_Type and the HostCall
 * source. Host-side setters such as Set, SetSize, SetText and Append let the storage service fill
 * objects without COM calls.
 */
#pragma once
// The host's geometry objects ("GeoMedia.Point", "GeoMedia.Vector" and the twelve geometry
// types of platform/gmapi/Geometries.h). Points, vectors, points collections and member
// geometries are live: a point handed out by a geometry is the geometry's own. A putref of a
// point or vector takes the coordinates of the object given; collections keep the member
// objects they are given.
#include "host/common/ComOut.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/objects/ComObject.h"

#include <vector>

namespace qz::host {

// A mutable coordinate holder that starts at (0,0,0). Its put_ methods always succeed, and its
// get_ methods return E_POINTER only for a null out pointer.
class TGeoPoint final : public ole::ComObject<TGeoPoint, gmapi::_DGMPoint, ISupportErrorInfo> {
public:
    TGeoPoint() = default;
    TGeoPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    // These plain accessors let host code, such as get_CenterPoint, read coordinates without
    // HRESULTs.
    double X() const { return x_; }
    double Y() const { return y_; }
    double Z() const { return z_; }
    // Take and the storage service use Set to overwrite all three coordinates at once.
    void Set(double x, double y, double z) { x_ = x, y_ = y, z_ = z; }

    HRESULT get_X(double* v) override { return Out(x_, v); }
    // The comma expression assigns first and then yields S_OK as the return value.
    HRESULT put_X(double v) override { return x_ = v, S_OK; }
    HRESULT get_Y(double* v) override { return Out(y_, v); }
    HRESULT put_Y(double v) override { return y_ = v, S_OK; }
    HRESULT get_Z(double* v) override { return Out(z_, v); }
    HRESULT put_Z(double v) override { return z_ = v, S_OK; }

private:
    // The value is written only through a non-null pointer; otherwise E_POINTER is returned and
    // nothing is written.
    static HRESULT Out(double x, double* v) { return v ? (*v = x, S_OK) : E_POINTER; }
    double x_ = 0, y_ = 0, z_ = 0;
};

// Mirrors TGeoPoint with I, J and K components; it starts as the zero vector unless constructed
// with values.
class TGeoVector final : public ole::ComObject<TGeoVector, gmapi::_DGMVector, ISupportErrorInfo> {
public:
    TGeoVector() = default;
    TGeoVector(double i, double j, double k) : i_(i), j_(j), k_(k) {}
    double I() const { return i_; }
    double J() const { return j_; }
    double K() const { return k_; }
    void Set(double i, double j, double k) { i_ = i, j_ = j, k_ = k; }

    HRESULT get_I(double* v) override { return Out(i_, v); }
    HRESULT put_I(double v) override { return i_ = v, S_OK; }
    HRESULT get_J(double* v) override { return Out(j_, v); }
    HRESULT put_J(double v) override { return j_ = v, S_OK; }
    HRESULT get_K(double* v) override { return Out(k_, v); }
    HRESULT put_K(double v) override { return k_ = v, S_OK; }

private:
    static HRESULT Out(double x, double* v) { return v ? (*v = x, S_OK) : E_POINTER; }
    double i_ = 0, j_ = 0, k_ = 0;
};

// The coordinates of any point object, and of any vector object.
struct XYZValue {
    // A plain copy of three coordinates that ReadPoint and ReadVector fill, with no link back to
    // the COM object it came from.
    double x = 0, y = 0, z = 0;
};
// Both accept any object exposing _DGMPoint or _DGMVector and throw when the interface is missing.
XYZValue ReadPoint(IDispatch* point);
XYZValue ReadVector(IDispatch* vector);

// An ordered, 1-based list of points from the COM side. Items gives host code 0-based read access
// to the same elements.
class TPoints final : public ole::ComObject<TPoints, gmapi::DGMPoints, ISupportErrorInfo> {
public:
    void Append(double x, double y, double z);
    const std::vector<ole::ComPtr<TGeoPoint>>& Items() const { return points_; }

    HRESULT get_Count(LONG* count) override;
    HRESULT raw_Add(IDispatch* point, VARIANT position) override;
    HRESULT get_Item(VARIANT index, IDispatch** point) override;

private:
    // Every element is a TGeoPoint created by this collection in Add or Append; a caller's point
    // object is never stored.
    std::vector<ole::ComPtr<TGeoPoint>> points_;
};

class TPointGeometry final
    : public ole::ComObject<TPointGeometry, gmapi::DGMPointGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Origin() { return *origin_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Origin(IDispatch** point) override;
    HRESULT putref_Origin(IDispatch* point) override;

private:
    // Initialised at construction so origin_ is never null, which Origin() and Take(*origin_) rely
    // on.
    ole::ComPtr<TGeoPoint> origin_ = ole::MakeComObject<TGeoPoint>();
};

class TLineGeometry final : public ole::ComObject<TLineGeometry, gmapi::DGMLineGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Start() { return *start_; }
    TGeoPoint& End() { return *end_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Start(IDispatch** point) override;
    HRESULT putref_Start(IDispatch* point) override;
    HRESULT get_End(IDispatch** point) override;
    HRESULT putref_End(IDispatch* point) override;

private:
    ole::ComPtr<TGeoPoint> start_ = ole::MakeComObject<TGeoPoint>();
    ole::ComPtr<TGeoPoint> end_ = ole::MakeComObject<TGeoPoint>();
};

// A polyline or a polygon: a points collection under its type.
template <class Interface, const char* TypeName>
class TPointListGeometry final
    : public ole::ComObject<TPointListGeometry<Interface, TypeName>, Interface, ISupportErrorInfo> {
public:
    // Returns the same TPoints that get_Points hands out, so host-side appends are visible to COM
    // callers.
    TPoints& Points() { return *points_; }
    // TypeName is a pointer non-type template argument, so the constant it names must have static
    // storage duration. It doubles as the type text and the HostCall source.
    HRESULT get_Type(BSTR* value) override {
        return HostCall(TypeName, [&] { HandOutText(TypeName, value); });
    }
    HRESULT get_Points(IDispatch** points) override {
        return HostCall(TypeName, [&] { HandOut(points_, points); });
    }

private:
    // Each geometry gets its own points collection, created with it and never replaced.
    ole::ComPtr<TPoints> points_ = ole::MakeComObject<TPoints>();
};
using TPolylineGeometry = TPointListGeometry<gmapi::DGMPolylineGeometry, gmapi::kPolylineGeometry>;
using TPolygonGeometry = TPointListGeometry<gmapi::DGMPolygonGeometry, gmapi::kPolygonGeometry>;

// A geometry collection or a composite: member objects in order.
template <class Interface, const char* TypeName>
class TGeometryList final
    : public ole::ComObject<TGeometryList<Interface, TypeName>, Interface, ISupportErrorInfo> {
public:
    // Stores the given object itself, with no type check and no null check, unlike raw_Add.
    void Append(ole::ComPtr<IDispatch> member) { members_.push_back(std::move(member)); }
    void Clear() { members_.clear(); }
    const std::vector<ole::ComPtr<IDispatch>>& Members() const { return members_; }

    HRESULT get_Type(BSTR* value) override {
        return HostCall(TypeName, [&] { HandOutText(TypeName, value); });
    }
    HRESULT get_Count(LONG* count) override {
        return HostCall(TypeName, [&] { HandOutValue(static_cast<LONG>(members_.size()), count); });
    }
    HRESULT raw_Add(IDispatch* geometry, VARIANT position) override;
    // The member itself is handed out, and the index is bounded by the member count, so there is
    // no append slot.
    HRESULT get_Item(VARIANT index, IDispatch** geometry) override {
        return HostCall(TypeName, [&] { HandOut(members_[ItemPosition(index, members_.size())], geometry); });
    }

private:
    // Members are any IDispatch. Nothing here limits a composite or a collection to particular
    // geometry types.
    std::vector<ole::ComPtr<IDispatch>> members_;
};
using TGeometryCollection = TGeometryList<gmapi::DGMGeometryCollection, gmapi::kGeometryCollection>;
using TCompositePolylineGeometry =
    TGeometryList<gmapi::DGMCompositePolylineGeometry, gmapi::kCompositePolylineGeometry>;
using TCompositePolygonGeometry =
    TGeometryList<gmapi::DGMCompositePolygonGeometry, gmapi::kCompositePolygonGeometry>;

// Where a member goes: before a 1-based position, or last when the position is left out.
std::size_t InsertPosition(const VARIANT& position, std::size_t count);

// Defined in the header because it is a member of a class template. It rejects a null geometry and
// keeps the caller's object, unlike TPoints::raw_Add, which copies coordinates.
template <class Interface, const char* TypeName>
HRESULT TGeometryList<Interface, TypeName>::raw_Add(IDispatch* geometry, VARIANT position) {
    return HostCall(TypeName, [&] {
        if (!geometry) throw Exception("no geometry to add");
        const std::size_t at = InsertPosition(position, members_.size());
        members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(at), ole::ComPtr<IDispatch>(geometry));
    });
}

// A boundary has an optional exterior object that may be shared with the caller, and a holes
// collection that it owns.
class TBoundaryGeometry final
    : public ole::ComObject<TBoundaryGeometry, gmapi::DGMBoundaryGeometry, ISupportErrorInfo> {
public:
    void SetExterior(ole::ComPtr<IDispatch> exterior) { exterior_ = std::move(exterior); }
    TGeometryCollection& Holes() { return *holes_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Exterior(IDispatch** geometry) override;
    HRESULT putref_Exterior(IDispatch* geometry) override;
    HRESULT get_Holes(IDispatch** holes) override;

private:
    ole::ComPtr<IDispatch> exterior_;
    // Created with the boundary, so Holes() and get_Holes always have a collection to return.
    ole::ComPtr<TGeometryCollection> holes_ = ole::MakeComObject<TGeometryCollection>();
};

class TRectangleGeometry final
    : public ole::ComObject<TRectangleGeometry, gmapi::DGMRectangleGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Origin() { return *origin_; }
    TGeoVector& Normal() { return *normal_; }
    // Sets all three values at once without validation; negative or zero sizes are stored as
    // given.
    void SetSize(double width, double height, double rotation) {
        width_ = width, height_ = height, rotation_ = rotation;
    }

    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Width(double* v) override;
    HRESULT put_Width(double v) override { return width_ = v, S_OK; }
    HRESULT get_Height(double* v) override;
    HRESULT put_Height(double v) override { return height_ = v, S_OK; }
    HRESULT get_Rotation(double* v) override;
    HRESULT put_Rotation(double v) override { return rotation_ = v, S_OK; }
    HRESULT get_Origin(IDispatch** point) override;
    HRESULT putref_Origin(IDispatch* point) override;
    HRESULT get_Normal(IDispatch** vector) override;
    HRESULT putref_Normal(IDispatch* vector) override;

private:
    double width_ = 0, height_ = 0, rotation_ = 0;
    ole::ComPtr<TGeoPoint> origin_ = ole::MakeComObject<TGeoPoint>();
    // The normal starts as the unit Z vector (0,0,1).
    ole::ComPtr<TGeoVector> normal_ = ole::MakeComObject<TGeoVector>(0.0, 0.0, 1.0);
};

class TOrientedPointGeometry final
    : public ole::ComObject<TOrientedPointGeometry, gmapi::DGMOrientedPointGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Origin() { return *origin_; }
    TGeoVector& Orientation() { return *orientation_; }
    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Origin(IDispatch** point) override;
    HRESULT putref_Origin(IDispatch* point) override;
    HRESULT get_Orientation(IDispatch** vector) override;
    HRESULT putref_Orientation(IDispatch* vector) override;

private:
    ole::ComPtr<TGeoPoint> origin_ = ole::MakeComObject<TGeoPoint>();
    // The orientation starts along the X axis (1,0,0).
    ole::ComPtr<TGeoVector> orientation_ = ole::MakeComObject<TGeoVector>(1.0, 0.0, 0.0);
};

class TTextPointGeometry final
    : public ole::ComObject<TTextPointGeometry, gmapi::DGMTextPointGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Origin() { return *origin_; }
    TGeoVector& Normal() { return *normal_; }
    void SetText(std::string text) { text_ = std::move(text); }
    void SetRotation(double r) { rotation_ = r; }
    // The arguments come in the order flags, format, alignment, the same order in which ToObject
    // reads them from the four format bytes.
    void SetFormat(BYTE flags, SHORT format, BYTE alignment) {
        flags_ = flags, format_ = format, alignment_ = alignment;
    }

    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Origin(IDispatch** point) override;
    HRESULT putref_Origin(IDispatch* point) override;
    HRESULT get_Rotation(double* v) override;
    HRESULT put_Rotation(double v) override { return rotation_ = v, S_OK; }
    HRESULT get_Alignment(BYTE* v) override;
    HRESULT put_Alignment(BYTE v) override { return alignment_ = v, S_OK; }
    HRESULT get_Normal(IDispatch** vector) override;
    HRESULT putref_Normal(IDispatch* vector) override;
    HRESULT get_Text(BSTR* v) override;
    HRESULT put_Text(BSTR v) override;
    HRESULT get_Format(SHORT* v) override;
    HRESULT put_Format(SHORT v) override { return format_ = v, S_OK; }
    HRESULT get_Flags(BYTE* v) override;
    HRESULT put_Flags(BYTE v) override { return flags_ = v, S_OK; }

private:
    ole::ComPtr<TGeoPoint> origin_ = ole::MakeComObject<TGeoPoint>();
    ole::ComPtr<TGeoVector> normal_ = ole::MakeComObject<TGeoVector>(0.0, 0.0, 1.0);
    double rotation_ = 0;
    // Alignment, flags and format are opaque here. They are stored and handed back without being
    // interpreted, and the storage service packs them into four bytes.
    BYTE alignment_ = 0, flags_ = 0;
    SHORT format_ = 0;
    std::string text_;
};

class TArcGeometry final : public ole::ComObject<TArcGeometry, gmapi::DGMArcGeometry, ISupportErrorInfo> {
public:
    TGeoPoint& Start() { return *start_; }
    TGeoPoint& End() { return *end_; }
    TGeoVector& Normal() { return *normal_; }
    // Sets the radius magnitude and the greater-than-half flag together, as they come out of a
    // stored arc.
    void SetRadius(double radius, bool greaterThanHalf) { radius_ = radius, greater_ = greaterThanHalf; }

    HRESULT get_Type(BSTR* value) override;
    HRESULT get_Start(IDispatch** point) override;
    HRESULT putref_Start(IDispatch* point) override;
    HRESULT get_End(IDispatch** point) override;
    HRESULT putref_End(IDispatch* point) override;
    HRESULT get_Normal(IDispatch** vector) override;
    HRESULT putref_Normal(IDispatch* vector) override;
    HRESULT get_Radius(double* v) override;
    HRESULT put_Radius(double v) override { return radius_ = v, S_OK; }
    HRESULT get_GreaterThanHalf(VARIANT_BOOL* v) override;
    // Any non-zero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
    HRESULT put_GreaterThanHalf(VARIANT_BOOL v) override { return greater_ = v != VARIANT_FALSE, S_OK; }
    HRESULT get_CenterPoint(IDispatch** point) override;

private:
    ole::ComPtr<TGeoPoint> start_ = ole::MakeComObject<TGeoPoint>();
    ole::ComPtr<TGeoPoint> end_ = ole::MakeComObject<TGeoPoint>();
    ole::ComPtr<TGeoVector> normal_ = ole::MakeComObject<TGeoVector>(0.0, 0.0, 1.0);
    double radius_ = 0;
    bool greater_ = false;
};

// The centre of the circle through start and end with the radius, on the side the arc's
// direction (the sign of the normal's K) and its greater-than-half flag give; the chord's
// middle when the radius is shorter than half the chord.
XYZValue ArcCentre(XYZValue start, XYZValue end, double radius, bool greaterThanHalf, bool counterClockwise);

} // namespace qz::host
