/*
 * Builds a connection's memory and call-time bounds, first from the two environment variables and
 * then from the Connect string's settings. A CallTimeLimit in Connect is read after the
 * environment and so replaces its time. Numbers are read by PositiveNumber, which takes only
 * digits and one '.', and are checked against a range. A value outside the range, or a setting of
 * any other name, raises Exception with the setting as the user wrote it.
 */
#include "backends/geopackage/GPConnectionBounds.h"

#include "platform/ole/values/Bstr.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace qz {

namespace {

// Only spaces and tabs are stripped.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A positive number written with digits and at most one decimal point, as settings are written
// whatever the user's locale; nothing for any other text.
std::optional<double> PositiveNumber(std::string_view Text) {
    Text = Trimmed(Text);
    // Text longer than 15 characters is refused.
    if (Text.empty() || Text.size() > 15) return std::nullopt;
    bool point = false;
    double value = 0, scale = 1;
    int digits = 0;
    // For "2.5": '2' gives 2, '.' marks the point, and '5' adds 5 × 0.1, giving 2.5; ".5" reads as
    // 0.5 and "3." as 3.
    for (const char c : Text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (point)
                value += (c - '0') * (scale /= 10);
            else
                value = value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    // "." alone has no digits, and "0" or "0.00" are not positive, so all of these give nothing.
    if (digits == 0 || value <= 0) return std::nullopt;
    return value;
}

// The most memory a process may give SQLite, in MiB: a terabyte.
constexpr double kMostMiB = 1024.0 * 1024.0;
// The longest bound of one call, in seconds: a day.
constexpr double kMostSeconds = 86400.0;

// Text the value of the setting Shown names as the user wrote it.
std::chrono::milliseconds CallTime(std::string_view Text, const std::string& Shown) {
    const std::optional<double> seconds = PositiveNumber(Text);
    if (!seconds || *seconds > kMostSeconds || *seconds < 0.001)
        throw Exception("Die Einstellung '" + Shown +
                        "' ist keine Zeitgrenze: erwartet werden Sekunden (mit '.' als Dezimaltrennzeichen) "
                        "zwischen 0.001 und 86400");
    // Seconds are rounded to whole milliseconds: 2.5 gives 2500.
    return std::chrono::milliseconds(static_cast<int64_t>(*seconds * 1000 + 0.5));
}

} // namespace

TGPConnectionBounds ReadConnectionBounds(const VARIANT& Connect) {
    TGPConnectionBounds bounds;
    // This text stays as the setting name when the variable is unset or empty.
    bounds.MemorySetting = std::string("the default; ") + cGPMemoryLimitVariable + " sets another";
    if (const char* memory = std::getenv(cGPMemoryLimitVariable); memory && *memory) {
        const std::optional<double> mib = PositiveNumber(memory);
        // Only whole MiB up to kMostMiB (1048576) are taken, so "1.5" is refused.
        if (!mib || *mib != static_cast<double>(static_cast<int64_t>(*mib)) || *mib > kMostMiB)
            throw Exception(std::string("Die Einstellung '") + cGPMemoryLimitVariable + "=" + memory +
                            "' ist keine Speichergrenze: erwartet wird eine ganze Zahl von MiB größer 0");
        // For 2048 MiB: 2048 × 1024 × 1024 = 2147483648 bytes.
        bounds.MemoryBytes = static_cast<int64_t>(*mib) * 1024 * 1024;
        bounds.MemorySetting = cGPMemoryLimitVariable;
    }
    if (const char* time = std::getenv(cGPCallTimeLimitVariable); time && *time) {
        bounds.CallTime = CallTime(time, std::string(cGPCallTimeLimitVariable) + "=" + time);
        bounds.CallTimeSetting = cGPCallTimeLimitVariable;
    }
    // A Connect that is not a string keeps the environment's bounds.
    if (Connect.vt != VT_BSTR) return bounds;
    const std::string text = ole::Utf8FromBstr(Connect.bstrVal);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view item = Trimmed(rest.substr(0, end));
        // The last item, with no ';' after it, takes the rest.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Empty items, as in ";;" or after a trailing ';', are skipped.
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        const std::string name(Trimmed(item.substr(0, equals)));
        // An item without '=' is refused as well as one of another name.
        if (equals == std::string_view::npos || !rtl::SameText(name, cGPCallTimeLimitSetting))
            throw Exception("Unbekannte Einstellung einer GeoPackage-Verbindung: '" + std::string(item) +
                            "' (bekannt ist " + cGPCallTimeLimitSetting + "=<Sekunden>)");
        // The value is all text after the first '=', trimmed by PositiveNumber: "CallTimeLimit =
        // 2.5" gives 2500 ms. When the setting is repeated, the last one counts.
        bounds.CallTime = CallTime(item.substr(equals + 1), std::string(item));
        bounds.CallTimeSetting = std::string("the connection's ") + cGPCallTimeLimitSetting;
    }
    return bounds;
}

} // namespace qz
