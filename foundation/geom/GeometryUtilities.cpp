#include "foundation/geom/GeometryUtilities.h"

#include <array>
#include <utility>

namespace qz {

namespace {

bool EndetMit(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string Gross(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

} // namespace

int32_t GetGeometryTypeCode(std::string_view typeName) {
    if (typeName.empty()) return 0;
    int32_t zusatz = 0;
    if (EndetMit(typeName, "ZM")) {
        zusatz = GeometryTypeCode::ZM;
        typeName.remove_suffix(2);
    } else if (EndetMit(typeName, "M")) {
        zusatz = GeometryTypeCode::M;
        typeName.remove_suffix(1);
    } else if (EndetMit(typeName, "Z")) {
        zusatz = GeometryTypeCode::Z;
        typeName.remove_suffix(1);
    }
    // Only ASCII names can match, so upper-casing the ASCII letters is enough here.
    std::string basis = Gross(typeName);
    if (basis.starts_with("ST_")) basis.erase(0, 3);

    static constexpr std::array<std::pair<std::string_view, int32_t>, 12> kNamen{{
        {"GEOMETRY", GeometryTypeCode::Geometry},
        {"POINT", GeometryTypeCode::Point},
        {"LINESTRING", GeometryTypeCode::LineString},
        {"POLYGON", GeometryTypeCode::Polygon},
        {"MULTIPOINT", GeometryTypeCode::MultiPoint},
        {"MULTILINESTRING", GeometryTypeCode::MultiLineString},
        {"MULTIPOLYGON", GeometryTypeCode::MultiPolygon},
        {"GEOMCOLLECTION", GeometryTypeCode::GeometryCollection},
        {"GEOMETRYCOLLECTION", GeometryTypeCode::GeometryCollection},
        {"CURVE", GeometryTypeCode::Curve},
        {"SURFACE", GeometryTypeCode::Surface},
        {"POLYHEDRALSURFACE", GeometryTypeCode::PolyhedralSurface},
    }};
    for (const auto& [name, code] : kNamen)
        if (basis == name) return code + zusatz;
    return zusatz;
}

GDOTypeInfo GeometryTypeCodeToGDO(int32_t typeCode, std::string_view coverageColumn,
                                  std::string_view textColumn) {
    const int32_t b = typeCode % 1000;
    GDOTypeInfo info;
    switch (b) {
    case 0:
    case 7: info.GDOType = GDOGeometryType::AnySpatial; break;
    case 1:
    case 4: info.GDOType = GDOGeometryType::Point; break;
    case 2:
    case 5: info.GDOType = GDOGeometryType::Linear; break;
    case 3:
    case 6: info.GDOType = GDOGeometryType::Areal; break;
    case 13:
    case 14:
    case 15: info.GDOType = GDOGeometryType::None; break;
    default: info.GDOType = GDOGeometryType::AnySpatial; break;
    }
    info.IsMulti = b > 3;
    info.HasZ = typeCode >= 3000 || (typeCode >= 1000 && typeCode < 2000);
    info.HasM = typeCode >= 2000;
    if (info.GDOType == GDOGeometryType::Areal && !coverageColumn.empty())
        info.GDOType = GDOGeometryType::Coverage;
    if (info.GDOType == GDOGeometryType::Point && !textColumn.empty())
        info.GDOType = GDOGeometryType::GraphicsText;
    return info;
}

std::string GetMultiGeometryTypeName(int32_t gdoType, bool z, bool m) {
    std::string name;
    switch (gdoType) {
    case GDOGeometryType::Linear: name = "MULTILINESTRING"; break;
    case GDOGeometryType::Areal:
    case GDOGeometryType::Coverage: name = "MULTIPOLYGON"; break;
    case GDOGeometryType::AnySpatial: name = "GEOMETRYCOLLECTION"; break;
    case GDOGeometryType::GraphicsText:
    case GDOGeometryType::Point: name = "MULTIPOINT"; break;
    default: break;
    }
    if (z) name += "Z";
    if (m) name += "M";
    return name;
}

int32_t SDOGTypeToGDOType(int32_t gtype) {
    switch (gtype % 1000) {
    case 1:
    case 5:
    case 301: return GDOGeometryType::Point;
    case 2:
    case 6:
    case 302: return GDOGeometryType::Linear;
    case 3:
    case 7: return GDOGeometryType::Areal;
    default: return GDOGeometryType::AnySpatial;
    }
}

} // namespace qz
