/*
 * Turns VARIANTs and filter literals into FilterValues and compares them. FromVariant maps each
 * Automation type onto Null, Int, Double, Text or Other, and a BSTR's text is viewed rather than
 * copied. Compare orders two texts by code units and routes every other pair through AsNumber,
 * which reads a text with ParseNumber. AsText and Like serve LIKE, and Fold lets both text
 * comparison and LIKE ignore case. Integers stay exact in int64 so that large values compare
 * without rounding through double.
 */
#include "platform/dac/filter/FilterValue.h"

#include "platform/ole/values/Bstr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace qz::dac {

FilterValue FilterValue::FromInt(int64_t v) {
    FilterValue r;
    r.kind_ = Kind::Int;
    r.int_ = v;
    return r;
}

FilterValue FilterValue::FromDouble(double v) {
    FilterValue r;
    r.kind_ = Kind::Double;
    r.double_ = v;
    return r;
}

FilterValue FilterValue::FromText(std::u16string text) {
    FilterValue r;
    r.kind_ = Kind::Text;
    r.owned_ = true;
    r.text_ = std::move(text);
    return r;
}

// Copies the kind and the numbers, but only views the text through Text(), so the copy must not
// outlive this value's owned text.
FilterValue FilterValue::Share() const {
    FilterValue r;
    r.kind_ = kind_;
    r.int_ = int_;
    r.double_ = double_;
    r.view_ = Text();
    return r;
}

namespace {

// The 96-bit mantissa is Hi32·2^64 + Lo64, divided by 10^scale: Lo64 12345 with scale 2 gives
// 123.45. Digits beyond a double's precision are lost.
double DecimalToDouble(const DECIMAL& d) {
    double v = std::ldexp(static_cast<double>(d.Hi32), 64) + static_cast<double>(d.Lo64);
    v /= std::pow(10.0, d.scale);
    return (d.sign & DECIMAL_NEG) ? -v : v;
}

} // namespace

FilterValue FilterValue::FromVariant(const VARIANT& v) {
    // A reference to a VARIANT is followed one level; a null pointer there reads as Null.
    if (v.vt == (VT_BYREF | VT_VARIANT)) return v.pvarVal ? FromVariant(*v.pvarVal) : FilterValue();
    if (v.vt & VT_ARRAY) {
        FilterValue r;
        r.kind_ = Kind::Other;
        return r;
    }
    // A by-reference value reads through its pointer; everything else is in place.
    const bool ref = (v.vt & VT_BYREF) != 0;
    // A by-reference VARIANT whose pointer is null reads as Null instead of being dereferenced.
    if (ref && !v.byref) return FilterValue();
    // Picks the pointee when the VARIANT is by reference, otherwise the in-place member of the
    // same type.
    auto get = [&](auto inPlace, auto* pointer) { return ref ? *pointer : inPlace; };
    switch (v.vt & VT_TYPEMASK) {
    case VT_EMPTY:
    case VT_NULL: return FilterValue();
    case VT_I1: return FromInt(get(v.cVal, v.pcVal));
    case VT_UI1: return FromInt(get(v.bVal, v.pbVal));
    case VT_I2: return FromInt(get(v.iVal, v.piVal));
    case VT_UI2: return FromInt(get(v.uiVal, v.puiVal));
    case VT_I4: return FromInt(get(v.lVal, v.plVal));
    case VT_UI4: return FromInt(get(v.ulVal, v.pulVal));
    case VT_INT: return FromInt(get(v.intVal, v.pintVal));
    case VT_UINT: return FromInt(get(v.uintVal, v.puintVal));
    case VT_I8: return FromInt(get(v.llVal, v.pllVal));
    case VT_UI8: {
        uint64_t u = get(v.ullVal, v.pullVal);
        // A value above INT64_MAX becomes a double, so it still compares but no longer exactly.
        return u <= uint64_t(INT64_MAX) ? FromInt(int64_t(u)) : FromDouble(double(u));
    }
    // Any nonzero VARIANT_BOOL is true and becomes -1, Automation's TRUE.
    case VT_BOOL: return FromInt(get(v.boolVal, v.pboolVal) ? -1 : 0);
    case VT_R4: return FromDouble(static_cast<double>(get(v.fltVal, v.pfltVal)));
    case VT_R8: return FromDouble(get(v.dblVal, v.pdblVal));
    case VT_DATE: return FromDouble(get(v.date, v.pdate));
    case VT_CY: {
        CY cy = get(v.cyVal, v.pcyVal);
        // Currency is scaled by 10000: 30000 is exactly 3 and stays an Int, while 25000 becomes
        // the Double 2.5.
        if (cy.int64 % 10000 == 0) return FromInt(cy.int64 / 10000);
        return FromDouble(static_cast<double>(cy.int64) / 10000.0);
    }
    case VT_DECIMAL: return FromDouble(DecimalToDouble(ref ? *v.pdecVal : VariantGetDecimal(v)));
    case VT_BSTR: {
        FilterValue r;
        r.kind_ = Kind::Text;
        r.view_ = qz::ole::BstrView(get(v.bstrVal, v.pbstrVal));
        return r;
    }
    default: {
        FilterValue r;
        r.kind_ = Kind::Other;
        return r;
    }
    }
}

// Subtracting 32 maps a–z and Latin-1 0xE0–0xFE onto their upper-case letters, skipping 0xF7,
// which is no letter; 0xFF is left unchanged.
char16_t FilterValue::Fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

