/*
 * Converts single values between Automation VARIANTs and stored SQLite values (null, 64-bit
 * integer, double, text, Blob), guided by a FieldInfo whose type, size, precision and scale
 * DescribeType fills. ToVariant reads a stored value as its column's ADO type and, when the stored
 * form does not fit, delivers it as it is stored. FromVariant first reduces a VARIANT to a Plain,
 * then checks it and converts it to the column's type, raising DataConversion on any mismatch.
 * FromVariantNatural keeps the VARIANT's own kind. Dates are stored as text in the form DateToText
 * writes and DateFromText reads.
 */
#include "platform/ado/AdoValue.h"

#include "platform/ado/AdoError.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Bytes.h"
#include "platform/rtl/DateTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qz::ado {

using qz::ole::Variant;

// ---- field descriptions ---------------------------------------------------

int32_t FieldInfo::Attributes() const {
    // A Long field may defer and is never fixed; the variable-length kinds are not fixed either;
    // every other kind counts as fixed. A nullable, updatable adInteger gives 0x10 | 0x20 | 0x40 |
    // 0x4 = 0x74.
    int32_t a = 0;
    if (IsLong())
        a |= adFldLong | adFldMayDefer;
    else if (type != adVarWChar && type != adVarChar && type != adVarBinary && type != adBSTR)
        a |= adFldFixed;
    if (nullable) a |= adFldIsNullable | adFldMayBeNull;
    if (updatable) a |= adFldUpdatable;
    if (keyColumn) a |= adFldKeyColumn;
    return a;
}

FieldInfo DescribeType(DataTypeEnum type, int32_t size, int precision, int scale) {
    FieldInfo f;
    f.type = type;
    // These are the fallback size and precision per type. Text kinds, adEmpty and the object kinds
    // fall to the default case and take 255 and 255.
    struct Default {
        int32_t size;
        int precision;
    } d{0, 255};
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt: d = {1, 3}; break;
    case adSmallInt:
    case adUnsignedSmallInt: d = {2, 5}; break;
    case adInteger:
    case adUnsignedInt: d = {4, 10}; break;
    case adBigInt:
    case adUnsignedBigInt: d = {8, 19}; break;
    case adSingle: d = {4, 7}; break;
    case adDouble: d = {8, 15}; break;
    case adCurrency: d = {8, 19}; break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: d = {8, 255}; break;
    case adBoolean: d = {2, 255}; break;
    case adGUID: d = {16, 255}; break;
    case adDecimal:
    case adNumeric:
    case adVarNumeric: d = {19, 18}; break;
    case adLongVarWChar:
    case adLongVarChar: d = {536870910, 255}; break;
    case adLongVarBinary: d = {1073741823, 255}; break;
    case adVarBinary:
    case adBinary: d = {510, 255}; break;
    default: d = {255, 255}; break; // text kinds
    }
    const bool sized = type == adVarWChar || type == adWChar || type == adVarChar || type == adChar ||
                       type == adVarBinary || type == adBinary;
    // A caller's size counts only for the fixed and variable text and binary kinds, and only when
    // positive. adVarWChar with 50 keeps 50, adVarWChar with 0 takes 255, and adInteger always
    // takes 4.
    f.definedSize = (sized && size > 0) ? size : d.size;
    const bool numeric = type == adDecimal || type == adNumeric || type == adVarNumeric;
    f.precision = static_cast<uint8_t>(numeric && precision > 0 ? precision : d.precision);
    // Non-numeric kinds report a scale of 255. A numeric kind with no precision takes 18, and a
    // negative scale becomes 0, so adNumeric with precision 0 and scale -1 gives size 19,
    // precision 18 and scale 0.
    f.numericScale = static_cast<uint8_t>(numeric ? (scale >= 0 ? scale : 0) : 255);
    return f;
}

// ---- dates ----------------------------------------------------------------

