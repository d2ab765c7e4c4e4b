/*
 * Maps a POSIX-style locale name to a TFormatSettings by normalizing the name and choosing among a
 * few fixed tables, and derives the process-wide settings from the environment. QZ_LOCALE, when
 * set, decides everything; otherwise the date and time fields come from the locale POSIX would use
 * for LC_TIME, and only the two number separators from the one for LC_NUMERIC. FormatSettings()
 * builds the value on first call, and LoadFormatSettings overwrites it in place, so references
 * already handed out see the new values.
 */
#include "platform/rtl/FormatSettings.h"

#include <cstdlib>

namespace qz::rtl {

namespace {

// Lowercases ASCII letters and turns '-' into '_', so "en_US.UTF-8" and "EN-us" both become
// "en_us" and match the lowercase literals below.
std::string Canonical(std::string_view name) {
    std::string s;
    for (char c : name) {
        if (c == '.' || c == '@') break; // code set and modifier do not change the formats
        if (c == '-') c = '_';
        s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return s;
}

// Differs from the default Austrian settings only in January's names.
TFormatSettings German() {
    TFormatSettings s;
    s.ShortMonthNames[0] = "Jan";
    s.LongMonthNames[0] = "Januar";
    return s;
}

// Both variants keep the default ':' time separator; only the US variant gets AM/PM strings, so
// en_GB times keep a 24-hour clock.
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

// A name's language: the part before the territory ("de" of "de_at").
bool IsLanguage(const std::string& n, std::string_view language) {
    // The boundary check stops "de" from matching a longer language code that merely begins with
    // those two letters.
    return n.starts_with(language) && (n.size() == language.size() || n[language.size()] == '_');
}

// A locale variable as POSIX reads it: set and not empty.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The locale POSIX picks for one category.
std::string CategoryLocale(const char* category) {
    // The first variable that is set and non-empty wins, in this order.
    for (const char* name : {"LC_ALL", category, "LANG"})
        if (const char* value = Variable(name)) return value;
    return "C";
}

} // namespace

TFormatSettings FormatSettingsForLocale(std::string_view name) {
    const std::string n = Canonical(name);
    // The struct's own defaults are the de_AT settings.
    if (n == "de_at") return TFormatSettings{};
    if (n == "de_ch") {
        TFormatSettings s = German();
        s.DecimalSeparator = '.';
        s.ThousandSeparator = '\'';
        return s;
    }
    if (IsLanguage(n, "de")) return German();
    if (n == "en_gb") return English(false);
    // Also the result for "c", "posix" and the empty name.
    return English(true);
}

TFormatSettings FormatSettingsForEnvironment() {
    if (const char* name = Variable("QZ_LOCALE")) return FormatSettingsForLocale(name);
    TFormatSettings s = FormatSettingsForLocale(CategoryLocale("LC_TIME"));
    const TFormatSettings numbers = FormatSettingsForLocale(CategoryLocale("LC_NUMERIC"));
    s.DecimalSeparator = numbers.DecimalSeparator;
    s.ThousandSeparator = numbers.ThousandSeparator;
    return s;
}

TFormatSettings& FormatSettings() {
    // Built once, on the first call, from the environment.
    static TFormatSettings settings = FormatSettingsForEnvironment();
    return settings;
}

void LoadFormatSettings() {
    FormatSettings() = FormatSettingsForEnvironment();
}

} // namespace qz::rtl
