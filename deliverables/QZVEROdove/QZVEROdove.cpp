// The exports of QZVEROdove: the standard in-process server functions over the library's own
// class factories.
#include "platform/comserver/ComModule.h"
#include "platform/comserver/ServerExports.h"
#include "typelibs/QZVEROdove_TLB.h"

namespace {
const qz::comserver::TypeLibraryRegistrar typeLibrary(QZVEROdove_TLB::TypeLibrary);
}

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return qz::comserver::ServerGetClassObject(rclsid, riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return qz::comserver::ServerCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return qz::comserver::ServerRegister(); }

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return qz::comserver::ServerUnregister(); }

} // extern "C"
