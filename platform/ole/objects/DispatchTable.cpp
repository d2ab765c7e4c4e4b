#include "platform/ole/objects/DispatchTable.h"

#include "platform/ole/objects/ErrorInfo.h"

namespace qz::ole::detail {

namespace {

bool Allows(DispKind kind, WORD flags) {
    switch (kind) {
    case DispKind::Method: return flags & DISPATCH_METHOD;
    case DispKind::PropertyGet: return flags & DISPATCH_PROPERTYGET;
    case DispKind::PropertyPut: return flags & DISPATCH_PROPERTYPUT;
    case DispKind::PropertyPutRef: return flags & DISPATCH_PROPERTYPUTREF;
    }
    return false;
}

// With both flags set (as Basic sends a read), a property get goes before a method, and a
// put before a put by reference when the caller allows both.
int Preference(DispKind kind) {
    switch (kind) {
    case DispKind::PropertyGet: return 0;
    case DispKind::Method: return 1;
    case DispKind::PropertyPut: return 0;
    case DispKind::PropertyPutRef: return 1;
    }
    return 2;
}

void FillExcepInfo(EXCEPINFO* excep, HRESULT scode, const std::string& description,
                   const std::string& source) {
    if (!excep) return;
    *excep = EXCEPINFO{};
    excep->scode = scode;
    excep->bstrDescription = BstrFromUtf8(description);
    excep->bstrSource = BstrFromUtf8(source);
}

} // namespace

// Member names compare without regard to case, for ASCII and the Latin-1 letters.
std::string FoldName(std::u16string_view name) {
    std::u16string s(name);
    for (char16_t& c : s) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 0x20);
    }
    return Utf16ToUtf8(s);
}

void DispatchTableCore::Add(std::string_view name, DISPID id, DispKind kind, DispSignature signature) {
    members_.push_back({std::string(name), id, kind, std::move(signature)});
    byName_.emplace(FoldName(Utf8ToUtf16(name)), id); // a get and a put share name and id
}

HRESULT DispatchTableCore::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids) return E_INVALIDARG;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    const auto found = names[0] ? byName_.find(FoldName(names[0])) : byName_.end();
    ids[0] = found == byName_.end() ? DISPID_UNKNOWN : found->second;
    if (found == byName_.end()) hr = DISP_E_UNKNOWNNAME;
    // Parameter names are not known by name: arguments go by position.
    for (UINT i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

int DispatchTableCore::Select(DISPID id, WORD flags, const DISPPARAMS* params, HRESULT& hr) const {
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (params->cArgs && !params->rgvarg) {
        hr = E_INVALIDARG;
        return -1;
    }
    if (params->cNamedArgs > 0) {
        // The only named argument understood is the value of a property put.
        const bool putValue = put && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                              params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        if (!putValue) {
            hr = DISP_E_NONAMEDARGS;
            return -1;
        }
    }
    int best = -1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const DispMemberInfo& m = members_[i];
        if (m.id != id || !Allows(m.kind, flags)) continue;
        if (best < 0 || Preference(m.kind) < Preference(members_[std::size_t(best)].kind)) best = int(i);
    }
    if (best < 0) hr = DISP_E_MEMBERNOTFOUND;
    return best;
}

HRESULT DispatchTableCore::Finish(HRESULT hr, const DispCall& call, EXCEPINFO* excep) {
    if (SUCCEEDED(hr) || call.UnpackFailed()) return hr;
    // The member failed: its error info travels in EXCEPINFO, its result as scode.
    ErrorText text;
    TakeErrorText(text);
    FillExcepInfo(excep, hr, text.description, text.source);
    return DISP_E_EXCEPTION;
}

HRESULT DispatchTableCore::FromException(std::exception_ptr e, EXCEPINFO* excep) {
    ReportException(e, "", E_UNEXPECTED);
    ErrorText text;
    TakeErrorText(text);
    FillExcepInfo(excep, E_UNEXPECTED, text.description, text.source);
    return DISP_E_EXCEPTION;
}

HRESULT CoerceArg(DispCall& call, UINT i, VARTYPE vt, Variant& holder, const VARIANT*& value) {
    const VARIANT& a = call.Arg(i);
    if (a.vt == vt) {
        value = &a;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(&holder, &a, 0, vt);
    if (FAILED(hr)) return call.ArgError(i, hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH);
    value = &holder;
    return S_OK;
}

HRESULT InterfaceArg(DispCall& call, UINT i, REFIID iid, void** out) {
    *out = nullptr;
    const VARIANT* a = &call.Arg(i);
    if (a->vt == (VT_VARIANT | VT_BYREF) && a->pvarVal) a = a->pvarVal;
    IUnknown* p = nullptr;
    switch (a->vt) {
    case VT_EMPTY:
    case VT_NULL: return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: p = a->punkVal; break;
    case VT_DISPATCH | VT_BYREF:
    case VT_UNKNOWN | VT_BYREF:
        if (!a->ppunkVal) return call.ArgError(i, DISP_E_TYPEMISMATCH);
        p = *a->ppunkVal;
        break;
    default: return call.ArgError(i, DISP_E_TYPEMISMATCH);
    }
    if (!p) return S_OK;
    // The IDispatch the caller chose (an object may have several) is passed as it is.
    const bool asGiven =
        iid == IID_IUnknown || (iid == IID_IDispatch && (a->vt & VT_TYPEMASK) == VT_DISPATCH);
    if (asGiven) {
        p->AddRef();
        *out = p;
        return S_OK;
    }
    return FAILED(p->QueryInterface(iid, out)) ? call.ArgError(i, DISP_E_TYPEMISMATCH) : S_OK;
}

Variant& MissingValue() {
    static Variant missing = Variant::Missing();
    return missing;
}

} // namespace qz::ole::detail
