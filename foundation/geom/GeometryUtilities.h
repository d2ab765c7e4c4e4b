#pragma once
// Geometry type names as the databases report them (OGC names), their numeric codes, and
// the GDO geometry types that GeoMedia shows for them.
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// OGC base codes; a Z adds 1000, an M 2000, both 3000.
namespace GeometryTypeCode {
inline constexpr int32_t Geometry = 0;
inline constexpr int32_t Point = 1;
inline constexpr int32_t LineString = 2;
inline constexpr int32_t Polygon = 3;
inline constexpr int32_t MultiPoint = 4;
inline constexpr int32_t MultiLineString = 5;
inline constexpr int32_t MultiPolygon = 6;
inline constexpr int32_t GeometryCollection = 7;
inline constexpr int32_t Curve = 13;
inline constexpr int32_t Surface = 14;
inline constexpr int32_t PolyhedralSurface = 15;
inline constexpr int32_t Z = 1000;
inline constexpr int32_t M = 2000;
inline constexpr int32_t ZM = 3000;
} // namespace GeometryTypeCode

// Values of GDO's geometry-type property.
namespace GDOGeometryType {
inline constexpr int32_t None = -1;
inline constexpr int32_t Linear = 1;
inline constexpr int32_t Areal = 2;
inline constexpr int32_t AnySpatial = 3;
inline constexpr int32_t Coverage = 4;
inline constexpr int32_t GraphicsText = 5;
inline constexpr int32_t Point = 10;
} // namespace GDOGeometryType

// "POINTZM" -> 3001, "ST_LINESTRING" -> 2, "MULTIPOLYGONM" -> 2006. The Z/M suffixes are
// recognised in capitals only; an unknown base name counts as GEOMETRY (0).
int32_t GetGeometryTypeCode(std::string_view typeName);

struct GDOTypeInfo {
    int32_t GDOType = GDOGeometryType::AnySpatial;
    bool IsMulti = false;
    bool HasM = false;
    bool HasZ = false;
};
// An areal type becomes a coverage when a coverage column is named, a point type
// graphics text when a text column is named.
GDOTypeInfo GeometryTypeCodeToGDO(int32_t typeCode, std::string_view coverageColumn,
                                  std::string_view textColumn);

// The OGC multi-type name of a GDO type with "Z" and then "M" appended per flag; a GDO
// type without a multi type contributes no name, only the suffixes.
std::string GetMultiGeometryTypeName(int32_t gdoType, bool z, bool m);

// The GDO type of an Oracle SDO_GTYPE.
int32_t SDOGTypeToGDOType(int32_t gtype);

} // namespace qz
