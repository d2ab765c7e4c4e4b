/*
 * Makes the host's COM classes creatable in this process: RegisterHostClasses puts a class factory
 * for TCoordSystem into COM's class table under CLSID_CoCoordSystem, and each CreateInstance on
 * that factory builds a fresh object and hands out the asked-for interface.
 */
#include "host/HostClasses.h"

#include "host/CoordSystem.h"
#include "platform/ole/Activation.h"
#include "platform/ole/ComObject.h"
#include "platform/rtl/Exception.h"

#include <mutex>

namespace qz::host {

namespace {

template <class T>
class HostClassFactory final : public qz::ole::ComObject<HostClassFactory<T>, IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        // Aggregation is refused: the objects cannot delegate to an outer unknown.
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return qz::ole::ComBoundary("HostClassFactory", [&] {
            qz::ole::ComPtr<T> object = qz::ole::MakeComObject<T>();
            return object->QueryInterface(riid, ppvObject);
        });
    }
    HRESULT LockServer(int) { return S_OK; }
};

template <class T> void Register(REFCLSID clsid) {
    qz::ole::ComPtr<HostClassFactory<T>> factory = qz::ole::MakeComObject<HostClassFactory<T>>();
    DWORD cookie = 0;
    // The cookie is not kept, so the factory is never revoked; a failed registration throws.
    if (FAILED(CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &cookie)))
        throw Exception("cannot register a host class");
}

} // namespace

void RegisterHostClasses() {
    static std::once_flag once;
    // call_once runs the registration once even under concurrent first calls; if it throws, the
    // flag stays unset and a later call tries again.
    std::call_once(once, [] { Register<TCoordSystem>(gmapi::CLSID_CoCoordSystem); });
}

} // namespace qz::host
