#pragma once
// How the host reports a failed call: the HRESULT, then the error info's description
// and source when the callee left any.
#include <string>
#include <string_view>

#include "platform/ole/Unknown.h"

namespace qz::gmhost {

// "0x80040154"
std::string HResultText(HRESULT hr);

// Clears the thread's error info before a call whose error info is to be shown.
void ClearErrorInfo();

// Prints "<what> failed: 0x........" and the thread's error info to stderr.
void ReportFailure(std::string_view what, HRESULT hr);
// The same for a failed Invoke: DISP_E_EXCEPTION brings its error in `excep`.
void ReportInvokeFailure(std::string_view what, HRESULT hr, EXCEPINFO& excep);

// Prints the error info a successful call left (a registration step that failed), if any.
void ReportWarning(std::string_view what);

} // namespace qz::gmhost
