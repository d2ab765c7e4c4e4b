#include "platform/ole/values/VariantText.h"

#include "platform/rtl/DateTime.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace qz::ole::detail {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

using rtl::CivilFromDays;
using rtl::DaysFromCivil;
using rtl::DaysInMonth;

const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// Splits "12.05.2024" into its numbers at any of the given separators; false on other
// characters, an empty field or a field longer than four digits.
bool SplitNumbers(std::string_view s, std::string_view separators, std::vector<int>& values,
                  std::vector<int>& widths) {
    values.clear();
    widths.clear();
    std::size_t i = 0;
    while (true) {
        std::size_t start = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        if (i == start || i - start > 4) return false;
        int v = 0;
        std::from_chars(s.data() + start, s.data() + i, v);
        values.push_back(v);
        widths.push_back(int(i - start));
        if (i == s.size()) return true;
        if (separators.find(s[i]) == std::string_view::npos) return false;
        ++i;
    }
}

// The order of day, month and year in a date format, as three indices into d/M/y fields.
std::array<char, 3> FieldOrder(const std::string& format) {
    std::array<char, 3> order{'d', 'M', 'y'};
    int n = 0;
    std::string seen;
    for (char c : format) {
        const char k = (c == 'D') ? 'd' : (c == 'm') ? 'M' : (c == 'Y') ? 'y' : c;
        if ((k == 'd' || k == 'M' || k == 'y') && seen.find(k) == std::string::npos) {
            seen += k;
            if (n < 3) order[std::size_t(n++)] = k;
        }
    }
    return n == 3 ? order : std::array<char, 3>{'d', 'M', 'y'};
}

bool ParseDatePart(std::string_view s, const rtl::TFormatSettings& fs, int& y, int& m, int& d) {
    std::vector<int> v, w;
    const char seps[] = {fs.DateSeparator, '.', '/', '-', '\0'};
    if (!SplitNumbers(s, seps, v, w) || v.size() != 3) return false;
    if (w[0] == 4) { // year first, as in 2024-05-12
        y = v[0], m = v[1], d = v[2];
    } else {
        const auto order = FieldOrder(fs.ShortDateFormat);
        for (std::size_t i = 0; i < 3; ++i) {
            if (order[i] == 'd')
                d = v[i];
            else if (order[i] == 'M')
                m = v[i];
            else
                y = v[i];
        }
        const std::size_t yi = order[0] == 'y' ? 0 : order[1] == 'y' ? 1 : 2;
        if (w[yi] <= 2)
            y += y < 30 ? 2000 : 1900; // two-digit years fall into 1930..2029
        else if (w[yi] == 3)
            return false;
    }
    return m >= 1 && m <= 12 && d >= 1 && y >= 100 && y <= 9999 && d <= DaysInMonth(y, m);
}

