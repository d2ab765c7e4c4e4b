#include "platform/dac/values/DateText.h"

#include "platform/rtl/DateTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qz::dac {
namespace {

constexpr int64_t kOleEpochFromUnix = -25569; // 1899-12-30 in days since 1970-01-01
constexpr int64_t kMsPerDay = 86400000;

bool Digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// "HH:MM[:SS[.fff]]" from pos to the end, then, where Zone, what names the zone: "Z", or an
// offset from UTC "+hh", "+hh:mm" or "+hhmm" (or "-"), given in Offset (minutes east of UTC).
bool ParseTime(std::string_view s, std::size_t pos, int64_t& ms, bool Zone, int& Offset) {
    int h = 0, mi = 0, sec = 0, frac = 0;
    if (!Digits(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !Digits(s, pos + 3, 2, mi))
        return false;
    pos += 5;
    if (pos < s.size() && s[pos] == ':') {
        if (!Digits(s, pos + 1, 2, sec)) return false;
        pos += 3;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            int scale = 100;
            std::size_t start = pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                if (scale > 0) frac += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start) return false;
        }
    }
    Offset = 0;
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (Zone && pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!Digits(s, pos + 1, 2, oh)) return false;
        pos += 3;
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (pos < s.size()) {
            if (!Digits(s, pos, 2, om)) return false;
            pos += 2;
        }
        if (oh > 23 || om > 59) return false;
        Offset = sign * (oh * 60 + om);
    }
    if (pos != s.size() || h > 23 || mi > 59 || sec > 60) return false;
    ms = ((h * 60LL + mi) * 60 + sec) * 1000 + frac;
    return true;
}

double ToOle(int64_t days, int64_t ms) {
    // A leap second (23:59:60) ends in the next day, on either side of the epoch.
    days += ms / kMsPerDay;
    ms %= kMsPerDay;
    // Before the epoch the time of day still counts forwards, away from zero.
    const double frac = static_cast<double>(ms) / kMsPerDay;
    const double d = static_cast<double>(days);
    return days >= 0 ? d + frac : d - frac;
}

} // namespace

bool ParseDateText(std::string_view s, double& oleDate) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int64_t ms = 0;
    int offset = 0;
    if (s.size() >= 5 && s[2] == ':') {
        // A time of day alone names no instant: no offset.
        if (!ParseTime(s, 0, ms, false, offset)) return false;
        oleDate = ToOle(0, ms);
        return true;
    }
    int y = 0, m = 0, d = 0;
    if (!Digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, m) || s[7] != '-' ||
        !Digits(s, 8, 2, d))
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    if (s.size() > 10) {
        if ((s[10] != 'T' && s[10] != ' ') || !ParseTime(s, 11, ms, true, offset)) return false;
    }
    int64_t days = rtl::DaysFromCivil(y, m, d) - kOleEpochFromUnix;
    // A time with an offset names an instant, which the store's dates hold in UTC.
    if (offset != 0) {
        const int64_t total = days * kMsPerDay + ms - offset * 60000LL;
        days = total >= 0 ? total / kMsPerDay : -((-total + kMsPerDay - 1) / kMsPerDay);
        ms = total - days * kMsPerDay;
        if (days < rtl::DaysFromCivil(0, 1, 1) - kOleEpochFromUnix) return false;
    }
    // A leap second on the last day of year 9999 ends beyond the dates this form can write.
    if (days + ms / kMsPerDay > rtl::DaysFromCivil(9999, 12, 31) - kOleEpochFromUnix) return false;
    oleDate = ToOle(days, ms);
    return true;
}

std::string FormatDateText(double oleDate, FieldKind kind) {
    if (!std::isfinite(oleDate)) return {};
    double dayPart = std::trunc(oleDate);
    int64_t ms = std::llround(std::fabs(oleDate - dayPart) * kMsPerDay);
    int64_t days = static_cast<int64_t>(dayPart);
    if (ms >= kMsPerDay) { // rounding reached midnight
        ms -= kMsPerDay;
        days += oleDate >= 0 ? 1 : -1;
    }
    int y = 0, m = 0, d = 0;
    rtl::CivilFromDays(days + kOleEpochFromUnix, y, m, d);
    const int hh = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60);
    const int ss = static_cast<int>(ms / 1000 % 60), fff = static_cast<int>(ms % 1000);
    char buf[64];
    switch (kind) {
    case FieldKind::Date:
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
        break;
    case FieldKind::Time:
        if (fff)
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", hh, mi, ss, fff);
        else
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mi, ss);
        break;
    default:
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<long long>(y), m,
                      d, hh, mi, ss, fff);
        break;
    }
    return buf;
}

} // namespace qz::dac
