#pragma once
// The type libraries the process knows: each loaded library's own (its export unit registers
// it while the library loads and revokes it when it unloads) and those the host installs in
// the process. An object's IDispatch::GetTypeInfo finds its interface's type information
// here, so the type information names its containing library; LoadRegTypeLib (TypeInfo.h)
// looks here first and loads a registered library when it finds nothing.
#include "platform/ole/objects/TypeDescription.h"

#include <functional>

namespace qz::ole {

// Makes the library's ITypeLib when it is first asked for.
using TypeLibraryProvider = std::function<ComPtr<ITypeLib>()>;

// Adds a library until it is revoked; the cookie revokes it. A library known twice (two
// copies of one identity) is found by its first registration.
DWORD RegisterProcessTypeLibrary(const TypeLibraryReference& identity, TypeLibraryProvider provider);
void RevokeProcessTypeLibrary(DWORD cookie);

// The library with that LIBID and major version and at least that minor version (the
// highest), or null.
ComPtr<ITypeLib> FindProcessTypeLibrary(REFGUID libid, WORD majorVersion, WORD minorVersion);

// The type information of a type (interface or coclass) that a library the process knows
// declares, or null.
ComPtr<ITypeInfo> FindTypeInfo(REFGUID guid);

// What an object's IDispatch::GetTypeInfo answers for one of its dispatch interfaces: the
// interface's type information from its library, or, when no library the process knows
// declares it, one made from the description alone.
HRESULT DispatchTypeInfo(const InterfaceType& type, ITypeInfo** out);

} // namespace qz::ole
