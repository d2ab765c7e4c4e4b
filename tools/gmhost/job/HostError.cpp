/*
 * Turns failed COM calls into messages on standard error. HResultText names a code by searching a
 * fixed table and falls back to its hex form. PrintError writes each message behind "gmhost: ",
 * after flushing standard output where the two streams share a destination. ReportFailure and
 * ReportWarning then add the thread's error info, taken through TakeErrorText, while
 * ReportInvokeFailure reads a failed Invoke's EXCEPINFO instead. ClearErrorInfo empties the
 * thread's error info before a call, so that what these print belongs to that call.
 */
#include "tools/gmhost/job/HostError.h"

#include <cstdio>
#include <utility>

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "tools/gmhost/job/Output.h"

namespace qz::gmhost {
namespace {

// One entry of kNames: the HRESULT as an unsigned 32-bit value, compared against the cast in
// HResultText, and its symbolic name.
struct HResultName {
    uint32_t code;
    const char* name;
};

// The codes of winerror.h a library or the runtime answers a host with. Where two
// facilities share a code (SELFREG_E_TYPELIB and CONNECT_E_NOCONNECTION), the name is the
// one a host meets: the host registers libraries, it does not advise connection points.
constexpr HResultName kNames[] = {
    {0x00000000, "S_OK"},
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
    {0x80020003, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004, "DISP_E_PARAMNOTFOUND"},
    {0x80020005, "DISP_E_TYPEMISMATCH"},
    {0x80020006, "DISP_E_UNKNOWNNAME"},
    {0x80020007, "DISP_E_NONAMEDARGS"},
    {0x80020008, "DISP_E_BADVARTYPE"},
    {0x80020009, "DISP_E_EXCEPTION"},
    {0x8002000A, "DISP_E_OVERFLOW"},
    {0x8002000B, "DISP_E_BADINDEX"},
    {0x8002000C, "DISP_E_UNKNOWNLCID"},
    {0x8002000D, "DISP_E_ARRAYISLOCKED"},
    {0x8002000E, "DISP_E_BADPARAMCOUNT"},
    {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
    {0x80020010, "DISP_E_BADCALLEE"},
    {0x80020011, "DISP_E_NOTACOLLECTION"},
    {0x80020012, "DISP_E_DIVBYZERO"},
    {0x80020013, "DISP_E_BUFFERTOOSMALL"},
    {0x80028016, "TYPE_E_BUFFERTOOSMALL"},
    {0x80028017, "TYPE_E_FIELDNOTFOUND"},
    {0x80028018, "TYPE_E_INVDATAREAD"},
    {0x80028019, "TYPE_E_UNSUPFORMAT"},
    {0x8002801C, "TYPE_E_REGISTRYACCESS"},
    {0x8002801D, "TYPE_E_LIBNOTREGISTERED"},
    {0x80028027, "TYPE_E_UNDEFINEDTYPE"},
    {0x80028028, "TYPE_E_QUALIFIEDNAMEDISALLOWED"},
    {0x80028029, "TYPE_E_INVALIDSTATE"},
    {0x8002802A, "TYPE_E_WRONGTYPEKIND"},
    {0x8002802B, "TYPE_E_ELEMENTNOTFOUND"},
    {0x8002802C, "TYPE_E_AMBIGUOUSNAME"},
    {0x8002802D, "TYPE_E_NAMECONFLICT"},
    {0x8002802E, "TYPE_E_UNKNOWNLCID"},
    {0x8002802F, "TYPE_E_DLLFUNCTIONNOTFOUND"},
    {0x800288BD, "TYPE_E_BADMODULEKIND"},
    {0x800288C5, "TYPE_E_SIZETOOBIG"},
    {0x800288C6, "TYPE_E_DUPLICATEID"},
    {0x800288CF, "TYPE_E_INVALIDID"},
    {0x80028CA0, "TYPE_E_TYPEMISMATCH"},
    {0x80028CA1, "TYPE_E_OUTOFBOUNDS"},
    {0x80028CA2, "TYPE_E_IOERROR"},
    {0x80028CA3, "TYPE_E_CANTCREATETMPFILE"},
    {0x80029C4A, "TYPE_E_CANTLOADLIBRARY"},
    {0x80029C83, "TYPE_E_INCONSISTENTPROPFUNCS"},
    {0x80029C84, "TYPE_E_CIRCULARTYPE"},
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040111, "CLASS_E_CLASSNOTAVAILABLE"},
    {0x80040150, "REGDB_E_READREGDB"},
    {0x80040151, "REGDB_E_WRITEREGDB"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x80040200, "SELFREG_E_TYPELIB"},
    {0x80040201, "SELFREG_E_CLASS"},
    {0x800401E3, "MK_E_UNAVAILABLE"},
    {0x800401F3, "CO_E_CLASSSTRING"},
    {0x800401F8, "CO_E_DLLNOTFOUND"},
    {0x800401F9, "CO_E_ERRORINDLL"},
};

// Prints the error info's description and source, each only when not empty and each behind Indent;
// prints nothing when TakeErrorText finds no error info.
void PrintErrorInfo(const char* indent) {
    ole::ErrorText error;
    if (!ole::TakeErrorText(error)) return;
    if (!error.description.empty())
        std::fprintf(stderr, "%sdescription: %s\n", indent, error.description.c_str());
    if (!error.source.empty()) std::fprintf(stderr, "%ssource: %s\n", indent, error.source.c_str());
}

} // namespace

std::string HResultText(HRESULT hr) {
    // Unsigned, so that a failure code, negative as an HRESULT, prints as 0x80004005 rather than
    // with a sign and matches the table's entries.
    const auto code = static_cast<uint32_t>(hr);
    // "0x", eight hex digits and the terminator take 11 bytes, within the 16.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    // Linear search, first match wins: 0x80004005 gives "E_FAIL (0x80004005)", a code absent from
    // the table just its hex.
    for (const auto& n : kNames)
        if (n.code == code) return std::string(n.name) + " (" + hex + ")";
    return hex;
}

void PrintError(std::string_view message) {
    FlushOutputBeforeError();
    std::fprintf(stderr, "gmhost: %.*s\n", static_cast<int>(message.size()), message.data());
}

// A null error object clears whatever error info the thread holds.
void ClearErrorInfo() {
    ::SetErrorInfo(0, nullptr);
}

void ReportFailure(std::string_view what, HRESULT hr) {
    PrintError(std::string(what) + " failed: " + HResultText(hr));
    PrintErrorInfo("  ");
}

void ReportInvokeFailure(std::string_view what, HRESULT hr, EXCEPINFO& excep) {
    // Only DISP_E_EXCEPTION fills EXCEPINFO; any other failure is reported from the thread's error
    // info as for a plain call.
    if (hr != DISP_E_EXCEPTION) {
        ReportFailure(what, hr);
        return;
    }
    // Bstr takes each string over and exchange leaves null in its field, so the EXCEPINFO no
    // longer points at them; the help file is taken though never printed.
    ole::Bstr description = ole::Bstr::Attach(std::exchange(excep.bstrDescription, nullptr));
    ole::Bstr source = ole::Bstr::Attach(std::exchange(excep.bstrSource, nullptr));
    ole::Bstr helpFile = ole::Bstr::Attach(std::exchange(excep.bstrHelpFile, nullptr));
    // Scode is the callee's own code; zero means it left none, and the report names
    // DISP_E_EXCEPTION itself.
    PrintError(std::string(what) + " failed: " + HResultText(excep.scode ? excep.scode : hr));
    if (description.length()) std::fprintf(stderr, "  description: %s\n", description.utf8().c_str());
    if (source.length()) std::fprintf(stderr, "  source: %s\n", source.utf8().c_str());
}

void ReportWarning(std::string_view what) {
    ole::ErrorText error;
    // No error info means no warning; otherwise one line such as "warning: <what>: <description>
    // (source: <source>)", the source part only when given.
    if (!ole::TakeErrorText(error)) return;
    std::string text = "warning: " + std::string(what) + ": " + error.description;
    if (!error.source.empty()) text += " (source: " + error.source + ")";
    PrintError(text);
}

} // namespace qz::gmhost
