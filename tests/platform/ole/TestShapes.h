/*
 * Declares three dual interfaces and TShape, a single COM object that answers for IShapeEx (and
 * through it IShape), ILabel and ISupportErrorInfo, so the runtime tests can drive it both through
 * vtables and through dispatch. The comment after each member gives the dispatch id that
 * TestShapes.cpp assigns to it. TShape's members return fixed values, or values derived simply
 * from their input, so the tests can check exact numbers. The count of live instances lets the
 * test server's DllCanUnloadNow report S_OK only once every TShape is gone.
 */
#pragma once
// Small dual interfaces and classes that the COM runtime tests drive.
#include "platform/ole/objects/ComObject.h"
#include "platform/rtl/Exception.h"

#include <string>

namespace qz::ole::test {

struct IShape : IDispatch {
    QZ_INTERFACE(IShape, IDispatch, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D01}");
    QZ_DISPATCH(IShape);
    virtual HRESULT get_Name(BSTR* value) = 0;                          // 1
    virtual HRESULT put_Name(BSTR value) = 0;                           // 1
    virtual HRESULT get_Count(SHORT* value) = 0;                        // 2
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;               // 3
    virtual HRESULT Scale(double factor, LONG* result) = 0;             // 4
    virtual HRESULT Find(BSTR what, VARIANT start, LONG* position) = 0; // 5
    virtual HRESULT Fail() = 0;                                         // 6
    virtual HRESULT get_Parent(IShape** value) = 0;                     // 7
    virtual HRESULT putref_Parent(IShape* value) = 0;                   // 7
    virtual HRESULT get_Value(VARIANT* value) = 0;                      // DISPID_VALUE
};

// A second level: its table starts with IShape's.
struct IShapeEx : IShape {
    QZ_INTERFACE(IShapeEx, IShape, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D02}");
    QZ_DISPATCH(IShapeEx);
    virtual HRESULT Area(double* value) = 0; // 100
};

// A second dual interface of the same object whose dispatch ids overlap IShape's.
struct ILabel : IDispatch {
    QZ_INTERFACE(ILabel, IDispatch, "{6A1F0C52-3B64-4E1C-9E0A-3F1E2B7C9D03}");
    QZ_DISPATCH(ILabel);
    virtual HRESULT Caption(BSTR* value) = 0; // 1
};

class TShape final : public ComObject<TShape, IShapeEx, ILabel, ISupportErrorInfo> {
public:
    // Shared by every instance: raised in the constructor and lowered in the destructor, so it
    // counts the objects still alive.
    static inline int alive = 0;
    TShape() { ++alive; }
    ~TShape() override { --alive; }

    // Detach hands the string to the caller, who must free it; a null result is reported as
    // E_OUTOFMEMORY.
    HRESULT get_Name(BSTR* value) override { return (*value = Bstr(name).Detach()) ? S_OK : E_OUTOFMEMORY; }
    HRESULT put_Name(BSTR value) override {
        name = Utf8FromBstr(value);
        return S_OK;
    }
    HRESULT get_Count(SHORT* value) override {
        *value = 7;
        return S_OK;
    }
    HRESULT get_Visible(VARIANT_BOOL* value) override {
        *value = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Scale(double factor, LONG* result) override {
        *result = LONG(factor * 10);
        return S_OK;
    }
    HRESULT Find(BSTR what, VARIANT start, LONG* position) override {
        // A caller that leaves out an optional argument sends VT_ERROR with DISP_E_PARAMNOTFOUND.
        // The flag keeps that result for tests to read afterwards.
        lastStartWasMissing = start.vt == VT_ERROR && start.scode == DISP_E_PARAMNOTFOUND;
        *position = LONG(SysStringLen(what)) + (lastStartWasMissing ? 0 : 100);
        return S_OK;
    }
    HRESULT Fail() override {
        // The exception is thrown only inside the lambda handed to ComBoundary along with the
        // source name, and Fail returns whatever ComBoundary returns.
        return ComBoundary("TestShapes.Shape", [] { throw qz::Exception("Geht nicht!"); });
    }
    HRESULT get_Parent(IShape** value) override {
        *value = parent.get();
        // The caller receives its own reference and must release it. With no parent set, the
        // result is a null pointer with S_OK.
        if (*value) (*value)->AddRef();
        return S_OK;
    }
    HRESULT putref_Parent(IShape* value) override {
        parent = ComPtr<IShape>(value);
        return S_OK;
    }
    HRESULT get_Value(VARIANT* value) override {
        *value = Variant::FromString("Wert " + name).Detach();
        return S_OK;
    }
    HRESULT Area(double* value) override {
        *value = 12.5;
        return S_OK;
    }
    HRESULT Caption(BSTR* value) override {
        *value = Bstr(std::string("Label")).Detach();
        return S_OK;
    }

    // The starting name, which get_Name returns until put_Name replaces it.
    std::string name = "Kreis";
    bool lastStartWasMissing = false;
    ComPtr<IShape> parent;
};

} // namespace qz::ole::test
