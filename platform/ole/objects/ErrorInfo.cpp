/*
 * Keeps each thread's pending error object in place of the system's error-info calls.
 * CreateErrorInfo makes an ErrorObject that is written through ICreateErrorInfo and read through
 * IErrorInfo. SetErrorInfo stores an error in a thread-local slot, and GetErrorInfo hands it out
 * and empties that slot. SetErrorText builds and stores an error from UTF-8 text, and
 * TakeErrorText reads its description and source back, consuming it. OleCheck turns a failed
 * HRESULT into EOleException with that text, and ReportException turns a caught exception into the
 * pending error.
 */
#include "platform/ole/objects/ErrorInfo.h"

#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <cstdio>

namespace {

using qz::ole::ComPtr;

// The error object CreateErrorInfo hands out: written through ICreateErrorInfo, read
// through IErrorInfo.
class ErrorObject final : public qz::ole::ComObject<ErrorObject, IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* pGUID) override { return pGUID ? (*pGUID = guid_, S_OK) : E_INVALIDARG; }
    HRESULT GetSource(BSTR* p) override { return Out(source_, p); }
    HRESULT GetDescription(BSTR* p) override { return Out(description_, p); }
    HRESULT GetHelpFile(BSTR* p) override { return Out(helpFile_, p); }
    HRESULT GetHelpContext(DWORD* p) override { return p ? (*p = helpContext_, S_OK) : E_INVALIDARG; }

    HRESULT SetGUID(REFGUID rguid) override {
        guid_ = rguid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR s) override { return In(source_, s); }
    HRESULT SetDescription(LPOLESTR s) override { return In(description_, s); }
    HRESULT SetHelpFile(LPOLESTR s) override { return In(helpFile_, s); }
    HRESULT SetHelpContext(DWORD c) override {
        helpContext_ = c;
        return S_OK;
    }

private:
    // Copies with an explicit length, so an empty string still gives a zero-length BSTR; only a
    // failed allocation returns E_OUTOFMEMORY.
    static HRESULT Out(const std::u16string& s, BSTR* p) {
        if (!p) return E_INVALIDARG;
        *p = SysAllocStringLen(s.data(), UINT(s.size()));
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    // A null text is stored as an empty string, so a later getter never has to handle null.
    static HRESULT In(std::u16string& s, LPOLESTR text) {
        s = text ? std::u16string(text) : std::u16string();
        return S_OK;
    }

    GUID guid_ = GUID_NULL;
    std::u16string source_, description_, helpFile_;
    DWORD helpContext_ = 0;
};

// Each thread has its own slot, so an error set on one thread is never seen on another.
ComPtr<IErrorInfo>& Current() {
    thread_local ComPtr<IErrorInfo> current;
    return current;
}

// Rethrows only to reach what(); an exception not derived from std::exception gets a fixed text.
std::string MessageOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what(); // qz::Exception carries its text here too
    } catch (...) {
        return "Unbekannte Ausnahme";
    }
}

} // namespace

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
    // Replaces whatever error this thread held; a null pointer clears the slot. The first argument
    // is ignored.
    Current() = ComPtr<IErrorInfo>(perrinfo);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = Current().Detach();
    return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = nullptr;
    try {
        *pperrinfo = qz::ole::ComPtr<ICreateErrorInfo>(qz::ole::MakeComObject<ErrorObject>()).Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

namespace qz::ole {

void SetErrorText(std::string_view description, std::string_view source, REFGUID iid) {
    ComPtr<ICreateErrorInfo> create;
    // If creation fails, the thread's previous error stays in place.
    if (FAILED(CreateErrorInfo(create.out()))) return;
    std::u16string d = Utf8ToUtf16(description), s = Utf8ToUtf16(source);
    create->SetGUID(iid);
    create->SetDescription(d.data());
    create->SetSource(s.data());
    SetErrorInfo(0, create.As<IErrorInfo>().get());
}

bool TakeErrorText(ErrorText& out) {
    ComPtr<IErrorInfo> info;
    // S_FALSE means no error is pending; out is left untouched.
    if (GetErrorInfo(0, info.out()) != S_OK || !info) return false;
    Bstr description, source;
    info->GetDescription(description.out());
    info->GetSource(source.out());
    out.description = description.utf8();
    out.source = source.utf8();
    return true;
}

HRESULT OleCheck(HRESULT hr) {
    if (SUCCEEDED(hr)) return hr;
    ErrorText text;
    // Only a non-empty description becomes the message; otherwise the text shows the result as
    // eight hex digits, e.g. E_FAIL gives 80004005.
    if (TakeErrorText(text) && !text.description.empty())
        throw EOleException(text.description, hr, text.source);
    char buf[32];
    std::snprintf(buf, sizeof buf, "OLE-Fehler %08X", static_cast<unsigned>(hr));
    throw EOleException(buf, hr, text.source);
}

namespace detail {

// The failure code is returned unchanged, so a caller can report and return in one statement.
HRESULT ReportException(std::exception_ptr e, std::string_view source, HRESULT failure) noexcept {
    try {
        SetErrorText(MessageOf(e), source);
    } catch (...) {
        SetErrorInfo(0, nullptr); // out of memory while reporting: at least no stale error
    }
    return failure;
}

} // namespace detail

} // namespace qz::ole
