/*
 * Late-bound calls through IDispatch by member name or id, with every failure turned into an
 * EOleException. Names are resolved with DispIdOf, arguments are reversed into DISPPARAMS, and
 * errors take their text from EXCEPINFO or, failing that, from the thread's error information.
 */
#include "platform/ole/objects/DispatchCall.h"

#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <cstdio>
#include <vector>

namespace qz::ole {

namespace {

[[noreturn]] void Raise(HRESULT hr, std::string description, std::string source) {
    // Without a text from the callee, the message is a fixed prefix followed by the code in eight
    // hex digits, such as 80004003 for E_POINTER.
    if (description.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "OLE-Fehler %08X", static_cast<unsigned>(hr));
        description = buf;
    }
    throw EOleException(description, hr, source);
}

struct ExcepInfo : EXCEPINFO {
    ExcepInfo() : EXCEPINFO{} {}
    // Frees the strings the callee filled in on every way out, the throws below included.
    ~ExcepInfo() {
        SysFreeString(bstrSource);
        SysFreeString(bstrDescription);
        SysFreeString(bstrHelpFile);
    }
};

} // namespace

DISPID DispIdOf(IDispatch* object, std::string_view name) {
    if (!object) Raise(E_POINTER, {}, {});
    std::u16string wide = Utf8ToUtf16(name);
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) Raise(hr, {}, {});
    return id;
}

Variant DispatchInvoke(IDispatch* object, DISPID id, WORD flags, std::span<const VARIANT> args) {
    if (!object) Raise(E_POINTER, {}, {});
    std::vector<VARIANT> reversed(args.rbegin(), args.rend()); // shallow: the caller keeps ownership
    DISPID putValue = DISPID_PROPERTYPUT;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    // A property put must name its single value DISPID_PROPERTYPUT, and it asks for no result.
    DISPPARAMS params{reversed.data(), put ? &putValue : nullptr, UINT(reversed.size()), put ? 1u : 0u};
    Variant result;
    ExcepInfo excep;
    UINT argErr = 0;
    const HRESULT hr =
        object->Invoke(id, GUID_NULL, 0, flags, &params, put ? nullptr : &result, &excep, &argErr);
    if (hr == DISP_E_EXCEPTION) {
        // A deferred fill-in completes the fields before they are read; scode, when set, is
        // reported instead of DISP_E_EXCEPTION.
        if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
        Raise(excep.scode ? excep.scode : hr, Utf8FromBstr(excep.bstrDescription),
              Utf8FromBstr(excep.bstrSource));
    }
    if (FAILED(hr)) {
        // Other failures take their text from the error information the callee may have left for
        // this thread.
        ErrorText text;
        TakeErrorText(text);
        Raise(hr, text.description, text.source);
    }
    return result;
}

Variant DispatchInvoke(IDispatch* object, std::string_view name, WORD flags, std::span<const VARIANT> args) {
    return DispatchInvoke(object, DispIdOf(object, name), flags, args);
}

namespace {

// The arguments as plain VARIANTs that borrow from the caller's Variants.
std::vector<VARIANT> Borrowed(std::initializer_list<Variant> args) {
    // These are shallow copies of the VARIANT parts with no references added, so they are valid
    // only while the initializer list lives.
    return std::vector<VARIANT>(args.begin(), args.end());
}

} // namespace

Variant CallMethod(IDispatch* object, std::string_view name, std::initializer_list<Variant> args) {
    const std::vector<VARIANT> a = Borrowed(args);
    return DispatchInvoke(object, name, DISPATCH_METHOD, a);
}

Variant GetProperty(IDispatch* object, std::string_view name, std::initializer_list<Variant> args) {
    const std::vector<VARIANT> a = Borrowed(args);
    // Asking for GET together with METHOD lets a member that is implemented as a method answer a
    // property read.
    return DispatchInvoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, a);
}

void PutProperty(IDispatch* object, std::string_view name, const VARIANT& value) {
    const DISPID id = DispIdOf(object, name);
    // An object value tries a by-reference put first; only DISP_E_MEMBERNOTFOUND falls back to a
    // by-value put, and any other error propagates.
    if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
        try {
            DispatchInvoke(object, id, DISPATCH_PROPERTYPUTREF, {&value, 1});
            return;
        } catch (const EOleException& e) {
            if (e.ErrorCode() != DISP_E_MEMBERNOTFOUND) throw;
        }
    }
    DispatchInvoke(object, id, DISPATCH_PROPERTYPUT, {&value, 1});
}

} // namespace qz::ole
