#include "platform/rtl/FormatSettings.h"

#include "SettingsGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qz::rtl;

TEST(FormatSettings, LocalesByName) {
    const struct {
        const char* name;
        char decimal, thousand, date;
        const char* shortDate;
        const char* january;
    } cases[] = {
        {"", ',', '.', '.', "dd.MM.yyyy", "Jänner"},
        {"de_AT", ',', '.', '.', "dd.MM.yyyy", "Jänner"},
        {"de_DE.UTF-8", ',', '.', '.', "dd.MM.yyyy", "Januar"},
        {"de-LU", ',', '.', '.', "dd.MM.yyyy", "Januar"},
        {"de_CH", '.', '\'', '.', "dd.MM.yyyy", "Januar"},
        {"EN_us", '.', ',', '/', "M/d/yyyy", "January"},
        {"en_GB", '.', ',', '/', "dd/MM/yyyy", "January"},
        {"C", '.', ',', '/', "M/d/yyyy", "January"},
        {"xx_YY", ',', '.', '.', "dd.MM.yyyy", "Jänner"},
    };
    for (const auto& c : cases) {
        const TFormatSettings s = FormatSettingsForLocale(c.name);
        EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.name;
        EXPECT_EQ(s.ThousandSeparator, c.thousand) << c.name;
        EXPECT_EQ(s.DateSeparator, c.date) << c.name;
        EXPECT_EQ(s.ShortDateFormat, c.shortDate) << c.name;
        EXPECT_EQ(s.LongMonthNames[0], c.january) << c.name;
    }
}

TEST(FormatSettings, QzLocaleOverridesTheDefault) {
    SettingsGuard guard;
    const char* old = std::getenv("QZ_LOCALE");
    const std::string saved = old ? old : "";
    setenv("QZ_LOCALE", "en_US", 1);
    LoadFormatSettings();
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    unsetenv("QZ_LOCALE");
    LoadFormatSettings();
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    if (old) setenv("QZ_LOCALE", saved.c_str(), 1);
}
