#pragma once
// A class of the test program made creatable by its ProgID, as the host creates the data server's
// classes: a class factory registered in this process and the ProgID's CLSID key in the registry.
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/registry/Registry.h"

#include <mutex>
#include <set>
#include <string>

namespace qz::test {

template <class T> class InProcessFactory final : public ole::ComObject<InProcessFactory<T>, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return ole::MakeComObject<T>()->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(int) { return S_OK; }
};

// True the first time a class id is asked for in this process. The factories stay registered for the
// whole run, so each class id gets one; one class may stand behind several class ids (the fake data
// server behind every ProgID of the data server).
inline bool FirstInProcessRegistration(REFCLSID clsid) {
    static std::mutex mutex;
    static std::set<std::string> registered;
    std::lock_guard lock(mutex);
    return registered.insert(ole::GuidToString(clsid)).second;
}

// Makes ProgID create T in this process. Each test has a registry of its own, so the key is written
// on every call; whether it could be is the answer.
template <class T> bool RegisterInProcess(REFCLSID clsid, const std::string& progId) {
    if (FirstInProcessRegistration(clsid)) {
        DWORD cookie = 0;
        CoRegisterClassObject(clsid, ole::MakeComObject<InProcessFactory<T>>()->GetUnknown(),
                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    }
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    if (!reg.OpenKey("\\" + progId + "\\CLSID", true)) return false;
    reg.WriteString("", ole::GuidToString(clsid));
    return true;
}

} // namespace qz::test
