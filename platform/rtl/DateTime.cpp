/*
 * Treats TDateTime as a double whose integer part is a day number and whose fraction is the time
 * of day. Day numbers go to and from calendar dates through days since the Unix epoch shifted by
 * kUnixEpochOffset. Formatter decodes a value once and then walks a format string token by token,
 * recursing into the formats of TFormatSettings. The parsers scan plain decimal numbers with
 * ScanNumber and place them by the separators and the date order taken from the same settings.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace qz::rtl {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kUnixEpochOffset = 25569; // 1970-01-01 as a day number

// The calendar day and the millisecond of that day.
void Split(TDateTime value, int64_t& day, int64_t& msOfDay) {
    // trunc, not floor: for a negative value the day is the integer part and the fraction's
    // magnitude is the time. Example: -1.25 gives day -1 and 6 hours.
    const double whole = std::trunc(value);
    day = int64_t(whole);
    msOfDay = std::llround(std::fabs(value - whole) * double(kMSecsPerDay));
    // Rounding can reach a full day, as a fraction just below 1 does, and that full day is carried
    // into the next.
    if (msOfDay >= kMSecsPerDay) {
        msOfDay -= kMSecsPerDay;
        ++day;
    }
}

std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    // Pads with zeros to width but never cuts, so 123 at width 2 stays 123.
    if (int(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c;
}

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
    if (pos + what.size() > s.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (Lower(s[pos + i]) != Lower(what[i])) return false;
    return true;
}

class Formatter {
public:
    Formatter(TDateTime value, const TFormatSettings& fs) : fs_(fs) {
        DecodeDateTime(value, year_, month_, day_, hour_, min_, sec_, msec_);
        dayOfWeek_ = DayOfWeek(value);
        // hasTime_ lets 'c' leave out the time when the value falls exactly at midnight.
        hasTime_ = hour_ || min_ || sec_ || msec_;
    }

    void Run(std::string_view f, int depth = 0) {
        // Bounds the recursion through the date and time formats of fs_.
        if (depth > 3) return; // a format that names itself
        // Decided once for the whole format, so h shows 12-hour values anywhere in a format that
        // has an AM/PM marker.
        const bool twelve = UsesTwelveHours(f);
        bool afterHour = false;
        for (std::size_t i = 0; i < f.size();) {
            const char c = f[i];
            const char lc = Lower(c);
            std::size_t run = 1;
            while (i + run < f.size() && Lower(f[i + run]) == lc) ++run;
            if (c == '"' || c == '\'') {
                // An unterminated quote copies the rest of the format as literal text.
                const std::size_t end = f.find(c, i + 1);
                out_ += f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1);
                i = end == std::string_view::npos ? f.size() : end + 1;
                continue;
            }
            if (lc == 'a') {
                if (StartsWithNoCase(f, i, "am/pm")) {
                    // Before noon the format's own letters are echoed, keeping their case; after
                    // noon the case of the first letter picks "PM" or "pm".
                    out_ += hour_ < 12 ? f.substr(i, 2) : (f[i] == 'A' ? "PM" : "pm");
                    i += 5;
                } else if (StartsWithNoCase(f, i, "a/p")) {
                    out_ += hour_ < 12 ? f.substr(i, 1) : (f[i] == 'A' ? "P" : "p");
                    i += 3;
                } else if (StartsWithNoCase(f, i, "ampm")) {
                    out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
                    i += 4;
                } else {
                    out_ += c;
                    ++i;
                }
                continue;
            }
            bool hourToken = false;
            switch (lc) {
            case 'd':
                // A run longer than six counts as six, yet all of its letters are consumed.
                run = std::min<std::size_t>(run, 6);
                if (run <= 2)
                    out_ += Pad(day_, int(run));
                else if (run == 3)
                    out_ += fs_.ShortDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
                else if (run == 4)
                    out_ += fs_.LongDayNames[static_cast<std::size_t>(dayOfWeek_ - 1)];
                else
                    Run(run == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth + 1);
                break;
            case 'm':
                // m right after an h token means minutes. Separators and other literals continue
                // the loop without touching afterHour, so in "hh:mm" the mm still follows the
                // hour.
                if (afterHour && run <= 2)
                    out_ += Pad(min_, int(run));
                else if (run <= 2)
                    out_ += Pad(month_, int(run));
                else
                    out_ += run == 3 ? fs_.ShortMonthNames[static_cast<std::size_t>(month_ - 1)]
                                     : fs_.LongMonthNames[static_cast<std::size_t>(month_ - 1)];
                break;
            // y and yy give two digits, any longer run four.
            case 'y': out_ += run <= 2 ? Pad(year_ % 100, 2) : Pad(year_, 4); break;
            case 'h': {
                int h = hour_;
                // Example: 13 gives 1, and both 0 and 12 give 12.
                if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                out_ += Pad(h, run >= 2 ? 2 : 1);
                hourToken = true;
                break;
            }
            case 'n': out_ += Pad(min_, run >= 2 ? 2 : 1); break;
            case 's': out_ += Pad(sec_, run >= 2 ? 2 : 1); break;
            case 'z': out_ += Pad(msec_, run >= 3 ? 3 : 1); break;
            case 't': Run(run == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1); break;
            case 'c':
                // Each c is its own token, so "cc" writes the date twice.
                run = 1;
                Run(fs_.ShortDateFormat, depth + 1);
                if (hasTime_) {
                    out_ += ' ';
                    Run(fs_.LongTimeFormat, depth + 1);
                }
                break;
            case '/':
                run = 1;
                out_ += fs_.DateSeparator;
                i += 1;
                continue;
            case ':':
                run = 1;
                out_ += fs_.TimeSeparator;
                i += 1;
                continue;
            default:
                out_ += c;
                i += 1;
                continue;
            }
            // Every token but h clears afterHour; literal characters never reach this line.
            afterHour = hourToken;
            i += run;
        }
    }

    std::string Result() && { return std::move(out_); }

private:
    const TFormatSettings& fs_;
    std::string out_;
    int year_, month_, day_, hour_, min_, sec_, msec_, dayOfWeek_;
    bool hasTime_;
};

int CurrentYear() {
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// Reads an unsigned decimal number at pos (blanks around it skipped); digits gives its length.
bool ScanNumber(std::string_view s, std::size_t& pos, int& value, int& digits) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    value = 0;
    digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        // Nine digits keep value within int, and a tenth digit fails the scan.
        if (digits >= 9) return false;
        value = value * 10 + (s[pos++] - '0');
        ++digits;
    }
    while (pos < s.size() && s[pos] == ' ') ++pos;
    return digits > 0;
}

// The order of day, month and year in the short date format, as "DMY", "MDY" or "YMD".
std::string DateOrder(const TFormatSettings& fs) {
    std::string order;
    for (char c : fs.ShortDateFormat) {
        // Upper-cases letters; among all characters only d and D give 'D', and likewise for M and
        // Y.
        const char u = char(Lower(c) - 0x20);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    // A short format lacking one of the three falls back to DMY.
    return order.size() == 3 ? order : "DMY";
}

} // namespace

bool UsesTwelveHours(std::string_view f) {
    // Markers inside quotes do not count, and an unterminated quote hides everything after it.
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"' || f[i] == '\'') {
            const std::size_t end = f.find(f[i], i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
                   StartsWithNoCase(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so February with its leap day ends the year; an era is 400
    // years of 146097 days.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, from a count of days from the same point.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12; TryEncodeDate checks it before this is reached.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // Days since the Unix epoch plus kUnixEpochOffset, so the epoch itself becomes 25569.
    date = double(DaysFromCivil(year, month, day) + kUnixEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Ungültiges Argument für ein Datum");
    return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // Example: 12:00:00.000 is 43200000 ms, half of kMSecsPerDay, giving 0.5.
    time = double(((int64_t(hour) * 60 + min) * 60 + sec) * 1000 + msec) / double(kMSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Ungültiges Argument für eine Zeit");
    return t;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    const double d = std::trunc(date);
    const double t = std::fabs(time - std::trunc(time));
    // The time takes the date's sign, as Split expects: date -1 with time 0.25 gives -1.25.
    return d < 0 ? d - t : d + t;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    int64_t d, ms;
    Split(value, d, ms);
    CivilFromDays(d - kUnixEpochOffset, year, month, day);
    msec = int(ms % 1000);
    sec = int(ms / 1000 % 60);
    min = int(ms / 60000 % 60);
    // Split keeps ms below one day, so hour stays in 0..23.
    hour = int(ms / 3600000);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int h, n, s, z;
    DecodeDateTime(value, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    int y, m, d;
    DecodeDateTime(value, y, m, d, hour, min, sec, msec);
}

int DayOfWeek(TDateTime value) {
    int64_t d, ms;
    // The result is 1..7, and the double modulo keeps negative day numbers in range. Example: day
    // 0 gives 7, day 1 gives 1.
    Split(value, d, ms);
    // Day 0, 1899-12-30, was a Saturday.
    return int(((d + 6) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // A leap second's tm_sec of 60 is clamped so that EncodeTime accepts it.
    return ComposeDateTime(
        EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(ts.tv_nsec / 1000000)));
}

TDateTime Date() {
    return std::trunc(Now());
}

TDateTime Time() {
    const TDateTime n = Now();
    return n - std::trunc(n);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
    Formatter f(value, fs);
    // An empty format means "c": the date plus any time.
    f.Run(format.empty() ? std::string_view("c") : format);
    return std::move(f).Result();
}

std::string DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime("ddddd", value, fs);
}
std::string TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime("tt", value, fs);
}
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime("c", value, fs);
}

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    const std::string_view s = Trim(text);
    std::vector<std::pair<int, int>> numbers; // value, digit count
    std::size_t pos = 0;
    for (;;) {
        int v, digits;
        if (!ScanNumber(s, pos, v, digits)) return false;
        numbers.emplace_back(v, digits);
        if (pos == s.size()) break;
        // Only DateSeparator may follow a number, and a fourth number is never read.
        if (s[pos] != fs.DateSeparator || numbers.size() == 3) return false;
        ++pos;
        // A trailing separator, as in "24.12.", ends the date.
        if (Trim(s.substr(pos)).empty()) break;
    }
    // A single number is not a date.
    if (numbers.size() < 2) return false;
    std::string order = DateOrder(fs);
    int year = CurrentYear(), month = 0, day = 0;
    bool shortYear = false;
    // With two numbers they are taken as day and month in the format's order, and the year stays
    // the current one.
    if (numbers.size() == 2) order.erase(order.find('Y'), 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto [v, digits] = numbers[i];
        if (order[i] == 'D')
            day = v;
        else if (order[i] == 'M')
            month = v;
        else {
            year = v;
            shortYear = digits <= 2;
        }
    }
    if (shortYear) {
        // Example: with the current year 2040 and a window of 50 the base is 1990, so "30" becomes
        // 1930, which is below the base and turns into 2030, while "95" becomes 1995. A window of
        // 0 puts the year in the current century.
        const int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
        year += base / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && year < base) year += 100;
    }
    // Out-of-range days and months, such as 31 in a 30-day month, fail here.
    return TryEncodeDate(year, month, day, value);
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    std::string_view s = Trim(text);
    int pm = -1; // -1 no marker, 0 am, 1 pm
    const auto marker = [&](std::string_view m, int kind) {
        if (!m.empty() && s.size() >= m.size() && AnsiSameText(s.substr(s.size() - m.size()), m)) {
            s = TrimRight(s.substr(0, s.size() - m.size()));
            pm = kind;
        }
    };
    // AM is tried first, and PM only when no AM marker ended the text; empty marker strings fall
    // back to "AM" and "PM".
    marker(fs.TimeAMString.empty() ? "AM" : fs.TimeAMString, 0);
    if (pm < 0) marker(fs.TimePMString.empty() ? "PM" : fs.TimePMString, 1);
    int parts[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    int count = 0;
    for (;;) {
        int v, digits;
        if (!ScanNumber(s, pos, v, digits)) return false;
        parts[count++] = v;
        if (pos == s.size()) break;
        const char sep = s[pos];
        // The first two separators must be TimeSeparator; only after the seconds may '.' or
        // DecimalSeparator bring in milliseconds, and nothing may follow those, so at most four
        // numbers fill parts.
        if (count < 3 ? sep != fs.TimeSeparator : (count != 3 || (sep != '.' && sep != fs.DecimalSeparator)))
            return false;
        ++pos;
    }
    // Missing parts stay 0, so "9" alone is 9:00.
    int hour = parts[0];
    if (pm >= 0) {
        if (hour < 1 || hour > 12) return false;
        // Example: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13, while 0 or 13 with a marker
        // fails.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return TryEncodeTime(hour, parts[1], parts[2], parts[3], value);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    const std::string_view s = Trim(text);
    // Splits at the first blank into date and time; if that fails, the whole text is tried as a
    // date and then as a time, so "1:00 PM" parses as a time.
    const std::size_t blank = s.find(' ');
    if (blank != std::string_view::npos) {
        TDateTime d, t;
        if (TryStrToDate(s.substr(0, blank), d, fs) && TryStrToTime(s.substr(blank + 1), t, fs)) {
            value = ComposeDateTime(d, t);
            return true;
        }
    }
    return TryStrToDate(s, value, fs) || TryStrToTime(s, value, fs);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDate(text, v, fs))
        throw EConvertError("'" + std::string(text) + "' ist kein gültiges Datum.");
    return v;
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToTime(text, v, fs))
        throw EConvertError("'" + std::string(text) + "' ist keine gültige Zeit.");
    return v;
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError("'" + std::string(text) + "' ist kein gültiges Datum mit Zeit.");
    return v;
}

} // namespace qz::rtl
