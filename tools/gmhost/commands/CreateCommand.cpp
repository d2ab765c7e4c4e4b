/*
 * Runs `create`: it resolves a ProgID to a CLSID, creates the class in-process through IDispatch
 * and, when a member is named, calls it. Without a member it prints the ProgID and CLSID.
 * Otherwise it looks up the member's DISPID, turns each word into a value with ArgumentValue,
 * invokes the member and prints ResultText of the result. Each failure is reported and returns 1.
 */
#include "tools/gmhost/commands/CreateCommand.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/ole/activation/Activation.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/AnsiStrings.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/registry/RegistryLocation.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {
namespace {

// A command-line argument as the Automation value it reads as: true/false, a 32-bit
// integer, else text, which the member converts to its parameter's type by the process's
// format settings (so "1,5" is a number where the decimal separator is ',').
ole::Variant ArgumentValue(const std::string& text) {
    // The comparison ignores case, so "TRUE" and "False" become booleans.
    if (rtl::SameText(text, "true") || rtl::SameText(text, "false"))
        return ole::Variant::FromBool(rtl::SameText(text, "true"));
    if (!text.empty()) {
        char* end = nullptr;
        errno = 0;
        // errno is cleared first so an older range error is not read. "12" becomes 12, while
        // "12x", "3000000000" and "" stay text.
        long long n = std::strtoll(text.c_str(), &end, 10);
        if (*end == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX)
            return ole::Variant::FromI4(static_cast<LONG>(n));
    }
    return ole::Variant::FromString(text);
}

// Empty and null results are shown by name. Other results are converted to text, and a value that
// will not convert, such as an array, shows its variant type number.
std::string ResultText(const VARIANT& result) {
    if (result.vt == VT_EMPTY) return "(empty)";
    if (result.vt == VT_NULL) return "(null)";
    ole::Variant text;
    if (FAILED(VariantChangeType(&text, &result, 0, VT_BSTR))) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "(value of type %u)", result.vt);
        return buf;
    }
    return ole::Utf8FromBstr(text.bstrVal);
}

} // namespace

int RunCreate(const std::string& progId, const std::string& member, const std::vector<std::string>& args) {
    CLSID clsid{};
    ClearErrorInfo();
    HRESULT hr = ole::ClsidFromProgId(progId, clsid);
    if (FAILED(hr)) {
        ReportFailure("CLSIDFromProgID(" + ShownName(progId) + ")", hr);
        return 1;
    }
    ole::ComPtr<IDispatch> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.outVoid());
    if (FAILED(hr)) {
        // The text about a missing library is printed when MissingLibraryText has one; otherwise
        // the HRESULT is reported.
        if (const std::string missing = MissingLibraryText(progId, hr); !missing.empty())
            PrintError(missing);
        else
            ReportFailure("CoCreateInstance(" + ShownName(progId) + ")", hr);
        return 1;
    }
    if (member.empty()) {
        std::printf("created %s %s\n", progId.c_str(), ole::GuidToString(clsid).c_str());
        return 0;
    }

    // `name` holds the UTF-16 text for as long as GetIDsOfNames reads the pointer in `names`.
    std::u16string name = ole::Utf8ToUtf16(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    hr = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) {
        ReportFailure(ShownName(progId + "." + member), hr);
        return 1;
    }

    std::vector<ole::Variant> values;
    // IDispatch::Invoke takes its arguments last first, so the words are added in reverse.
    for (auto it = args.rbegin(); it != args.rend(); ++it) values.push_back(ArgumentValue(*it)); // last first
    DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    ole::Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    // Both flags let the same command read a property or call a method.
    hr = object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, &excep,
                        &argErr);
    if (FAILED(hr)) {
        ReportInvokeFailure(ShownName(progId + "." + member), hr, excep);
        return 1;
    }
    std::printf("%s\n", ResultText(result).c_str());
    return 0;
}

} // namespace qz::gmhost
