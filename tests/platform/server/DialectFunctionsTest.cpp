// Dates read by a pattern, as both server dialects' date functions read them.
#include "platform/server/DialectFunctions.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::server::dialect {
namespace {

TEST(DateByPattern, ReadsTheDayMonthAndYearThePatternPlaces) {
    const struct {
        const char* text;
        const char* pattern;
        const char* iso; // empty: refused
    } cases[] = {
        {"05.02.2024", "dd.MM.yyyy", "2024-02-05"},
        {"5.2.2024", "dd.MM.yyyy", "2024-02-05"},
        {"29.02.2024", "DD.MM.YYYY", "2024-02-29"},
        {"2024-09-19", "YYYY-MM-DD", "2024-09-19"},
        {"01.01.0001", "dd.MM.yyyy", "0001-01-01"},
        {"31.12.9999", "dd.mm.yyyy", "9999-12-31"},
        {"29.02.2023", "dd.MM.yyyy", ""}, // no such day
        {"29.02.1900", "dd.MM.yyyy", ""}, // a century is no leap year
        {"29.02.2000", "dd.MM.yyyy", "2000-02-29"},
        {"31.04.2024", "dd.MM.yyyy", ""},
        {"01.13.2024", "dd.MM.yyyy", ""},
        {"00.01.2024", "dd.MM.yyyy", ""},
        {"01.01.0000", "dd.MM.yyyy", ""},
        {"123.1.2024", "dd.MM.yyyy", ""}, // a run takes as many digits as letters at most
        {"1.1.24", "dd.MM.yyyy", ""},     // the year has four
        {"1.1.20245", "dd.MM.yyyy", ""},
        {"..2024", "dd.MM.yyyy", ""},
        {"1.1.2024 ", "dd.MM.yyyy", ""}, // nothing may follow
        {"+1.1.2024", "dd.MM.yyyy", ""},
        {"2024-09-19", "dd.MM.yyyy", ""},
        {"", "dd.MM.yyyy", ""},
    };
    for (const auto& c : cases) {
        std::string iso = "unchanged";
        const bool read = DateByPattern(c.text, c.pattern, iso);
        EXPECT_EQ(read, *c.iso != '\0') << c.text << " by " << c.pattern;
        EXPECT_EQ(iso, read ? c.iso : "unchanged") << c.text << " by " << c.pattern;
    }
}

} // namespace
} // namespace qz::server::dialect
