#pragma once
// How the host reports a failed call: the HRESULT, then the error info's description
// and source when the callee left any.
#include <string>
#include <string_view>

#include "platform/ole/OleTypes.h"

namespace qz::gmhost {

// "0x80040154"
std::string HResultText(HRESULT hr);

// Clears the thread's error info before a call whose error info is to be shown.
void ClearErrorInfo();

// Prints "<what> failed: 0x........" and the error info to stderr; returns false.
bool ReportFailure(std::string_view what, HRESULT hr);

// Prints the error info a successful call left (a registration step that failed), if any.
void ReportWarning(std::string_view what);

} // namespace qz::gmhost
