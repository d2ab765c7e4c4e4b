/*
 * Implements the lifetime of a VARIANT (empty, clear, copy, and copy through a reference), the
 * DECIMAL overlay, and the out-of-line parts of the owning Variant class, together with helpers
 * that read bytes and format GUIDs. VariantClear releases only what a value owns according to its
 * tag, and by-reference values own nothing. VariantCopy and VariantCopyInd both build the new
 * value in a temporary through CopyValue. They clear the destination only after that succeeds, so
 * a failed copy leaves the destination as it was.
 */
#include "platform/ole/values/Variant.h"

#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <cstring>

void VariantInit(VARIANT* pvarg) {
    if (!pvarg) return;
    // All bytes are zeroed first, so no stale pointer remains in the union, whatever the previous
    // type.
    std::memset(pvarg, 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            // A failed destroy returns before VariantInit, so the variant still holds its array.
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr)) return hr;
        } else {
            switch (vt & VT_TYPEMASK) {
            case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
            case VT_UNKNOWN:
                // A null interface pointer is allowed and left alone.
                if (pvarg->punkVal) pvarg->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (pvarg->pdispVal) pvarg->pdispVal->Release();
                break;
            default: break;
            }
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

namespace {

// Copies the value of src (not by reference) into an empty dest.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    if (src->vt & VT_BYREF) {
        *dest = *src; // a reference is copied as a reference
        return S_OK;
    }
    if (src->vt & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        // The array is deep-copied, and on failure dest is left as the caller gave it.
        HRESULT hr = SafeArrayCopy(src->parray, &copy);
        if (FAILED(hr)) return hr;
        *dest = *src;
        dest->parray = copy;
        return S_OK;
    }
    *dest = *src;
    switch (src->vt) {
    case VT_BSTR:
        if (src->bstrVal) {
            // Copying by byte length keeps embedded zero characters and an odd byte count exactly.
            dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                  SysStringByteLen(src->bstrVal));
            if (!dest->bstrVal) {
                // Resets dest so the caller sees an empty value rather than a VT_BSTR with no
                // string.
                VariantInit(dest);
                return E_OUTOFMEMORY;
            }
        }
        break;
    case VT_UNKNOWN:
        // The copy shares the object, so it takes its own reference.
        if (src->punkVal) src->punkVal->AddRef();
        break;
    case VT_DISPATCH:
        if (src->pdispVal) src->pdispVal->AddRef();
        break;
    default: break;
    }
    return S_OK;
}

} // namespace

HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // Copying onto itself does nothing, because clearing first would destroy the source.
    if (pvargDest == pvargSrc) return S_OK;
    VARIANT tmp;
    VariantInit(&tmp);
    HRESULT hr = CopyValue(&tmp, pvargSrc);
    if (FAILED(hr)) return hr;
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *pvargDest = tmp;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANT* pvargSrc) {
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    // A by-reference value with a null pointer has nothing to read.
    if (!pvargSrc->byref) return E_INVALIDARG;
    VARIANT deref;
    VariantInit(&deref);
    const VARTYPE vt = static_cast<VARTYPE>(pvargSrc->vt & ~VT_BYREF);
    if (vt == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        // One level of VT_VARIANT|VT_BYREF is followed. A referenced variant that is itself such a
        // reference is refused, which also bounds the recursion.
        if (inner->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG; // no double indirection
        return VariantCopyInd(pvarDest, inner);
    }
    deref.vt = vt;
    if (vt & VT_ARRAY) {
        // Only the array pointer is taken here; CopyValue below copies the array itself.
        deref.parray = *pvargSrc->pparray;
    } else {
        switch (vt) {
        case VT_I1:
        case VT_UI1: deref.bVal = *pvargSrc->pbVal; break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: deref.iVal = *pvargSrc->piVal; break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        // Four-byte types are copied as raw bytes into the union, so float and integer types share
        // one path.
        case VT_R4: std::memcpy(&deref.lVal, pvargSrc->byref, 4); break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_CY:
        case VT_DATE: std::memcpy(&deref.llVal, pvargSrc->byref, 8); break;
        case VT_BSTR: deref.bstrVal = *pvargSrc->pbstrVal; break;
        case VT_UNKNOWN: deref.punkVal = *pvargSrc->ppunkVal; break;
        case VT_DISPATCH: deref.pdispVal = *pvargSrc->ppdispVal; break;
        // VariantSetDecimal overwrites the first 16 bytes, including vt, and then sets vt back to
        // VT_DECIMAL.
        case VT_DECIMAL: VariantSetDecimal(deref, *pvargSrc->pdecVal); break;
        // Types not listed, such as records, are refused.
        default: return DISP_E_BADVARTYPE;
        }
    }
    // deref borrows; CopyValue makes the owned copy.
    VARIANT tmp;
    VariantInit(&tmp);
    HRESULT hr = CopyValue(&tmp, &deref);
    if (FAILED(hr)) return hr;
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *pvarDest = tmp;
    return S_OK;
}

DECIMAL VariantGetDecimal(const VARIANT& v) {
    DECIMAL d;
    // A DECIMAL overlays the first sizeof(DECIMAL) bytes, and its wReserved field is the VARIANT's
    // vt, so it is zeroed in the copy.
    std::memcpy(&d, &v, sizeof d);
    d.wReserved = 0;
    return d;
}

void VariantSetDecimal(VARIANT& v, const DECIMAL& d) {
    std::memcpy(&v, &d, sizeof d);
    v.vt = VT_DECIMAL;
}

namespace qz::ole {

Variant Variant::Missing() {
    Variant r;
    r.vt = VT_ERROR;
    r.scode = DISP_E_PARAMNOTFOUND;
    return r;
}

Variant Variant::FromBytes(const void* data, std::size_t n) {
    Variant r;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
    // Allocation failure returns an empty Variant rather than an error.
    if (!psa) return r;
    // The array has lower bound 0 and one-byte elements, so its data is a plain copy of the n
    // bytes; the copy is skipped when n is zero.
    if (n) std::memcpy(psa->pvData, data, n);
    r.vt = VT_ARRAY | VT_UI1;
    r.parray = psa;
    return r;
}

Variant Variant::FromUnknown(IUnknown* p) {
    Variant r;
    r.vt = VT_UNKNOWN;
    r.punkVal = p;
    if (p) p->AddRef();
    return r;
}

Variant Variant::FromDispatch(IDispatch* p) {
    Variant r;
    r.vt = VT_DISPATCH;
    r.pdispVal = p;
    if (p) p->AddRef();
    return r;
}

bool VariantToBytes(const VARIANT& v, std::string& out) {
    SAFEARRAY* psa = nullptr;
    if (v.vt == (VT_ARRAY | VT_UI1))
        psa = v.parray;
    else if (v.vt == (VT_ARRAY | VT_UI1 | VT_BYREF) && v.pparray)
        psa = *v.pparray;
    else if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal)
        return VariantToBytes(*v.pvarVal, out);
    else
        return false;
    // A null array is read as zero bytes and succeeds.
    out.clear();
    if (!psa) return true;
    // Only one dimension of one-byte elements is accepted, and that dimension's element count is
    // the byte count, whatever the lower bound.
    if (psa->cDims != 1 || psa->cbElements != 1) return false;
    out.assign(static_cast<const char*>(psa->pvData), psa->rgsabound[0].cElements);
    return true;
}

std::string GuidToString(const GUID& g) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Data1, Data2 and Data3 are written most significant byte first, regardless of host byte
    // order; Data4 is copied byte by byte.
    uint8_t b[16] = {uint8_t(g.Data1 >> 24), uint8_t(g.Data1 >> 16), uint8_t(g.Data1 >> 8), uint8_t(g.Data1),
                     uint8_t(g.Data2 >> 8),  uint8_t(g.Data2),       uint8_t(g.Data3 >> 8), uint8_t(g.Data3)};
    std::memcpy(b + 8, g.Data4, 8);
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 uppercase hex digits
        // inside braces.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += kHex[b[i] >> 4];
        s += kHex[b[i] & 15];
    }
    s += '}';
    return s;
}

bool GuidFromString(std::string_view text, GUID& g) {
    return detail::ParseGuid(text, g);
}

} // namespace qz::ole
