#pragma once
// VARIANT: the tagged Automation value, laid out as on Windows (24 bytes on 64-bit).
#include "platform/ole/types/OleTypes.h"
#include "platform/ole/types/Unknown.h"
#include "platform/ole/values/Bstr.h"

#include <cstring>

struct SAFEARRAY;
struct IRecordInfo;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0fff,
};

// A user-defined record held by a VARIANT (named, as ISO C++ has no anonymous types in unions).
struct VariantRecord {
    void* pvRecord;
    IRecordInfo* pRecInfo;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1; // VT_DECIMAL: scale and sign
    WORD wReserved2; // VT_DECIMAL: Hi32
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        DECIMAL* pdecVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        VariantRecord brecord;
    };
};
using VARIANTARG = VARIANT;
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*));

void VariantInit(VARIANT* pvarg);
HRESULT VariantClear(VARIANT* pvarg);
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANT* pvargSrc);
// Conversion as OLE Automation does it: numbers round half to even, overflow is
// DISP_E_OVERFLOW, text is parsed and written with the process format settings.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* pvargDest, const VARIANT* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt);

// The decimal value overlays the whole VARIANT (its wReserved is the vt field).
DECIMAL VariantGetDecimal(const VARIANT& v);
void VariantSetDecimal(VARIANT& v, const DECIMAL& d); // sets vt to VT_DECIMAL

// Decimal arithmetic helpers used by the conversions.
HRESULT VarDecFromR8(double dblIn, DECIMAL* pdecOut);
HRESULT VarR8FromDec(const DECIMAL* pdecIn, double* pdblOut);
HRESULT VarDecFromI8(LONGLONG i64In, DECIMAL* pdecOut);
HRESULT VarDecFromCy(CY cyIn, DECIMAL* pdecOut);
HRESULT VarCyFromDec(const DECIMAL* pdecIn, CY* pcyOut);
HRESULT VarI8FromDec(const DECIMAL* pdecIn, LONGLONG* pi64Out); // rounds half to even

namespace qz::ole {

// Owns one VARIANT: cleared on destruction, deep-copied on copy. Made, moved and handed
// over (Detach) by the hundred thousand when rows are read, so the empty state is set here
// (as VariantInit sets it: all bytes zero) and only a value that owns something is cleared
// by the library.
class Variant : public VARIANT {
public:
    Variant() { MakeEmpty(*this); }
    Variant(const VARIANT& v) {
        MakeEmpty(*this);
        VariantCopy(this, &v);
    }
    Variant(const Variant& v) : Variant(static_cast<const VARIANT&>(v)) {}
    Variant(Variant&& v) noexcept : VARIANT(v) { MakeEmpty(v); }
    Variant& operator=(const Variant& v) {
        if (this != &v) VariantCopy(this, &v);
        return *this;
    }
    Variant& operator=(Variant&& v) noexcept {
        if (this != &v) {
            if (vt != VT_EMPTY) VariantClear(this);
            static_cast<VARIANT&>(*this) = v;
            MakeEmpty(v);
        }
        return *this;
    }
    ~Variant() {
        if (vt != VT_EMPTY) VariantClear(this);
    }

    static Variant Null() {
        Variant r;
        r.vt = VT_NULL;
        return r;
    }
    static Variant Missing(); // VT_ERROR with DISP_E_PARAMNOTFOUND: an optional argument left out
    static Variant FromI4(LONG v) {
        Variant r;
        r.vt = VT_I4;
        r.lVal = v;
        return r;
    }
    static Variant FromI2(SHORT v) {
        Variant r;
        r.vt = VT_I2;
        r.iVal = v;
        return r;
    }
    static Variant FromI8(LONGLONG v) {
        Variant r;
        r.vt = VT_I8;
        r.llVal = v;
        return r;
    }
    static Variant FromR8(double v) {
        Variant r;
        r.vt = VT_R8;
        r.dblVal = v;
        return r;
    }
    static Variant FromBool(bool v) {
        Variant r;
        r.vt = VT_BOOL;
        r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        return r;
    }
    static Variant FromDate(DATE v) {
        Variant r;
        r.vt = VT_DATE;
        r.date = v;
        return r;
    }
    // Made for every text cell read: the BSTR goes straight into the Variant.
    static Variant FromString(std::string_view utf8) {
        Variant r;
        r.vt = VT_BSTR;
        r.bstrVal = BstrFromUtf8(utf8);
        return r;
    }
    static Variant FromBytes(const void* data, std::size_t n); // VT_ARRAY|VT_UI1, lower bound 0
    static Variant FromUnknown(IUnknown* p);                   // AddRefs
    static Variant FromDispatch(IDispatch* p);                 // AddRefs
    static Variant Attach(VARIANT& v) {
        Variant r;
        static_cast<VARIANT&>(r) = v;
        MakeEmpty(v);
        return r;
    }
    VARIANT Detach() {
        VARIANT r = *this;
        MakeEmpty(*this);
        return r;
    }

    bool IsEmpty() const { return vt == VT_EMPTY; }
    bool IsNull() const { return vt == VT_NULL; }
    bool IsMissing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

private:
    static void MakeEmpty(VARIANT& v) noexcept { std::memset(static_cast<void*>(&v), 0, sizeof(VARIANT)); }
};

// The bytes of a VT_ARRAY|VT_UI1 value (by reference too); false for any other type.
bool VariantToBytes(const VARIANT& v, std::string& out);

} // namespace qz::ole