namespace {

// Automation's dates run from 100-01-01 to the end of 9999-12-31.
constexpr double kOleMinDate = -657435.0;
constexpr double kOleMaxDate = 2958466.0;

// Reads exactly `count` digits.
bool Digits(std::string_view& s, int count, int& out) {
    // On failure s may already have lost some digits; every caller then gives up on the whole
    // text.
    out = 0;
    for (int n = 0; n < count; ++n) {
        if (s.empty() || s.front() < '0' || s.front() > '9') return false;
        out = out * 10 + (s.front() - '0');
        s.remove_prefix(1);
    }
    return true;
}

bool Expect(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

} // namespace

std::string DateToText(DATE date) {
    // Outside Automation's range, and for NaN, to_string writes the serial number itself with six
    // decimals, such as -700000.000000, which DateFromText does not read back.
    if (!(date > kOleMinDate && date < kOleMaxDate)) return std::to_string(date);
    int y, m, d, h, mi, s, ms;
    qz::rtl::DecodeDateTime(date, y, m, d, h, mi, s, ms);
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s);
    // Milliseconds are appended only when they are not zero, so a whole second ends at ss.
    if (ms && n > 0) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03d", ms);
    return buf;
}

bool DateFromText(std::string_view s, DATE& date) {
    int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0, milli = 0;
    // The accepted forms are YYYY-MM-DD alone, or followed by ' ' or 'T', then hh:mm, an optional
    // :ss and an optional .mmm of exactly three digits. Anything left over refuses the text.
    if (!Digits(s, 4, y) || !Expect(s, '-') || !Digits(s, 2, m) || !Expect(s, '-') || !Digits(s, 2, d))
        return false;
    if (!s.empty()) {
        if (!Expect(s, ' ') && !Expect(s, 'T')) return false;
        if (!Digits(s, 2, h) || !Expect(s, ':') || !Digits(s, 2, mi)) return false;
        // Expect consumes the separator only when it is present, so a missing :ss leaves sec at 0;
        // a ':' that is present must be followed by two digits.
        if (Expect(s, ':') && !Digits(s, 2, sec)) return false;
        if (Expect(s, '.') && !Digits(s, 3, milli)) return false;
        if (!s.empty()) return false;
    }
    DATE day = 0, time = 0;
    // Years below 100 are refused, since Automation's dates begin there. The encoders refuse an
    // impossible month, day or time such as 25:00.
    if (y < 100 || !qz::rtl::TryEncodeDate(y, m, d, day) || !qz::rtl::TryEncodeTime(h, mi, sec, milli, time))
        return false;
    date = qz::rtl::ComposeDateTime(day, time);
    return true;
}

// ---- numbers --------------------------------------------------------------

