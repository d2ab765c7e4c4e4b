#pragma once
// The bodies of the four functions every in-process server library exports. A library's
// export unit defines them with QZ_SERVER_EXPORTS, which forwards here.
#include "platform/ole/types/Unknown.h"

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

// Registration results as the standard part gives them.
inline HRESULT KeepResult(HRESULT hr) {
    return hr;
}

} // namespace qz::comserver

// Defines the four exported functions of a library (extern "C", visible). MapResult turns
// the standard part's result of (un)registration into what the library answers.
#define QZ_SERVER_EXPORTS(MapResult)                                                                         \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,           \
                                                                     void** ppv) {                           \
        return qz::comserver::ServerGetClassObject(rclsid, riid, ppv);                                       \
    }                                                                                                        \
    __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                                       \
        return qz::comserver::ServerCanUnloadNow();                                                          \
    }                                                                                                        \
    __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                                     \
        return MapResult(qz::comserver::ServerRegister());                                                   \
    }                                                                                                        \
    __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                                   \
        return MapResult(qz::comserver::ServerUnregister());                                                 \
    }                                                                                                        \
    }
