/*
 * Moves coordinates between two EPSG systems with PROJ, both on decoded geometry blobs and on live
 * geometry objects reached through the host's geometry interfaces. It also finds the EPSG code
 * behind a coordinate-system manager or a geometry field. A CoordTransform builds one PROJ
 * operation in its constructor, and each Apply call runs points through it one at a time; with no
 * operation, every call returns untouched. Blob bodies are walked with a variant visitor and live
 * objects by their Type text, both recursing into members and rescaling arc radii.
 */
#include "host/geometry/CoordTransform.h"

#include "host/common/ComOut.h"
#include "host/geometry/RasterGeometry.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/QueryOrThrow.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/Exception.h"

#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace qz::host {

struct CoordTransform::Context {
    PJ_CONTEXT* ctx = proj_context_create();
    ~Context() { proj_context_destroy(ctx); }
};

namespace {

std::string Epsg(int code) {
    return "EPSG:" + std::to_string(code);
}

template <class T> ole::ComPtr<IDispatch> Member(HRESULT (T::*get)(IDispatch**), T* object) {
    ole::ComPtr<IDispatch> p;
    ole::OleCheck((object->*get)(p.out()));
    return p;
}

double Distance(const XYZ& a, const XYZ& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// An arc's radius after its ends moved: scaled as its chord is, so its sweep stays.
double ScaledRadius(double radius, const XYZ& from0, const XYZ& from1, const XYZ& to0, const XYZ& to1) {
    // For example, a radius of 80 on a chord that grows from 100 to 200 becomes 160. A zero-length
    // chord before the move gives no scale, so the radius is left as it was.
    const double before = Distance(from0, from1);
    return before > 0.0 ? radius * Distance(to0, to1) / before : radius;
}

} // namespace

CoordTransform::CoordTransform(std::optional<int> from, std::optional<int> to) : from_(from), to_(to) {
    // No operation is built when either side is missing or both codes match, which leaves pj_ null
    // so that IsIdentity is true and every Apply returns at once.
    if (!from || !to || *from == *to) return;
    context_ = std::make_unique<Context>();
    PJ* raw = proj_create_crs_to_crs(context_->ctx, Epsg(*from).c_str(), Epsg(*to).c_str(), nullptr);
    // A null result means PROJ found no operation between the two codes; the context's last error
    // text goes into the message.
    if (!raw)
        throw Exception("no transformation from " + Epsg(*from) + " to " + Epsg(*to) + ": " +
                        proj_context_errno_string(context_->ctx, proj_context_errno(context_->ctx)));
    // Normalizing gives a new PJ in GIS axis order, x east and y north, so geographic systems take
    // longitude first. The raw PJ is freed whether or not this succeeds.
    PJ* normal = proj_normalize_for_visualization(context_->ctx, raw);
    proj_destroy(raw);
    if (!normal) throw Exception("no transformation from " + Epsg(*from) + " to " + Epsg(*to));
    pj_ = normal;
}

// The destructor body runs before the members are destroyed, so the PJ is freed while its context
// in context_ still exists.
CoordTransform::~CoordTransform() {
    if (pj_) proj_destroy(static_cast<PJ*>(pj_));
}

void CoordTransform::Apply(XYZ& point) const {
    if (!pj_) return;
    // Non-finite input is refused here with its own message, rather than being reported as a point
    // that does not transform.
    if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Z))
        throw Exception("a coordinate is not a number");
    PJ_COORD c = proj_coord(point.X, point.Y, point.Z, 0.0);
    // The error number is cleared first, so an error left by an earlier point cannot fail this
    // one. A failure is then either a non-finite x or y or a set error number.
    proj_errno_reset(static_cast<PJ*>(pj_));
    c = proj_trans(static_cast<PJ*>(pj_), PJ_FWD, c);
    if (!std::isfinite(c.xyz.x) || !std::isfinite(c.xyz.y) || proj_errno(static_cast<PJ*>(pj_)) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "the point (%.17g %.17g) does not transform from %s to %s", point.X,
                      point.Y, Epsg(*from_).c_str(), Epsg(*to_).c_str());
        throw Exception(text);
    }
    point.X = c.xyz.x;
    point.Y = c.xyz.y;
    // Z is taken only when PROJ returns a finite height; otherwise the input height stays.
    if (std::isfinite(c.xyz.z)) point.Z = c.xyz.z;
}

