#pragma once
// The SQL functions every GeoPackage connection gets after SpatiaLite, all reading stored
// values with our checked decoder (the GeoPackage header, then the bounded WKB reader):
// SpatiaLite's own parser sees a stored value only after that decoder accepted it whole.
//
//  qz_gpkg_window(value, operator, xmin, ymin, xmax, ymax): 1 when the value relates to the
//      rectangle as the operator says (TGPWindowGeometry), else 0; a value the decoder
//      refuses, an empty one and NULL meet no window.
//  qz_gpkg_checked(value): the value when the decoder reads a geometry from it, else NULL:
//      the gate in front of SpatiaLite's GeomFromGPB, so a refused or empty value relates to
//      nothing.
//  ST_IsEmpty, ST_MinX, ST_MaxX, ST_MinY, ST_MaxY, ST_GeometryType, ST_SRID (of one value)
//      and GPKG_IsAssignable(expected, actual): what the GeoPackage R-tree, geometry-type and
//      SRS triggers call, in place of SpatiaLite's functions of those names and arities. A
//      refused value is empty and has no extent, type or SRS: it takes no R-tree row, and no
//      trigger aborts a write for it. The extent is that of the value's coordinates, never
//      the envelope its header claims.
// The first two serve our own statements and are refused in a file's triggers and views;
// the trigger functions stay callable from triggers. What else a statement may call is
// GPStatementGuard's to decide.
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
inline constexpr const char* cGPCheckedFunction = "qz_gpkg_checked";

// Registers the functions on Db; after SpatiaLite is loaded, so that they replace its own.
// Raises Exception when SQLite refuses one.
void RegisterGPSQLFunctions(sqlite3* Db);

// The names of the functions RegisterGPSQLFunctions registers.
std::vector<const char*> GPSQLFunctionNames();

} // namespace qz
