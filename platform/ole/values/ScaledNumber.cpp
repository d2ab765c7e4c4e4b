/*
 * Carries exact decimal values between Automation's integer, currency and DECIMAL forms and
 * doubles, as a sign, a 128-bit magnitude and a power-of-ten scale. Integer, currency and DECIMAL
 * sources come in without loss, while a double is first cut to a chosen number of significant
 * digits. RoundToScale and RaiseScale move the scale down or up, and the const To* conversions
 * work from the number without changing it. Decimal rounding is half to even throughout, and
 * Normalize gives zero a single form: positive with scale 0.
 */
#include "platform/ole/values/ScaledNumber.h"

#include <charconv>
#include <cmath>

namespace qz::ole::detail {

// Loops n times; the result fits a UInt128 only up to n = 38, since 10^39 exceeds 2^128.
UInt128 PowerOfTen(int n) {
    UInt128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

ScaledNumber ScaledNumber::FromInt(int64_t v) {
    ScaledNumber n;
    n.negative = v < 0;
    // Negating in 128 bits keeps INT64_MIN exact, because its magnitude 2^63 does not fit in
    // int64_t.
    n.magnitude = v < 0 ? UInt128(0) - UInt128(Int128(v)) : UInt128(v);
    return n;
}

ScaledNumber ScaledNumber::FromUInt(uint64_t v) {
    ScaledNumber n;
    n.magnitude = v;
    return n;
}

ScaledNumber ScaledNumber::FromDecimal(const DECIMAL& d) {
    ScaledNumber n;
    n.negative = (d.sign & DECIMAL_NEG) != 0;
    // DECIMAL holds a 96-bit magnitude split into the 32-bit Hi32 and the 64-bit Lo64.
    n.magnitude = (UInt128(d.Hi32) << 64) | d.Lo64;
    n.scale = d.scale;
    return n;
}

bool ScaledNumber::FromDouble(double v, int significantDigits, ScaledNumber& out) {
    if (!std::isfinite(v)) return false;
    out = ScaledNumber{};
    if (v == 0) return true;
    // Scientific text with the wanted number of significant digits: "-d.ddddde+XX".
    char buf[64];
    // Precision counts digits after the point, hence significantDigits - 1. Example: 0.1 with 15
    // digits gives "1.00000000000000e-01", so magnitude 100000000000000, digits 15, exponent -1,
    // shift -15 and scale 15, which Normalize reduces to magnitude 1, scale 1.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significantDigits - 1);
    const char* p = buf;
    if (*p == '-') {
        out.negative = true;
        ++p;
    }
    int digits = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') continue;
        out.magnitude = out.magnitude * 10 + UInt128(*p - '0');
        ++digits;
    }
    int exponent = 0;
    // from_chars accepts a leading '-' but not '+', so a '+' after the 'e' is skipped.
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    // value = magnitude * 10^(exponent - (digits - 1))
    const int shift = exponent - (digits - 1);
    if (shift >= 0) {
        // A shift above 38, or a product past 128 bits, cannot be held, and the caller reports
        // overflow.
        if (shift > 38) return false;
        const UInt128 factor = PowerOfTen(shift);
        if (out.magnitude > (~UInt128(0)) / factor) return false;
        out.magnitude *= factor;
        out.scale = 0;
    } else {
        out.scale = -shift;
    }
    // A tiny value such as 1e-40 ends with a scale above 28 and rounds to zero here.
    out.RoundToScale(kMaxScale);
    out.Normalize();
    return true;
}

void ScaledNumber::RoundToScale(int target) {
    if (scale <= target) return;
    const int drop = scale - target;
    if (drop > 38) { // far below one unit of the target scale
        magnitude = 0;
        scale = target;
        return;
    }
    const UInt128 divisor = PowerOfTen(drop);
    UInt128 q = magnitude / divisor;
    const UInt128 r = magnitude % divisor;
    const UInt128 half = divisor / 2;
    // Half to even: with drop 1, 125 at scale 2 gives q 12 and r 5, equal to half with q even, so
    // 1.2; 135 gives 14, so 1.4.
    if (r > half || (r == half && (q & 1))) ++q;
    magnitude = q;
    scale = target;
}

bool ScaledNumber::RaiseScale(int target) {
    if (scale >= target) return true;
    const int add = target - scale;
    // 10^39 does not fit, so only zero can move that far.
    if (add > 38) return magnitude == 0 ? (scale = target, true) : false;
    const UInt128 factor = PowerOfTen(add);
    if (magnitude > (~UInt128(0)) / factor) return false;
    magnitude *= factor;
    scale = target;
    return true;
}

void ScaledNumber::Normalize() {
    // Removes one factor of ten per pass: 1.2500 (12500, scale 4) becomes 1.25 (125, scale 2).
    while (scale > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --scale;
    }
    // A zero result has one form, scale 0 and no sign, so a negative value rounded to zero is
    // stored as plain 0.
    if (magnitude == 0) {
        scale = 0;
        negative = false;
    }
}

bool ScaledNumber::ToInteger(Int128 lo, Int128 hi, Int128& out) const {
    ScaledNumber r = *this;
    if (r.scale < 0 && !r.RaiseScale(0)) return false;
    r.RoundToScale(0);
    // The limit keeps the magnitude within Int128, whose largest value is 2^127 - 1, before the
    // sign is applied.
    if (r.magnitude > (UInt128(1) << 126)) return false;
    const Int128 v = r.negative ? -Int128(r.magnitude) : Int128(r.magnitude);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

double ScaledNumber::ToDouble() const {
    // The nearest double of the value, whatever trailing zeros the scale keeps. Digits that a
    // double holds exactly, scaled by a power of ten it holds exactly, round once, in the
    // multiplication or division.
    static constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kExactPower = 22;
    // Below 2^53 the magnitude is an exact double, and powers of ten up to 1e22 are exact too, so
    // the single division or multiplication is the only rounding.
    if (magnitude < (UInt128(1) << 53) && scale >= -kExactPower && scale <= kExactPower) {
        const double digits = static_cast<double>(magnitude);
        const double v = scale >= 0 ? digits / kExactPowers[scale] : digits * kExactPowers[-scale];
        return negative ? -v : v;
    }
    // Otherwise the digits and the exponent as text, which the standard library reads to the
    // nearest double.
    char text[64];
    // Digits are written backwards, ending just before text + 40; there are at most 39 of them,
    // the length of 2^128 - 1, so they stay inside the buffer. The exponent follows from text +
    // 40, giving text such as "123e-5".
    char* p = text + 40;
    UInt128 m = magnitude;
    do {
        *--p = char('0' + int(m % 10));
        m /= 10;
    } while (m);
    char* const first = p;
    p = text + 40;
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, -scale).ptr;
    double v = 0;
    // Out of range means the exponent overflowed or underflowed a double: a negative scale means a
    // huge value, a positive one a tiny value.
    if (std::from_chars(first, p, v).ec == std::errc::result_out_of_range) v = scale < 0 ? HUGE_VAL : 0.0;
    return negative ? -v : v;
}

bool ScaledNumber::ToDecimal(DECIMAL& out) const {
    ScaledNumber r = *this;
    if (r.scale < 0 && !r.RaiseScale(0)) return false;
    // A negative scale is first raised to 0, because a DECIMAL scale cannot be negative.
    r.RoundToScale(kMaxScale);
    // Too many digits: give up fractional ones before overflowing.
    while (r.magnitude >= kDecimalLimit && r.scale > 0) r.RoundToScale(r.scale - 1);
    // Even with no fractional digit left, a magnitude of 2^96 or more does not fit the 96 bits.
    if (r.magnitude >= kDecimalLimit) return false;
    out = DECIMAL{};
    out.scale = static_cast<BYTE>(r.scale);
    // Zero is never written as negative.
    out.sign = (r.negative && r.magnitude != 0) ? DECIMAL_NEG : 0;
    out.Hi32 = static_cast<ULONG>(r.magnitude >> 64);
    out.Lo64 = static_cast<ULONGLONG>(r.magnitude);
    return true;
}

bool ScaledNumber::ToCurrency(CY& out) const {
    ScaledNumber r = *this;
    r.RoundToScale(4);
    // Rounding first and then raising leaves exactly four places: 1.23456 becomes 12346 at scale
    // 4, and 7 becomes 70000.
    if (!r.RaiseScale(4)) return false;
    r.scale = 0; // the currency's integer is the magnitude at four places
    Int128 v;
    // A currency is an int64 count of ten-thousandths, so the range check is that of int64_t.
    if (!r.ToInteger(INT64_MIN, INT64_MAX, v)) return false;
    out.int64 = static_cast<int64_t>(v);
    return true;
}

std::string ScaledNumber::ToText() const {
    ScaledNumber r = *this;
    if (r.scale < 0) r.RaiseScale(0);
    r.Normalize();
    std::string digits;
    UInt128 m = r.magnitude;
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m);
    if (r.scale > 0) {
        // Left-pads with zeros so that one digit stays before the point: 5 at scale 3 becomes
        // "0005", then "0.005".
        if (int(digits.size()) <= r.scale) digits.insert(0, std::size_t(r.scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - std::size_t(r.scale), 1, '.');
    }
    return r.negative ? "-" + digits : digits;
}

} // namespace qz::ole::detail
