#pragma once
// Numbers and dates as text, read and written with the process format settings
// (decimal and thousands separators, date and time formats), never with the C locale.
#include "platform/ole/values/ScaledNumber.h"
#include "platform/rtl/FormatSettings.h"

#include <string>
#include <string_view>

namespace qz::ole::detail {

struct ParsedNumber {
    bool exact = false; // `number` holds the value exactly (at most 29 digits, scale 0..28)
    ScaledNumber number;
    double real = 0; // always set: the nearest double
};

// Surrounding blanks, a sign, digits with thousands separators between groups of three (after
// a first group of one to three digits that does not begin with 0; an apostrophe separator may
// be typed as U+2019 too), one decimal separator and an exponent ("E", "e", "D" or "d"). False
// on anything else.
bool ParseNumber(std::string_view text, const rtl::TFormatSettings& fs, ParsedNumber& out);

// A date in the order of the short date format (or year first when the first field has
// four digits), a time (hours, minutes, optional seconds, and the settings' morning or
// afternoon text for hours from 1 to 12), or both separated by blanks.
bool ParseDate(std::string_view text, const rtl::TFormatSettings& fs, DATE& out);

// Up to `significantDigits` digits; an exponent ("1E+20") where %G would use one.
std::string FormatDouble(double v, int significantDigits, const rtl::TFormatSettings& fs);
std::string FormatScaled(const ScaledNumber& n, const rtl::TFormatSettings& fs);
// Short date, long time (hours from 1 to 12 when the format has a morning/afternoon designator);
// only the time when the day is 1899-12-30, only the date when the time is 0.
// False when the value lies outside the years 100..9999.
bool FormatDate(DATE d, const rtl::TFormatSettings& fs, std::string& out);

// The calendar behind DATE: days since 1899-12-30, the time as a fraction whose sign
// does not follow the day (-1.25 is 1899-12-29 06:00).
// Dates lie strictly between these: 0100-01-01 00:00 up to 9999-12-31 23:59:59.
constexpr DATE kDateBelow = -657435.0;
constexpr DATE kDateAbove = 2958466.0;
inline bool IsValidDate(DATE d) {
    return d > kDateBelow && d < kDateAbove;
}
bool DateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& out);
struct DateParts {
    int year, month, day, hour, minute, second;
};
bool PartsFromDate(DATE d, DateParts& out); // rounded to the second

} // namespace qz::ole::detail
