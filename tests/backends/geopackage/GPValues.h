#pragma once
// GeoPackage geometry values built byte by byte for the tests, each with its WKT for an
// independent reader (GEOS, GDAL): points, lines, polygons and collections, the stored
// header around them, and values made to mislead (counts beyond the bytes, nesting beyond
// any bound, envelopes in the header that lie).
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// A coordinate of no number, as the empty point of well-known binary writes it.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Vertices = std::vector<std::pair<double, double>>;

// One geometry as WKB (little-endian, 2D) and as WKT.
struct Geo {
    std::string wkb;
    std::string wkt;
    std::string body; // the WKT after its type name, as a member of a multi-geometry writes it
};

inline std::string U32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return out;
}

inline std::string F64(double v) {
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    __builtin_memcpy(&bits, &v, sizeof bits);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
    return out;
}

inline std::string Num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string WkbHeader(uint32_t kind) {
    return "\x01" + U32(kind);
}

inline std::string VertexBytes(const Vertices& v) {
    std::string out = U32(static_cast<uint32_t>(v.size()));
    for (const auto& [x, y] : v) out += F64(x) + F64(y);
    return out;
}

inline std::string VertexText(const Vertices& v) {
    std::string out = "(";
    for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? "," : "") + Num(v[i].first) + " " + Num(v[i].second);
    return out + ")";
}

inline Geo Point(double x, double y) {
    const std::string body = "(" + Num(x) + " " + Num(y) + ")";
    return {WkbHeader(1) + F64(x) + F64(y), "POINT" + body, body};
}

inline Geo Line(const Vertices& v) {
    return {WkbHeader(2) + VertexBytes(v), "LINESTRING" + VertexText(v), VertexText(v)};
}

inline Geo Polygon(const std::vector<Vertices>& rings) {
    std::string wkb = WkbHeader(3) + U32(static_cast<uint32_t>(rings.size()));
    std::string body = "(";
    for (std::size_t i = 0; i < rings.size(); ++i) {
        wkb += VertexBytes(rings[i]);
        body += (i ? "," : "") + VertexText(rings[i]);
    }
    body += ")";
    return {wkb, "POLYGON" + body, body};
}

// A multi-geometry (kind 4 to 6) or a collection (7) of the members.
inline Geo Multi(uint32_t kind, const std::vector<Geo>& members) {
    static const char* const names[] = {"MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON",
                                        "GEOMETRYCOLLECTION"};
    std::string wkb = WkbHeader(kind) + U32(static_cast<uint32_t>(members.size()));
    std::string body = "(";
    for (std::size_t i = 0; i < members.size(); ++i) {
        wkb += members[i].wkb;
        body += (i ? "," : "") + (kind == 7 ? members[i].wkt : members[i].body);
    }
    body += ")";
    return {wkb, names[kind - 4] + body, body};
}

// The stored value: the GeoPackage header (little-endian, SRS 31256), with an XY envelope
// when one is given, then the WKB.
inline std::string Gpb(const std::string& wkb, const double* envelope = nullptr, bool empty = false) {
    std::string out = "GP";
    out += '\0';
    out += static_cast<char>(0x01 | (envelope ? 0x02 : 0) | (empty ? 0x10 : 0));
    out += U32(31256);
    if (envelope)
        for (int i = 0; i < 4; ++i) out += F64(envelope[i]); // minx, maxx, miny, maxy
    return out + wkb;
}

// A value made to mislead.
struct HostileValue {
    const char* name;
    std::string bytes;
};

// Collections nested Depth deep around a point.
inline std::string NestedCollections(int Depth) {
    std::string wkb = Point(5, 5).wkb;
    for (int i = 0; i < Depth; ++i) wkb = WkbHeader(7) + U32(1) + wkb;
    return wkb;
}

// Values a checked decoder must refuse, whatever a window asks of them; each would place the
// geometry around (0, 0) to (10, 10) if read as it claims.
inline std::vector<HostileValue> HostileValues() {
    const double lyingEnvelope[4] = {0, 10, 0, 10};
    return {
        {"polygon_ring_of_2_30_points", Gpb(WkbHeader(3) + U32(1) + U32(1u << 30))},
        {"line_of_2_28_points", Gpb(WkbHeader(2) + U32(1u << 28))},
        {"multipoint_of_2_31_members", Gpb(WkbHeader(4) + U32(0x7FFFFFFFu) + Point(5, 5).wkb)},
        {"polygon_of_2_30_rings", Gpb(WkbHeader(3) + U32(1u << 30) + U32(4))},
        {"collection_count_beyond_bytes", Gpb(WkbHeader(7) + U32(3) + Point(5, 5).wkb)},
        {"line_z_counted_as_2d", Gpb(WkbHeader(1002) + U32(2) + F64(1) + F64(1) + F64(0) + F64(2) + F64(2))},
        {"nested_collections_1000_deep", Gpb(NestedCollections(1000))},
        {"point_cut_off", Gpb(Point(5, 5).wkb.substr(0, 13))},
        {"header_envelope_cut_off", Gpb("", lyingEnvelope).substr(0, 20)},
        {"envelope_lies_over_a_cut_off_line", Gpb(WkbHeader(2) + U32(5) + F64(1) + F64(1), lyingEnvelope)},
        {"point_at_infinity", Gpb(WkbHeader(1) + F64(std::numeric_limits<double>::infinity()) + F64(5))},
        {"unknown_kind", Gpb(WkbHeader(99) + F64(5) + F64(5))},
        {"not_a_geopackage_value", Point(5, 5).wkb},
    };
}

} // namespace qz::test
