// The polygon layers the GeoPackage readers are measured on: `parcels` of squares 8 wide and
// 10 apart, 317 to a row of the grid, with a name, a number and an area each, in EPSG:31256.
// Made by ogr2ogr once per size and kept in the build folder (KeptFiles.h).
#pragma once

#include "bench/support/KeptFiles.h"

#include <ostream>
#include <string>

namespace qz::bench {

inline constexpr int kGridColumns = 317;

inline std::string PolygonGrid(int features) {
    return KeptGeoPackage(
        "polygons" + std::to_string(features), "parcels", "POLYGON", [&](std::ostream& out) {
            out << "WKT,name,n,area\n";
            for (int k = 0; k < features; ++k) {
                const double x = 1000.0 + (k % kGridColumns) * 10.0, y = 5000.0 + (k / kGridColumns) * 10.0;
                out << "\"POLYGON((" << x << ' ' << y << ',' << x + 8 << ' ' << y << ',' << x + 8 << ' '
                    << y + 8 << ',' << x << ' ' << y + 8 << ',' << x << ' ' << y << "))\",parcel " << k << ','
                    << k << ',' << 64.0 + k / 1000.0 << '\n';
            }
        });
}

} // namespace qz::bench
