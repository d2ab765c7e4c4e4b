#pragma once
// COM error information: the thread's current error object (description, source), set by
// a failing member and read by its caller, as on Windows.
#include "platform/ole/types/Unknown.h"

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

struct IErrorInfo : IUnknown {
    QZ_INTERFACE(IErrorInfo, IUnknown, "{1CF2B120-547D-101B-8E65-08002B2BD119}");
    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    QZ_INTERFACE(ICreateErrorInfo, IUnknown, "{22F03340-547D-101B-8E65-08002B2BD119}");
    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

// Answers S_OK for the interfaces whose failures come with error info.
struct ISupportErrorInfo : IUnknown {
    QZ_INTERFACE(ISupportErrorInfo, IUnknown, "{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

constexpr IID IID_IErrorInfo = IErrorInfo::kIid;
constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::kIid;
constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

// The thread's error object: SetErrorInfo replaces it (null clears it); GetErrorInfo
// hands it over and clears it, S_FALSE when there is none.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);

namespace qz::ole {

// Sets the thread's error info to a new error object.
void SetErrorText(std::string_view description, std::string_view source, REFGUID iid = GUID_NULL);

struct ErrorText {
    std::string description;
    std::string source;
};
// Takes the thread's error info (and clears it); false when there is none.
bool TakeErrorText(ErrorText& out);

// Throws qz::EOleException for a failed hr, with the thread's error info as message and
// source when there is any (else "OLE-Fehler XXXXXXXX"); returns hr when it succeeded.
HRESULT OleCheck(HRESULT hr);

namespace detail {
HRESULT ReportException(std::exception_ptr e, std::string_view source, HRESULT failure) noexcept;
} // namespace detail

// The boundary of a COM member: runs `body` (returning HRESULT or nothing, which is S_OK)
// and turns any exception escaping it into `failure` with error info: the exception's
// message as description, `source` (the class name or ProgID) as source.
template <class F>
HRESULT ComBoundary(std::string_view source, F&& body, HRESULT failure = E_UNEXPECTED) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        return detail::ReportException(std::current_exception(), source, failure);
    }
}

} // namespace qz::ole
