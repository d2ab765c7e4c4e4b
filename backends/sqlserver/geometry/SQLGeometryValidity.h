#pragma once
// Whether a version-1 SQL Server geometry, given by its lists, may carry the "valid"
// property bit. SQL Server trusts that bit and skips its own check, so it is set only for
// what GEOS finds valid by the OGC rules; line strings must in addition be simple, since
// SQL Server refuses a line that runs back over itself, which OGC validity allows. Any
// doubt (an unknown shape type, a list that does not add up) answers false: SQL Server
// then checks the value itself.
#include <cstdint>
#include <span>

namespace qz {

struct SQLFigur {
    uint8_t Attribut;
    int32_t ErsterPunkt;
};

struct SQLShape {
    int32_t Parent;
    int32_t ErsteFigur; // -1 for an empty shape
    uint8_t Typ;
};

// xy holds X, Y of every point in turn.
bool IstGueltigeGeometrie(std::span<const double> xy, std::span<const SQLFigur> figuren,
                          std::span<const SQLShape> shapes);

} // namespace qz
