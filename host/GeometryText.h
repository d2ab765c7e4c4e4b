#pragma once
// Geometries as well-known text, for the run's transcript: what a command drew and where.
// Curves are written as curves (CIRCULARSTRING through the arc's middle, COMPOUNDCURVE,
// CURVEPOLYGON); points, oriented points and text points as POINT; rectangles as their
// ring. Coordinates are X and Y in the shortest text that reads back exactly.
#include "foundation/blob/GeometryBlob.h"

#include <string>

namespace qz::host {

std::string WktOf(const BlobGeometry& geometry);

} // namespace qz::host
