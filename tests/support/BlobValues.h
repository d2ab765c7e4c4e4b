#pragma once
// Blob geometries written out by their parts, to compare what a reader or a converter made
// with: a point, heights given or zero, lines, areas, collections, boundaries with holes,
// arcs and composite lines and areas.
#include "foundation/blob/GeometryBlob.h"

#include <utility>
#include <vector>

namespace qz::test {

inline BlobGeometry Pt(double x, double y, double z = 0.0) {
    return {PointBody{{x, y, z}}};
}
inline BlobGeometry Linienzug(std::vector<XYZ> p) {
    return {PolylineBody{std::move(p)}};
}
inline BlobGeometry Flaeche(std::vector<XYZ> p) {
    return {PolygonBody{std::move(p)}};
}
inline BlobGeometry Sammlung(std::vector<BlobGeometry> g) {
    return {CollectionBody{std::move(g)}};
}
inline BlobGeometry Umring(BlobGeometry aussen, std::vector<BlobGeometry> loecher) {
    return {BoundaryBody{{std::move(aussen)}, std::move(loecher)}};
}
inline BlobGeometry Kreisbogen(XYZ anfang, XYZ ende, double normale, double radius) {
    return {ArcBody{anfang, ende, {0.0, 0.0, normale}, radius}};
}
inline BlobGeometry VerbundLinie(std::vector<BlobGeometry> g) {
    return {CompositePolylineBody{std::move(g)}};
}
inline BlobGeometry VerbundFlaeche(std::vector<BlobGeometry> g) {
    return {CompositePolygonBody{std::move(g)}};
}

} // namespace qz::test
