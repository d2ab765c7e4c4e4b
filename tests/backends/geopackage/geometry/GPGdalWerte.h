#pragma once
// GeoPackage values made and read by GDAL's OGR, for the converter's tests that take GDAL
// as the oracle.
#include <cpl_conv.h>
#include <ogr_api.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qz::test {

// The ISO WKB GDAL writes for the WKT.
inline std::string GdalWkb(const std::string& wkt) {
    OGRGeometryH g = nullptr;
    char* text = const_cast<char*>(wkt.c_str());
    if (OGR_G_CreateFromWkt(&text, nullptr, &g) != OGRERR_NONE || !g) throw std::runtime_error("OGR: " + wkt);
    std::string out(static_cast<std::size_t>(OGR_G_WkbSizeEx(g)), '\0');
    OGR_G_ExportToIsoWkb(g, wkbNDR, reinterpret_cast<unsigned char*>(out.data()));
    OGR_G_DestroyGeometry(g);
    return out;
}

// GDAL's ISO WKT of the WKB.
inline std::string GdalWkt(const std::string& wkb) {
    OGRGeometryH g = nullptr;
    if (OGR_G_CreateFromWkbEx(wkb.data(), nullptr, &g, wkb.size()) != OGRERR_NONE || !g)
        return "(GDAL reads no geometry)";
    char* text = nullptr;
    OGR_G_ExportToIsoWkt(g, &text);
    std::string out = text ? text : "";
    CPLFree(text);
    OGR_G_DestroyGeometry(g);
    return out;
}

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
