#pragma once
// The bodies of the four functions every in-process server library exports. A library's
// export unit defines them extern "C" and forwards here:
//
//   extern "C" HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** p) { return qz::comserver::ServerGetClassObject(c, i, p); }
//   extern "C" HRESULT DllCanUnloadNow() { return qz::comserver::ServerCanUnloadNow(); }
//   extern "C" HRESULT DllRegisterServer() { return qz::comserver::ServerRegister(); }
//   extern "C" HRESULT DllUnregisterServer() { return qz::comserver::ServerUnregister(); }
#include "platform/ole/Unknown.h"

namespace qz::comserver {

// The factory registered last for the class; CLASS_E_CLASSNOTAVAILABLE when there is none.
HRESULT ServerGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// S_OK when no object of this library lives and no client locks it, else S_FALSE.
HRESULT ServerCanUnloadNow();
// The standard self-registration (SelfRegistration.h), then the library's own registration
// steps; the result is that of the standard part. A failing step leaves error info.
HRESULT ServerRegister();
// The library's own steps first, then the standard keys; the result is the standard part's.
HRESULT ServerUnregister();

} // namespace qz::comserver
