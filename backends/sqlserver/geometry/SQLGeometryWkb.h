#pragma once
// One SQL Server geometry value as 2D well-known binary (little-endian), for the spatial
// methods the server stand-in evaluates with GEOS. Arcs (circular strings, compound curves,
// curve polygons) become lines through their stored points: the methods then answer for the
// chords, which the stand-in accepts in place of the true arcs.
#include <cstdint>
#include <string>

namespace qz {

// The value's shape as WKB and its SRID. Raises ESQLGeometry for a value the view cannot
// read and for a full globe, which WKB has no form for.
std::string SQLGeometryAlsWkb(const uint8_t* data, uint32_t size, int32_t& srid);

} // namespace qz
