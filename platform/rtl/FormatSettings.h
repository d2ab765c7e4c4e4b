#pragma once
// The process-wide number and date format settings, taken at load from the user's locale
// (QZ_LOCALE, else the POSIX locale variables); tests may change them.
#include <array>
#include <string>
#include <string_view>

namespace qz::rtl {

// A value built without a locale holds the German (Austria) settings.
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
// or en_US; C, POSIX, anything else and the empty name take en_US, a point as decimal
// separator, so that no text is read with a separator its writer did not mean.
TFormatSettings FormatSettingsForLocale(std::string_view name);

// The settings of the user's locale: the one QZ_LOCALE names when it is set; else, as POSIX
// picks a locale category, LC_ALL, then LC_NUMERIC (the separators of numbers) or LC_TIME
// (everything else), then LANG; C when none is set. An empty variable counts as unset.
TFormatSettings FormatSettingsForEnvironment();

// Refills the process-wide settings from the environment.
void LoadFormatSettings();

} // namespace qz::rtl
