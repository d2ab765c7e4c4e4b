#pragma once
// What one GeoPackage connection may cost, besides what the connection carries
// (GPConnectionGuard.h): a file from outside may ask SQLite for gigabytes (a dozen generated
// columns of printf, JSON table functions over long values), nest views and triggers without
// end, or make one call run for days (a trigger's endless loop).
//  - Memory: SQLite's heap limit, one for the process (SQLite keeps one count of its memory).
//    QZ_GPKG_MEMORY_LIMIT in MiB, 2048 when unset; gmhost's --memory-limit sets it. A statement
//    that would pass it fails, naming the bound and the class; nothing it wrote stays.
//  - Time of one call: each call into SQLite (a statement's step, a prepare, a commit) stops
//    once it has run longer than the bound, in SQLite and in the connection's own functions,
//    and the call fails naming the bound; SQLite then rolls back the transaction it wrote in.
//    The connection setting "CallTimeLimit=<seconds>" (OpenDatabase's Connect argument), else
//    QZ_GPKG_CALL_TIME_LIMIT, else none.
//  - Nesting: no statement reaches more than 200 levels of views and triggers, nor expands more
//    than 20,000 of them (platform/dac/sqlite/SQLiteNesting.h).
#include "platform/ole/values/Variant.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace qz {

inline constexpr const char* cGPMemoryLimitVariable = "QZ_GPKG_MEMORY_LIMIT";
inline constexpr const char* cGPCallTimeLimitVariable = "QZ_GPKG_CALL_TIME_LIMIT";
inline constexpr const char* cGPCallTimeLimitSetting = "CallTimeLimit";
inline constexpr int64_t cGPDefaultMemoryLimitMiB = 2048;

struct TGPConnectionBounds {
    int64_t MemoryBytes = cGPDefaultMemoryLimitMiB * 1024 * 1024;
    std::string MemorySetting;             // where the bound came from, for its message
    std::chrono::milliseconds CallTime{0}; // zero: none
    std::string CallTimeSetting;
};

// The bounds of a connection from OpenDatabase's Connect argument (missing, empty, or
// settings "Name=value" separated by ";") and the environment. Raises Exception naming the
// setting for a value that is no bound, and for a setting of another name.
TGPConnectionBounds ReadConnectionBounds(const VARIANT& Connect);

} // namespace qz
