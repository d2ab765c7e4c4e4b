#pragma once
// TDateTime, the OLE date: days since 1899-12-30 as a double, the fraction being the time
// of day. Before that day the whole part counts days back and the fraction still runs
// forward from midnight (-1.25 is 1899-12-29 06:00).
//
// Formatting and parsing follow the format settings, never the C locale. Format letters,
// in either case: d dd (day), ddd dddd (day name), ddddd dddddd (short, long date),
// m mm (month; minutes right after an hour), mmm mmmm (month name), yy yyyy, h hh,
// n nn (minutes), s ss, z zzz (milliseconds), t tt (short, long time), c (date and time),
// am/pm a/p ampm (12-hour clock), / and : (the settings' separators), "…" and '…' literally.
#include "platform/rtl/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::rtl {

using TDateTime = double;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d);
void CivilFromDays(int64_t z, int& y, int& m, int& d);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1..9999. The Try forms answer false for a date or time that does not exist; the
// others raise EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A date and a time of day as one value (also before 1899-12-30).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Decoding rounds to the millisecond.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The format holds a morning/afternoon designator (am/pm, a/p, ampm) outside its quoted texts.
bool UsesTwelveHours(std::string_view format);
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& fs = FormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
// The date, and the long time when the time of day is not midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// A date is one to three numbers split by the date separator, in the order of the short
// date format; a missing year is the current one and a two-digit year falls in the
// settings' century window. A time is hours, optional minutes, seconds and milliseconds
// split by the time separator (milliseconds after a "." or the decimal separator), with
// an optional AM/PM. A date and time is a date, blanks and a time; either alone will do.
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDate(std::string_view text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs = FormatSettings());

} // namespace qz::rtl
