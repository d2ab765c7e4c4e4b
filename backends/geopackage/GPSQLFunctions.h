#pragma once
// The SQL functions of a GeoPackage connection besides SQLite's own, all reading stored values
// with our checked decoder (the GeoPackage header, then the bounded WKB reader). No third-party
// parser sees a file's bytes: GEOS relates only the WKB our writer makes of what the decoder
// read.
//
//  qz_gpkg_window(value, operator, xmin, ymin, xmax, ymax): 1 when the value relates to the
//      rectangle as the operator says (TGPWindowGeometry), else 0; a value the decoder
//      refuses, an empty one and NULL meet no window.
//  GeomFromGPB(value): the value when the decoder reads a geometry from it, else NULL.
//  ST_Intersects, ST_Within, ST_Contains, ST_Crosses, ST_Disjoint, ST_Equals, ST_Overlaps,
//      ST_Touches (a, b): the relations of the native spatial query, with SpatiaLite's names
//      and answers: 1 or 0 as GEOS relates the two (arcs as the vertices the decoder made of
//      them), -1 when either is NULL, empty or refused. A stop request ends a long relation:
//      the statement is interrupted.
//  MbrIntersects(a, b): the boxes of the two values' vertices meet; -1 as above.
//  ST_IsEmpty, ST_MinX, ST_MaxX, ST_MinY, ST_MaxY, ST_GeometryType, ST_SRID (of one value)
//      and GPKG_IsAssignable(expected, actual): what the GeoPackage R-tree, geometry-type and
//      SRS triggers call. A refused value is empty and has no extent, type or SRS: it takes no
//      R-tree row, and no trigger aborts a write for it. The extent is that of the value's
//      coordinates, never the envelope its header claims.
// Each touches nothing but its arguments and is marked innocuous: a file's triggers, views,
// constraints and generated columns may call it.
//
//  qz_gpkg_window_once(value, operator, xmin, ymin, xmax, ymax, key): as qz_gpkg_window, and
//      0 for a key it has said 1 for in the same run of the statement (the keys kept with the
//      constant operator until the statement is reset): a window read takes each row once,
//      also where a file's R-tree names it in two leaves. Only a statement of the data
//      server's own may call it.
#include "backends/geopackage/GPWindow.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;

namespace qz {

class GPStoredValue;

// The checked decoder as the trigger functions use it, for writers that compute in C++ what
// a trigger would: the extent of a stored value's coordinates (what ST_MinX .. ST_MaxY give),
// none for an empty value or one the decoder refuses.
class TGPValueReader {
public:
    TGPValueReader();
    ~TGPValueReader();
    TGPValueReader(const TGPValueReader&) = delete;
    TGPValueReader& operator=(const TGPValueReader&) = delete;
    std::optional<GPBox> Extent(std::string_view Bytes);

private:
    std::unique_ptr<GPStoredValue> FValue;
};

inline constexpr const char* cGPWindowFunction = "qz_gpkg_window";
inline constexpr const char* cGPWindowOnceFunction = "qz_gpkg_window_once";

// Registers the functions on Db. Raises Exception when SQLite refuses one.
void RegisterGPSQLFunctions(sqlite3* Db);

// The names of the functions RegisterGPSQLFunctions registers.
std::vector<const char*> GPSQLFunctionNames();

} // namespace qz