void CoordTransform::Apply(BlobGeometry& geometry) const {
    // An identity transform returns without walking the blob, which is why a raster passes here
    // but raises otherwise.
    if (!pj_) return;
    // There is one overload for each body kind of the variant. std::visit does not compile if a
    // kind has no overload, so a new geometry kind must be handled here.
    struct Visitor {
        const CoordTransform& t;
        void Points(std::vector<XYZ>& points) const {
            for (XYZ& p : points) t.Apply(p);
        }
        void Members(std::vector<BlobGeometry>& members) const {
            for (BlobGeometry& m : members) t.Apply(m);
        }
        void operator()(PointBody& b) const { t.Apply(b.Ort); }
        void operator()(LineBody& b) const {
            t.Apply(b.Anfang);
            t.Apply(b.Ende);
        }
        void operator()(PolylineBody& b) const { Points(b.Punkte); }
        void operator()(PolygonBody& b) const { Points(b.Punkte); }
        void operator()(BoundaryBody& b) const {
            Members(b.Aussen);
            Members(b.Loecher);
        }
        void operator()(CollectionBody& b) const { Members(b.Glieder); }
        void operator()(RectangleBody& b) const { t.Apply(b.Ursprung); }
        void operator()(OrientedPointBody& b) const { t.Apply(b.Ort); }
        void operator()(TextPointBody& b) const { t.Apply(b.Ursprung); }
        void operator()(ArcBody& b) const {
            const XYZ a = b.Anfang, e = b.Ende;
            t.Apply(b.Anfang);
            t.Apply(b.Ende);
            b.Radius = ScaledRadius(b.Radius, a, e, b.Anfang, b.Ende);
        }
        void operator()(CompositePolylineBody& b) const { Members(b.Glieder); }
        void operator()(CompositePolygonBody& b) const { Members(b.Glieder); }
        void operator()(RasterBody&) const { throw Exception("a raster geometry is not transformed"); }
    };
    std::visit(Visitor{*this}, geometry.Body);
}

