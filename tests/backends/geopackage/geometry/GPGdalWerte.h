#pragma once
// GeoPackage values made and read by GDAL's OGR, for the converter's tests that take GDAL
// as the oracle.
#include "tests/support/GdalWkb.h"

#include <cstdint>
#include <string>

namespace qz::test {

// A stored value without an envelope, as some writers store it.
inline std::string Gespeichert(const std::string& wkt) {
    return std::string("GP\0\x01\xE6\x10\0\0", 8) + GdalWkb(wkt);
}

// The WKB after a stored value's header.
inline std::string WkbVon(const std::string& gp) {
    const int code = (uint8_t(gp.at(3)) >> 1) & 7;
    return gp.substr(8 + 8 * std::size_t(code == 0 ? 0 : code == 1 ? 4 : code == 4 ? 8 : 6));
}

} // namespace qz::test
