#pragma once
// Small helpers the host's COM classes share: handing out values through [out] parameters,
// reading indexes and texts out of Variants, and the boundary of a host member.
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/types/ComPtr.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qz::host {

// A host member's failure: E_FAIL with the message as error info (the host's own errors
// are not the command libraries' E_UNEXPECTED).
template <class F> HRESULT HostCall(std::string_view source, F&& body) noexcept {
    return ole::ComBoundary(source, std::forward<F>(body), E_FAIL);
}

// Hands out an interface through an [out] pointer (a new reference; null stays null).
template <class T, class U> void HandOut(const ole::ComPtr<T>& p, U** out) {
    if (!out) throw Exception("null out pointer");
    *out = p.get();
    if (*out) (*out)->AddRef();
}

inline void HandOutText(std::string_view text, BSTR* out) {
    if (!out) throw Exception("null out pointer");
    *out = ole::BstrFromUtf8(text);
}

template <class T> void HandOutValue(T value, T* out) {
    if (!out) throw Exception("null out pointer");
    *out = value;
}

inline VARIANT_BOOL AsVariantBool(bool b) {
    return b ? VARIANT_TRUE : VARIANT_FALSE;
}

// "0x80004005".
std::string HResultHex(HRESULT hr);

// A Variant's text as Automation converts it (numbers and dates by the process's format
// settings); empty for Empty and Null.
std::string VariantText(const VARIANT& v);

// A 1-based index out of a Variant (any integer type, a byte too, or a number text), checked
// against a collection of `count` items; returns the 0-based position.
std::size_t ItemPosition(const VARIANT& index, std::size_t count);

// A 0-based position out of a Variant (any integer type), checked against `count` items.
std::size_t ZeroBasedPosition(const VARIANT& index, std::size_t count);

// The object a Variant holds (VT_DISPATCH, VT_UNKNOWN, or either by reference), as T.
template <class T> ole::ComPtr<T> VariantObject(const VARIANT& v) {
    const VARIANT* p = &v;
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    IUnknown* u = nullptr;
    if (p->vt == VT_DISPATCH || p->vt == VT_UNKNOWN)
        u = p->punkVal;
    else if ((p->vt == (VT_DISPATCH | VT_BYREF) || p->vt == (VT_UNKNOWN | VT_BYREF)) && p->ppunkVal)
        u = *p->ppunkVal;
    return ole::ComPtr<IUnknown>(u).As<T>();
}

} // namespace qz::host
