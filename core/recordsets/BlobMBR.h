#pragma once
// The bounding rectangle of an area geometry held in a GeoMedia geometry blob, which the back
// ends add to spatially filtered queries as a first, cheap condition.
#include "platform/ole/values/Variant.h"

namespace qz {

// True, and the rectangle around every ring of the blob, when the blob holds an area (outer
// rings, holes, collection members, rectangles, rasters); false, with the outputs untouched,
// for a blob of points or lines only. The coordinates are read as stored, without snapping,
// so a system in degrees keeps vertices that lie close together. Blob is a byte array
// (VT_ARRAY | VT_UI1, also by reference); anything else, and a malformed blob, raises.
bool BerechneBlobMBR(const VARIANT& Blob, double& RechtsMin, double& HochMin, double& RechtsMax,
                     double& HochMax);

// The rectangle a spatial filter geometry covers: around its points, lines (arcs with
// their bulge) and rings alike, so a point gives a rectangle of no extent and a line its
// extent. False, with the outputs untouched, for a blob without coordinates (an empty
// collection); raises as BerechneBlobMBR.
bool BerechneFilterMBR(const VARIANT& Blob, double& RechtsMin, double& HochMin, double& RechtsMax,
                       double& HochMax);

} // namespace qz
