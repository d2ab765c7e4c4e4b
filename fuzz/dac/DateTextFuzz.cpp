// Date texts are read from GeoPackage files written by anyone: whatever the text, it reads
// to a date or is refused; a date read writes back to the text form that reads to the same
// value to the millisecond; and a text with a date and no offset keeps that day (the next one
// only when a leap second ends it; an offset names another zone's day, read as UTC's).
#include "platform/dac/values/DateText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = Trimmed(std::string_view(reinterpret_cast<const char*>(data), size));
    double date = 0;
    if (!qz::dac::ParseDateText(text, date)) return 0;
    Check(std::isfinite(date));

    double back = 0;
    Check(qz::dac::ParseDateText(qz::dac::FormatDateText(date, qz::dac::FieldKind::DateTime), back));
    Check(std::fabs(back - date) <= 0.5 / 86400000.0 + std::fabs(date) * 1e-15);

    // A date with a time and no offset: its day is the text's own, or the next one after
    // 23:59:60.
    const bool offset = text.size() > 10 && text.find_first_of("+-", 10) != std::string_view::npos;
    if (text.size() > 10 && text[4] == '-' && !offset) {
        double day = 0;
        Check(qz::dac::ParseDateText(text.substr(0, 10), day));
        const bool leapSecond =
            text.size() >= 19 && text.substr(13, 6) == ":59:60" && text.substr(11, 2) == "23";
        const std::string read = qz::dac::FormatDateText(date, qz::dac::FieldKind::Date);
        Check(read == qz::dac::FormatDateText(day, qz::dac::FieldKind::Date) ||
              (leapSecond && read == qz::dac::FormatDateText(day + 1, qz::dac::FieldKind::Date)));
    }
    return 0;
}
