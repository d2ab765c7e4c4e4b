#pragma once
// Creates a component of the temporal product's own application by its CLSID. When the
// component is not installed (its class not registered, or its library missing) the error
// names the component instead of showing a bare HRESULT; every command words it the same way.
#include "platform/ole/activation/Activation.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/rtl/Exception.h"

#include <string>

namespace qz {

// The message for a component that is not installed.
std::string OrvadaKomponenteFehlt(const std::string& name, HRESULT hr);

// Raises EOleException with OrvadaKomponenteFehlt for a component that is not installed, the
// runtime's error for any other failure (a component present but failing stays visible as such).
void CheckOrvadaKomponente(HRESULT hr, bool created, const std::string& name);

template <class T> ole::ComPtr<T> CreateOrvadaKomponente(REFCLSID clsid, const std::string& name) {
    ole::ComPtr<T> component;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ole::IidOf<T>(), component.outVoid());
    CheckOrvadaKomponente(hr, static_cast<bool>(component), name);
    return component;
}

} // namespace qz
