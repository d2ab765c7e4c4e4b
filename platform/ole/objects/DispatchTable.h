#pragma once
// IDispatch from a table per interface. A dual interface is declared once: its C++ struct
// (the early-bound form) and, beside it, the table that names its members and dispatch
// ids and points at the struct's member functions (the late-bound form):
//
//   struct IFoo : IDispatch {
//       QZ_INTERFACE(IFoo, IDispatch, "{...}");
//       QZ_DISPATCH(IFoo);
//       virtual HRESULT get_Name(BSTR* value) = 0;
//       virtual HRESULT put_Name(BSTR value) = 0;
//       virtual HRESULT Find(BSTR what, VARIANT options, LONG* position) = 0;
//   };
//   const qz::ole::DispatchTable<IFoo>& IFoo::Dispatch() {
//       static const qz::ole::DispatchTable<IFoo> table{
//           qz::ole::PropGet("Name", 1, &IFoo::get_Name),
//           qz::ole::PropPut("Name", 1, &IFoo::put_Name),
//           qz::ole::Method("Find", 2, &IFoo::Find)};
//       return table;
//   }
//
// Arguments are unpacked from the member function's parameter types:
//   LONG, SHORT, VARIANT_BOOL, double, float, BYTE, LONGLONG, ULONG, USHORT, CY, BSTR and
//     interface pointers are [in] values, converted from whatever the caller passed;
//   VARIANT (or const VARIANT&) is passed as given; when left out it is the missing
//     value (VT_ERROR, DISP_E_PARAMNOTFOUND), so trailing VARIANT parameters are optional;
//   T* (T one of the above, BSTR* and I** included) is an [out] value: the caller passes it
//     by reference (VT_BYREF of the type, or of VT_VARIANT); when the caller leaves out the
//     last parameter of a method or property get, it is the call's return value;
//   VARIANT* is an [in, out] VARIANT or, left out, the return value.
// DATE is a double here: a date parameter is declared as VARIANT. Hand-written unpacking
// goes through Custom().
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"

#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#define QZ_DISPATCH(Self) static const ::qz::ole::DispatchTable<Self>& Dispatch()

namespace qz::ole {

enum class DispKind : uint8_t { Method, PropertyGet, PropertyPut, PropertyPutRef };

// One Invoke as a member's unpacker sees it. Positions count in declaration order.
class DispCall {
public:
    DispCall(DispKind kind, DISPPARAMS& params, VARIANT* result, UINT* argErr)
        : kind_(kind), params_(params), result_(result), argErr_(argErr) {}

