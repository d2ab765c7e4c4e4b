/*
 * Turns a system_clock moment into ISO 8601 text with milliseconds, either in UTC ending in "Z" or
 * in local time without a zone; both public functions pass to the one formatter.
 */
#include "backends/geopackage/GPTimestamps.h"

#include <cstdio>
#include <ctime>

namespace qz {

namespace {

std::string Format(std::chrono::system_clock::time_point At, bool utc) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(At.time_since_epoch());
    // Whole seconds rounded down, also before 1970, so the milliseconds stay in 0 .. 999.
    auto secs = duration_cast<seconds>(ms);
    // duration_cast truncates toward zero: for -1500 ms secs is -1 s, stepped down to -2 s, which
    // leaves milli at 500.
    if (secs > ms) secs -= seconds(1);
    const auto milli = (ms - duration_cast<milliseconds>(secs)).count();
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm parts{};
    if (utc)
        gmtime_r(&t, &parts);
    else
        localtime_r(&t, &parts);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(milli), utc ? "Z" : "");
    return text;
}

} // namespace

std::string GPTimestampUtc(std::chrono::system_clock::time_point At) {
    return Format(At, true);
}

std::string GPTimestampLocal(std::chrono::system_clock::time_point At) {
    return Format(At, false);
}

} // namespace qz
