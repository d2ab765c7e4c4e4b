/*
 * Turns GDO field values, held as VARIANTs, into CSV cells as GDAL's CSV driver writes them. A
 * column's GDO type gives a ValueKind (KindOfColumn splits the one GDO date type by the declared
 * type), KindOfValue refines that kind per value, and PlainValue formats by the refined kind.
 * CsvCell then adds quoting: integers always, texts when they hold a special character or read as
 * a number, other kinds never. Conversions go through VariantChangeType, and a value that cannot
 * become a number raises std::runtime_error through NoNumber rather than being printed as 0.
 */
#include "tools/gmhost/text/CsvText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/geometry/GeometryText.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/DateTime.h"

namespace qz::gmhost {

namespace {

std::string Printf(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// A text GDAL would read back as a number: optional blanks and sign, digits with at most
// one decimal point, an optional exponent.
bool LooksNumeric(std::string_view s) {
    // Examples: " -3.5 " and "1e5" pass; "." fails (no digit), "1e" fails (no exponent digit), and
    // "1.2.3" fails because the scan stops at the second point and text is left over.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool expDigits = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    return i == s.size();
}

// Declared ahead of its definition because NoNumber uses it to show the refused value.
std::string TextOf(const VARIANT& v);

// A value that is no value of the field's type is refused, never printed as 0.
[[noreturn]] void NoNumber(const VARIANT& v) {
    std::string shown;
    // TextOf itself throws when the value has no text; the message then names the variant type
    // number instead.
    try {
        shown = "'" + TextOf(v) + "'";
    } catch (const std::runtime_error&) {
        shown = "a value of variant type " + std::to_string(v.vt);
    }
    throw std::runtime_error(shown + " is no number");
}

long long IntegerOf(const VARIANT& v) {
    switch (v.vt) {
    // VARIANT_TRUE is -1, so a true Boolean is mapped to 1 explicitly rather than read as a
    // number.
    case VT_BOOL: return v.boolVal != VARIANT_FALSE ? 1 : 0;
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_I8: return v.llVal;
    default: {
        ole::Variant converted;
        // Any other variant type, a BSTR included, is converted to a 64-bit integer; a text such
        // as "abc" fails here and is refused.
        if (FAILED(VariantChangeType(&converted, &v, 0, VT_I8))) NoNumber(v);
        return converted.llVal;
    }
    }
}

double DoubleOf(const VARIANT& v) {
    if (v.vt == VT_R8) return v.dblVal;
    if (v.vt == VT_R4) return static_cast<double>(v.fltVal);
    ole::Variant converted;
    if (FAILED(VariantChangeType(&converted, &v, 0, VT_R8))) NoNumber(v);
    return converted.dblVal;
}

std::string TextOf(const VARIANT& v) {
    if (v.vt == VT_BSTR) return ole::Utf8FromBstr(v.bstrVal);
    ole::Variant converted;
    if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR)))
        throw std::runtime_error("a value of variant type " + std::to_string(v.vt) + " has no text");
    return ole::Utf8FromBstr(converted.bstrVal);
}

// A text as GDAL reads it from SQLite, as a C string: up to its first NUL byte (a BLOB in a
// TEXT column, or a text another writer gave one).
std::string GdalText(std::string text) {
    // Example: "ab\0cd" becomes "ab".
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

std::string HexOf(const VARIANT& v) {
    // Anything but a one-dimensional byte array falls back to its text; an empty array or one
    // whose data cannot be accessed gives "".
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return TextOf(v);
    static const char kHex[] = "0123456789ABCDEF";
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    void* data = nullptr;
    if (upper < lower || FAILED(SafeArrayAccessData(v.parray, &data))) return {};
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The loop covers upper - lower + 1 bytes, each written as two upper-case digits; bytes 0x0A
    // 0xFF give "0AFF".
    for (LONG i = 0; i <= upper - lower; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    SafeArrayUnaccessData(v.parray);
    return out;
}

// An Automation date in its parts; milliseconds rounded.
std::string DateText(const VARIANT& v, bool withTime) {
    ole::Variant converted;
    const VARIANT* d = &v;
    if (v.vt != VT_DATE) {
        // A value that does not convert to a date is written as its text.
        if (FAILED(VariantChangeType(&converted, &v, 0, VT_DATE))) return TextOf(v);
        d = &converted;
    }
    int year = 0, month = 0, day = 0, h = 0, mi = 0, sec = 0, milli = 0;
    rtl::DecodeDateTime(d->date, year, month, day, h, mi, sec, milli);
    char buf[64];
    if (!withTime) {
        // Date only, e.g. 2024/01/02.
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
        return buf;
    }
    // The fraction appears only when the milliseconds are nonzero; the "+00" suffix is always
    // written.
    if (milli != 0)
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d.%03d+00", year, month, day, h, mi, sec,
                      milli);
    else
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d+00", year, month, day, h, mi, sec);
    return buf;
}

} // namespace