bool ParseTimePart(std::string_view s, const rtl::TFormatSettings& fs, int& h, int& n, int& sec) {
    std::vector<int> v, w;
    const char seps[] = {fs.TimeSeparator, ':', '\0'};
    if (!SplitNumbers(s, seps, v, w) || v.size() < 2 || v.size() > 3) return false;
    h = v[0], n = v[1], sec = v.size() == 3 ? v[2] : 0;
    return h < 24 && n < 60 && sec < 60;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view what) {
    if (pos + what.size() > s.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (Lower(s[pos + i]) != Lower(what[i])) return false;
    return true;
}

// The texts of the settings for the morning and the afternoon ("AM", "PM" when they have none).
std::string_view AmText(const rtl::TFormatSettings& fs) {
    if (fs.TimeAMString.empty()) return "AM";
    return fs.TimeAMString;
}
std::string_view PmText(const rtl::TFormatSettings& fs) {
    if (fs.TimePMString.empty()) return "PM";
    return fs.TimePMString;
}

// A time may end in the morning's or the afternoon's text, in any letter case, which makes its
// hours count from 1 to 12: -1 for none, 0 morning, 1 afternoon; the text and the blanks before
// it are taken off `s`.
int TakeDesignator(std::string_view& s, const rtl::TFormatSettings& fs) {
    for (int pm = 0; pm < 2; ++pm) {
        const std::string_view d = pm ? PmText(fs) : AmText(fs);
        if (s.size() > d.size() && StartsWithNoCase(s, s.size() - d.size(), d)) {
            s = Trim(s.substr(0, s.size() - d.size()));
            return pm;
        }
    }
    return -1;
}

bool LooksLikeTime(std::string_view s, const rtl::TFormatSettings& fs) {
    return s.find(fs.TimeSeparator) != std::string_view::npos || s.find(':') != std::string_view::npos;
}

// Applies a date or time format: runs of d, M, y, h, m, s become numbers, '/' and ':'
// the separators of the settings, quoted text is copied, everything else literally. A
// designator ("AMPM" for the settings' texts, "AM/PM" and "A/P" in the letter case written)
// makes the hours count from 1 to 12.
std::string ApplyFormat(const std::string& format, const DateParts& p, const rtl::TFormatSettings& fs) {
    std::string out;
    const auto number = [&](int v, int width) {
        std::string t = std::to_string(v);
        if (int(t.size()) < width) t.insert(0, std::size_t(width) - t.size(), '0');
        out += t;
    };
    const bool twelve = rtl::UsesTwelveHours(format);
    const bool afternoon = p.hour >= 12;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (StartsWithNoCase(format, i, "ampm")) {
            out += afternoon ? PmText(fs) : AmText(fs);
            i += 4;
            continue;
        }
        if (StartsWithNoCase(format, i, "am/pm")) {
            out += afternoon ? (c == 'A' ? "PM" : "pm") : format.substr(i, 2);
            i += 5;
            continue;
        }
        if (StartsWithNoCase(format, i, "a/p")) {
            out += afternoon ? (c == 'A' ? "P" : "p") : format.substr(i, 1);
            i += 3;
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
        case 'd': number(p.day, run >= 2 ? 2 : 1); break;
        case 'M': number(p.month, run >= 2 ? 2 : 1); break;
        case 'y': run <= 2 ? number(p.year % 100, 2) : number(p.year, 4); break;
        case 'h':
        case 'H': number(twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour, run >= 2 ? 2 : 1); break;
        case 'm':
        case 'n': number(p.minute, run >= 2 ? 2 : 1); break;
        case 's': number(p.second, run >= 2 ? 2 : 1); break;
        case '/': out.append(run, fs.DateSeparator); break;
        case ':': out.append(run, fs.TimeSeparator); break;
        case '\'':
        case '"': {
            const std::size_t end = format.find(c, i + 1);
            out += format.substr(i + 1, (end == std::string::npos ? format.size() : end) - i - 1);
            i = end == std::string::npos ? format.size() : end + 1;
            continue;
        }
        default: out.append(run, c); break;
        }
        i += run;
    }
    return out;
}

// The length of the thousands separator at s[i], 0 when none stands there. Where the settings
// group with an apostrophe, the typographic one (U+2019) counts as well: a number copied from a
// word processor or a web page carries that one.
std::size_t ThousandSeparatorAt(std::string_view s, std::size_t i, const rtl::TFormatSettings& fs) {
    if (s[i] == fs.ThousandSeparator) return 1;
    if (fs.ThousandSeparator == '\'' && s.substr(i, 3) == "\xE2\x80\x99") return 3;
    return 0;
}

} // namespace

bool ParseNumber(std::string_view text, const rtl::TFormatSettings& fs, ParsedNumber& out) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s = Trim(s.substr(1));
    }
    std::string digits; // significant digits, leading zeros dropped
    int fraction = 0;   // digits after the decimal separator
    bool any = false, inFraction = false;
    // Thousands separators stand only between groups of three digits after a first group of
    // one to three that does not begin with 0: a text grouped otherwise was written with other
    // settings (1.5, 1,23 or 0,001 read with the decimal separator of another locale) and is no
    // number here, not another one. Only a number of a thousand or more is grouped, so a first
    // group of 0 (or 0 in front of its digits) is never one.
    int leading = 0;  // integer digits before the first thousands separator
    int grouped = -1; // integer digits since the last one; -1 while there was none
    const auto groupsWhole = [&] { return grouped < 0 || grouped == 3; };
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (IsDigit(c)) {
            any = true;
            if (!(digits.empty() && c == '0')) digits += c;
            if (inFraction)
                ++fraction;
            else
                ++(grouped < 0 ? leading : grouped);
        } else if (c == fs.DecimalSeparator && !inFraction) {
            if (!groupsWhole()) return false;
            inFraction = true;
        } else if (const std::size_t width = inFraction ? 0 : ThousandSeparatorAt(s, i, fs)) {
            if (grouped < 0 ? (leading < 1 || leading > 3 || s.front() == '0') : grouped != 3) return false;
            grouped = 0;
            i += width - 1;
        } else {
            break;
        }
    }
    if (!any || (!inFraction && !groupsWhole())) return false;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        const std::size_t start = j;
        while (j < s.size() && IsDigit(s[j])) {
            if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
            ++j;
        }
        if (j == start) return false;
        if (expNegative) exponent = -exponent;
        i = j;
    }
    if (i != s.size()) return false;

    // value = digits * 10^-(scale); zeros dropped in front do not count
    long scale = fraction - exponent;
    if (digits.empty()) scale = 0;
    std::string canonical =
        (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "e" + std::to_string(-scale);
    const auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), out.real);
    if (res.ec == std::errc::result_out_of_range) { // too large (infinite) or too small (zero)
        const double magnitude = long(digits.size()) - scale > 0 ? HUGE_VAL : 0.0;
        out.real = negative ? -magnitude : magnitude;
    }

    out.exact = false;
    if (scale < 0 && long(digits.size()) - scale <= 29) {
        digits.append(std::size_t(-scale), '0');
        scale = 0;
    }
    // Trailing fractional zeros beyond the decimal type's scale carry no value.
    while (scale > ScaledNumber::kMaxScale && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    if (scale >= 0 && scale <= ScaledNumber::kMaxScale && digits.size() <= 29) {
        ScaledNumber n;
        for (char c : digits) n.magnitude = n.magnitude * 10 + UInt128(c - '0');
        n.negative = negative && n.magnitude != 0;
        n.scale = int(scale);
        out.number = n;
        out.exact = true;
    }
    return true;
}

