// Stored texts become numbers and dates through the runtime's readers (settings, cells,
// files of the commands). Whatever the text, each reader gives a value or says no, and a
// value it gave writes back to a text the same reader takes to the same value: integers
// exactly, reals to their fifteen significant digits, dates and times to the second.
//
// Byte 0 chooses the format settings (Locales.h); the rest is the text.
#include "fuzz/text/Locales.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

namespace rtl = qz::rtl;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Seconds since 1970 of a date and time, its milliseconds dropped: one count for every day,
// whichever side of 1899-12-30 it lies on.
int64_t Seconds(rtl::TDateTime value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    rtl::DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    return rtl::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

using Reader = bool (*)(std::string_view, rtl::TDateTime&, const rtl::TFormatSettings&);
using Writer = std::string (*)(rtl::TDateTime, const rtl::TFormatSettings&);

void DateRoundTrip(std::string_view text, Reader read, Writer write) {
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    rtl::TDateTime value = 0;
    if (!read(text, value, fs)) return;
    Check(std::isfinite(value));
    rtl::TDateTime back = 0;
    Check(read(write(value, fs), back, fs));
    // The text is written to the second; its milliseconds may round either way.
    Check(std::llabs(Seconds(value) - Seconds(back)) <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    qz::fuzz::ChooseLocale(data[0]);
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    int64_t wide = 0;
    const bool isInt64 = rtl::TryStrToInt64(text, wide);
    if (isInt64) {
        int64_t back = 0;
        Check(rtl::TryStrToInt64(rtl::IntToStr(wide), back) && back == wide);
    }
    int32_t narrow = 0;
    if (rtl::TryStrToInt(text, narrow)) Check(isInt64 && wide == narrow);

    double real = 0;
    if (rtl::TryStrToFloat(text, real, fs) && std::isfinite(real)) {
        double back = 0;
        const bool read = rtl::TryStrToFloat(rtl::FloatToStr(real, fs), back, fs);
        // The largest reals are written rounded up to fifteen digits, beyond the doubles.
        if (std::fabs(real) <= 1.7976931348623e308) {
            Check(read);
            Check(real == back || std::fabs(real - back) <= std::fabs(real) * 1e-14);
        }
    }

    DateRoundTrip(text, rtl::TryStrToDate, rtl::DateToStr);
    DateRoundTrip(text, rtl::TryStrToTime, rtl::TimeToStr);
    DateRoundTrip(text, rtl::TryStrToDateTime, rtl::DateTimeToStr);
    return 0;
}
