// The exports of QZGDO: the standard in-process server functions over the library's own
// class factories. Registration answers E_FAIL for any failure of the standard part; the
// data server's own entries are a registration step of the core and do not change the result.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "typelibs/QZGDO_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(QZGDO_TLB::TypeLibrary);

HRESULT StandardResult(HRESULT hr) { return FAILED(hr) ? E_FAIL : S_OK; }
} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return qz::comserver::ServerGetClassObject(rclsid, riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return qz::comserver::ServerCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return StandardResult(qz::comserver::ServerRegister());
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return StandardResult(qz::comserver::ServerUnregister());
}

} // extern "C"
