#pragma once
// The window filter of a GeoPackage recordset, decided on a geometry as the checked loader
// put it into the stores: its vertices against a rectangle, by plain arithmetic.
//
// The rectangle is closed and may have no area: a segment, or a point (the click that
// identifies what lies under it). The operators are the recordset's:
//  - 1 within, as GEOS defines it: the geometry lies in the rectangle and some of its interior
//    in the rectangle's interior, so a geometry lying only on the rectangle's boundary is not
//    within it (the interior of a rectangle without area is the segment without its ends, or
//    the point itself);
//  - 3 intersects: they share a point, boundaries included: a point window inside an area, on
//    its edge or on a vertex meets it, and a part collapsed to one point is that point;
//  - any other: the box of the geometry's vertices overlaps the rectangle.
// A ring is closed from its last vertex back to its first; a hole belongs to the outer ring
// before it in the store, as the loaders chain them. Arcs are what the loader made of them.
//
// Every decision is exact: which side of a segment a corner lies on is an exact orientation,
// so no rounding moves a geometry into or out of a window. That holds for coordinates of
// magnitude 2^-400 to 2^500 (or 0); a geometry or window with others is decided where
// comparisons alone decide it, and otherwise does not meet the window.
#include "foundation/stores/GeometrieSpeicher.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz {

// A closed axis-parallel rectangle.
struct GPBox {
    double XMin = 0.0, YMin = 0.0, XMax = 0.0, YMax = 0.0;
};

inline constexpr int32_t cGPWindowWithin = 1;
inline constexpr int32_t cGPWindowIntersects = 3;

class TGPWindowGeometry {
public:
    // The geometry in Stores, which outlive this and do not change meanwhile.
    explicit TGPWindowGeometry(const TGeometrieSpeicher& Stores);

    // The box of every vertex; none when the stores hold no vertex or a coordinate is no
    // finite number. Such a geometry meets no window.
    const std::optional<GPBox>& Box() const { return FBox; }
    // Whether the geometry relates to Window as Operator says. A window that is no rectangle
    // (a minimum above its maximum, or no number) meets nothing.
    bool Meets(int32_t Operator, const GPBox& Window) const;
    // What Meets answers for a geometry whose vertices have the box Box, where the box alone
    // decides it (the window is no rectangle, the two are apart, or one holds the other as
    // the operator asks); none where the vertices must be looked at.
    static std::optional<bool> MeetsByBox(int32_t Operator, const GPBox& Box, const GPBox& Window);

private:
    bool Intersects(const GPBox& Window, bool Exact) const;
    bool Within(const GPBox& Window, bool Exact) const;
    bool AreaContains(double X, double Y) const;

    const TGeometrieSpeicher& FStores;
    std::optional<GPBox> FBox;
    bool FExact = true; // every coordinate in the range of the exact orientation
};

// The box of the vertices of a stored value (GeoPackage header and WKB) as the checked loader
// would put them into the stores, read without the stores; none unless the value is one of
// the plain kinds (points, lines, polygons, their multi kinds and collections of these) that
// the loader is sure to accept whole, with at least one vertex, every coordinate finite.
// Everything else (curves, an empty value, a value the loader refuses) is left to the
// loader: for a value with a box, MeetsByBox answers as Meets would after loading it.
std::optional<GPBox> GPPlainValueBox(std::string_view Value);
// Whether a stored value meets the window as TGPWindowGeometry::Meets decides after loading
// it, where the bytes alone tell: its box of the plain kinds (MeetsByBox) or, for intersects,
// one of its vertices in the window, as a polygon across the window's edge mostly has. None
// leaves the value to the loader.
std::optional<bool> GPPlainValueMeets(std::string_view Value, int32_t Operator, const GPBox& Window);

// The side of the line from A to B on which C lies: 1 left, -1 right, 0 on it; exact for
// coordinates in the range above.
int GPOrientation(double AX, double AY, double BX, double BY, double CX, double CY);

} // namespace qz