namespace {

// Only spaces are trimmed; a tab or line break around a number makes it unreadable.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A number as SQLite keeps it in text: '.' as decimal point, whatever the locale.
bool ParseDouble(std::string_view text, double& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // The sign is stripped first because from_chars does not accept '+'. The character filter
    // refuses forms from_chars would otherwise take, such as inf and nan.
    if (s.empty() || s.size() > 400 || s.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // An overflow such as 1e999 comes back as an error code. The whole text must also be consumed:
    // from 1.2.3, from_chars stops after 1.2, so the call fails.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseInt(std::string_view text, int64_t& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Text with a fraction, such as 7.5, stops at the '.', so the end check fails and StoredAsInt
    // then tries it as a double.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Automation rounds half to even when a fraction meets an integer type.
bool DoubleToInt(double d, int64_t& out) {
    if (!std::isfinite(d)) return false;
    // nearbyint follows the current rounding mode, which rounds half to even by default: 2.5 gives
    // 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);
    // The bound is 2^63. Anything at or above it cannot be an int64_t, while -2^63 itself still
    // converts.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18) return false;
    out = static_cast<int64_t>(r);
    return true;
}

bool StoredAsInt(const SqlValue& v, int64_t& out) {
    if (auto p = std::get_if<int64_t>(&v)) {
        out = *p;
        return true;
    }
    // A stored double or numeric text is rounded, so the text 12.5 yields 12. A Blob is never an
    // integer.
    if (auto p = std::get_if<double>(&v)) return DoubleToInt(*p, out);
    if (auto p = std::get_if<std::string>(&v)) {
        double d;
        if (ParseInt(*p, out)) return true;
        return ParseDouble(*p, d) && DoubleToInt(d, out);
    }
    return false;
}

bool StoredAsDouble(const SqlValue& v, double& out) {
    if (auto p = std::get_if<int64_t>(&v)) {
        out = static_cast<double>(*p);
        return true;
    }
    if (auto p = std::get_if<double>(&v)) {
        out = *p;
        return true;
    }
    if (auto p = std::get_if<std::string>(&v)) return ParseDouble(*p, out);
    return false;
}

std::string NumberText(double d) {
    char buf[64];
    // Gives the shortest text that reads back to the same double, such as 0.1 for 0.1.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, p);
}

Variant DecimalVariant(double value, int scale) {
    // value * 10^scale as a 64-bit magnitude; beyond that the Double itself.
    const double scaled = std::nearbyint(value * std::pow(10.0, scale));
    // For example, 12.34 at scale 2 gives 1234 in Lo64 with scale 2. The 1.8e19 bound stays below
    // 2^64, so the magnitude fits Lo64 and Hi32 stays 0.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 1.8e19) return Variant::FromR8(value);
    DECIMAL dec{};
    dec.scale = static_cast<BYTE>(scale);
    dec.sign = scaled < 0 ? DECIMAL_NEG : 0;
    dec.Lo64 = static_cast<ULONGLONG>(std::fabs(scaled));
    Variant v;
    VariantSetDecimal(v, dec);
    return v;
}

Variant Text(std::string_view utf8) {
    return Variant::FromString(utf8);
}

} // namespace

// ---- stored value -> VARIANT ----------------------------------------------

Variant ToVariant(const SqlValue& value, const FieldInfo& field) {
    if (IsNull(value)) return Variant::Null();
    int64_t i = 0;
    double d = 0;
    // Each case returns only when the stored value converts and fits; otherwise it breaks to the
    // fallback at the end. So 40000 stored in an adSmallInt column comes out as VT_I8 40000
    // instead of failing.
    switch (field.type) {
    case adSmallInt:
        if (StoredAsInt(value, i) && i >= INT16_MIN && i <= INT16_MAX)
            return Variant::FromI2(static_cast<SHORT>(i));
        break;
    case adInteger:
        if (StoredAsInt(value, i) && i >= INT32_MIN && i <= INT32_MAX)
            return Variant::FromI4(static_cast<LONG>(i));
        break;
    case adUnsignedTinyInt:
    case adTinyInt:
        // adTinyInt is also delivered as VT_UI1, so only 0 to 255 take this form; a negative value
        // falls back to VT_I8.
        if (StoredAsInt(value, i) && i >= 0 && i <= 255) {
            Variant v;
            v.vt = VT_UI1;
            v.bVal = static_cast<BYTE>(i);
            return v;
        }
        break;
    case adBigInt:
    case adUnsignedBigInt:
    case adUnsignedInt:
    case adUnsignedSmallInt:
        // The unsigned kinds wider than a byte, and adBigInt, all come out as VT_I8.
        if (StoredAsInt(value, i)) return Variant::FromI8(i);
        break;
    case adDouble:
        if (StoredAsDouble(value, d)) return Variant::FromR8(d);
        break;
    case adSingle:
        if (StoredAsDouble(value, d)) {
            Variant v;
            v.vt = VT_R4;
            v.fltVal = static_cast<float>(d);
            return v;
        }
        break;
    case adCurrency:
        // CY keeps the value times 10000 in an int64_t, and the 9.2e14 bound keeps that product in
        // range; for example, 1.5 becomes 15000.
        if (StoredAsDouble(value, d) && std::fabs(d) < 9.2e14) {
            Variant v;
            v.vt = VT_CY;
            v.cyVal.int64 = std::llround(d * 10000.0);
            return v;
        }
        break;
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        if (StoredAsDouble(value, d))
            return DecimalVariant(d, field.numericScale == 255 ? 0 : field.numericScale);
        break;
    case adBoolean:
        // Any integer form counts, including text such as 1. Other text is recognised only as
        // True, true, False or false.
        if (StoredAsInt(value, i)) return Variant::FromBool(i != 0);
        if (auto p = std::get_if<std::string>(&value)) {
            if (Trim(*p) == "True" || Trim(*p) == "true") return Variant::FromBool(true);
            if (Trim(*p) == "False" || Trim(*p) == "false") return Variant::FromBool(false);
        }
        break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: {
        DATE date;
        if (auto p = std::get_if<std::string>(&value); p && DateFromText(*p, date))
            return Variant::FromDate(date);
        // A text date that DateFromText cannot read is not tried as a number; it reaches the
        // fallback and is delivered as text.
        if (!std::holds_alternative<std::string>(value) && StoredAsDouble(value, d))
            return Variant::FromDate(d);
        break;
    }
    case adVarBinary:
    case adBinary:
    case adLongVarBinary:
        if (auto p = std::get_if<Blob>(&value)) return Variant::FromBytes(p->bytes.data(), p->bytes.size());
        if (auto p = std::get_if<std::string>(&value)) return Variant::FromBytes(p->data(), p->size());
        break;
    default: // text, memo and GUID
        // GUID columns land here and are delivered as text. A Blob in a text column reaches the
        // fallback and comes out as bytes.
        if (auto p = std::get_if<std::string>(&value)) return Text(*p);
        if (auto p = std::get_if<int64_t>(&value)) return Text(std::to_string(*p));
        if (auto p = std::get_if<double>(&value)) return Text(NumberText(*p));
        break;
    }
    // A value in another form than its column's: delivered as it is stored.
    if (auto p = std::get_if<int64_t>(&value)) return Variant::FromI8(*p);
    if (auto p = std::get_if<double>(&value)) return Variant::FromR8(*p);
    if (auto p = std::get_if<std::string>(&value)) return Text(*p);
    // After null, integer, double and text, Blob is the only alternative left.
    const Blob& b = std::get<Blob>(value);
    return Variant::FromBytes(b.bytes.data(), b.bytes.size());
}

// ---- VARIANT -> stored value ----------------------------------------------

namespace {

enum class Kind { Null, Int, Double, Text, Bytes, Other };

// A VARIANT reduced to what a stored value can be.
struct Plain {
    Kind kind = Kind::Other;
    int64_t i = 0;
    double d = 0;
    bool isDate = false;
    std::string text;
};

Plain Reduce(const VARIANT& in) {
    Variant v;
    Plain r;
    // VariantCopyInd follows a VT_BYREF to its value. If the copy fails, the result stays Other,
    // which FromVariant refuses.
    if (FAILED(VariantCopyInd(&v, &in))) return r;
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: r.kind = Kind::Null; break;
    case VT_I1:
        r.kind = Kind::Int;
        r.i = v.cVal;
        break;
    case VT_UI1:
        r.kind = Kind::Int;
        r.i = v.bVal;
        break;
    case VT_I2:
        r.kind = Kind::Int;
        r.i = v.iVal;
        break;
    case VT_UI2:
        r.kind = Kind::Int;
        r.i = v.uiVal;
        break;
    case VT_I4:
        r.kind = Kind::Int;
        r.i = v.lVal;
        break;
    case VT_UI4:
        r.kind = Kind::Int;
        r.i = v.ulVal;
        break;
    case VT_INT:
        r.kind = Kind::Int;
        r.i = v.intVal;
        break;
    case VT_UINT:
        r.kind = Kind::Int;
        r.i = v.uintVal;
        break;
    case VT_I8:
        r.kind = Kind::Int;
        r.i = v.llVal;
        break;
    case VT_UI8:
        // A VT_UI8 above INT64_MAX cannot be an Int, so it becomes a Double and loses precision
        // beyond 53 bits.
        if (v.ullVal <= uint64_t(INT64_MAX)) {
            r.kind = Kind::Int;
            r.i = static_cast<int64_t>(v.ullVal);
        } else {
            r.kind = Kind::Double;
            r.d = static_cast<double>(v.ullVal);
        }
        break;
    case VT_BOOL:
        r.kind = Kind::Int;
        // True becomes -1, Automation's VARIANT_TRUE, and a Boolean column stores that value.
        r.i = v.boolVal ? -1 : 0;
        break;
    case VT_R4:
        r.kind = Kind::Double;
        r.d = static_cast<double>(v.fltVal);
        break;
    case VT_R8:
        r.kind = Kind::Double;
        r.d = v.dblVal;
        break;
    case VT_DATE:
        r.kind = Kind::Double;
        r.d = v.date;
        r.isDate = true;
        break;
    case VT_CY:
        // Whole currency amounts stay integers: 20000 in cyVal means 2 and becomes Int 2, while
        // 25000 becomes Double 2.5.
        if (v.cyVal.int64 % 10000 == 0) {
            r.kind = Kind::Int;
            r.i = v.cyVal.int64 / 10000;
        } else {
            r.kind = Kind::Double;
            r.d = static_cast<double>(v.cyVal.int64) / 10000.0;
        }
        break;
    case VT_DECIMAL: {
        DECIMAL dec = VariantGetDecimal(v);
        // The 96-bit magnitude is Hi32 * 2^64 + Lo64, divided by 10^scale; any digits beyond a
        // double's precision are lost.
        double x = std::ldexp(static_cast<double>(dec.Hi32), 64) + static_cast<double>(dec.Lo64);
        x /= std::pow(10.0, dec.scale);
        r.kind = Kind::Double;
        r.d = (dec.sign & DECIMAL_NEG) ? -x : x;
        break;
    }
    case VT_BSTR:
        r.kind = Kind::Text;
        r.text = qz::ole::Utf8FromBstr(v.bstrVal);
        break;
    default:
        // Only what VariantToBytes accepts becomes Bytes, with its raw bytes kept in text;
        // everything else stays Other.
        if (qz::ole::VariantToBytes(v, r.text)) r.kind = Kind::Bytes;
        break;
    }
    return r;
}

// Every conversion failure raises DataConversion and names the field.
[[noreturn]] void Mismatch(const FieldInfo& f, const char* why) {
    RaiseAdo(errc::DataConversion, "The value does not fit the field '" + f.name + "': " + why);
}

// A caller's text read as a number the way Automation reads it: with the process
// format settings (decimal comma, thousands separators), rounding half to even.
Variant TextAs(const std::string& text, VARTYPE vt, const FieldInfo& f) {
    Variant in = Variant::FromString(text);
    Variant out;
    // An overflow is told apart from text that is not a number, so the message names the cause.
    const HRESULT hr = VariantChangeType(&out, &in, 0, vt);
    if (hr == DISP_E_OVERFLOW) Mismatch(f, "number out of range");
    if (FAILED(hr)) Mismatch(f, "not a number");
    return out;
}

int64_t ToInt(const Plain& p, const FieldInfo& f, int64_t lo, int64_t hi) {
    int64_t i = 0;
    switch (p.kind) {
    case Kind::Int: i = p.i; break;
    case Kind::Double:
        if (!DoubleToInt(p.d, i)) Mismatch(f, "number out of range");
        break;
    // Text goes through Automation's own parse to a 64-bit value and then meets the same range
    // check. For example, 200 for an adTinyInt fails because it exceeds 127.
    case Kind::Text: i = TextAs(p.text, VT_I8, f).llVal; break;
    default: Mismatch(f, "not a number");
    }
    if (i < lo || i > hi) Mismatch(f, "number out of range");
    return i;
}

double ToDouble(const Plain& p, const FieldInfo& f) {
    double d = 0;
    switch (p.kind) {
    // An integer returns at once, since it is always finite.
    case Kind::Int: return static_cast<double>(p.i);
    case Kind::Double: d = p.d; break;
    case Kind::Text: d = TextAs(p.text, VT_R8, f).dblVal; break;
    default: Mismatch(f, "not a number");
    }
    if (!std::isfinite(d)) Mismatch(f, "not a finite number");
    return d;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const unsigned char c : rtl::AsBytes(utf8)) {
        // Each lead byte starts one UTF-16 unit, and a four-byte lead adds a second. So 'a', a
        // two-byte character and a four-byte character count as 4.
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n; // a surrogate pair
    }
    return n;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as Jet hands GUIDs out.
std::string CanonicalGuid(const std::string& text, const FieldInfo& f) {
    GUID g;
    // Spaces around the text are ignored, and any form GuidFromString reads is rewritten in the
    // form above.
    if (!qz::ole::GuidFromString(std::string(Trim(text)), g)) Mismatch(f, "not a GUID");
    return qz::ole::GuidToString(g);
}

} // namespace

SqlValue FromVariant(const VARIANT& value, const FieldInfo& f) {
    const Plain p = Reduce(value);
    // Null and Empty both store null, whatever the field type.
    if (p.kind == Kind::Null) return {};
    if (p.kind == Kind::Other) Mismatch(f, "unsupported value type");
    switch (f.type) {
    case adSmallInt: return ToInt(p, f, INT16_MIN, INT16_MAX);
    case adInteger: return ToInt(p, f, INT32_MIN, INT32_MAX);
    case adTinyInt: return ToInt(p, f, INT8_MIN, INT8_MAX);
    case adUnsignedTinyInt: return ToInt(p, f, 0, UINT8_MAX);
    case adUnsignedSmallInt: return ToInt(p, f, 0, UINT16_MAX);
    case adUnsignedInt: return ToInt(p, f, 0, UINT32_MAX);
    case adBigInt:
    case adUnsignedBigInt: return ToInt(p, f, INT64_MIN, INT64_MAX);
    case adSingle: {
        double d = ToDouble(p, f);
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            Mismatch(f, "number out of range");
        // The value is checked against float's maximum, then rounded through float so the stored
        // double equals what the column holds; for example, 0.1 becomes 0.100000001490116.
        return static_cast<double>(static_cast<float>(d));
    }
    case adDouble: return ToDouble(p, f);
    case adCurrency: {
        double d = ToDouble(p, f);
        // 922337203685477 is the largest whole amount CY holds. The value is rounded to four
        // decimals, so 1.23456 becomes 1.2346.
        if (std::fabs(d) >= 922337203685477.0) Mismatch(f, "number out of range");
        return std::nearbyint(d * 10000.0) / 10000.0;
    }
    case adDecimal:
    case adNumeric:
    case adVarNumeric: {
        // Integers are stored exactly. Other numbers are rounded to the column's scale, so 3.14159
        // at scale 2 is stored as 3.14.
        if (p.kind == Kind::Int) return p.i;
        double d = ToDouble(p, f);
        const int scale = f.numericScale == 255 ? 0 : f.numericScale;
        return std::nearbyint(d * std::pow(10.0, scale)) / std::pow(10.0, scale);
    }
    case adBoolean:
        if (p.kind == Kind::Text) {
            std::string_view t = Trim(p.text);
            if (t == "True" || t == "true" || t == "TRUE") return int64_t(-1);
            if (t == "False" || t == "false" || t == "FALSE") return int64_t(0);
        }
        // Any other value counts by its number. Text such as 0 goes through Automation's parse,
        // and text that is not a number raises "not a number".
        return int64_t(ToDouble(p, f) != 0 ? -1 : 0);
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: {
        DATE date = 0;
        if (p.kind == Kind::Text) {
            // Text tries the fixed form first, then TryStrToDateTime. Only numeric dates are
            // range-checked here. Either way, the value is stored as DateToText text.
            if (!DateFromText(p.text, date) && !qz::rtl::TryStrToDateTime(p.text, date))
                Mismatch(f, "not a date");
        } else {
            date = ToDouble(p, f);
            if (!(date > kOleMinDate && date < kOleMaxDate)) Mismatch(f, "date out of range");
        }
        return DateToText(date);
    }
    case adVarBinary:
    case adBinary:
    case adLongVarBinary:
        if (p.kind != Kind::Bytes) Mismatch(f, "not a byte array");
        // adLongVarBinary has no limit; the other binary kinds refuse more bytes than definedSize.
        if (f.type != adLongVarBinary && p.text.size() > static_cast<std::size_t>(f.definedSize))
            Mismatch(f, "too many bytes");
        return Blob{p.text};
    case adGUID:
        // Only text is read as a GUID. It is stored in canonical form, so the same GUID written
        // two ways is stored as one text.
        if (p.kind != Kind::Text) Mismatch(f, "not a GUID");
        return CanonicalGuid(p.text, f);
    default: { // text and memo
        std::string text = p.text;
        if (p.kind == Kind::Bytes) Mismatch(f, "not a text");
        if (p.kind != Kind::Text) { // numbers, dates and Booleans written as Automation writes them
            Variant in, out;
            // The original VARIANT is converted, not the Plain, so a date prints as a date and a
            // Boolean as Automation writes it, not as a number.
            VariantCopyInd(&in, &value);
            if (FAILED(VariantChangeType(&out, &in, 0, VT_BSTR))) Mismatch(f, "not a text");
            text = qz::ole::Utf8FromBstr(out.bstrVal);
        }
        // Length is counted in UTF-16 units; with a definedSize of 10, eleven ASCII characters
        // fail.
        if (!f.IsLong() && Utf16Length(text) > static_cast<std::size_t>(f.definedSize))
            Mismatch(f, "text too long");
        return text;
    }
    }
}

SqlValue FromVariantNatural(const VARIANT& value) {
    const Plain p = Reduce(value);
    switch (p.kind) {
    case Kind::Null: return {};
    case Kind::Int: return p.i;
    case Kind::Double: return p.isDate ? SqlValue(DateToText(p.d)) : SqlValue(p.d);
    case Kind::Text: return p.text;
    case Kind::Bytes: return Blob{p.text};
    // Other covers a failed copy and any type Reduce does not handle.
    default: RaiseAdo(errc::DataConversion, "A parameter value of an unsupported type");
    }
}

} // namespace qz::ado
