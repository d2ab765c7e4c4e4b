/*
 * Checks how format settings are derived, first from a locale name and then from the locale
 * environment variables. Expected holds the four observed values, the decimal and thousand
 * separators, the short date form and January's name, and ExpectSettings compares a settings
 * object with them under a label. The environment cases run under ScopedLocale, and each compares
 * both the process settings and those derived afresh from the environment. The last test shows
 * that a nested ScopedLocale restores both the variables and the process settings, including a
 * field written directly into the process settings.
 */
#include "platform/rtl/FormatSettings.h"

#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace qz::rtl;
using qz::test::LocaleVariables;
using qz::test::ScopedLocale;

namespace {

// What a locale's settings are told by: the separators of numbers, the date form and the
// first month's name.
struct Expected {
    char decimal, thousand;
    const char* shortDate;
    const char* january;
};
// Differs from kGerman only in January's name.
constexpr Expected kAustrian{',', '.', "dd.MM.yyyy", "Jänner"};
constexpr Expected kGerman{',', '.', "dd.MM.yyyy", "Januar"};
constexpr Expected kEnglishUS{'.', ',', "M/d/yyyy", "January"};

// The label is streamed into every failure, so a table row names itself. Only the first month name
// is compared.
void ExpectSettings(const TFormatSettings& s, const Expected& e, const std::string& what) {
    EXPECT_EQ(s.DecimalSeparator, e.decimal) << what;
    EXPECT_EQ(s.ThousandSeparator, e.thousand) << what;
    EXPECT_EQ(s.ShortDateFormat, e.shortDate) << what;
    EXPECT_EQ(s.LongMonthNames[0], e.january) << what;
}

} // namespace

// "@euro" and ".UTF-8" do not affect the result. "de-LU" with a hyphen falls back to plain German.
// The language and region match regardless of case ("EN_us"). de_CH groups with an apostrophe, and
// en_GB puts the day first. C, POSIX, empty and unknown names all give the US settings. "dev_IN"
// shows that the language is matched whole, not by its first letters.
TEST(FormatSettings, LocalesByName) {
    const struct {
        const char* name;
        Expected expected;
        char date;
    } cases[] = {
        {"de_AT", kAustrian, '.'},     {"de_AT.UTF-8@euro", kAustrian, '.'},
        {"de_DE.UTF-8", kGerman, '.'}, {"de-LU", kGerman, '.'},
        {"de", kGerman, '.'},          {"de_CH", {'.', '\'', "dd.MM.yyyy", "Januar"}, '.'},
        {"EN_us", kEnglishUS, '/'},    {"en_GB", {'.', ',', "dd/MM/yyyy", "January"}, '/'},
        {"C", kEnglishUS, '/'},        {"C.UTF-8", kEnglishUS, '/'},
        {"POSIX", kEnglishUS, '/'},    {"", kEnglishUS, '/'},
        {"xx_YY", kEnglishUS, '/'},    {"dev_IN", kEnglishUS, '/'}, // a language that only begins like German
    };
    for (const auto& c : cases) {
        const TFormatSettings s = FormatSettingsForLocale(c.name);
        ExpectSettings(s, c.expected, c.name);
        EXPECT_EQ(s.DateSeparator, c.date) << c.name;
    }
}

// The variables are read as POSIX reads them for a category: LC_ALL, then the category's own,
// then LANG; QZ_LOCALE before them all; an empty one counts as unset.
TEST(FormatSettings, SettingsFollowTheUserEnvironment) {
    // A null pointer leaves a variable unset, while "" sets it empty, and the empty case at the
    // end checks that it is treated the same way.
    constexpr const char* unset = nullptr;
    const struct {
        const char* what;
        LocaleVariables variables; // QZ_LOCALE, LC_ALL, LC_NUMERIC, LC_TIME, LANG
        Expected expected;
    } cases[] = {
        {"LANG=C.UTF-8 alone", {unset, unset, unset, unset, "C.UTF-8"}, kEnglishUS},
        {"no variable at all", {unset, unset, unset, unset, unset}, kEnglishUS},
        {"LANG German", {unset, unset, unset, unset, "de_AT.UTF-8"}, kAustrian},
        {"LANG of a locale the runtime does not know",
         {unset, unset, unset, unset, "sv_SE.UTF-8"},
         kEnglishUS},
        {"LC_ALL overrides LANG", {unset, "en_US.UTF-8", unset, unset, "de_AT.UTF-8"}, kEnglishUS},
        {"LC_ALL overrides LC_NUMERIC and LC_TIME", {unset, "de_DE.UTF-8", "en_US", "en_US", "C"}, kGerman},
        {"LC_NUMERIC gives the separators when LC_ALL is unset",
         {unset, unset, "de_AT.UTF-8", unset, "C.UTF-8"},
         {',', '.', "M/d/yyyy", "January"}},
        {"LC_TIME gives the dates when LC_ALL is unset",
         {unset, unset, unset, "de_AT.UTF-8", "en_US.UTF-8"},
         {'.', ',', "dd.MM.yyyy", "Jänner"}},
        {"QZ_LOCALE before everything", {"de_AT", "en_US.UTF-8", "en_US", "en_US", "en_US"}, kAustrian},
        {"QZ_LOCALE English under a German LANG", {"en_US", unset, unset, unset, "de_AT.UTF-8"}, kEnglishUS},
        {"empty QZ_LOCALE and LC_ALL count as unset", {"", "", unset, unset, "de_DE.UTF-8"}, kGerman},
    };
    // ScopedLocale is rebuilt for each case and undone at the end of each iteration, so no case
    // sees another's variables. FormatSettings() and FormatSettingsForEnvironment() must agree.
    for (const auto& c : cases) {
        const ScopedLocale locale(c.variables);
        ExpectSettings(FormatSettings(), c.expected, c.what);
        ExpectSettings(FormatSettingsForEnvironment(), c.expected, c.what);
    }
}

// The outer scope sets QZ_LOCALE to German and LANG to C.UTF-8.
TEST(FormatSettings, ScopedLocaleRestoresTheVariablesAndTheSettings) {
    const ScopedLocale outer({"de_AT", nullptr, nullptr, nullptr, "C.UTF-8"});
    {
        const ScopedLocale inner({nullptr, nullptr, "en_US", nullptr, nullptr});
        // Inside, the separator is '.', so the outer QZ_LOCALE no longer applies; only
        // LC_NUMERIC=en_US does.
        EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
        // FormatSettings() hands back a writable reference to the process settings. The '#' must
        // vanish when the inner scope ends.
        FormatSettings().DecimalSeparator = '#';
    }
    EXPECT_STREQ(std::getenv("QZ_LOCALE"), "de_AT");
    EXPECT_EQ(std::getenv("LC_NUMERIC"), nullptr);
    // After the inner scope, the outer German settings are in force again, with ','.
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}