// Boolean, Byte, Integer and Long map to Integer, Currency to Real, and every type not listed to
// Text.
ValueKind KindOfGdoType(int32_t gdoType) {
    using namespace gdo::GdoType;
    switch (gdoType) {
    case Boolean:
    case Byte:
    case Integer:
    case Long: return ValueKind::Integer;
    case Currency:
    case Double: return ValueKind::Real;
    case Single: return ValueKind::Single;
    case Date: return ValueKind::AnyDate;
    case LongBinary: return ValueKind::Binary;
    default: return ValueKind::Text;
    }
}

ValueKind KindOfColumn(int32_t gdoType, std::string_view declaredType) {
    const ValueKind kind = KindOfGdoType(gdoType);
    if (kind != ValueKind::AnyDate || declaredType.empty()) return kind;
    // The declared type is compared case-insensitively: "date" gives Date, any other declared text
    // gives DateTime, and an empty one leaves AnyDate for KindOfValue to decide per value.
    return rtl::AnsiSameText(declaredType, "DATE") ? ValueKind::Date : ValueKind::DateTime;
}

std::string FormatReal(double value) {
    // -0.0 compares equal to 0.0, so it also prints "0".
    if (value == 0.0) return "0"; // also -0, as GDAL writes it
    char buf[host::kRealTextSize];
    // RealText15 returns the number of characters written into buf.
    return std::string(buf, host::RealText15(buf, value));
}

std::string FormatSingle(float value) {
    // Eight digits show every float, but often as 0.34999999: fewer digits that still give
    // the same float read better, and GDAL takes them.
    const double v = static_cast<double>(value);
    if (value == 0.0f) return "0";
    std::string best = Printf("%.8g", v);
    // Noisy means a run of five 9s or five 0s after the decimal point.
    const auto noisy = [](const std::string& s) {
        const std::size_t dot = s.find('.');
        return dot != std::string::npos &&
               (s.find("99999", dot) != std::string::npos || s.find("00000", dot) != std::string::npos);
    };
    if (!noisy(best)) return best;
    // Tries 7, 6 and then 5 digits and takes the first that is not noisy and reads back as the
    // same float: 0.35f prints as 0.34999999 at 8 digits but 0.35 at 7, which strtof returns to
    // 0.35f. If none qualifies, the 8-digit text is kept.
    for (int digits = 7; digits >= 5; --digits) {
        char format[8];
        std::snprintf(format, sizeof format, "%%.%dg", digits);
        const std::string shorter = Printf(format, v);
        if (!noisy(shorter) && std::strtof(shorter.c_str(), nullptr) == value) return shorter;
    }
    return best;
}

// GDO has no 64-bit integer type: a GeoPackage INTEGER column is a Double field whose
// values still come as integers, and GDAL writes them as integers.
ValueKind KindOfValue(const VARIANT& value, ValueKind kind) {
    // An integer variant in a Real column becomes Integer, so CsvCell prints it without a fraction
    // and in quotes.
    if (kind == ValueKind::Real && (value.vt == VT_I8 || value.vt == VT_I4 || value.vt == VT_I2))
        return ValueKind::Integer;
    // Only a VT_DATE without a fractional day counts as a Date; anything else, including another
    // variant type, is a DateTime.
    if (kind == ValueKind::AnyDate)
        return value.vt == VT_DATE && value.date == std::floor(value.date) ? ValueKind::Date
                                                                           : ValueKind::DateTime;
    return kind;
}

std::string PlainValue(const VARIANT& value, ValueKind kind) {
    // Null and Empty give "" before any conversion, so they never raise.
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return {};
    switch (KindOfValue(value, kind)) {
    case ValueKind::Integer: return std::to_string(IntegerOf(value));
    case ValueKind::Real: return FormatReal(DoubleOf(value));
    case ValueKind::Single: return FormatSingle(static_cast<float>(DoubleOf(value)));
    case ValueKind::Date: return DateText(value, false);
    case ValueKind::DateTime:
    case ValueKind::AnyDate: return DateText(value, true);
    case ValueKind::Binary: return HexOf(value);
    // The text is cut at its first NUL byte, as GDAL reads it.
    case ValueKind::Text: return GdalText(TextOf(value));
    }
    // Reached only for a kind outside the enumerators listed.
    return {};
}

std::string CsvQuote(std::string_view text, bool numericAmbiguity) {
    const bool special = text.find_first_of(",;\"\t\r\n") != std::string_view::npos;
    // With numericAmbiguity on, "12" becomes "\"12\"", while "abc" is returned unchanged.
    if (!special && !(numericAmbiguity && LooksNumeric(text))) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // Each quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string CsvCell(const VARIANT& value, ValueKind kind) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) return {};
    const std::string plain = PlainValue(value, kind);
    // This yields the same kind PlainValue used. An integer 5 becomes "5" in quotes, a text goes
    // through CsvQuote with numeric ambiguity on, and reals, dates and binary stay bare.
    switch (KindOfValue(value, kind)) {
    case ValueKind::Integer: return "\"" + plain + "\"";
    case ValueKind::Text: return CsvQuote(plain, true);
    default: return plain;
    }
}

} // namespace qz::gmhost
