/*
 * Turns a BlobGeometry into well-known text by switching on its type in WktOf, which builds each
 * form from small string helpers. Number and Coord write X and Y through std::to_chars, CoordList
 * joins points with ", ", and CurvePart gives the bracketed body of a curve that LINESTRING,
 * POLYGON and COMPOUNDCURVE wrap. Arcs become CIRCULARSTRING through a third point that ArcMiddle
 * computes from the arc's centre. Composite curves go through Compound, Boundary rings through
 * Ring, and collections recurse into WktOf for each member.
 */
#include "host/GeometryText.h"

#include "host/GeometryObjects.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace qz::host {

namespace {

std::string Number(double v) {
    // -0.0 == 0.0 is true, so this assignment stores +0.0 in place of a negative zero.
    if (v == 0.0) v = 0.0; // no "-0"
    char buf[32];
    // to_chars with no format gives the shortest text that reads back to the same double, e.g. 0.1
    // gives "0.1"; such text fits in 32 bytes.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Z is dropped: only X and Y are written.
std::string Coord(const XYZ& p) {
    return Number(p.X) + " " + Number(p.Y);
}

std::string CoordList(const std::vector<XYZ>& points) {
    std::string s;
    // The separator depends on whether s is still empty, so the first point gets none: (1,2) and
    // (3,4) give "1 2, 3 4".
    for (const XYZ& p : points) s += (s.empty() ? "" : ", ") + Coord(p);
    return s;
}

// The point halfway along an arc.
XYZ ArcMiddle(const ArcBody& a) {
    const bool ccw = a.GegenUhrzeigersinn();
    // The centre follows from the two end points, the radius, the larger-than-half flag and the
    // direction together.
    const XYZValue c = ArcCentre({a.Anfang.X, a.Anfang.Y, a.Anfang.Z}, {a.Ende.X, a.Ende.Y, a.Ende.Z},
                                 a.Kreisradius(), a.GroesserAlsHalbkreis(), ccw);
    const double r = std::hypot(a.Anfang.X - c.x, a.Anfang.Y - c.y);
    const double from = std::atan2(a.Anfang.Y - c.y, a.Anfang.X - c.x);
    // The raw angle difference lies in (-2π, 2π]; the loops below bring it to (0, 2π]
    // counter-clockwise and [-2π, 0) clockwise, so equal ends give a full circle.
    double sweep = std::atan2(a.Ende.Y - c.y, a.Ende.X - c.x) - from;
    const double full = 2 * std::numbers::pi;
    if (ccw) {
        while (sweep <= 0) sweep += full;
    } else {
        while (sweep >= 0) sweep -= full;
    }
    // Example: centre (0,0), Anfang (1,0), Ende (0,1): counter-clockwise sweep is π/2 and the
    // middle is at π/4, about (0.707, 0.707); clockwise sweep is -3π/2 and the middle is at -3π/4,
    // about (-0.707, -0.707).
    const double mid = from + sweep / 2;
    return {c.x + r * std::cos(mid), c.y + r * std::sin(mid), 0.0};
}

// The parts of a curve without its keyword: "(x y, ...)" or "CIRCULARSTRING (...)".
std::string CurvePart(const BlobGeometry& g) {
    switch (g.Type()) {
    case BlobGeometryType::Line: {
        const auto& l = std::get<LineBody>(g.Body);
        return "(" + Coord(l.Anfang) + ", " + Coord(l.Ende) + ")";
    }
    case BlobGeometryType::Polyline: return "(" + CoordList(std::get<PolylineBody>(g.Body).Punkte) + ")";
    case BlobGeometryType::Polygon: return "(" + CoordList(std::get<PolygonBody>(g.Body).Punkte) + ")";
    case BlobGeometryType::Arc: {
        const auto& a = std::get<ArcBody>(g.Body);
        return "CIRCULARSTRING (" + Coord(a.Anfang) + ", " + Coord(ArcMiddle(a)) + ", " + Coord(a.Ende) + ")";
    }
    // Any other type is written whole by WktOf, keyword included.
    default: return WktOf(g);
    }
}

std::string Compound(const std::vector<BlobGeometry>& members) {
    std::string s = "COMPOUNDCURVE (";
    // Members are joined with ", " and each gives its own CurvePart, so lines and arcs can mix
    // inside one COMPOUNDCURVE.
    for (std::size_t i = 0; i < members.size(); ++i) s += (i ? ", " : "") + CurvePart(members[i]);
    return s + ")";
}

// One ring of a polygon: a vertex list, or a curve for composites.
std::string Ring(const BlobGeometry& g, bool& curved) {
    // curved is only ever set to true here, never back, so one composite ring turns the whole
    // Boundary into a CURVEPOLYGON.
    if (g.Type() == BlobGeometryType::CompositePolygon) {
        curved = true;
        return Compound(std::get<CompositePolygonBody>(g.Body).Glieder);
    }
    if (g.Type() == BlobGeometryType::Polygon) return CurvePart(g);
    return WktOf(g);
}

std::string RectangleRing(const RectangleBody& r) {
    // Drehung is taken in degrees and rotates the corners about Ursprung.
    const double a = r.Drehung * std::numbers::pi / 180;
    auto corner = [&](double dx, double dy) {
        return XYZ{r.Ursprung.X + dx * std::cos(a) - dy * std::sin(a),
                   r.Ursprung.Y + dx * std::sin(a) + dy * std::cos(a), 0};
    };
    // The ring closes by repeating corner(0, 0). Example: Ursprung (0,0), Breite 2, Hoehe 1,
    // Drehung 90 gives about (0 0, 0 2, -1 2, -1 0, 0 0).
    return "(" +
           CoordList({corner(0, 0), corner(r.Breite, 0), corner(r.Breite, r.Hoehe), corner(0, r.Hoehe),
                      corner(0, 0)}) +
           ")";
}

} // namespace

std::string WktOf(const BlobGeometry& g) {
    switch (g.Type()) {
    case BlobGeometryType::Point: return "POINT (" + Coord(std::get<PointBody>(g.Body).Ort) + ")";
    case BlobGeometryType::OrientedPoint:
        return "POINT (" + Coord(std::get<OrientedPointBody>(g.Body).Ort) + ")";
    case BlobGeometryType::TextPoint:
        return "POINT (" + Coord(std::get<TextPointBody>(g.Body).Ursprung) + ")";
    case BlobGeometryType::Line:
    // Line and Polyline both become LINESTRING: a line is its two points.
    case BlobGeometryType::Polyline: return "LINESTRING " + CurvePart(g);
    case BlobGeometryType::Polygon: return "POLYGON (" + CurvePart(g) + ")";
    case BlobGeometryType::Rectangle:
        return "POLYGON (" + RectangleRing(std::get<RectangleBody>(g.Body)) + ")";
    case BlobGeometryType::Arc: return CurvePart(g);
    case BlobGeometryType::CompositePolyline:
        // A composite polyline is a bare COMPOUNDCURVE; the composite polygon below wraps the same
        // text in CURVEPOLYGON.
        return Compound(std::get<CompositePolylineBody>(g.Body).Glieder);
    case BlobGeometryType::CompositePolygon:
        return "CURVEPOLYGON (" + Compound(std::get<CompositePolygonBody>(g.Body).Glieder) + ")";
    case BlobGeometryType::Boundary: {
        const auto& b = std::get<BoundaryBody>(g.Body);
        bool curved = false;
        std::string rings;
        for (const BlobGeometry& r : b.Aussen) rings += Ring(r, curved);
        // Each hole ring follows after ", ", or with no separator when no ring text came before
        // it.
        for (const BlobGeometry& h : b.Loecher) rings += (rings.empty() ? "" : ", ") + Ring(h, curved);
        return std::string(curved ? "CURVEPOLYGON (" : "POLYGON (") + rings + ")";
    }
    case BlobGeometryType::Collection: {
        const auto& members = std::get<CollectionBody>(g.Body).Glieder;
        // An empty collection is written as GEOMETRYCOLLECTION EMPTY, not as empty brackets.
        if (members.empty()) return "GEOMETRYCOLLECTION EMPTY";
        std::string s = "GEOMETRYCOLLECTION (";
        for (std::size_t i = 0; i < members.size(); ++i) s += (i ? ", " : "") + WktOf(members[i]);
        return s + ")";
    }
    case BlobGeometryType::Raster: return "RASTER";
    }
    // Reached only for a type value none of the cases names.
    return "GEOMETRY";
}

} // namespace qz::host
