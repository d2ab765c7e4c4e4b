#pragma once
// The moments a GeoPackage records, as ISO 8601 text with milliseconds: gpkg_contents'
// last_change in UTC with "Z", as the GeoPackage standard demands; the modification log's
// date in local time without a zone, which the data-access layer reads back as a date and time.
#include <chrono>
#include <string>

namespace qz {

std::string GPTimestampUtc(std::chrono::system_clock::time_point At);
std::string GPTimestampLocal(std::chrono::system_clock::time_point At);
inline std::string GPTimestampUtc() {
    return GPTimestampUtc(std::chrono::system_clock::now());
}
inline std::string GPTimestampLocal() {
    return GPTimestampLocal(std::chrono::system_clock::now());
}

} // namespace qz
