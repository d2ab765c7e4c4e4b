#pragma once
// The process-wide number and date format settings. German (Austria) by default, as
// for the system's users; QZ_LOCALE overrides them at load; tests may change them.
#include <string>

namespace qz::rtl {

struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '.';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "dd.MM.yyyy";
    std::string LongDateFormat = "dddd, d. MMMM yyyy";
    std::string ShortTimeFormat = "hh:mm";
    std::string LongTimeFormat = "hh:mm:ss";
};

// The one process-wide instance.
TFormatSettings& FormatSettings();

} // namespace qz::rtl
