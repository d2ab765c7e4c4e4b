// The DECIMAL conversions of OLE Automation, over the exact scaled number.
#include "platform/ole/values/ScaledNumber.h"
#include "platform/ole/values/Variant.h"

using qz::ole::detail::Int128;
using qz::ole::detail::ScaledNumber;

namespace {

// Rejects a null pointer, a scale above kMaxScale, or a sign byte other than 0 or DECIMAL_NEG;
// every conversion from a DECIMAL checks this before reading the value.
bool IsWellFormed(const DECIMAL* d) {
    return d && d->scale <= ScaledNumber::kMaxScale && (d->sign == 0 || d->sign == DECIMAL_NEG);
}

// A null output gives E_INVALIDARG; a value that ToDecimal cannot hold gives DISP_E_OVERFLOW.
HRESULT Store(const ScaledNumber& n, DECIMAL* out) {
    if (!out) return E_INVALIDARG;
    return n.ToDecimal(*out) ? S_OK : DISP_E_OVERFLOW;
}

} // namespace

HRESULT VarDecFromR8(double dblIn, DECIMAL* pdecOut) {
    ScaledNumber n;
    // The conversion is tried before the output pointer is checked, so a failed conversion reports
    // DISP_E_OVERFLOW even when pdecOut is null.
    if (!ScaledNumber::FromDouble(dblIn, 15, n)) return DISP_E_OVERFLOW;
    return Store(n, pdecOut);
}

HRESULT VarR8FromDec(const DECIMAL* pdecIn, double* pdblOut) {
    if (!IsWellFormed(pdecIn) || !pdblOut) return E_INVALIDARG;
    *pdblOut = ScaledNumber::FromDecimal(*pdecIn).ToDouble();
    return S_OK;
}

HRESULT VarDecFromI8(LONGLONG i64In, DECIMAL* pdecOut) {
    return Store(ScaledNumber::FromInt(i64In), pdecOut);
}

HRESULT VarDecFromCy(CY cyIn, DECIMAL* pdecOut) {
    return Store(ScaledNumber::FromCurrency(cyIn), pdecOut);
}

HRESULT VarCyFromDec(const DECIMAL* pdecIn, CY* pcyOut) {
    if (!IsWellFormed(pdecIn) || !pcyOut) return E_INVALIDARG;
    return ScaledNumber::FromDecimal(*pdecIn).ToCurrency(*pcyOut) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT VarI8FromDec(const DECIMAL* pdecIn, LONGLONG* pi64Out) {
    if (!IsWellFormed(pdecIn) || !pi64Out) return E_INVALIDARG;
    Int128 v;
    // The bounds keep the Int128 result within the LONGLONG range, so the cast below never
    // narrows.
    if (!ScaledNumber::FromDecimal(*pdecIn).ToInteger(INT64_MIN, INT64_MAX, v)) return DISP_E_OVERFLOW;
    *pi64Out = static_cast<LONGLONG>(v);
    return S_OK;
}
