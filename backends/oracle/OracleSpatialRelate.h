#pragma once
// The exact test behind the stand-in's SDO_RELATE, by GEOS: the Oracle back ends fill the
// data-access layer's hook with it, so that every process that loads them has it.
#include "platform/dac/DbValue.h"

#include <string>
#include <string_view>

namespace qz {

// An SDO_GEOMETRY of straight elements as WKT: points (also clusters and SDO_POINT), line
// strings, polygons of rings and rectangles, with their holes; the system's own elements
// (element type 0) are passed over. Arcs, circles and compound elements raise ESDOGeometry
// (the stand-in's engine does not densify them).
std::string SdoGeometryToWkt(const dac::ObjectValue& Geometry);

// True when Geometry and Window stand in the relation Mask: "ANYINTERACT" (they share a
// point) or "INSIDE" (Geometry's interior and boundary lie in Window's interior).
bool SdoRelate(const dac::ObjectValue& Geometry, const dac::ObjectValue& Window, std::string_view Mask);

// Sets SdoRelate as the stand-in's SDO_RELATE (once per process is enough; again is harmless).
void InstallOracleSpatialRelate();

} // namespace qz
