#pragma once
// ComObject: the base of every COM class here. It counts references, answers
// QueryInterface for the interfaces it is given and for all their bases, keeps COM's
// identity rule (IUnknown is always the same pointer) and implements IDispatch of every
// dual interface from that interface's table (DispatchTable.h), type information included
// (TypeDescription.h).
//
//   class TFoo final : public qz::ole::ComObject<TFoo, IFoo, ISupportErrorInfo> {
//   public:
//       HRESULT get_Name(BSTR* value) override;   // IFoo's members
//   };
//   qz::ole::ComPtr<IFoo> foo = qz::ole::MakeComObject<TFoo>();
//
// List only the most derived interfaces (IGDatabaseQZ, not also GDatabase): the bases are
// found along each interface's QZ_INTERFACE chain. The count starts at 0, so an object
// must not hand out `this` as a counted reference while it is being constructed.
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/objects/TypeLibraryCatalogue.h"
#include "platform/ole/types/ComPtr.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace qz::ole {

namespace detail {

// IDispatch of one dual interface I, from I's table; each dual interface of an object
// gets its own, so two dual interfaces do not mix their dispatch ids.
template <class I> class DispatchThunk : public I {
    // A derived interface without its own table would answer with its base's members only.
    static_assert(std::is_same_v<decltype(I::Dispatch()), const DispatchTable<I>&>,
                  "a dispatch interface needs its own QZ_DISPATCH table");

public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
        if (!ppTInfo) return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0) return DISP_E_BADINDEX;
        return DispatchTypeInfo(DispatchType(InterfaceTypeOf<I>()), ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
        return I::Dispatch().GetIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
        if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return I::Dispatch().Invoke(this, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                                    puArgErr);
    }

protected:
    // The interface whose type information this IDispatch gives: I, unless the class answers
    // for an interface derived from I that adds no members (the database classes give their
    // coclass's interface, ISQLServer for the IGDatabaseQZ they serve). One override in a
    // class serves every dual interface it has.
    virtual const InterfaceType& DispatchType(const InterfaceType& own) { return own; }
};

template <class I>
using InterfaceImpl = std::conditional_t<std::is_base_of_v<IDispatch, I>, DispatchThunk<I>, I>;

// p as the interface riid names, searched along I's bases; IUnknown is left to the caller.
template <class I> void* FindInChain(I* p, REFIID riid) {
    if constexpr (std::is_void_v<typename I::InterfaceBase>) {
        return nullptr;
    } else {
        if (riid == IidOf<I>()) return p;
        using Base = typename I::InterfaceBase;
        return FindInChain<Base>(static_cast<Base*>(p), riid);
    }
}

template <class First, class...> struct FirstOf { using Type = First; };

} // namespace detail

template <class Derived, class... Interfaces> class ComObject : public detail::InterfaceImpl<Interfaces>... {
    static_assert(sizeof...(Interfaces) > 0, "a COM object implements at least one interface");
    using Primary = typename detail::FirstOf<Interfaces...>::Type;

public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = LookUpInterface(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() { return ++refs_; }
    ULONG Release() {
        const ULONG left = --refs_;
        if (left == 0) {
            refs_ = 1; // a destructor that passes `this` around must not end the object twice
            delete this;
        }
        return left;
    }

    // The object's identity.
    IUnknown* GetUnknown() { return static_cast<IUnknown*>(static_cast<Primary*>(this)); }

    // ISupportErrorInfo, for objects that list it: every interface of the object but IUnknown.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) {
        return (riid != IID_IUnknown && riid != IID_ISupportErrorInfo && LookUpInterface(riid)) ? S_OK
                                                                                                : S_FALSE;
    }

protected:
    // Further interface ids, for example an event interface's id answered with IDispatch.
    virtual void* QueryExtra(REFIID) { return nullptr; }

private:
    void* LookUpInterface(REFIID riid) {
        if (riid == IID_IUnknown) return GetUnknown();
        void* p = nullptr;
        ((p = p ? p : detail::FindInChain<Interfaces>(static_cast<Interfaces*>(this), riid)), ...);
        return p ? p : QueryExtra(riid);
    }

    std::atomic<ULONG> refs_{0};
};

// A new object, counted once by the returned pointer.
template <class T, class... Args> ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace qz::ole
