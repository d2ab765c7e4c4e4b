#pragma once
// The process-wide number and date format settings. German (Austria) by default, as
// for the system's users; QZ_LOCALE overrides them at load; tests may change them.
#include <array>
#include <string>
#include <string_view>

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
    // Empty for a 24-hour clock; "AM"/"PM" where the locale has them.
    std::string TimeAMString;
    std::string TimePMString;
    // Month names from January; day names from Sunday.
    std::array<std::string, 12> ShortMonthNames{"Jän", "Feb", "Mär", "Apr", "Mai", "Jun",
                                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    std::array<std::string, 12> LongMonthNames{"Jänner",    "Februar", "März",     "April",
                                               "Mai",       "Juni",    "Juli",     "August",
                                               "September", "Oktober", "November", "Dezember"};
    std::array<std::string, 7> ShortDayNames{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    std::array<std::string, 7> LongDayNames{"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                            "Donnerstag", "Freitag", "Samstag"};
    // A two-digit year is placed in the hundred years that end this many years after the current one.
    int TwoDigitYearCenturyWindow = 50;
};

// The one process-wide instance; filled by LoadFormatSettings on first use.
TFormatSettings& FormatSettings();

// The settings of a locale named as in POSIX ("de_AT", "en_US.UTF-8", "de-DE"): de_AT,
// de_DE, de_CH, en_US, en_GB and C are known; another German or English name takes de_DE
// or en_US; anything else, and the empty name, gives the default (de_AT).
TFormatSettings FormatSettingsForLocale(std::string_view name);

// Refills the process-wide settings: the locale named by QZ_LOCALE, else the default.
void LoadFormatSettings();

} // namespace qz::rtl
