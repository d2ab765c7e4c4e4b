#pragma once
// Projection texts (WKT) that no reader should accept, each next to a text it should: a
// GeoPackage may carry any of them in gpkg_spatial_ref_sys.definition.
#include <string>
#include <vector>

namespace qz::test {

// GDAL's WKT 1 of EPSG:31256, as GDAL writes it into a GeoPackage.
inline const std::string kWkt31256 =
    "PROJCS[\"MGI / Austria GK East\",GEOGCS[\"MGI\",DATUM[\"Militar-Geographische_Institut\","
    "SPHEROID[\"Bessel 1841\",6377397.155,299.1528128,AUTHORITY[\"EPSG\",\"7004\"]],"
    "AUTHORITY[\"EPSG\",\"6312\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4312\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
    "PARAMETER[\"central_meridian\",16.3333333333333],PARAMETER[\"scale_factor\",1],"
    "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",-5000000],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Northing\",NORTH],AXIS[\"Easting\",EAST],"
    "AUTHORITY[\"EPSG\",\"31256\"]]";

struct BadProjectionText {
    const char* name; // a test-name part
    std::string text;
};

// Every " replaced by German typographic quotes („ and “).
inline std::string WithTypographicQuotes(const std::string& wkt) {
    std::string out;
    bool opening = true;
    for (char c : wkt) {
        if (c != '"') {
            out += c;
            continue;
        }
        out += opening ? "\xE2\x80\x9E" : "\xE2\x80\x9C";
        opening = !opening;
    }
    return out;
}

inline std::vector<BadProjectionText> BadProjectionTexts() {
    std::string nested;
    for (int i = 0; i < 1000; ++i) nested += "PROJCS[\"x\",";
    nested += kWkt31256.substr(kWkt31256.find("GEOGCS["));
    nested += std::string(1000, ']');
    // A readable system, padded inside past 1 MiB: only its size is wrong with it.
    std::string large = kWkt31256;
    large.insert(large.find("PROJECTION["), std::size_t(1024) * 1024, ' ');
    return {
        {"TypographicQuotes", WithTypographicQuotes(kWkt31256)},
        {"Undefined", "undefined"},
        {"OverOneMiB", large},
        {"NestedAThousandDeep", nested},
    };
}

} // namespace qz::test