bool DateFromParts(int year, int month, int day, int hour, int minute, int second, DATE& out) {
    if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999 || day > DaysInMonth(year, month))
        return false;
    const double days = double(DaysFromCivil(year, month, day) - kEpoch);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    out = days >= 0 ? days + time : days - time;
    return true;
}

bool PartsFromDate(DATE d, DateParts& p) {
    if (!IsValidDate(d)) return false;
    double whole = std::trunc(d);
    long seconds = std::lround(std::fabs(d - whole) * 86400.0);
    if (seconds >= 86400) { // rounding reached the next calendar day
        seconds -= 86400;
        whole += 1;
    }
    CivilFromDays(int64_t(whole) + kEpoch, p.year, p.month, p.day);
    p.hour = int(seconds / 3600);
    p.minute = int(seconds / 60 % 60);
    p.second = int(seconds % 60);
    return p.year <= 9999;
}

bool ParseDate(std::string_view text, const rtl::TFormatSettings& fs, DATE& out) {
    std::string_view s = Trim(text);
    const int pm = TakeDesignator(s, fs);
    if (s.empty()) return false;
    std::string_view datePart, timePart;
    const std::size_t blank = s.find_first_of(" \t");
    if (blank != std::string_view::npos) {
        std::string_view a = s.substr(0, blank), b = Trim(s.substr(blank));
        if (LooksLikeTime(a, fs)) std::swap(a, b);
        datePart = a;
        timePart = b;
    } else if (LooksLikeTime(s, fs)) {
        timePart = s;
    } else {
        datePart = s;
    }
    int y = 1899, m = 12, d = 30, h = 0, n = 0, sec = 0;
    if (!datePart.empty() && !ParseDatePart(datePart, fs, y, m, d)) return false;
    if (!timePart.empty() && !ParseTimePart(timePart, fs, h, n, sec)) return false;
    if (pm >= 0) {
        if (timePart.empty() || h < 1 || h > 12) return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    return DateFromParts(y, m, d, h, n, sec, out);
}

std::string FormatDouble(double v, int significantDigits, const rtl::TFormatSettings& fs) {
    if (v == 0) return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, significantDigits);
    std::string s(buf, res.ptr);
    for (char& c : s) {
        if (c == '.')
            c = fs.DecimalSeparator;
        else if (c == 'e')
            c = 'E';
    }
    return s;
}

std::string FormatScaled(const ScaledNumber& n, const rtl::TFormatSettings& fs) {
    std::string s = n.ToText();
    for (char& c : s)
        if (c == '.') c = fs.DecimalSeparator;
    return s;
}

bool FormatDate(DATE d, const rtl::TFormatSettings& fs, std::string& out) {
    DateParts p;
    if (!PartsFromDate(d, p)) return false;
    const bool hasTime = p.hour || p.minute || p.second;
    const bool hasDate = !(p.year == 1899 && p.month == 12 && p.day == 30);
    out.clear();
    if (hasDate) out = ApplyFormat(fs.ShortDateFormat, p, fs);
    if (hasTime || !hasDate) {
        if (!out.empty()) out += ' ';
        out += ApplyFormat(fs.LongTimeFormat, p, fs);
    }
    return true;
}

} // namespace qz::ole::detail
