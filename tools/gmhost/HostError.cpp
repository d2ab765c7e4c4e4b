/*
 * Prints failures of COM calls to standard error. Each report starts with "<what> failed:" and the
 * HRESULT in hex. It then gives the description and source, taken from the thread's error info, or
 * from the EXCEPINFO when a failed Invoke raised an exception. ClearErrorInfo is called before a
 * call so that error info left over from earlier calls is not shown with its failure.
 * ReportWarning prints error info that a successful call left behind.
 */
#include "tools/gmhost/HostError.h"

#include <cstdio>
#include <utility>

#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"

namespace qz::gmhost {
namespace {

// Prints nothing when TakeErrorText finds no error info; an empty description or source gets no
// line of its own.
void PrintErrorInfo(const char* indent) {
    ole::ErrorText error;
    if (!ole::TakeErrorText(error)) return;
    if (!error.description.empty())
        std::fprintf(stderr, "%sdescription: %s\n", indent, error.description.c_str());
    if (!error.source.empty()) std::fprintf(stderr, "%ssource: %s\n", indent, error.source.c_str());
}

} // namespace

std::string HResultText(HRESULT hr) {
    char buf[16];
    // The unsigned cast makes a negative HRESULT print as eight hex digits, e.g. E_FAIL as
    // 0x80004005. The buffer holds those 10 characters and the terminator.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
    return buf;
}

void ClearErrorInfo() {
    ::SetErrorInfo(0, nullptr);
}

void ReportFailure(std::string_view what, HRESULT hr) {
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
                 HResultText(hr).c_str());
    PrintErrorInfo("  ");
}

void ReportInvokeFailure(std::string_view what, HRESULT hr, EXCEPINFO& excep) {
    if (hr != DISP_E_EXCEPTION) {
        ReportFailure(what, hr);
        return;
    }
    // The strings are moved out of excep into Bstr owners and excep's fields set to null, so they
    // are freed here and not a second time by the caller. The help file is taken only so that it
    // is freed.
    ole::Bstr description = ole::Bstr::Attach(std::exchange(excep.bstrDescription, nullptr));
    ole::Bstr source = ole::Bstr::Attach(std::exchange(excep.bstrSource, nullptr));
    ole::Bstr helpFile = ole::Bstr::Attach(std::exchange(excep.bstrHelpFile, nullptr));
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(what.size()), what.data(),
                 HResultText(excep.scode ? excep.scode : hr).c_str());
    if (description.length()) std::fprintf(stderr, "  description: %s\n", description.utf8().c_str());
    if (source.length()) std::fprintf(stderr, "  source: %s\n", source.utf8().c_str());
}

void ReportWarning(std::string_view what) {
    ole::ErrorText error;
    // Silent when the call left no error info, so a step that fully succeeded prints nothing.
    if (!ole::TakeErrorText(error)) return;
    std::fprintf(stderr, "warning: %.*s: %s", static_cast<int>(what.size()), what.data(),
                 error.description.c_str());
    if (!error.source.empty()) std::fprintf(stderr, " (source: %s)", error.source.c_str());
    std::fprintf(stderr, "\n");
}

} // namespace qz::gmhost
