// The running-object table: objects a process announces as the active one of their class.
#include "platform/ole/activation/Activation.h"

#include <mutex>
#include <vector>

namespace {

struct Entry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    bool strong; // holds a reference; a weak entry trusts the object to revoke itself
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
    DWORD nextCookie = 1;
};

Table& Rot() {
    static Table& table = *new Table;
    return table;
}

} // namespace

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister) {
    if (!punk || !pdwRegister) return E_INVALIDARG;
    const bool strong = !(dwFlags & ACTIVEOBJECT_WEAK);
    if (strong) punk->AddRef();
    auto& rot = Rot();
    std::lock_guard lock(rot.mutex);
    *pdwRegister = rot.nextCookie++;
    rot.entries.push_back({*pdwRegister, rclsid, punk, strong});
    return S_OK;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void*) {
    Entry removed{};
    {
        auto& rot = Rot();
        std::lock_guard lock(rot.mutex);
        auto it = rot.entries.begin();
        while (it != rot.entries.end() && it->cookie != dwRegister) ++it;
        if (it == rot.entries.end()) return E_INVALIDARG;
        removed = *it;
        rot.entries.erase(it);
    }
    if (removed.strong) removed.object->Release(); // outside the lock: the object may end here
    return S_OK;
}

HRESULT GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
    if (!ppunk) return E_INVALIDARG;
    *ppunk = nullptr;
    auto& rot = Rot();
    std::lock_guard lock(rot.mutex);
    for (const Entry& e : rot.entries) {
        if (e.clsid == rclsid) {
            e.object->AddRef();
            *ppunk = e.object;
            return S_OK;
        }
    }
    return MK_E_UNAVAILABLE;
}
