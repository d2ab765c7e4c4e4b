#pragma once
// The interface and identities of the test library's classes, shared by the library and
// the tests that drive it.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/objects/ErrorInfo.h"

namespace qz::e2e {

struct ICalculator : IDispatch {
    QZ_INTERFACE(ICalculator, IDispatch, "{6F1B0C4E-3D2A-4B8E-9C71-2A5E8D4F0B13}");
    QZ_DISPATCH(ICalculator);
    virtual HRESULT get_Name(BSTR* value) = 0;                        // dispid 1
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;               // dispid 2
    virtual HRESULT Divide(double a, double b, double* quotient) = 0; // dispid 3; fails for b = 0

protected:
    ~ICalculator() = default;
};

constexpr DISPID kDispidName = 1;
constexpr DISPID kDispidAdd = 2;
constexpr DISPID kDispidDivide = 3;

// Two classes share this coclass; the one registered last answers.
constexpr CLSID CLSID_Calculator = MakeGuid("{0B7E2D51-9A3C-4F6D-8E21-C4A7B9D3E5F1}");
constexpr const char* kCalculatorProgId = "QZE2E.Calculator";
// Single-threaded, registered as an ActiveX control.
constexpr CLSID CLSID_Plain = MakeGuid("{A3C5E7F9-1B2D-4F6A-8C0E-2D4F6A8C0E1B}");
constexpr const char* kPlainProgId = "QZE2E.Plain";

constexpr comserver::TypeLibraryRecord kTypeLibrary{
    "QZE2E", MakeGuid("{5D8E1F2A-7B3C-4E9D-A1F0-3C6B9E2D5A87}"), 1, 0, 0x409, "QZE2E Bibliothek"};

constexpr DWORD kPlainMiscStatus = 0x12000;
constexpr int kPlainToolboxBitmap = 4;

// Set to make the library's own registration step fail.
constexpr const char* kFailStepVariable = "QZE2E_FAIL_STEP";
constexpr const char* kStepKey = "\\SOFTWARE\\QZE2E\\Entry";

} // namespace qz::e2e