namespace {

// A text read as a number: '.' as decimal point, blanks around it allowed, and the
// words True and False as Automation reads them (-1 and 0).
bool ParseNumber(std::u16string_view s, bool& exactInt, int64_t& i, double& d) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    // A trimmed text longer than 400 units is never read as a number.
    if (s.empty() || s.size() > 400) return false;
    std::string ascii;
    ascii.reserve(s.size());
    for (char16_t c : s) {
        // Any unit outside ASCII means the text is no number.
        if (c > 0x7F) return false;
        ascii += static_cast<char>(c);
    }
    auto upper = ascii;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper == "TRUE" || upper == "FALSE") {
        exactInt = true;
        i = upper == "TRUE" ? -1 : 0;
        return true;
    }
    const char* b = ascii.data();
    const char* e = b + ascii.size();
    bool negative = false;
    // The sign is removed first because from_chars takes no '+' and reads an unsigned value with
    // no sign at all.
    if (*b == '+' || *b == '-') negative = *b++ == '-';
    // Rejects other characters and any start other than a digit or '.': "e5", "-+5" and "1x" all
    // fail here.
    if (b == e ||
        ascii.find_first_not_of("0123456789.eE+-", std::size_t(b - ascii.data())) != std::string::npos ||
        !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '.'))
        return false;
    uint64_t u = 0;
    auto [p, ec] = std::from_chars(b, e, u);
    // A negative number may reach INT64_MAX+1, so "-9223372036854775808" stays exact; 0 - u wraps
    // in unsigned arithmetic before the conversion.
    if (ec == std::errc() && p == e && u <= uint64_t(INT64_MAX) + (negative ? 1 : 0)) {
        exactInt = true;
        i = negative ? int64_t(0 - u) : int64_t(u);
        return true;
    }
    // Anything that is not an exact integer is read as a double: "1.5e3" gives 1500, while "1e"
    // fails because the parse must reach the end.
    auto [q, ec2] = std::from_chars(b, e, d, std::chars_format::general);
    if (ec2 != std::errc() || q != e) return false;
    if (negative) d = -d;
    exactInt = false;
    return true;
}

// A text that is a prefix of the other orders first: "ab" < "abc".
int CompareTexts(std::u16string_view a, std::u16string_view b, bool caseInsensitive) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        char16_t x = a[k], y = b[k];
        if (caseInsensitive) {
            x = FilterValue::Fold(x);
            y = FilterValue::Fold(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

template <typename T> int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::optional<double> FilterValue::AsNumber(bool& exactInt, int64_t& intValue) const {
    switch (kind_) {
    case Kind::Int:
        exactInt = true;
        intValue = int_;
        return static_cast<double>(int_);
    case Kind::Double: exactInt = false; return double_;
    case Kind::Text: {
        double d = 0;
        if (!ParseNumber(Text(), exactInt, intValue, d)) return std::nullopt;
        return exactInt ? static_cast<double>(intValue) : d;
    }
    default: return std::nullopt;
    }
}

std::optional<int> FilterValue::Compare(const FilterValue& a, const FilterValue& b, bool caseInsensitive) {
    // Null and Other make the comparison unknown, as the three-valued logic requires.
    if (a.kind_ == Kind::Null || b.kind_ == Kind::Null || a.kind_ == Kind::Other || b.kind_ == Kind::Other)
        return std::nullopt;
    if (a.kind_ == Kind::Text && b.kind_ == Kind::Text)
        return CompareTexts(a.Text(), b.Text(), caseInsensitive);
    bool aInt = false, bInt = false;
    int64_t ai = 0, bi = 0;
    std::optional<double> ad = a.AsNumber(aInt, ai);
    std::optional<double> bd = b.AsNumber(bInt, bi);
    // A text that is no number against a number is unknown, not unequal.
    if (!ad || !bd) return std::nullopt;
    // Two exact integers compare as int64, so 2^53 and 2^53+1 stay distinct.
    if (aInt && bInt) return Order(ai, bi);
    // Order would call NaN equal to anything, so NaN is made unknown first.
    if (std::isnan(*ad) || std::isnan(*bd)) return std::nullopt;
    return Order(*ad, *bd);
}

std::optional<std::u16string> FilterValue::AsText() const {
    char buf[64];
    switch (kind_) {
    case Kind::Text: return std::u16string(Text());
    case Kind::Int: {
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, int_);
        return std::u16string(buf, p);
    }
    case Kind::Double: {
        // to_chars writes the shortest form that reads back the same value, with '.' in every
        // locale: 0.1 becomes "0.1".
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, double_);
        if (ec != std::errc()) return std::nullopt;
        return std::u16string(buf, p);
    }
    default: return std::nullopt;
    }
}

bool FilterValue::Like(std::u16string_view text, std::u16string_view pattern, bool caseInsensitive) {
    auto same = [caseInsensitive](char16_t x, char16_t y) {
        return caseInsensitive ? Fold(x) == Fold(y) : x == y;
    };
    // Greedy match that falls back to the last '%' seen: linear in practice and
    // never worse than text length times pattern length.
    std::size_t t = 0, p = 0;
    // Worked example: "a%c" against "abxc" matches 'a', records '%' at p=1, fails 'c' on 'b' and
    // on 'x' while starT advances, then matches 'c' and ends with p at the pattern's end, so the
    // result is true.
    std::size_t starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || same(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%') ++p;
    return p == pattern.size();
}

} // namespace qz::dac
