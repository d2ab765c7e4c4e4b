#pragma once
// ComPtr<T>: owns one reference to a COM interface (or COM class) pointer.
#include "platform/ole/types/Unknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace qz::ole {

// The IID of an interface declared with QZ_INTERFACE. An interface that forgot its own
// declaration would silently answer with its base's IID; this refuses to compile instead.
template <class T> constexpr const IID& IidOf() {
    static_assert(std::is_same_v<typename T::InterfaceSelf, T>, "interface without its own QZ_INTERFACE");
    return T::kIid;
}

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference (AddRef); use Attach to adopt one.
    ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& o) noexcept : p_(o.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    static ComPtr Attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For [out] arguments: releases what is held and hands out the slot.
    T** out() {
        Reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }

    // This object's interface U, or an empty pointer when it has none.
    template <class U> ComPtr<U> As() const {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(IidOf<U>(), r.outVoid());
        return r;
    }
    // Asks p for T; the result of QueryInterface (E_POINTER for a null p).
    template <class U> HRESULT QueryFrom(U* p) {
        Reset();
        if (!p) return E_POINTER;
        return p->QueryInterface(IidOf<T>(), reinterpret_cast<void**>(&p_));
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Whether two interface pointers belong to one object (COM identity: the same IUnknown).
bool SameObject(IUnknown* a, IUnknown* b);

} // namespace qz::ole
