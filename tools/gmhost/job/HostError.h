#pragma once
// How the host reports what went wrong: every error on standard error behind "gmhost: ",
// a failed call with its HRESULT by name, then the error info's description and source
// when the callee left any.
#include <string>
#include <string_view>

#include "platform/ole/types/Unknown.h"

namespace qz::gmhost {

// "E_FAIL (0x80004005)" for the HRESULTs a COM call commonly answers with; "0x8004ABCD"
// for any other.
std::string HResultText(HRESULT hr);

// Prints "gmhost: <message>" to standard error, after what standard output holds when both go
// to one place (FlushOutputBeforeError).
void PrintError(std::string_view message);

// Clears the thread's error info before a call whose error info is to be shown.
void ClearErrorInfo();

// Prints "gmhost: <what> failed: <HResultText>" and the thread's error info.
void ReportFailure(std::string_view what, HRESULT hr);
// The same for a failed Invoke: DISP_E_EXCEPTION brings its error in `excep`.
void ReportInvokeFailure(std::string_view what, HRESULT hr, EXCEPINFO& excep);

// Prints the error info a successful call left (a registration step that failed), if any.
void ReportWarning(std::string_view what);

} // namespace qz::gmhost
