#pragma once
// GDAL's OGR as the independent judge of WKB: the ISO WKB it writes for a WKT and the ISO WKT
// it reads from a WKB, for the tests of our own readers and writers of both.
#include <cpl_conv.h>
#include <ogr_api.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace qz::test {

// The ISO WKB GDAL writes for the WKT, in either byte order.
inline std::string GdalWkb(const std::string& wkt, OGRwkbByteOrder order = wkbNDR) {
    OGRGeometryH g = nullptr;
    char* text = const_cast<char*>(wkt.c_str());
    if (OGR_G_CreateFromWkt(&text, nullptr, &g) != OGRERR_NONE || !g) throw std::runtime_error("OGR: " + wkt);
    std::string out(static_cast<std::size_t>(OGR_G_WkbSizeEx(g)), '\0');
    OGR_G_ExportToIsoWkb(g, order, reinterpret_cast<unsigned char*>(out.data()));
    OGR_G_DestroyGeometry(g);
    return out;
}

// GDAL's ISO WKT of the WKB; a marker text where GDAL reads none, so that a comparison fails
// with both sides in view.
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

} // namespace qz::test
