#pragma once
// A geometry column as the back ends' converters between stored geometries and GeoMedia
// blobs see it, taken from the column's metadata: the GDO geometry type, the SRID, whether
// Z and M are stored, the SQL Server serialisation version, the arc tolerance, and the
// names of the side columns that travel with each value in the same row. An empty name
// means the table has no such column.
#include "foundation/geom/GeometryUtilities.h"

#include <cstdint>
#include <string>

namespace qz {

// Writing a value that the column's geometry type cannot hold, and into a column whose
// geometry type no writer serves.
inline constexpr const char* cGeometriePasstNicht = "Die Geometrie passt nicht zum Geometrietyp der Spalte!";
inline constexpr const char* cGeomTypUnbekannt = "Geometrietyp der Spalte wird nicht unterstützt!";

struct GeometrieSpalte {
    int32_t GeomType = GDOGeometryType::AnySpatial;
    int32_t SRID = -1;
    bool WriteZ = false;
    bool WriteM = false;
    // The SQL Server serialisation version to write: 1, or 2 with arcs kept as arcs.
    // GeoPackage columns carry 0 and do not use it.
    int32_t Version = 1;
    double ToleranzBogen = 0.001;
    // Point orientation; text, its rotation and its four format bytes; raster blob and
    // raster file name.
    std::string GDO_Orientation, GDO_Text, GDO_Rotation, GDO_Text_Format, GDO_Raster, GDO_Raster_File;
    // Area, length and bounding box of the value.
    std::string GEOM_Area, GEOM_Length, GEOM_XMin, GEOM_YMin, GEOM_XMax, GEOM_YMax;
};

} // namespace qz
