#pragma once
// The exact test behind the stand-in's SDO_RELATE, by GEOS: the Oracle back ends fill the
// data-access layer's hook with it, so that every process that loads them has it.
#include "platform/dac/values/DbValue.h"

#include <string>
#include <string_view>

namespace qz {

// Raised for a value with arcs or compound elements: the stand-in's engine does not
// densify them.
inline constexpr const char* kSDOKurveNichtGeprueft =
    "SDO_GEOMETRY: Bögen und zusammengesetzte Elemente werden von der Geometrie-Prüfung nicht unterstützt!";

// An SDO_GEOMETRY as the ISO WKB of X and Y that GEOS is given: read by the Oracle geometry
// codec as the data servers read it, then written from the geometry stores by the WKB
// writer. A value the codec refuses or gets nothing from raises ESDOGeometry, and so does
// one with a curve (kSDOKurveNichtGeprueft).
std::string SdoGeometryToWkb(const dac::ObjectValue& Geometry);

// True when Geometry and Window stand in the relation Mask: "ANYINTERACT" (they share a
// point) or "INSIDE" (Geometry's interior and boundary lie in Window's interior).
bool SdoRelate(const dac::ObjectValue& Geometry, const dac::ObjectValue& Window, std::string_view Mask);

// Sets SdoRelate as the stand-in's SDO_RELATE (once per process is enough; again is harmless).
void InstallOracleSpatialRelate();

} // namespace qz
