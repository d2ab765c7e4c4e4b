// Stored texts become numbers, dates and Booleans through VariantChangeType (a text column
// read into a numeric field, a setting, a cell typed by a user). Whatever the text, each
// conversion either gives a value of the type asked for or fails with a type mismatch or
// an overflow and leaves the destination as it was; and a value it gave writes back to a
// text that converts to the same value (reals to their significant digits, dates to the
// second).
//
// Byte 0 chooses the format settings (Locales.h); the rest is the text, UTF-8.
#include "fuzz/text/Locales.h"
#include "platform/ole/VariantCompare.h"
#include "platform/ole/values/Variant.h"
#include "platform/ole/values/VariantText.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using qz::ole::Variant;

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr LONG kUntouched = 0x5EED;

constexpr VARTYPE kTargets[] = {VT_I1,  VT_UI1,  VT_I2, VT_UI2, VT_I4, VT_UI4,     VT_I8,   VT_UI8,
                                VT_INT, VT_UINT, VT_R4, VT_R8,  VT_CY, VT_DECIMAL, VT_DATE, VT_BOOL};

bool NearlyEqual(double a, double b, double digits) {
    return a == b || std::fabs(a - b) <= std::fabs(a) * std::pow(10.0, 1 - digits);
}

// The value converted to text and back.
void RoundTrip(const Variant& value, VARTYPE vt) {
    Variant text;
    Check(SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)));
    Variant back;
    const HRESULT hr = VariantChangeType(&back, &text, 0, vt);
    if (hr == DISP_E_OVERFLOW) {
        // The largest reals are written rounded up to their significant digits, beyond the type.
        Check((vt == VT_R8 && std::fabs(value.dblVal) > 1.7976931348623e308) ||
              (vt == VT_R4 && std::fabs(value.fltVal) > 3.402823e38f));
        return;
    }
    Check(SUCCEEDED(hr) && back.vt == vt);
    switch (vt) {
    case VT_R8: Check(NearlyEqual(value.dblVal, back.dblVal, 15)); break;
    case VT_R4:
        Check(NearlyEqual(static_cast<double>(value.fltVal), static_cast<double>(back.fltVal), 7));
        break;
    case VT_DATE: {
        qz::ole::detail::DateParts a{}, b{};
        Check(qz::ole::detail::PartsFromDate(value.date, a) && qz::ole::detail::PartsFromDate(back.date, b));
        Check(a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
              a.minute == b.minute && a.second == b.second);
        break;
    }
    default: Check(qz::ole::CompareVariants(value, back) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    qz::fuzz::ChooseLocale(data[0]);
    const Variant source =
        Variant::FromString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    for (VARTYPE vt : kTargets) {
        Variant value = Variant::FromI4(kUntouched);
        const HRESULT hr = VariantChangeType(&value, &source, 0, vt);
        if (FAILED(hr)) {
            Check(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW);
            Check(value.vt == VT_I4 && value.lVal == kUntouched);
            continue;
        }
        Check(value.vt == vt);
        RoundTrip(value, vt);
    }
    return 0;
}
