/*
 * Converts doubles and integers to and from text under the format settings. A double is first
 * broken into a sign, a string of 17 significant digits and a decimal exponent; rounding works on
 * that digit string, and the general, exponent and fixed layouts read digits from it, with zeros
 * beyond either end. Parsing rewrites the text into the form std::from_chars reads, turning the
 * settings' decimal separator into '.'. The Str* forms raise EConvertError with a German message,
 * and the *Def forms return the fallback.
 */
#include "platform/rtl/Numbers.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qz::rtl {

namespace {

// value = 0.digits × 10^exp; no leading or trailing zeros in digits; empty digits is zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exp = 0;
};

// Example: 123.5 prints as "1.2350000000000000e+02", giving digits "1235" and exp 3. Zero keeps
// its sign bit but has empty digits.
Decimal ToDecimal(double v) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 16);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf)); // d.dddddddddddddddde±xx
    const std::size_t e = s.find('e');
    d.digits = std::string(1, s[0]) + std::string(s.substr(2, e - 2));
    int x = 0;
    // The '+' of the exponent is skipped because from_chars does not accept a leading plus.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), x);
    d.exp = x + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps n significant digits, rounding half away from zero.
void RoundTo(Decimal& d, int n) {
    // Example: digits "1995", n 3 gives "199" and a carry; the 9s are popped and "1" becomes "2",
    // so the value is 0.2 × 10^exp. All nines, as in "999" with n 2, becomes "1" and exp rises by
    // one.
    if (n >= int(d.digits.size())) return;
    if (n < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(n)] >= '5';
    d.digits.resize(static_cast<std::size_t>(n));
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
        if (d.digits.empty()) {
            d.digits = "1";
            ++d.exp;
        } else {
            ++d.digits.back();
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// A position before the first or after the last digit reads as '0', which supplies both leading
// and padding zeros.
char DigitAt(const Decimal& d, int i) {
    return i >= 0 && i < int(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
}

// A value that rounded to zero prints without a minus, even when it was negative.
std::string Sign(const Decimal& d) {
    return d.negative && !d.digits.empty() ? "-" : "";
}

std::string Exponent(int e, bool plus, int minDigits) {
    std::string n = std::to_string(std::abs(e));
    // Example: Exponent(5, true, 3) gives "+005".
    if (int(n.size()) < minDigits) n.insert(0, static_cast<std::size_t>(minDigits) - n.size(), '0');
    return (e < 0 ? "-" : (plus ? "+" : "")) + n;
}

// Integer part (with thousands separators when sep is not 0) and exactly `decimals` decimals.
std::string Fixed(const Decimal& d, int decimals, char decimalSep, char thousandSep) {
    std::string intPart;
    if (d.exp <= 0 || d.digits.empty())
        intPart = "0";
    else
        for (int i = 0; i < d.exp; ++i) {
            // A separator goes before each digit that leaves a multiple of three digits to its
            // right: for "1234567" (exp 7) that is before the positions 1 and 4, giving
            // "1.234.567".
            if (thousandSep && i > 0 && (d.exp - i) % 3 == 0) intPart += thousandSep;
            intPart += DigitAt(d, i);
        }
    std::string s = Sign(d) + intPart;
    if (decimals > 0) {
        s += decimalSep;
        // With exp negative, the first decimals read as '0': 0.05 (digits "5", exp -1) with three
        // decimals gives "0,050".
        for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.exp + i);
    }
    return s;
}

std::string General(Decimal d, int precision, int expDigits, char sep) {
    RoundTo(d, precision);
    if (d.digits.empty()) return "0";
    // Example: 1e-6 has exp -5 and prints "1E-6", while 1e-5 (exp -4) stays fixed. The exponent
    // gets no '+' and no padding.
    if (d.exp > precision || d.exp < -4) {
        std::string s = Sign(d) + d.digits[0];
        if (d.digits.size() > 1) s += sep + d.digits.substr(1);
        return s + "E" + Exponent(d.exp - 1, false, expDigits);
    }
    // Exactly the digits past the point, so no trailing zeros are printed.
    return Fixed(d, std::max(0, int(d.digits.size()) - d.exp), sep, 0);
}

std::string Scientific(Decimal d, int precision, int expDigits, char sep) {
    RoundTo(d, precision);
    // The mantissa always shows precision digits: 1234.5 with precision 3 and digits 4 gives
    // "1,23E+0003". Zero gets the exponent 0.
    std::string s = Sign(d) + DigitAt(d, 0);
    if (precision > 1) {
        s += sep;
        for (int i = 1; i < precision; ++i) s += DigitAt(d, i);
    }
    return s + "E" + Exponent(d.digits.empty() ? 0 : d.exp - 1, true, expDigits);
}

[[noreturn]] void InvalidFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' ist kein gültiger Gleitkommawert.");
}

[[noreturn]] void InvalidInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' ist kein gültiger Integerwert.");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // 17 is the number of digits ToDecimal keeps.
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    Decimal d = ToDecimal(value);
    switch (format) {
    case TFloatFormat::ffGeneral: return General(d, precision, 0, fs.DecimalSeparator);
    case TFloatFormat::ffExponent: return Scientific(d, precision, std::min(digits, 4), fs.DecimalSeparator);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
        // An integer part longer than the precision cannot be shown in fixed form.
        if (d.exp > precision) return General(d, precision, 0, fs.DecimalSeparator);
        // Rounds at the last decimal shown. Example: 0.06 with digits 1 has exp -1, so n is 0; the
        // '6' rounds up to "1" with exp 0, and the result is "0,1".
        RoundTo(d, std::min(precision, d.exp + digits));
        return Fixed(d, digits, fs.DecimalSeparator,
                     format == TFloatFormat::ffNumber ? fs.ThousandSeparator : 0);
    }
    return {};
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
    const std::string_view s = Trim(text);
    std::string norm; // the same number in the form from_chars reads
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') norm += '-';
        ++i;
    }
    bool anyDigit = false, point = false;
    // At most one decimal separator is taken; a second one ends the scan and then fails as
    // trailing text. Thousand separators are not accepted.
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            norm += s[i];
            anyDigit = true;
        } else if (s[i] == fs.DecimalSeparator && !point) {
            norm += '.';
            point = true;
        } else {
            break;
        }
    }
    // "INF", "NAN" and a lone sign or separator fail here.
    if (!anyDigit) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
        const std::size_t start = i;
        while (i < s.size() && IsDigit(s[i])) norm += s[i++];
        if (i == start) return false;
    }
    if (i != s.size()) return false;
    double v = 0;
    const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is no number.
        const std::size_t e = norm.find('e');
        // An out-of-range value with a negative exponent, such as "1e-400", counts as zero; any
        // other is rejected.
        if (e == std::string::npos || norm[e + 1] != '-') return false;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
        return false;
    }
    value = v;
    return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
    double v;
    if (!TryStrToFloat(text, v, fs)) InvalidFloat(text);
    return v;
}

double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& fs) {
    double v;
    return TryStrToFloat(text, v, fs) ? v : fallback;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
    // Only leading blanks are removed; trailing blanks fail, because from_chars must reach the end
    // of the text.
    const std::string_view s = TrimLeft(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    // Hex comes after the sign: "-$FF" gives -255. A prefix with no digits, such as "$" or "0x",
    // fails at the next check.
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size()) return false;
    uint64_t magnitude = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    // One more is allowed for a negative number so that "-9223372036854775808" is read, and the
    // unsigned negation yields INT64_MIN.
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return false;
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
    int64_t v;
    // A value outside the 32-bit range fails instead of wrapping.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(v);
    return true;
}

int64_t StrToInt64(std::string_view text) {
    int64_t v;
    // The message quotes the text as given, blanks included.
    if (!TryStrToInt64(text, v)) InvalidInteger(text);
    return v;
}

int32_t StrToInt(std::string_view text) {
    int32_t v;
    if (!TryStrToInt(text, v)) InvalidInteger(text);
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
    int32_t v;
    return TryStrToInt(text, v) ? v : fallback;
}

} // namespace qz::rtl
