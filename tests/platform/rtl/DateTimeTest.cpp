/*
 * Checks the conversions between calendar dates, times of day and serial day numbers, where 0 is
 * 1899-12-30 and the fraction is the time of day. It also checks formatting and parsing by format
 * settings, and Now, Date and Time against the C library's local clock. At builds a value from its
 * date and time parts, and ThisYear reads the current local year, so that parse cases with a
 * missing or two-digit year match the day the test runs. ScopedLocale sets the process locale
 * variables for one test, so that overloads without a settings argument use Austrian German
 * settings.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace qz::rtl;

namespace {

const TFormatSettings kGerman = FormatSettingsForLocale("de_AT");
// Passed explicitly to the overloads that take settings, so those calls ignore whatever
// ScopedLocale has set for the process.
const TFormatSettings kEnglish = FormatSettingsForLocale("en_US");
// The process settings of a user whose locale is German (Austria).
constexpr qz::test::LocaleVariables kAustrianUser{"de_AT", nullptr, nullptr, nullptr, nullptr};
using qz::test::ScopedLocale;

// Adds the date serial to the time fraction, and EncodeTime throws EConvertError for an hour of
// 24, as tested below. Example: At(2024, 5, 19, 12) gives 45431 + 0.5 = 45431.5, since 2024-05-19
// is 80 days after 2024-02-29 (45351).
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
    return ComposeDateTime(EncodeDate(y, m, d), EncodeTime(h, n, s, z));
}

// localtime_r fills a caller-owned tm, in which tm_year counts from 1900, so 125 becomes 2025.
int ThisYear() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_year + 1900;
}

} // namespace

// 1900-01-01 is 2 and 1900-03-01 is 61, so no 1900-02-29 is counted. Years 1 and 9999 bound the
// range that round-trips.
TEST(DateTime, DayNumbersOfTheOleDate) {
    const struct {
        int y, m, d;
        double serial;
    } cases[] = {{1899, 12, 30, 0},   {1899, 12, 29, -1},   {1900, 1, 1, 2},    {1900, 3, 1, 61},
                 {2000, 1, 1, 36526}, {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        // Packing year, month and day into one number lets a single comparison report all three,
        // for example 2024-02-29 becomes 20240229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
    TDateTime t;
    // Each triple is out of range in one part: Feb 29 in a common year, month 13, April 31, year 0
    // and year 10000. TryEncodeDate reports this with false rather than an exception.
    for (auto [y, m, d] : {std::array{2023, 2, 29}, {2024, 13, 1}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}})
        EXPECT_FALSE(TryEncodeDate(y, m, d, t)) << y << "-" << m << "-" << d;
    // The throwing forms raise EConvertError for input the Try form refuses. EncodeTime refuses
    // hour 24 rather than rolling it into the next day.
    EXPECT_THROW(EncodeDate(2023, 2, 29), qz::EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), qz::EConvertError);
}

TEST(DateTime, TimeOfDayBeforeAndAfterTheEpoch) {
    int y, m, d, h, n, s, z;
    // Before 1899-12-30 the fraction still counts forward from midnight.
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    // -1.25 has whole part -1, which is 1899-12-29, and the 0.25 is taken from that day's
    // midnight, giving 06:00.
    EXPECT_EQ((std::array{y, m, d, h, n}), (std::array{1899, 12, 29, 6, 0}));
    // Composing works the other way: the time is subtracted from a negative date, so -1 and 0.25
    // give -1.25 back.
    EXPECT_DOUBLE_EQ(ComposeDateTime(-1, 0.25), -1.25);
    // The date comes from the whole part by truncation toward zero, so -0.5 is day 0 (1899-12-30)
    // at 12:00, not day -1.
    DecodeDateTime(-0.5, y, m, d, h, n, s, z);
    EXPECT_EQ((std::array{y, m, d, h}), (std::array{1899, 12, 30, 12}));
    // Decoding rounds to the millisecond, into the next day when it must.
    DecodeDateTime(At(2024, 5, 19, 23, 59, 59, 999) + 0.0006 / 86400, y, m, d, h, n, s, z);
    // 999 ms plus 0.6 ms is 999.6 ms, which rounds to 1000. The carry runs through seconds,
    // minutes and hours into 2024-05-20 00:00:00.000.
    EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{2024, 5, 20, 0, 0, 0, 0}));
    DecodeTime(At(2024, 5, 19, 14, 5, 9, 123), h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{14, 5, 9, 123}));
    // Days are numbered with Sunday as 1 and Saturday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 19)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
    // -1.5 truncates to day -1, 1899-12-29, a Friday (6). Flooring would give day -2, a Thursday.
    EXPECT_EQ(DayOfWeek(-1.5), 6);
}

// Every overload without a settings argument here reads the de_AT process settings installed by
// ScopedLocale.
TEST(DateTime, FormatsWithTheProcessSettings) {
    const ScopedLocale locale(kAustrianUser);
    // The 7 ms shows only through the z and zzz specifiers; "ss" stays at 09.
    const TDateTime v = At(2024, 5, 19, 14, 5, 9, 7);
    EXPECT_EQ(DateToStr(v), "19.05.2024");
    EXPECT_EQ(TimeToStr(v), "14:05:09");
    EXPECT_EQ(DateTimeToStr(v), "19.05.2024 14:05:09");
    // A value with no fraction prints only the date, with no 00:00:00 appended.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 5, 19)), "19.05.2024");
    // "m" after an hour means minutes. "/" and ":" print the settings' separators. Text in single
    // or double quotes is copied as it stands. am/pm and a/p switch to a 12-hour clock, in which
    // 0:30 is 12. "ddddd" and "dddddd" are the short and long date forms, "t" is the short time
    // and "c" is the date followed by the long time.
    const struct {
        const char* format;
        TDateTime value;
        const char* text;
    } cases[] = {
        {"dddd, d. mmmm yyyy", v, "Sonntag, 19. Mai 2024"},
        {"ddd d.m.yy", At(2024, 1, 5), "Fr 5.1.24"},
        {"mmm", At(2024, 1, 5), "Jän"},
        {"ddddd", v, "19.05.2024"},
        {"dddddd", v, "Sonntag, 19. Mai 2024"},
        {"hh:mm", v, "14:05"}, // minutes after an hour
        {"h:m:s.zzz", v, "14:5:9.007"},
        {"hh:nn:ss z", v, "14:05:09 7"},
        {"dd/mm/yyyy", v, "19.05.2024"}, // the settings' separators
        {"'Stand:' yyyy\"-\"mm", v, "Stand: 2024-05"},
        {"hh:nn am/pm", v, "02:05 pm"},
        {"h a/p", At(2024, 5, 19, 0, 30), "12 a"},
        {"t", v, "14:05"},
        {"c", v, "19.05.2024 14:05:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value), c.text) << c.format;
    // Explicit US settings print month first with no leading zeros, and a 12-hour time with an
    // upper-case PM.
    EXPECT_EQ(DateToStr(v, kEnglish), "5/19/2024");
    EXPECT_EQ(TimeToStr(v, kEnglish), "2:05:09 PM");
}

// Fields are read in the order and with the separator of the settings' short date form. Spaces
// around the text are skipped, and a missing year is the current year.
TEST(DateTime, ParsesDatesAndTimesByTheSettings) {
    const ScopedLocale locale(kAustrianUser);
    const struct {
        const char* text;
        TDateTime value;
    } dates[] = {
        {"19.05.2024", EncodeDate(2024, 5, 19)},  {" 1.2.2024 ", EncodeDate(2024, 2, 1)},
        {"19.5.", EncodeDate(ThisYear(), 5, 19)}, {"19.5", EncodeDate(ThisYear(), 5, 19)},
        {"1.1.0024", EncodeDate(24, 1, 1)}, // four digits: no century window
    };
    for (const auto& c : dates) EXPECT_EQ(StrToDate(c.text), c.value) << c.text;
    // Two-digit years fall within fifty years of now.
    int y, m, d;
    // Example run in 2025: "1.1.35" reads as 2035, because it lies within fifty years ahead.
    // "1.1.85" reads as 1985, because 2085 lies more than fifty years ahead. A sum such as 2095+10
    // gives the one-digit text "5".
    DecodeDate(StrToDate("1.1." + std::to_string((ThisYear() + 10) % 100)), y, m, d);
    EXPECT_EQ(y, ThisYear() + 10);
    DecodeDate(StrToDate("1.1." + std::to_string((ThisYear() + 60) % 100)), y, m, d);
    EXPECT_EQ(y, ThisYear() + 60 - 100);
    TDateTime t;
    // Refused: an empty string, Feb 31, the ISO order and separator, a single number, four parts,
    // letters, and trailing text after a valid date.
    for (const char* bad : {"", "31.02.2024", "2024-05-19", "19", "1.2.3.4", "a.b.c", "19.05.2024x"})
        EXPECT_FALSE(TryStrToDate(bad, t)) << bad;
    // Under US settings the month comes first and "/" separates.
    EXPECT_EQ(StrToDate("5/19/2024", kEnglish), EncodeDate(2024, 5, 19));

    const struct {
        const char* text;
        TDateTime value;
    } times[] = {
        {"14:05", EncodeTime(14, 5, 0, 0)},          {"14:05:09", EncodeTime(14, 5, 9, 0)},
        {"14:05:09,123", EncodeTime(14, 5, 9, 123)}, {"2:05 PM", EncodeTime(14, 5, 0, 0)},
        {"12:00 am", EncodeTime(0, 0, 0, 0)},        {"7", EncodeTime(7, 0, 0, 0)},
    };
    for (const auto& c : times) EXPECT_EQ(StrToTime(c.text), c.value) << c.text;
    // Refused: hour 25, hour 13 with PM, minute 60, "." in place of ":", and four parts.
    for (const char* bad : {"", "25:00", "13:00 PM", "14:60", "14.05", "1:2:3:4"})
        EXPECT_FALSE(TryStrToTime(bad, t)) << bad;

    EXPECT_EQ(StrToDateTime("19.05.2024 14:05:09"), At(2024, 5, 19, 14, 5, 9));
    EXPECT_EQ(StrToDateTime("19.05.2024"), EncodeDate(2024, 5, 19));
    EXPECT_EQ(StrToDateTime("5/19/2024 2:05:09 PM", kEnglish), At(2024, 5, 19, 14, 5, 9));
    const TDateTime v = At(2023, 12, 31, 23, 59, 58);
    // The round trip is exact only because v has no milliseconds, which the default text does not
    // carry.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(v)), v);
    // FAIL() is reached only if StrToDate returns instead of throwing. The message quotes the
    // rejected text.
    try {
        StrToDate("gestern");
        FAIL();
    } catch (const qz::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'gestern' ist kein gültiges Datum.");
    }
}

// The clock is read before Now, and both are compared to whole seconds, hence the tolerance of
// five seconds expressed in days (5/86400).
TEST(DateTime, NowIsTheLocalClock) {
    const std::time_t before = std::time(nullptr);
    const TDateTime now = Now();
    std::tm local{};
    localtime_r(&before, &local);
    // tm_sec can be 60 during a leap second. The clamp keeps it within 0 to 59 for At.
    const TDateTime expected = At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                  local.tm_min, std::min(local.tm_sec, 59));
    EXPECT_NEAR(now, expected, 5.0 / 86400);
    // Date carries no fraction, and Time is only the fraction, within [0, 1).
    EXPECT_EQ(Date(), std::trunc(Date()));
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}
