// VariantChangeType: every conversion goes through one of two forms, an exact scaled
// number (integers, Boolean, currency, DECIMAL, most texts) or a double (float, double,
// date), so each target is written once and rounds half to even in one place.
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/ScaledNumber.h"
#include "platform/ole/values/Variant.h"
#include "platform/ole/values/VariantText.h"

#include <cfloat>
#include <cmath>

using namespace qz::ole::detail;
using qz::ole::Variant;

namespace {

// Holds the source value as a number. Integer, Boolean, currency, DECIMAL and exactly parsed text
// sources set hasExact and fill exact; other sources set realValid and fill real. For text that
// parses exactly, a floating target keeps only real and any other target keeps only exact.
struct Number {
    bool hasExact = false;
    ScaledNumber exact;
    double real = 0; // the value when !hasExact; the nearest double of a text always
    bool realValid = false;
    bool fromBool = false; // True is -1 and wraps into unsigned targets, as Automation does
    int digits = 15;       // significant digits of a binary source taken into a decimal

    // Prefers real, which for a text source is the correctly rounded double, and otherwise
    // converts the exact value.
    double AsDouble() const { return realValid ? real : exact.ToDouble(); }
};

Number Exact(const ScaledNumber& n) {
    Number r;
    r.hasExact = true;
    r.exact = n;
    return r;
}

Number Real(double v, int digits = 15) {
    Number r;
    r.real = v;
    r.realValid = true;
    r.digits = digits;
    return r;
}

// Folds ASCII case only, so other bytes of the UTF-8 text must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Reads v into n, and target only changes how text is read: the words True and False are accepted
// for a Boolean target, and floating targets keep the parsed double. Types with no numeric
// reading, such as VT_NULL, VT_ERROR or VT_DISPATCH, give a type mismatch.
HRESULT ReadNumber(const VARIANT& v, VARTYPE target, Number& n) {
    switch (v.vt) {
    case VT_EMPTY: n = Exact(ScaledNumber{}); return S_OK;
    // The cast reads cVal as signed, whatever the signedness of CHAR.
    case VT_I1: n = Exact(ScaledNumber::FromInt(static_cast<signed char>(v.cVal))); return S_OK;
    case VT_UI1: n = Exact(ScaledNumber::FromUInt(v.bVal)); return S_OK;
    case VT_I2: n = Exact(ScaledNumber::FromInt(v.iVal)); return S_OK;
    case VT_UI2: n = Exact(ScaledNumber::FromUInt(v.uiVal)); return S_OK;
    case VT_I4:
    case VT_INT: n = Exact(ScaledNumber::FromInt(v.lVal)); return S_OK;
    case VT_UI4:
    case VT_UINT: n = Exact(ScaledNumber::FromUInt(v.ulVal)); return S_OK;
    case VT_I8: n = Exact(ScaledNumber::FromInt(v.llVal)); return S_OK;
    case VT_UI8: n = Exact(ScaledNumber::FromUInt(v.ullVal)); return S_OK;
    case VT_BOOL:
        // Any nonzero boolVal counts as True, which is -1.
        n = Exact(ScaledNumber::FromInt(v.boolVal ? -1 : 0));
        n.fromBool = true;
        return S_OK;
    case VT_CY: n = Exact(ScaledNumber::FromCurrency(v.cyVal)); return S_OK;
    case VT_DECIMAL: {
        const DECIMAL d = VariantGetDecimal(v);
        // A DECIMAL scale above 28 is not a valid value.
        if (d.scale > ScaledNumber::kMaxScale) return E_INVALIDARG;
        n = Exact(ScaledNumber::FromDecimal(d));
        return S_OK;
    }
    // A float carries seven significant digits when it is later taken into a DECIMAL.
    case VT_R4: n = Real(static_cast<double>(v.fltVal), 7); return S_OK;
    case VT_R8: n = Real(v.dblVal); return S_OK;
    case VT_DATE: n = Real(v.date); return S_OK;
    case VT_BSTR: {
        const std::string text = qz::ole::Utf8FromBstr(v.bstrVal);
        if (target == VT_BOOL) {
            if (EqualsIgnoringCase(text, "True")) {
                n = Exact(ScaledNumber::FromInt(-1));
                return S_OK;
            }
            if (EqualsIgnoringCase(text, "False")) {
                n = Exact(ScaledNumber{});
                return S_OK;
            }
        }
        ParsedNumber parsed;
        if (!ParseNumber(text, qz::rtl::FormatSettings(), parsed)) return DISP_E_TYPEMISMATCH;
        // Text whose number exceeds any double and was not read exactly has no value to convert.
        if (!parsed.exact && !std::isfinite(parsed.real)) return DISP_E_OVERFLOW; // beyond any double
        n = Real(parsed.real);
        // Floating targets take the correctly rounded double, the others the exact digits.
        if (parsed.exact && target != VT_R4 && target != VT_R8) {
            n.hasExact = true;
            n.exact = parsed.number;
            n.realValid = false;
        }
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

// Rounds half to even on doubles: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (floor -3, diff 0.5,
// and -3 is odd).
double RoundHalfEven(double d) {
    const double f = std::floor(d);
    const double diff = d - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Rounds n to an integer within [lo, hi]; on failure out holds no meaningful value.
HRESULT ToInteger(const Number& n, Int128 lo, Int128 hi, Int128& out) {
    if (n.hasExact) {
        // For True into an unsigned target (lo 0), the lower bound widens to -hi so that -1
        // passes, and the mask then sets every bit. For example, True into VT_UI1 gives -1 & 255 =
        // 255.
        if (!n.exact.ToInteger(n.fromBool && lo == 0 ? -Int128(hi) : lo, hi, out)) return DISP_E_OVERFLOW;
        if (out < lo) out &= hi; // True into an unsigned type: all bits set
        return S_OK;
    }
    const double r = RoundHalfEven(n.real);
    // The 1e30 limit keeps the cast into Int128 defined, and a value that large overflows every
    // target here anyway.
    if (!std::isfinite(r) || std::fabs(r) >= 1e30) return DISP_E_OVERFLOW;
    out = static_cast<Int128>(r);
    return (out < lo || out > hi) ? DISP_E_OVERFLOW : S_OK;
}

// Writes n into out as type vt. out.vt is set only on success, so a failed store leaves the tag as
// it was (empty for the callers here) even if a value field was written.
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT& out) {
    Int128 i = 0;
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_I1:
        hr = ToInteger(n, INT8_MIN, INT8_MAX, i);
        out.cVal = static_cast<CHAR>(i);
        break;
    case VT_UI1:
        hr = ToInteger(n, 0, UINT8_MAX, i);
        out.bVal = static_cast<BYTE>(i);
        break;
    case VT_I2:
        hr = ToInteger(n, INT16_MIN, INT16_MAX, i);
        out.iVal = static_cast<SHORT>(i);
        break;
    case VT_UI2:
        hr = ToInteger(n, 0, UINT16_MAX, i);
        out.uiVal = static_cast<USHORT>(i);
        break;
    case VT_I4:
    case VT_INT:
        hr = ToInteger(n, INT32_MIN, INT32_MAX, i);
        out.lVal = static_cast<LONG>(i);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = ToInteger(n, 0, UINT32_MAX, i);
        out.ulVal = static_cast<ULONG>(i);
        break;
    case VT_I8:
        hr = ToInteger(n, INT64_MIN, INT64_MAX, i);
        out.llVal = static_cast<LONGLONG>(i);
        break;
    case VT_UI8:
        hr = ToInteger(n, 0, UINT64_MAX, i);
        out.ullVal = static_cast<ULONGLONG>(i);
        break;
    case VT_R8: out.dblVal = n.AsDouble(); break;
    case VT_R4: {
        const double d = n.AsDouble();
        // Only finite magnitudes above FLT_MAX overflow; infinity and NaN pass into the float
        // unchanged.
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_BOOL:
        // Any nonzero value is True.
        out.boolVal = (n.hasExact ? !n.exact.IsZero() : n.real != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_DATE: {
        const double d = n.AsDouble();
        if (!IsValidDate(d)) return DISP_E_OVERFLOW;
        out.date = d;
        break;
    }
    case VT_CY:
        if (n.hasExact) {
            if (!n.exact.ToCurrency(out.cyVal)) return DISP_E_OVERFLOW;
        } else {
            // A double becomes ten-thousandths before rounding, so 1.23456 gives 12345.6, rounded
            // to 12346. Both bounds are 2^63, which a double holds exactly.
            const double r = RoundHalfEven(n.real * 10000.0);
            if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0)
                return DISP_E_OVERFLOW;
            out.cyVal.int64 = static_cast<int64_t>(r);
        }
        break;
    case VT_DECIMAL: {
        ScaledNumber s = n.exact;
        // A binary source is cut to its significant digits first, so 0.1f reaches the DECIMAL as
        // 0.1 rather than as its full binary expansion.
        if (!n.hasExact && !ScaledNumber::FromDouble(n.real, n.digits, s)) return DISP_E_OVERFLOW;
        DECIMAL d;
        if (!s.ToDecimal(d)) return DISP_E_OVERFLOW;
        // VariantSetDecimal sets vt itself, so this case returns instead of reaching the common
        // tag store below.
        VariantSetDecimal(out, d);
        return S_OK;
    }
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    out.vt = vt;
    return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::string& out) {
    const auto& fs = qz::rtl::FormatSettings();
    switch (v.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_BOOL:
        // The Boolean flags give words; without them the result is Automation's numbers -1 and 0.
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            out = v.boolVal ? "True" : "False";
        else
            out = v.boolVal ? "-1" : "0";
        return S_OK;
    case VT_R4: out = FormatDouble(static_cast<double>(v.fltVal), 7, fs); return S_OK;
    case VT_R8: out = FormatDouble(v.dblVal, 15, fs); return S_OK;
    case VT_DATE: return FormatDate(v.date, fs, out) ? S_OK : DISP_E_OVERFLOW;
    // Only exact sources reach this branch: floating and date types are handled above, and a text
    // source is copied before ToText is called. So n.exact holds the value, and types with no
    // numeric reading fail in ReadNumber.
    default: {
        Number n;
        const HRESULT hr = ReadNumber(v, VT_BSTR, n);
        if (FAILED(hr)) return hr;
        out = FormatScaled(n.exact, fs);
        return S_OK;
    }
    }
}

bool IsSupportedTarget(VARTYPE vt) {
    if (vt & VT_BYREF) return false;
    if (vt & VT_ARRAY) return true; // only a copy of the same type succeeds
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_DECIMAL:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return true;
    default: return false;
    }
}

// The value of an object is its default member (DISPID_VALUE) read as a property.
HRESULT DefaultValue(IDispatch* disp, Variant& out) {
    if (!disp) return DISP_E_TYPEMISMATCH;
    // Passes no arguments, and the value arrives in out; any failure of the object is reported as
    // a type mismatch.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT hr = disp->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none,
                                    &out, nullptr, nullptr);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Converts v to vt in out, which is empty on entry from the callers here. depth counts
// default-value lookups, so an object is unwrapped at most once.
HRESULT Convert(const VARIANT& v, USHORT flags, VARTYPE vt, Variant& out, int depth) {
    if (!IsSupportedTarget(vt)) return DISP_E_BADVARTYPE;
    // A source of the same type is a plain copy, which is also the only way an array converts.
    if (v.vt == vt) return VariantCopy(&out, &v);
    if ((v.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;

    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        // Any source except Null and Error converts to Empty or Null and loses its value; this
        // includes objects, whose default value is not read.
        if (v.vt == VT_NULL || v.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        // Interfaces convert only into each other, through QueryInterface, which hands out a
        // referenced pointer that out now owns; a null pointer stays null.
        const VARTYPE other = vt == VT_UNKNOWN ? VT_DISPATCH : VT_UNKNOWN;
        if (v.vt != other) return DISP_E_TYPEMISMATCH;
        if (!v.punkVal) {
            out.vt = vt;
            return S_OK;
        }
        void* p = nullptr;
        const HRESULT hr = v.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
        if (FAILED(hr)) return hr;
        out.vt = vt;
        out.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    default: break;
    }

    if (v.vt == VT_DISPATCH) {
        // An object is replaced by its default value once; a default value that is again an
        // object, or the VARIANT_NOVALUEPROP flag, gives a type mismatch.
        if ((flags & VARIANT_NOVALUEPROP) || depth > 0) return DISP_E_TYPEMISMATCH;
        Variant value;
        const HRESULT hr = DefaultValue(v.pdispVal, value);
        if (FAILED(hr)) return hr;
        return Convert(value, flags, vt, out, depth + 1);
    }

    switch (vt) {
    // Nothing converts into an error code except an error itself, which is copied above.
    case VT_ERROR: return DISP_E_TYPEMISMATCH;
    case VT_BSTR: {
        std::string text;
        const HRESULT hr = ToText(v, flags, text);
        if (FAILED(hr)) return hr;
        out.vt = VT_BSTR;
        out.bstrVal = qz::ole::BstrFromUtf8(text);
        return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case VT_DATE:
        // Text becomes a date by date parsing. Every other source goes through the number path and
        // StoreNumber's date range check.
        if (v.vt == VT_BSTR) {
            DATE d;
            if (!ParseDate(qz::ole::Utf8FromBstr(v.bstrVal), qz::rtl::FormatSettings(), d))
                return DISP_E_TYPEMISMATCH;
            out.vt = VT_DATE;
            out.date = d;
            return S_OK;
        }
        break;
    default: break;
    }
    Number n;
    const HRESULT hr = ReadNumber(v, vt, n);
    if (FAILED(hr)) return hr;
    return StoreNumber(n, vt, out);
}

} // namespace

// The LCID is ignored, and text is read and written with the process format settings. The source
// is first copied through any reference into an owned value, so a by-reference source converts
// like its value.
HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    Variant source;
    HRESULT hr = VariantCopyInd(&source, pvarSrc);
    if (FAILED(hr)) return hr;
    Variant result;
    hr = Convert(source, wFlags, vt, result, 0);
    if (FAILED(hr)) return hr;
    // Only a successful conversion touches the destination, which may be the source itself.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) return hr;
    *pvargDest = result.Detach();
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt) {
    // Same as VariantChangeTypeEx with LCID 0, which that function does not use.
    return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}
