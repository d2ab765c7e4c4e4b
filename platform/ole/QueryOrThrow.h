#pragma once
// Asking an object that was handed over for an interface the caller cannot do without.
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/rtl/Exception.h"

#include <string>

namespace qz::ole {

// The object's interface T. A null object or one without T throws EOleException with E_POINTER
// or E_NOINTERFACE as its code and the caller's `message`, or without one the text OleCheck
// gives a failed call, so a caller that shows the text and one that looks at the code both
// see why.
template <class T, class U> ComPtr<T> QueryOrThrow(U* object, const std::string& message = {}) {
    ComPtr<T> p;
    HRESULT hr = object ? object->QueryInterface(IidOf<T>(), p.outVoid()) : E_POINTER;
    if (SUCCEEDED(hr) && !p) hr = E_NOINTERFACE;
    if (SUCCEEDED(hr)) return p;
    if (message.empty()) OleCheck(hr);
    throw EOleException(message, hr);
}

template <class T, class U> ComPtr<T> QueryOrThrow(const ComPtr<U>& object, const std::string& message = {}) {
    return QueryOrThrow<T>(object.get(), message);
}

} // namespace qz::ole