    DispKind Kind() const { return kind_; }
    UINT Count() const { return params_.cArgs; }
    VARIANT& Arg(UINT i) const { return params_.rgvarg[params_.cArgs - 1 - i]; }
    // Not passed, or passed as the missing value.
    bool IsMissing(UINT i) const {
        return i >= Count() || (Arg(i).vt == VT_ERROR && Arg(i).scode == DISP_E_PARAMNOTFOUND);
    }
    VARIANT* Result() const { return result_; }
    // An argument that could not be taken: records its place for the caller and returns hr.
    HRESULT ArgError(UINT i, HRESULT hr) {
        if (argErr_ && i < Count()) *argErr_ = params_.cArgs - 1 - i;
        unpackFailed_ = true;
        return hr;
    }
    HRESULT CountError() {
        unpackFailed_ = true;
        return DISP_E_BADPARAMCOUNT;
    }
    bool UnpackFailed() const { return unpackFailed_; }

private:
    DispKind kind_;
    DISPPARAMS& params_;
    VARIANT* result_;
    UINT* argErr_;
    bool unpackFailed_ = false;
};

// How one parameter of a member travels, as the member's type information describes it.
struct DispParam {
    VARTYPE vt;    // the value's type; an [out] parameter is a pointer to one
    bool in;       // the caller's value reaches the member
    bool out;      // the member's value reaches the caller (by reference)
    bool optional; // the caller may leave it out
};

// A member's parameters as a caller sees them: the value a method or property get leaves
// in its last [out] parameter is the call's return value, not among the parameters.
struct DispSignature {
    std::vector<DispParam> params;
    VARTYPE result = VT_EMPTY; // VT_EMPTY: no return value
};

// One member of a table, without its implementation.
struct DispMemberInfo {
    std::string name;
    DISPID id;
    DispKind kind;
    DispSignature signature;
};

namespace detail {

// How one value type travels in a VARIANT.
template <class T> struct OleValue { static constexpr bool kKnown = false; };
template <class T, VARTYPE Vt> struct ScalarValue {
    static constexpr bool kKnown = true;
    static constexpr VARTYPE kVt = Vt;
    static void Write(VARIANT& v, T x) {
        v.vt = Vt;
        std::memcpy(&v.llVal, &x, sizeof x);
    }
    static T Read(const VARIANT& v) {
        T x;
        std::memcpy(&x, &v.llVal, sizeof x);
        return x;
    }
    static void Free(T&) {}
};
template <> struct OleValue<LONG> : ScalarValue<LONG, VT_I4> {};
template <> struct OleValue<ULONG> : ScalarValue<ULONG, VT_UI4> {};
template <> struct OleValue<SHORT> : ScalarValue<SHORT, VT_I2> {};
template <> struct OleValue<USHORT> : ScalarValue<USHORT, VT_UI2> {};
template <> struct OleValue<VARIANT_BOOL> : ScalarValue<VARIANT_BOOL, VT_BOOL> {};
template <> struct OleValue<double> : ScalarValue<double, VT_R8> {};
template <> struct OleValue<float> : ScalarValue<float, VT_R4> {};
template <> struct OleValue<BYTE> : ScalarValue<BYTE, VT_UI1> {};
template <> struct OleValue<signed char> : ScalarValue<signed char, VT_I1> {};
template <> struct OleValue<LONGLONG> : ScalarValue<LONGLONG, VT_I8> {};
template <> struct OleValue<ULONGLONG> : ScalarValue<ULONGLONG, VT_UI8> {};
template <> struct OleValue<CY> : ScalarValue<CY, VT_CY> {};
template <> struct OleValue<BSTR> : ScalarValue<BSTR, VT_BSTR> {
    static void Free(BSTR& b) {
        SysFreeString(b);
        b = nullptr;
    }
};
template <class I>
requires std::is_base_of_v<IUnknown, I>
struct OleValue<I*> {
    static constexpr bool kKnown = true;
    static constexpr VARTYPE kVt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    static void Write(VARIANT& v, I* p) {
        v.vt = kVt;
        if constexpr (std::is_base_of_v<IDispatch, I>)
            v.pdispVal = static_cast<IDispatch*>(p);
        else
            v.punkVal = static_cast<IUnknown*>(p);
    }
    static void Free(I*& p) {
        if (p) p->Release();
        p = nullptr;
    }
};

// Argument i as type vt: the argument itself when it has that type, else its converted
// copy in `holder`. A failed conversion is recorded as argument i's error.
HRESULT CoerceArg(DispCall& call, UINT i, VARTYPE vt, Variant& holder, const VARIANT*& value);
HRESULT InterfaceArg(DispCall& call, UINT i, REFIID iid, void** out);
Variant& MissingValue();

// [in] scalar or BSTR, converted from what the caller passed.
template <class T> struct ValueIn {
    Variant held;
    T value{};
    HRESULT Load(DispCall& c, UINT i, bool) {
        if (c.IsMissing(i)) return i < c.Count() ? c.ArgError(i, DISP_E_PARAMNOTOPTIONAL) : c.CountError();
        const VARIANT* v = nullptr;
        const HRESULT hr = CoerceArg(c, i, OleValue<T>::kVt, held, v);
        if (FAILED(hr)) return hr;
        value = OleValue<T>::Read(*v);
        return S_OK;
    }
    T Get() { return value; }
    void Store(DispCall&, bool) {}
};

template <class I> struct InterfaceIn {
    ComPtr<I> value;
    HRESULT Load(DispCall& c, UINT i, bool) {
        if (i >= c.Count()) return c.CountError();
        return InterfaceArg(c, i, IidOf<I>(), value.outVoid());
    }
    I* Get() { return value.get(); }
    void Store(DispCall&, bool) {}
};

struct VariantIn {
    VARIANT value;
    HRESULT Load(DispCall& c, UINT i, bool) {
        value = i < c.Count() ? c.Arg(i) : MissingValue();
        return S_OK;
    }
    VARIANT& Get() { return value; }
    void Store(DispCall&, bool) {}
};

struct VariantInOut {
    Variant own;
    VARIANT* target = nullptr;
    HRESULT Load(DispCall& c, UINT i, bool retval) {
        if (retval || i >= c.Count()) {
            target = &own;
        } else {
            VARIANT& a = c.Arg(i);
            target = (a.vt == (VT_VARIANT | VT_BYREF) && a.pvarVal) ? a.pvarVal : &a;
        }
        return S_OK;
    }
    VARIANT* Get() { return target; }
    void Store(DispCall& c, bool retval) {
        if (retval && c.Result()) {
            VariantClear(c.Result());
            *c.Result() = own.Detach();
        }
    }
};

// [out] value: written back only when the member succeeds.
template <class T> struct ValueOut {
    T value{};
    void* typedTarget = nullptr;
    VARIANT* variantTarget = nullptr;
    ~ValueOut() { OleValue<T>::Free(value); }
    HRESULT Load(DispCall& c, UINT i, bool retval) {
        if (retval) return S_OK;
        if (i >= c.Count()) return c.CountError();
        VARIANT& a = c.Arg(i);
        if (a.vt == (OleValue<T>::kVt | VT_BYREF) && a.byref)
            typedTarget = a.byref;
        else if (a.vt == (VT_VARIANT | VT_BYREF) && a.pvarVal)
            variantTarget = a.pvarVal;
        else
            return c.ArgError(i, DISP_E_TYPEMISMATCH);
        return S_OK;
    }
    T* Get() { return &value; }
    void Store(DispCall& c, bool retval) {
        VARIANT* v = retval ? c.Result() : variantTarget;
        if (v) {
            VariantClear(v);
            OleValue<T>::Write(*v, std::exchange(value, T{}));
        } else if (typedTarget) {
            T* slot = static_cast<T*>(typedTarget);
            OleValue<T>::Free(*slot);
            *slot = std::exchange(value, T{});
        }
    }
};

template <class A> struct SlotFor {
    using Plain = std::remove_cvref_t<A>;
    static auto Pick() {
        if constexpr (std::is_same_v<Plain, VARIANT>)
            return VariantIn{};
        else if constexpr (std::is_same_v<A, VARIANT*>)
            return VariantInOut{};
        else if constexpr (std::is_same_v<A, BSTR> || std::is_same_v<A, LPCOLESTR>)
            return ValueIn<BSTR>{};
        else if constexpr (std::is_pointer_v<A> && std::is_base_of_v<IUnknown, std::remove_pointer_t<A>>)
            return InterfaceIn<std::remove_pointer_t<A>>{};
        else if constexpr (std::is_pointer_v<A>) {
            static_assert(OleValue<std::remove_pointer_t<A>>::kKnown,
                          "parameter type without an Automation form");
            return ValueOut<std::remove_pointer_t<A>>{};
        } else {
            static_assert(OleValue<A>::kKnown, "parameter type without an Automation form");
            return ValueIn<A>{};
        }
    }
    using Type = decltype(Pick());
    // Whether the parameter can carry a return value.
    static constexpr bool kOut = std::is_pointer_v<A> && !std::is_same_v<A, BSTR> &&
                                 !std::is_same_v<A, LPCOLESTR> &&
                                 !std::is_base_of_v<IUnknown, std::remove_pointer_t<A>>;
    // The parameter as the slot above unpacks it; `optional` is set by SignatureOf.
    static constexpr DispParam Describe() {
        using Slot = Type;
        if constexpr (std::is_same_v<Slot, VariantIn>)
            return {VT_VARIANT, true, false, false};
        else if constexpr (std::is_same_v<Slot, VariantInOut>)
            return {VT_VARIANT, true, true, false};
        else if constexpr (kOut)
            return {OleValue<std::remove_pointer_t<A>>::kVt, false, true, false};
        else if constexpr (std::is_same_v<Slot, ValueIn<BSTR>>)
            return {VT_BSTR, true, false, false};
        else if constexpr (std::is_pointer_v<A>)
            return {std::is_base_of_v<IDispatch, std::remove_pointer_t<A>> ? VARTYPE(VT_DISPATCH)
                                                                           : VARTYPE(VT_UNKNOWN),
                    true, false, false};
        else
            return {OleValue<A>::kVt, true, false, false};
    }
    // Whether a caller may leave the parameter out when it leaves out every one after it.
    static constexpr bool kOmittable = std::is_same_v<Type, VariantIn> || std::is_same_v<Type, VariantInOut>;
};

// The signature InvokeMember unpacks: a trailing [out] parameter of a method or property get
// is the return value, and trailing VARIANT parameters of a method or property get may be
// left out (a put always brings its value, its last parameter).
template <class... A> DispSignature SignatureOf(DispKind kind) {
    DispSignature s{{SlotFor<A>::Describe()...}, VT_EMPTY};
    const bool call = kind == DispKind::Method || kind == DispKind::PropertyGet;
    if (!call) return s;
    std::vector<bool> omittable{SlotFor<A>::kOmittable...};
    constexpr std::size_t n = sizeof...(A);
    if constexpr (n > 0) {
        using Last = std::tuple_element_t<n - 1, std::tuple<A...>>;
        if (SlotFor<Last>::kOut) {
            s.result = s.params.back().vt;
            s.params.pop_back();
        }
    }
    for (std::size_t i = s.params.size(); i > 0 && omittable[i - 1]; --i) s.params[i - 1].optional = true;
    return s;
}

template <class C, class... A> HRESULT InvokeMember(C* self, HRESULT (C::*fn)(A...), DispCall& call) {
    constexpr UINT n = sizeof...(A);
    if (call.Count() > n) return call.CountError();
    bool retval = false;
    if constexpr (n > 0) {
        using Last = std::tuple_element_t<n - 1, std::tuple<A...>>;
        retval = SlotFor<Last>::kOut && call.Count() < n &&
                 (call.Kind() == DispKind::Method || call.Kind() == DispKind::PropertyGet);
    }
    std::tuple<typename SlotFor<A>::Type...> slots;
    return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
        HRESULT hr = S_OK;
        ((hr = SUCCEEDED(hr) ? std::get<Is>(slots).Load(call, UINT(Is), retval && Is == n - 1) : hr), ...);
        if (FAILED(hr)) return hr;
        hr = (self->*fn)(std::get<Is>(slots).Get()...);
        if (SUCCEEDED(hr)) (std::get<Is>(slots).Store(call, retval && Is == n - 1), ...);
        return hr;
    }
    (std::index_sequence_for<A...>{});
}

// The part of a table that does not depend on the interface.
class DispatchTableCore {
public:
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    // The members in table order: the base interface's first, then the interface's own.
    const std::vector<DispMemberInfo>& Members() const { return members_; }

protected:
    void Add(std::string_view name, DISPID id, DispKind kind, DispSignature signature);
    // The entry for a call, or -1 with the reason in hr.
    int Select(DISPID id, WORD flags, const DISPPARAMS* params, HRESULT& hr) const;
    // Turns a member's failure into DISP_E_EXCEPTION with the thread's error info in excep.
    static HRESULT Finish(HRESULT hr, const DispCall& call, EXCEPINFO* excep);
    static HRESULT FromException(std::exception_ptr e, EXCEPINFO* excep);

private:
    std::vector<DispMemberInfo> members_;
    std::unordered_map<std::string, DISPID> byName_; // folded names
};

// A member name folded for comparison: ASCII and Latin-1 letters without regard to case.
std::string FoldName(std::u16string_view name);

} // namespace detail

