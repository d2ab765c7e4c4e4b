#pragma once
// Short forms the tests of the data server's COM objects compare with: a Variant as text, and
// the failure of the last COM call.
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <string>

namespace qz::test {

// "I4:3", "BSTR:abc", "NULL", "EMPTY", "BOOL:-1", ...; a type without a case here as "VT:<vt>".
inline std::string Describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_R8: return "R8:" + std::to_string(v.dblVal);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: return "BSTR:" + ole::Utf8FromBstr(v.bstrVal);
    case VT_DATE: return "DATE:" + std::to_string(v.date);
    case VT_DISPATCH: return v.pdispVal ? "DISPATCH" : "DISPATCH:null";
    case VT_ERROR: return "ERROR:" + std::to_string(v.scode);
    default: return "VT:" + std::to_string(v.vt);
    }
}

// The failure of the last COM call: its description and source (the thread's error info).
inline ole::ErrorText LastError() {
    ole::ErrorText error;
    ole::TakeErrorText(error);
    return error;
}

} // namespace qz::test
