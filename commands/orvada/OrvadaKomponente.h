#pragma once
// Creates a component of the temporal product's own application by its CLSID. When the
// component cannot be created (the application is not installed, or not registered) the
// error names the component instead of showing a bare HRESULT.
#include "platform/ole/Activation.h"
#include "platform/ole/ComPtr.h"
#include "platform/rtl/Exception.h"

#include <string>

namespace qz {

// The message for a component that could not be created.
std::string OrvadaKomponenteFehlt(const std::string& name, HRESULT hr);

template <class T> ole::ComPtr<T> CreateOrvadaKomponente(REFCLSID clsid, const std::string& name) {
    ole::ComPtr<T> component;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ole::IidOf<T>(), component.outVoid());
    if (FAILED(hr) || !component) throw EOleException(OrvadaKomponenteFehlt(name, hr), hr);
    return component;
}

} // namespace qz
