#pragma once
// IEnumVARIANT: the enumerator behind every collection's _NewEnum.
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"

#include <memory>
#include <vector>

struct IEnumVARIANT : IUnknown {
    QZ_INTERFACE(IEnumVARIANT, IUnknown, "{00020404-0000-0000-C000-000000000046}");
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;

protected:
    ~IEnumVARIANT() = default;
};

constexpr IID IID_IEnumVARIANT = IEnumVARIANT::kIid;

namespace qz::ole {

// Next, Skip, Reset and Clone over a position. Derived supplies
//   ULONG Size() const;                              the number of entries now
//   HRESULT ItemAt(ULONG index, VARIANT* out) const; entry `index` into an empty VARIANT
//   ComPtr<Derived> CloneObject() const;             a new enumerator over the same entries
// Interface is IEnumVARIANT or an interface derived from it.
template <class Derived, class Interface = IEnumVARIANT, class... More>
class EnumVariantImpl : public ComObject<Derived, Interface, More...> {
public:
    // Fills up to celt entries; S_OK when all celt were there, S_FALSE otherwise.
    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
        if (pCeltFetched) *pCeltFetched = 0;
        if (celt && !rgVar) return E_POINTER;
        for (ULONG i = 0; i < celt; ++i) VariantInit(&rgVar[i]);
        const Derived& self = static_cast<const Derived&>(*this);
        const ULONG size = self.Size();
        ULONG n = 0;
        while (n < celt && position_ < size) {
            const HRESULT hr = self.ItemAt(position_, &rgVar[n]);
            if (FAILED(hr)) {
                for (ULONG i = 0; i < n; ++i) VariantClear(&rgVar[i]);
                return hr;
            }
            ++position_;
            ++n;
        }
        if (pCeltFetched) *pCeltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    // Moves on by celt; past the end it stops at the end and answers S_FALSE.
    HRESULT Skip(ULONG celt) {
        const ULONG size = static_cast<const Derived&>(*this).Size();
        const uint64_t target = uint64_t(position_) + celt;
        position_ = target > size ? size : ULONG(target);
        return target > size ? S_FALSE : S_OK;
    }
    HRESULT Reset() {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** ppEnum) {
        if (!ppEnum) return E_POINTER;
        *ppEnum = nullptr;
        try {
            ComPtr<Derived> copy = static_cast<const Derived&>(*this).CloneObject();
            if (!copy) return E_OUTOFMEMORY;
            copy->position_ = position_;
            *ppEnum = static_cast<IEnumVARIANT*>(copy.Detach());
            return S_OK;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    ULONG Position() const { return position_; }

private:
    ULONG position_ = 0;
};

// An enumerator over a fixed list of values, shared with its clones.
class VariantEnumerator final : public EnumVariantImpl<VariantEnumerator> {
public:
    explicit VariantEnumerator(std::vector<Variant> items)
        : items_(std::make_shared<const std::vector<Variant>>(std::move(items))) {}
    explicit VariantEnumerator(std::shared_ptr<const std::vector<Variant>> items)
        : items_(std::move(items)) {}

    ULONG Size() const { return ULONG(items_->size()); }
    HRESULT ItemAt(ULONG index, VARIANT* out) const { return VariantCopy(out, &(*items_)[index]); }
    ComPtr<VariantEnumerator> CloneObject() const { return MakeComObject<VariantEnumerator>(items_); }

private:
    std::shared_ptr<const std::vector<Variant>> items_;
};

} // namespace qz::ole
