#pragma once
// The spatial methods of the server's geometry type, as the server stand-in evaluates them
// on the stored values with GEOS, so that a spatially filtered query answers the rows the
// server would.
//
// The statement forms read: `operand.Method(argument)` with Method one of STIntersects,
// STWithin, STContains, STCrosses, STDisjoint, STEquals, STOverlaps, STTouches (1 or 0 as
// the server's bit) and Filter (the rectangles intersect: the server's index-only test may
// answer more rows than STIntersects, never fewer), where the operand is a column name
// (dotted, quoted or bare); `geometry::STGeomFromText(wkt, srid)` and its STPolyFromText,
// STLineFromText and STPointFromText forms; and a comparison of a method's bit with 'TRUE'
// or 'FALSE'. Two values of different SRIDs give NULL, as on the server. A stored value is
// read by the reader its back end installs (the stand-in does not know the serialisation
// itself); without one, or for a value it cannot read, the statement fails naming why.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;

namespace qz::server {

// Reads one stored geometry value into its SRID and its shape as 2D well-known binary;
// throws for a value it cannot read.
using StoredGeometryReader = std::string (*)(std::span<const uint8_t> value, int32_t& srid);

// The reader for every stand-in connection of this process (null: none).
void SetStoredGeometryReader(StoredGeometryReader reader);

// The statement with the forms above in SQLite's terms (qz_st_intersects(operand, argument),
// qz_geometry_fromtext(wkt, srid), "= 1"). String literals, quoted identifiers and comments
// pass unchanged; a method whose operand is no column name is left as written, so SQLite
// refuses the statement.
std::string ServerSpatialText(std::string_view sql);

// The functions the rewritten statements call, on this connection.
void RegisterSpatialFunctions(sqlite3* db);

} // namespace qz::server