namespace {

XYZ ReadXyz(IDispatch* point) {
    auto p = ole::QueryOrThrow<gmapi::_DGMPoint>(point, "no geometry");
    XYZ r;
    ole::OleCheck(p->get_X(&r.X));
    ole::OleCheck(p->get_Y(&r.Y));
    ole::OleCheck(p->get_Z(&r.Z));
    return r;
}

void WriteXyz(IDispatch* point, const XYZ& v) {
    auto p = ole::QueryOrThrow<gmapi::_DGMPoint>(point, "no geometry");
    ole::OleCheck(p->put_X(v.X));
    ole::OleCheck(p->put_Y(v.Y));
    ole::OleCheck(p->put_Z(v.Z));
}

// Members nest at most as deep as a blob may.
void ApplyToObject(const CoordTransform& t, IDispatch* geometry, int depth);

void MovePoint(const CoordTransform& t, IDispatch* point) {
    XYZ v = ReadXyz(point);
    t.Apply(v);
    WriteXyz(point, v);
}

void MovePoints(const CoordTransform& t, IDispatch* points) {
    auto list = ole::QueryOrThrow<gmapi::DGMPoints>(points, "no geometry");
    LONG n = 0;
    ole::OleCheck(list->get_Count(&n));
    // The list is indexed from 1 to Count, and each point is written back as soon as it moves. A
    // failure midway therefore leaves the earlier points moved and the later ones not.
    for (LONG i = 1; i <= n; ++i) {
        ole::ComPtr<IDispatch> p;
        ole::OleCheck(list->get_Item(ole::Variant::FromI4(i), p.out()));
        MovePoint(t, p.get());
    }
}

template <class C> void MoveMembers(const CoordTransform& t, IDispatch* object, int depth) {
    auto list = ole::QueryOrThrow<C>(object, "no geometry");
    LONG n = 0;
    ole::OleCheck(list->get_Count(&n));
    for (LONG i = 1; i <= n; ++i) {
        ole::ComPtr<IDispatch> m;
        ole::OleCheck(list->get_Item(ole::Variant::FromI4(i), m.out()));
        ApplyToObject(t, m.get(), depth + 1);
    }
}

void ApplyToObject(const CoordTransform& t, IDispatch* geometry, int depth) {
    if (!geometry) throw Exception("no geometry");
    // Depth is counted as in a blob, so a live object nested deeper than a blob may be is refused
    // with kBlobZuTief.
    if (depth > kMaxBlobTiefe) throw Exception(kBlobZuTief);
    // The kind is chosen by comparing the object's Type property text with the k...Geometry names.
    // Any unlisted name raises instead of passing through unmoved.
    const std::string type = VariantText(ole::GetProperty(geometry, "Type"));
    using namespace gmapi;
    if (type == kPointGeometry) {
        MovePoint(t, Member(&DGMPointGeometry::get_Origin,
                            ole::QueryOrThrow<DGMPointGeometry>(geometry, "no geometry").get())
                         .get());
    } else if (type == kLineGeometry) {
        auto g = ole::QueryOrThrow<DGMLineGeometry>(geometry, "no geometry");
        MovePoint(t, Member(&DGMLineGeometry::get_Start, g.get()).get());
        MovePoint(t, Member(&DGMLineGeometry::get_End, g.get()).get());
    } else if (type == kPolylineGeometry) {
        MovePoints(t, Member(&DGMPolylineGeometry::get_Points,
                             ole::QueryOrThrow<DGMPolylineGeometry>(geometry, "no geometry").get())
                          .get());
    } else if (type == kPolygonGeometry) {
        MovePoints(t, Member(&DGMPolygonGeometry::get_Points,
                             ole::QueryOrThrow<DGMPolygonGeometry>(geometry, "no geometry").get())
                          .get());
    } else if (type == kBoundaryGeometry) {
        auto g = ole::QueryOrThrow<DGMBoundaryGeometry>(geometry, "no geometry");
        // The exterior and the holes collection each sit one level down, so the holes' members end
        // up two levels below the boundary. A part the getter returns as null is skipped.
        if (auto exterior = Member(&DGMBoundaryGeometry::get_Exterior, g.get()))
            ApplyToObject(t, exterior.get(), depth + 1);
        if (auto holes = Member(&DGMBoundaryGeometry::get_Holes, g.get()))
            MoveMembers<DGMGeometryCollection>(t, holes.get(), depth + 1);
    } else if (type == kGeometryCollection) {
        MoveMembers<DGMGeometryCollection>(t, geometry, depth);
    } else if (type == kCompositePolylineGeometry) {
        MoveMembers<DGMCompositePolylineGeometry>(t, geometry, depth);
    } else if (type == kCompositePolygonGeometry) {
        MoveMembers<DGMCompositePolygonGeometry>(t, geometry, depth);
    } else if (type == kRectangleGeometry) {
        MovePoint(t, Member(&DGMRectangleGeometry::get_Origin,
                            ole::QueryOrThrow<DGMRectangleGeometry>(geometry, "no geometry").get())
                         .get());
    } else if (type == kOrientedPointGeometry) {
        MovePoint(t, Member(&DGMOrientedPointGeometry::get_Origin,
                            ole::QueryOrThrow<DGMOrientedPointGeometry>(geometry, "no geometry").get())
                         .get());
    } else if (type == kTextPointGeometry) {
        MovePoint(t, Member(&DGMTextPointGeometry::get_Origin,
                            ole::QueryOrThrow<DGMTextPointGeometry>(geometry, "no geometry").get())
                         .get());
    } else if (type == kArcGeometry) {
        auto g = ole::QueryOrThrow<DGMArcGeometry>(geometry, "no geometry");
        auto start = Member(&DGMArcGeometry::get_Start, g.get());
        auto end = Member(&DGMArcGeometry::get_End, g.get());
        // Both ends are moved on copies before anything is written back, so an end that fails to
        // transform leaves the arc unchanged. The old ends stay for ScaledRadius.
        const XYZ a = ReadXyz(start.get()), e = ReadXyz(end.get());
        XYZ a2 = a, e2 = e;
        t.Apply(a2);
        t.Apply(e2);
        double radius = 0;
        ole::OleCheck(g->get_Radius(&radius));
        WriteXyz(start.get(), a2);
        WriteXyz(end.get(), e2);
        ole::OleCheck(g->put_Radius(ScaledRadius(radius, a, e, a2, e2)));
    } else if (type == kRasterGeometry) {
        throw Exception("a raster geometry is not transformed");
    } else {
        throw Exception("no geometry type \"" + type + "\" on this host");
    }
}

} // namespace

