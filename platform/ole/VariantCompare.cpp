/*
 * Orders two Variants in four steps: it unwraps references to Variants, ranks each value's kind
 * (missing, number, text), compares the kinds, and then compares values of the same kind. Integers
 * are compared as 64-bit values, other numbers as doubles, and texts as UTF-8 strings.
 */
#include "platform/ole/VariantCompare.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>

namespace qz::ole {

namespace {

// The enumerator order is the order across kinds, so any missing value sorts before 0 and 0 sorts
// before "a".
enum class Kind { Missing, Number, Text };

const VARIANT& Unwrapped(const VARIANT& v) {
    // Follows nested VT_VARIANT references; a reference whose pointer is null stays as it is, and
    // KindOf then raises for it.
    if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) return Unwrapped(*v.pvarVal);
    return v;
}

Kind KindOf(const VARIANT& v) {
    switch (v.vt & ~VT_BYREF) {
    case VT_EMPTY:
    case VT_NULL:
    // VT_ERROR is how an omitted optional argument arrives, so it ranks with empty and null.
    case VT_ERROR: return Kind::Missing;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
    case VT_DATE:
    case VT_BOOL: return Kind::Number;
    case VT_BSTR: return Kind::Text;
    default: throw Exception("Werte dieser Art lassen sich nicht vergleichen: " + std::to_string(v.vt));
    }
}

// VT_UI8 is left out because not every such value fits VT_I8, so it takes the double route.
bool IsInteger(VARTYPE vt) {
    switch (vt & ~VT_BYREF) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_BOOL: return true;
    default: return false;
    }
}

template <class T> int ThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const VARIANT& a, const VARIANT& b) {
    // Comparing as 64-bit keeps apart large values that would round to the same double, such as
    // 2^53 and 2^53+1. A mixed pair such as 2 and 2.0 converts both sides to 2.0 and gives 0.
    if (IsInteger(a.vt) && IsInteger(b.vt)) {
        Variant x, y;
        OleCheck(VariantChangeType(&x, &a, 0, VT_I8));
        OleCheck(VariantChangeType(&y, &b, 0, VT_I8));
        return ThreeWay(x.llVal, y.llVal);
    }
    Variant x, y;
    OleCheck(VariantChangeType(&x, &a, 0, VT_R8));
    OleCheck(VariantChangeType(&y, &b, 0, VT_R8));
    return ThreeWay(x.dblVal, y.dblVal);
}

std::string TextOf(const VARIANT& v) {
    const BSTR b = (v.vt & VT_BYREF) ? (v.pbstrVal ? *v.pbstrVal : nullptr) : v.bstrVal;
    return Utf8FromBstr(b);
}

} // namespace

int CompareVariants(const VARIANT& a0, const VARIANT& b0) {
    const VARIANT& a = Unwrapped(a0);
    const VARIANT& b = Unwrapped(b0);
    const Kind ka = KindOf(a), kb = KindOf(b);
    if (ka != kb) return ThreeWay(static_cast<int>(ka), static_cast<int>(kb));
    switch (ka) {
    case Kind::Missing: return 0;
    case Kind::Number: return CompareNumbers(a, b);
    case Kind::Text: return ThreeWay(TextOf(a), TextOf(b)); // UTF-8 bytes sort by code point
    }
    // Reached only if the kind held a value outside the enum; it keeps every path returning.
    return 0;
}

} // namespace qz::ole