template <class I> struct DispEntry {
    std::string name;
    DISPID id;
    DispKind kind;
    std::function<HRESULT(I* self, DispCall& call)> invoke;
    DispSignature signature{};
};

// A member function bound to its name, dispatch id and kind; becomes an entry of the
// table of any interface that derives from the member's interface.
template <class C, class... A> struct DispMember {
    std::string_view name;
    DISPID id;
    DispKind kind;
    HRESULT (C::*fn)(A...);

    template <class I>
    requires std::is_base_of_v<C, I>
    operator DispEntry<I>() const {
        auto f = fn;
        return {std::string(name), id, kind,
                [f](I* self, DispCall& call) { return detail::InvokeMember(static_cast<C*>(self), f, call); },
                detail::SignatureOf<A...>(kind)};
    }
};

template <class C, class... A>
DispMember<C, A...> Method(std::string_view name, DISPID id, HRESULT (C::*fn)(A...)) {
    return {name, id, DispKind::Method, fn};
}
template <class C, class... A>
DispMember<C, A...> PropGet(std::string_view name, DISPID id, HRESULT (C::*fn)(A...)) {
    return {name, id, DispKind::PropertyGet, fn};
}
template <class C, class... A>
DispMember<C, A...> PropPut(std::string_view name, DISPID id, HRESULT (C::*fn)(A...)) {
    return {name, id, DispKind::PropertyPut, fn};
}
template <class C, class... A>
DispMember<C, A...> PropPutRef(std::string_view name, DISPID id, HRESULT (C::*fn)(A...)) {
    return {name, id, DispKind::PropertyPutRef, fn};
}
// An entry that unpacks its arguments itself; its type information names no parameters.
template <class I>
DispEntry<I> Custom(std::string_view name, DISPID id, DispKind kind,
                    std::function<HRESULT(I*, DispCall&)> f) {
    return {std::string(name), id, kind, std::move(f)};
}

