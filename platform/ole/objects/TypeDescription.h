#pragma once
// Type information made from what serves late binding: an interface is described by its
// declaration (QZ_INTERFACE: name, IID, base) and its dispatch table (members, dispatch ids,
// kinds, parameters as the table unpacks them), so what ITypeInfo lists is what
// GetIDsOfNames and Invoke answer. A library's ITypeLib is made from its record and its
// coclasses; the process keeps a list of the libraries it knows (TypeLibraryCatalogue.h).
//
// A dual interface is described once, by its dispatch view: TKIND_DISPATCH with
// TYPEFLAG_FDUAL, its members flattened along its chain as its table has them (FUNC_DISPATCH),
// the value a method or property get leaves in its last [out] parameter as the function's
// type, trailing VARIANT parameters [optional]. Its one implemented type is the interface it
// derives from (IDispatch, or its base interface such as GDatabase), so the chain and the
// libraries it crosses can be followed with GetRefTypeInfo. Interfaces without a table
// (IUnknown, IDispatch, IEnumVARIANT and those derived from it) are TKIND_INTERFACE with no
// members described. Parameter names, member help strings, variables, enumerations and the
// vtable view of a dual interface are not described.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/objects/TypeInfo.h"
#include "platform/ole/types/ComPtr.h"

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qz::ole {

// A type library's identity, as a library that refers to it records it.
struct TypeLibraryReference {
    std::string_view name;
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
};

// A type library as its registration records it, with the libraries its types refer to.
struct TypeLibraryRecord {
    std::string_view name;
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID locale;
    std::string_view helpString;
    std::span<const TypeLibraryReference> references{};

    constexpr TypeLibraryReference Identity() const { return {name, libid, majorVersion, minorVersion}; }
};

// OLE Automation's own library, which declares IUnknown, IDispatch and IEnumVARIANT.
inline constexpr TypeLibraryReference kStdOle{"stdole", MakeGuid("{00020430-0000-0000-C000-000000000046}"), 2,
                                              0};

// Calls a member on an instance of the interface, as IDispatch::Invoke does.
using InvokeFunction = HRESULT (*)(void* instance, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr);

// An interface as its declaration and dispatch table give it.
struct InterfaceType {
    const char* name;
    IID iid;
    bool dispatchable;                      // derives from IDispatch
    const InterfaceType* base;              // null for IUnknown
    const detail::DispatchTableCore* table; // the table serving its IDispatch; null when it has none
    InvokeFunction invoke;                  // null without a table
};

namespace detail {

template <class I>
concept HasDispatchTable = requires {
    I::Dispatch();
};

template <class I>
HRESULT InvokeOn(void* instance, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) {
    return I::Dispatch().Invoke(static_cast<I*>(instance), id, flags, params, result, excep, argErr);
}

} // namespace detail

// The description of interface I (one per I and library copy). An interface that adds no
// members to its base and has no table of its own (IAccess) takes its base's table.
template <class I> const InterfaceType& InterfaceTypeOf() {
    static const InterfaceType type = [] {
        using Base = typename I::InterfaceBase;
        InterfaceType t{I::kInterfaceName, IidOf<I>(), std::is_base_of_v<IDispatch, I>,
                        nullptr,           nullptr,    nullptr};
        if constexpr (!std::is_void_v<Base>) t.base = &InterfaceTypeOf<Base>();
        if constexpr (detail::HasDispatchTable<I>) {
            t.table = &I::Dispatch();
            t.invoke = &detail::InvokeOn<I>;
        }
        return t;
    }();
    return type;
}

// An interface of a library, with its help string.
struct InterfaceEntry {
    const InterfaceType* type;
    std::string helpString{};
};

// A coclass of a library: its name, CLSID, help string, type flags and default interface.
struct CoClassType {
    std::string name;
    CLSID clsid;
    std::string helpString{};
    WORD flags = TYPEFLAG_FCANCREATE;
    const InterfaceType* defaultInterface = nullptr;
};

// A library's ITypeLib: the interfaces in the order given, then each coclass's default
// interface not among them, then the coclasses. The descriptions are copied: the library
// does not point into the code that made it, except to call members through Invoke.
ComPtr<ITypeLib> MakeTypeLibrary(const TypeLibraryRecord& record,
                                 const std::vector<InterfaceEntry>& interfaces,
                                 const std::vector<CoClassType>& coclasses);

// The ITypeInfo of an interface that no library the process knows declares: no containing
// library (GetContainingTypeLib answers TYPE_E_LIBNOTREGISTERED), version 0.0.
ComPtr<ITypeInfo> MakeStandaloneTypeInfo(const InterfaceType& type);

} // namespace qz::ole
