/*
 * Wraps OLE Automation variant conversion. Numbers go through VariantChangeType, or through the
 * decimal converters for VT_DECIMAL. Each failing HRESULT becomes an EVariantError via CastError.
 * The type tests look through variant references with HoleVarDaten before classifying.
 */
#include "foundation/util/Variants_QZ.h"

#include "platform/rtl/Exception.h"

#include <limits>

namespace qz {

namespace {

[[noreturn]] void CastError(HRESULT hr) {
    throw EVariantError(
        hr == DISP_E_OVERFLOW ? "Überlauf bei Variant-Typumwandlung" : "Ungültige Variant-Typumwandlung", hr);
}

ole::Variant Changed(const VARIANT& v, VARTYPE vt) {
    ole::Variant out;
    const HRESULT hr = VariantChangeType(&out, &v, 0, vt);
    if (FAILED(hr)) CastError(hr);
    return out;
}

} // namespace

VARTYPE HoleVarType(const VARIANT& v) {
    return v.vt;
}

const VARIANT& HoleVarDaten(const VARIANT& v) {
    const VARIANT* p = &v;
    while (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
    return *p;
}

double VarAlsDouble(const VARIANT& v) {
    if (v.vt == VT_DECIMAL) {
        const DECIMAL d = VariantGetDecimal(v);
        double r;
        const HRESULT hr = VarR8FromDec(&d, &r);
        if (FAILED(hr)) CastError(hr);
        return r;
    }
    return Changed(v, VT_R8).dblVal;
}

int32_t VarAlsInteger(const VARIANT& v) {
    if (v.vt == VT_DECIMAL) {
        const DECIMAL d = VariantGetDecimal(v);
        LONGLONG r;
        const HRESULT hr = VarI8FromDec(&d, &r);
        if (FAILED(hr)) CastError(hr);
        // VarI8FromDec yields 64 bits, so a decimal such as 3000000000 is refused here as
        // overflow.
        if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
            CastError(DISP_E_OVERFLOW);
        return int32_t(r);
    }
    return Changed(v, VT_I4).lVal;
}

ole::Variant IntAlsVarSmallInt(int32_t value) {
    // Narrowing goes through VariantChangeType, so 40000 to VT_I2 or 256 to VT_UI1 raises the
    // overflow error.
    return Changed(ole::Variant::FromI4(value), VT_I2);
}

ole::Variant IntAlsVarByte(int32_t value) {
    return Changed(ole::Variant::FromI4(value), VT_UI1);
}

bool VarIstLeer(const VARIANT& v) {
    return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
}

bool VarTypeIstFloat(VARTYPE vt) {
    return vt == VT_R4 || vt == VT_R8 || vt == VT_CY;
}

bool VarTypeIstOrdinal(VARTYPE vt) {
    // VT_I1 to VT_I8 covers the signed and unsigned 8- to 64-bit codes. VT_DECIMAL is not counted,
    // though VarAlsDouble accepts it.
    return vt == VT_I2 || vt == VT_I4 || vt == VT_BOOL || (vt >= VT_I1 && vt <= VT_I8);
}

bool VarTypeIstNumerisch(VARTYPE vt) {
    // Only VT_BYREF is masked; a VT_ARRAY type stays non-numeric.
    vt &= VARTYPE(~VT_BYREF);
    return VarTypeIstOrdinal(vt) || VarTypeIstFloat(vt);
}

bool VarTypeIstString(VARTYPE vt) {
    vt &= VARTYPE(~VT_BYREF);
    return vt == VT_BSTR || vt == varString;
}

bool VarIstNumerisch(const VARIANT& v) {
    return VarTypeIstNumerisch(HoleVarDaten(v).vt);
}

bool VarIstString(const VARIANT& v) {
    return VarTypeIstString(HoleVarDaten(v).vt);
}

ole::Variant StringAlsVarByteArray(std::string_view bytes) {
    return ole::Variant::FromBytes(bytes.data(), bytes.size());
}

std::string VarByteArrayAlsString(const VARIANT& v) {
    std::string bytes;
    if (!ole::VariantToBytes(v, bytes)) CastError(DISP_E_TYPEMISMATCH);
    return bytes;
}

} // namespace qz
