#pragma once
// Class activation and the running-object table. A class is found through the registry as
// on Windows: HKEY_CLASSES_ROOT\<ProgID>\CLSID names the class, CLSID\{...}\InprocServer32
// names the library, which is loaded once per process (dlopen) and asked through its
// DllGetClassObject. Libraries stay mapped until the process ends.
#include "platform/ole/types/ComPtr.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_SERVER = 0x15;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;

// Counted no-ops: everything runs in the caller's thread.
HRESULT CoInitialize(void* pvReserved);
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
void CoUninitialize();

void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* pv);

// CO_E_CLASSSTRING when the ProgID is not registered; a text in braces is taken as a CLSID.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// REGDB_E_CLASSNOTREG when the class has no ProgID; the text is freed with CoTaskMemFree.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// Classes registered in the process come first, then the registry. REGDB_E_CLASSNOTREG
// for an unknown class, CO_E_DLLNOTFOUND when its library does not load, CO_E_ERRORINDLL
// when the library has no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void* pvReserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
// Asks each loaded library's DllCanUnloadNow; the libraries stay mapped all the same, since
// a client may still hold a factory it got without locking the server.
void CoFreeUnusedLibraries();

// A class factory known to this process only, consulted before the registry.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);

// The running-object table: one active object per class. GetActiveObject answers
// MK_E_UNAVAILABLE when none is registered.
HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister);
HRESULT RevokeActiveObject(DWORD dwRegister, void* pvReserved);
HRESULT GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);

namespace qz::ole {

// The current depth of CoInitialize calls on this thread.
int ComInitializeCount();

// Loads a server library once per process, as CoGetClassObject does for a class; it stays
// mapped. CO_E_DLLNOTFOUND or CO_E_ERRORINDLL as there.
HRESULT LoadServerLibrary(const std::string& path);

// UTF-8 forms of the above.
HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid);
HRESULT ProgIdFromClsid(REFCLSID clsid, std::string& progId);

// A new object of the class named by a ProgID (or a CLSID in braces), as interface T.
template <class T> HRESULT CreateObject(std::string_view progId, ComPtr<T>& out) {
    CLSID clsid;
    const HRESULT hr = ClsidFromProgId(progId, clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IidOf<T>(), out.outVoid());
}

} // namespace qz::ole
