#pragma once
// The SQL functions a GeoPackage's R-tree triggers call (ST_MinX, ST_MaxX, ST_MinY,
// ST_MaxY, ST_IsEmpty), answered from the GeoPackage geometry's own header as GDAL answers
// them: its empty flag and its envelope, or, for a value written without an envelope,
// the bounds of its geometry read whole (arcs included). SpatiaLite's functions of the
// same names read only the kinds SpatiaLite knows, and give a value of curves no bounds,
// which the R-tree refuses: a row with a circular arc could not be written.
//
// A value that is no GeoPackage geometry (SpatiaLite's own geometry, as GeomFromGPB gives
// it) is answered by SpatiaLite's functions MbrMinX, MbrMaxX, MbrMinY, MbrMaxY and IsEmpty;
// one that cannot be read gives NULL.
#include <sqlite3.h>

namespace qz {

// Registers the five functions on the connection, over SpatiaLite's, which must be loaded
// first. Raises when SQLite refuses one.
void RegistriereGPSqlFunktionen(sqlite3* Db);

} // namespace qz
