#pragma once
// A coordinate system's stored values as PROJ describes the system: from projection text
// (WKT) or from PROJ's EPSG database.
//
// What PROJ gives goes into these values (angles in radians, lengths in metres):
//   CSGUID, CSGIUDTYPE    EpsgCoordSystemGuid(code) and the code, for a system with an EPSG id
//   Name, Description     the system's name and the name of its area of use
//   BaseStorageType       1 geographic, 2 projected
//   Stor2CompMatrix1..16  the identity matrix
//   GeodeticDatum, Ellipsoid, ProjAlgorithm   the EPSG codes of datum, ellipsoid, method
//   EquatorialRadius, InverseFlattening       the ellipsoid's
//   NamedGeodeticDatum    the datum's name
//   the projection's parameters: FalseX, FalseY, LatOfOrigin, LonOfOrigin, ScaleReductFact,
//   StandPar1, StandPar2, LatOfTrueScale, AzimuthAngle (by the EPSG codes of the parameters)
// Everything else stays empty.
#include "host/geometry/CoordSystemColumns.h"

#include <string>
#include <string_view>

namespace qz::host {

// Raise qz::Exception when PROJ cannot read the text or it is no projected or geographic system.
CoordSystemValues CoordSystemValuesFromWkt(std::string_view wkt);
CoordSystemValues CoordSystemValuesFromEpsg(int code);

// The CSGUID given to EPSG system `code`: a fixed GUID whose last group holds the code in
// decimal ("{E9560000-0000-4000-8000-000000031256}"); 38 characters.
std::string EpsgCoordSystemGuid(int code);

} // namespace qz::host
