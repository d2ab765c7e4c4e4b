#pragma once
// A polygon whose ring of 20 001 vertices crosses itself at every step: GEOS relates it to itself
// for minutes, in work that looks at a stop seldom, so that a run one call holds past a stop is
// one of its relations. As a GeoPackage value (little-endian, no envelope, EPSG:31256).
#include <cmath>
#include <cstdint>
#include <string>

namespace qz::test {

inline std::string SelfCrossingPolygon() {
    const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const auto f64 = [](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    const int points = 20001;
    std::string value = std::string("GP\x00\x01", 4) + u32(31256) + "\x01" + u32(3) + u32(1) + u32(points);
    for (int i = 0; i < points; ++i) {
        const double angle = 2 * 3.14159265358979323846 * 7919 * (i % (points - 1)) / (points - 1);
        value += f64(1000 * std::cos(angle)) + f64(1000 * std::sin(angle));
    }
    return value;
}

// A condition relating that polygon, in table "stars" of the file, to itself.
inline constexpr const char* kSelfCrossingRelation =
    "ST_Equals((SELECT geom FROM stars), (SELECT geom FROM stars)) = 1";

} // namespace qz::test