void CoordTransform::ApplyInPlace(IDispatch* geometry) const {
    // Null is refused before the identity test, so a missing geometry raises even when nothing
    // would move.
    if (!geometry) throw Exception("no geometry");
    if (!pj_) return;
    ApplyToObject(*this, geometry, 0);
}

std::optional<int> EpsgCodeOfGuid(std::string_view guid) {
    // The GUID must be exactly 38 characters: this 25-character prefix, 12 decimal digits and a
    // closing brace. For example, the digits 000000004326 give 4326, while all zeros give none.
    constexpr std::string_view prefix = "{E9560000-0000-4000-8000-";
    if (guid.size() != 38 || guid.substr(0, prefix.size()) != prefix || guid.back() != '}')
        return std::nullopt;
    long code = 0;
    for (char c : guid.substr(prefix.size(), 12)) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
        if (code > 0x7FFFFFFFL) return std::nullopt;
    }
    if (code <= 0) return std::nullopt;
    return static_cast<int>(code);
}

std::optional<int> EpsgCodeOfManager(IDispatch* coordSystemsMgr) {
    auto manager = ole::QueryOrThrow<gmapi::DGMCoordSystemsMgr>(coordSystemsMgr, "no geometry");
    ole::ComPtr<IDispatch> held;
    ole::OleCheck(manager->get_CoordSystem(held.out()));
    if (!held) return std::nullopt;
    auto cs = ole::QueryOrThrow<gmapi::ICoordSystem>(held.get(), "no geometry");
    ole::Variant values;
    // The output array is allocated here with 119 slots, one for each stored value in the order of
    // CoordSystemColumns, before GetStoredValues fills it.
    values.vt = VT_ARRAY | VT_VARIANT;
    values.parray = SafeArrayCreateVector(VT_VARIANT, 0, 119);
    ole::OleCheck(cs->GetStoredValues(&values));
    LONG first = 0;
    VARIANT element;
    VariantInit(&element);
    // Element 0 is the CSGUID column; the copied element is attached, so the Variant frees it.
    ole::OleCheck(SafeArrayGetElement(values.parray, &first, &element));
    const ole::Variant guid = ole::Variant::Attach(element);
    const std::string text = VariantText(guid);
    // An empty GUID counts as no system held, while any other GUID not in the EPSG form raises.
    if (text.empty()) return std::nullopt;
    if (auto code = EpsgCodeOfGuid(text)) return code;
    throw Exception("the coordinate system " + text + " is not one of the EPSG register");
}

std::optional<int> EpsgCodeOfField(gdo::GField* field) {
    if (!field) throw Exception("no geometry field");
    ole::Variant guid;
    ole::OleCheck(field->get_CoordSystemGUID(&guid));
    const std::string text = VariantText(guid);
    // The GUID is tried first; only a GUID of another form falls back to the data server's SRID
    // property, and each step of that lookup may fail quietly.
    if (auto code = EpsgCodeOfGuid(text)) return code;
    ole::ComPtr<IDispatch> extension;
    if (SUCCEEDED(field->raw_GetExtension(ole::Bstr("ExtendedPropertySet").get(), extension.out())) &&
        extension) {
        ole::ComPtr<gdo::ExtendedPropertySet> set;
        if (SUCCEEDED(extension->QueryInterface(ole::IidOf<gdo::ExtendedPropertySet>(), set.outVoid()))) {
            ole::Variant srid;
            if (SUCCEEDED(set->raw_GetPropertyValue(ole::Bstr("SRID").get(), &srid))) {
                const std::string number = VariantText(srid);
                char* end = nullptr;
                const long code = std::strtol(number.c_str(), &end, 10);
                // The SRID text must be a whole positive decimal number, so "4326" gives 4326,
                // while "4326.0", "" and "-1" fall through.
                if (!number.empty() && end && *end == '\0' && code > 0 && code <= 0x7FFFFFFFL)
                    return static_cast<int>(code);
            }
        }
    }
    // With neither an EPSG GUID nor a usable SRID, an empty GUID counts as no system and anything
    // else raises.
    if (text.empty()) return std::nullopt;
    throw Exception("the coordinate system " + text +
                    " of the geometry field is not one of the EPSG register");
}

} // namespace qz::host
