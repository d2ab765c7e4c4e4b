#include "platform/rtl/FormatSettings.h"

#include <cstdlib>

namespace qz::rtl {

namespace {

std::string Canonical(std::string_view name) {
    std::string s;
    for (char c : name) {
        if (c == '.' || c == '@') break; // code set and modifier do not change the formats
        if (c == '-') c = '_';
        s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return s;
}

TFormatSettings German() {
    TFormatSettings s;
    s.ShortMonthNames[0] = "Jan";
    s.LongMonthNames[0] = "Januar";
    return s;
}

TFormatSettings English(bool us) {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    if (us) {
        s.DateSeparator = '/';
        s.ShortDateFormat = "M/d/yyyy";
        s.LongDateFormat = "dddd, MMMM d, yyyy";
        s.ShortTimeFormat = "h:mm AMPM";
        s.LongTimeFormat = "h:mm:ss AMPM";
        s.TimeAMString = "AM";
        s.TimePMString = "PM";
    } else {
        s.DateSeparator = '/';
        s.ShortDateFormat = "dd/MM/yyyy";
        s.LongDateFormat = "dd MMMM yyyy";
        s.ShortTimeFormat = "HH:mm";
        s.LongTimeFormat = "HH:mm:ss";
    }
    return s;
}

} // namespace

TFormatSettings FormatSettingsForLocale(std::string_view name) {
    const std::string n = Canonical(name);
    if (n == "de_de" || (n.starts_with("de") && n != "de_at" && n != "de_ch")) return German();
    if (n == "de_ch") {
        TFormatSettings s = German();
        s.DecimalSeparator = '.';
        s.ThousandSeparator = '\'';
        return s;
    }
    if (n == "en_gb") return English(false);
    if (n == "c" || n == "posix" || n.starts_with("en")) return English(true);
    return TFormatSettings{};
}

TFormatSettings& FormatSettings() {
    static TFormatSettings settings = [] {
        const char* name = std::getenv("QZ_LOCALE");
        return FormatSettingsForLocale(name ? name : "");
    }();
    return settings;
}

void LoadFormatSettings() {
    const char* name = std::getenv("QZ_LOCALE");
    FormatSettings() = FormatSettingsForLocale(name ? name : "");
}

} // namespace qz::rtl
