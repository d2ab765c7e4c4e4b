/*
 * Provides the COM activation calls on top of dlopen and the registry. A class is looked up first
 * among the factories registered in-process, newest first. Failing that, the path under
 * HKEY_CLASSES_ROOT\CLSID\<guid>\InprocServer32 is loaded once, cached by path, and its
 * DllGetClassObject is asked. CoCreateInstance gets IClassFactory through that lookup and creates
 * the object. Initialization is only a per-thread counter, and all shared state lives in one
 * process-wide object guarded by a recursive mutex.
 */
#include "platform/ole/activation/Activation.h"

#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

using qz::ole::ComPtr;

struct Library {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

struct ProcessClass {
    // The number CoRegisterClassObject hands out and CoRevokeClassObject takes back.
    DWORD cookie;
    CLSID clsid;
    ComPtr<IUnknown> factory;
};

// Process-wide and never destroyed: libraries' own static objects may still call in
// while the process ends.
struct ActivationState {
    std::recursive_mutex mutex; // loading a library runs its initialisers, which may call back
    std::map<std::string, Library> libraries;
    std::vector<ProcessClass> classes;
    // Starts at 1, so the first cookie is 1.
    DWORD nextCookie = 1;
};

ActivationState& State() {
    static ActivationState& state = *new ActivationState;
    return state;
}

// Counts this thread's initializations: the first CoInitializeEx gives S_OK, later ones S_FALSE,
// and CoUninitialize never takes it below 0.
thread_local int tInitCount = 0;

// The default value of a key under HKEY_CLASSES_ROOT, or false when there is none.
bool ReadClassesRoot(const std::string& path, std::string& value) {
    // A registry error counts as no value, so every caller sees only found or not found.
    try {
        qz::registry::TRegistry reg(qz::registry::HKey::ClassesRoot);
        if (!reg.OpenKeyReadOnly(path) || !reg.ValueExists("")) return false;
        value = reg.ReadString("");
        return true;
    } catch (const qz::Exception&) {
        return false;
    }
}

HRESULT LoadLibrary(const std::string& path, Library& out) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // A path already loaded is answered from the cache without another dlopen; two spellings of
    // one file are separate entries.
    if (auto it = state.libraries.find(path); it != state.libraries.end()) {
        out = it->second;
        return S_OK;
    }
    Library lib;
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here as CO_E_DLLNOTFOUND
    // rather than later inside a call.
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) return CO_E_DLLNOTFOUND;
    lib.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(lib.handle, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib.handle, "DllCanUnloadNow"));
    // A library without DllGetClassObject is closed and not cached, so a later request tries to
    // load it again; DllCanUnloadNow may be absent.
    if (!lib.getClassObject) {
        dlclose(lib.handle);
        return CO_E_ERRORINDLL;
    }
    state.libraries.emplace(path, lib);
    out = lib;
    return S_OK;
}

ComPtr<IUnknown> ProcessFactory(REFCLSID clsid) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Walks backwards so the latest registration of a CLSID wins; the returned copy keeps the
    // factory alive after the lock is released.
    for (auto it = state.classes.rbegin(); it != state.classes.rend(); ++it)
        if (it->clsid == clsid) return it->factory;
    return {};
}

} // namespace

HRESULT CoInitialize(void*) {
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD) {
    return ++tInitCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (tInitCount > 0) --tInitCount;
}

void* CoTaskMemAlloc(std::size_t cb) {
    // A zero-byte request gets one byte, so a success never returns null.
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(void* pv) {
    std::free(pv);
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    return qz::ole::ClsidFromProgId(qz::ole::Utf16ToUtf8(lpszProgID), *lpclsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    // Cleared first, so every failure leaves the caller with null; on success the caller frees the
    // text with CoTaskMemFree.
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string progId;
    const HRESULT hr = qz::ole::ProgIdFromClsid(clsid, progId);
    if (FAILED(hr)) return hr;
    const std::u16string w = qz::ole::Utf8ToUtf16(progId);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = out;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    // Only in-process contexts are served; a request for a local server alone is reported as
    // unregistered.
    if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    if (ComPtr<IUnknown> factory = ProcessFactory(rclsid)) return factory->QueryInterface(riid, ppv);

    std::string path;
    // An empty path counts as unregistered, the same as a missing key.
    if (!ReadClassesRoot("CLSID\\" + qz::ole::GuidToString(rclsid) + "\\InprocServer32", path) ||
        path.empty())
        return REGDB_E_CLASSNOTREG;
    Library lib;
    const HRESULT hr = LoadLibrary(path, lib);
    if (FAILED(hr)) return hr;
    return lib.getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.outVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() {
    // The answers are gathered under the lock but asked after it, so other threads are not held
    // while libraries answer.
    std::vector<DllCanUnloadNowFn> ask;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        for (const auto& [path, lib] : state.libraries)
            if (lib.canUnloadNow) ask.push_back(lib.canUnloadNow);
    }
    for (DllCanUnloadNowFn canUnload : ask) canUnload(); // answered, but the library stays mapped
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD, DWORD, DWORD* lpdwRegister) {
    if (!pUnk || !lpdwRegister) return E_INVALIDARG;
    auto& state = State();
    std::lock_guard lock(state.mutex);
    *lpdwRegister = state.nextCookie++;
    // Flags are ignored, and a second registration of one CLSID keeps both entries; ProcessFactory
    // finds the newer one.
    state.classes.push_back({*lpdwRegister, rclsid, ComPtr<IUnknown>(pUnk)});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    ComPtr<IUnknown> released; // let go outside the lock
    // released is declared before the lock_guard, so it is destroyed after the unlock, and a
    // factory's release that calls back in does not run inside the lock.
    auto& state = State();
    std::lock_guard lock(state.mutex);
    for (auto it = state.classes.begin(); it != state.classes.end(); ++it) {
        if (it->cookie == dwRegister) {
            released = std::move(it->factory);
            state.classes.erase(it);
            return S_OK;
        }
    }
    // An unknown or already revoked cookie gives E_INVALIDARG.
    return E_INVALIDARG;
}

namespace qz::ole {

int ComInitializeCount() {
    return tInitCount;
}

HRESULT LoadServerLibrary(const std::string& path) {
    // Loads and caches a server library without creating anything, and returns LoadLibrary's
    // result.
    Library lib;
    return LoadLibrary(path, lib);
}

HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid) {
    // Text starting with '{' is parsed as a GUID without touching the registry; anything else is
    // read from <progId>\CLSID.
    if (!progId.empty() && progId.front() == '{')
        return GuidFromString(progId, clsid) ? S_OK : CO_E_CLASSSTRING;
    std::string text;
    if (progId.empty() || !ReadClassesRoot(std::string(progId) + "\\CLSID", text)) return CO_E_CLASSSTRING;
    return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIdFromClsid(REFCLSID clsid, std::string& progId) {
    // An empty ProgID value counts as unregistered.
    if (!ReadClassesRoot("CLSID\\" + GuidToString(clsid) + "\\ProgID", progId) || progId.empty())
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

} // namespace qz::ole