template <class I> class DispatchTable : public detail::DispatchTableCore {
public:
    DispatchTable(std::initializer_list<DispEntry<I>> entries) { Append(entries); }
    // The members of a base interface's table come first, then this interface's own.
    template <class Base>
    requires std::is_base_of_v<Base, I> DispatchTable(const DispatchTable<Base>& base,
                                                      std::initializer_list<DispEntry<I>> entries) {
        for (const DispEntry<Base>& e : base.Entries()) {
            auto f = e.invoke;
            AddEntry({e.name, e.id, e.kind,
                      [f](I* self, DispCall& c) { return f(static_cast<Base*>(self), c); }, e.signature});
        }
        Append(entries);
    }

    const std::vector<DispEntry<I>>& Entries() const { return entries_; }

    HRESULT Invoke(I* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT* argErr) const {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (!params) params = &none;
        HRESULT hr = S_OK;
        const int index = Select(id, flags, params, hr);
        if (index < 0) return hr;
        const DispEntry<I>& e = entries_[std::size_t(index)];
        if (result) VariantInit(result);
        DispCall call(e.kind, *params, result, argErr);
        try {
            hr = e.invoke(self, call);
        } catch (...) {
            return FromException(std::current_exception(), excep);
        }
        return Finish(hr, call, excep);
    }

private:
    void Append(std::initializer_list<DispEntry<I>> entries) {
        for (const DispEntry<I>& e : entries) AddEntry(e);
    }
    void AddEntry(DispEntry<I> e) {
        Add(e.name, e.id, e.kind, e.signature);
        entries_.push_back(std::move(e));
    }

    std::vector<DispEntry<I>> entries_;
};

} // namespace qz::ole
