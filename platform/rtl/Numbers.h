#pragma once
// Numbers to text and back, by the format settings and never by the C locale.
//
// Text is rounded half away from zero on the value's 17 significant decimal digits.
// Parsing takes leading and trailing blanks, a sign, digits with one decimal separator
// and an exponent (E or e); no thousands separators. A text that is not a number raises
// EConvertError.
#include "platform/rtl/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::rtl {

enum class TFloatFormat {
    ffGeneral,  // shortest of fixed and scientific, at most `precision` significant digits
    ffExponent, // d.ddd…E+xx: `precision` digits, at least `digits` exponent digits
    ffFixed,    // `digits` decimals, rounded to at most `precision` significant digits
    ffNumber,   // as ffFixed, with thousands separators
};

std::string IntToStr(int64_t value);
// General format with 15 significant digits: 0,1  1234,5  1E20  1,5E-7.
std::string FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// A precision above 17 acts as 17, the digits a double holds; digits are 0..18. A value with
// more integer digits than the precision is written in general format; NaN and infinities
// as NAN, INF, -INF.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs = FormatSettings());

double StrToFloat(std::string_view text, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& fs = FormatSettings());

// Integers: leading blanks, a sign, decimal digits or hexadecimal after "$" or "0x".
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
int32_t StrToIntDef(std::string_view text, int32_t fallback);

} // namespace qz::rtl
