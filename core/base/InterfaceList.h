#pragma once
// TInterfaceList: the list in which a collection of the data server keeps its entries, each
// held counted, positions 0-based. A position outside the list fails with the list's index
// error. It is what the collection's enumerators walk.
#include "core/base/EnumQZ.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qz {

[[noreturn]] inline void ListIndexError(int64_t index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// The framework's failed-cast text: an object that is not of the kind a collection holds.
inline constexpr const char* cInterfaceNotSupported = "Interface not supported";

// What a collection appends of an object a client hands it: the object's interface I. An
// empty reference stays empty; an object without I fails as the framework's cast does.
template <class I> ole::ComPtr<I> EntryAs(IUnknown* object) {
    ole::ComPtr<I> entry;
    if (object && FAILED(entry.QueryFrom(object))) throw Exception(cInterfaceNotSupported);
    return entry;
}

template <class T> class TInterfaceList final : public TEnumSource {
public:
    std::size_t Count() const { return FItems.size(); }
    bool InRange(int64_t index) const { return index >= 0 && uint64_t(index) < FItems.size(); }

    const ole::ComPtr<T>& Get(int64_t index) const {
        if (!InRange(index)) ListIndexError(index);
        return FItems[std::size_t(index)];
    }
    void Put(int64_t index, ole::ComPtr<T> item) {
        if (!InRange(index)) ListIndexError(index);
        // The old entry is released after the list is consistent again: its destructor
        // may run code that reads the list.
        std::swap(FItems[std::size_t(index)], item);
    }
    void Add(ole::ComPtr<T> item) { FItems.push_back(std::move(item)); }
    void Delete(int64_t index) {
        if (!InRange(index)) ListIndexError(index);
        ole::ComPtr<T> leaving = std::move(FItems[std::size_t(index)]);
        FItems.erase(FItems.begin() + std::ptrdiff_t(index));
    }
    // Deletes the first entry that is `item`; false when there is none.
    bool Remove(const T* item) {
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i].get() != item) continue;
            Delete(int64_t(i));
            return true;
        }
        return false;
    }
    void Clear() {
        std::vector<ole::ComPtr<T>> leaving;
        leaving.swap(FItems);
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    ULONG EnumCount() const override { return ULONG(FItems.size()); }
    ole::ComPtr<IDispatch> EnumItem(ULONG index) const override {
        const ole::ComPtr<T>& item = FItems[index];
        if constexpr (std::is_convertible_v<T*, IDispatch*>)
            return ole::ComPtr<IDispatch>(item.get());
        else
            return item.template As<IDispatch>();
    }

private:
    std::vector<ole::ComPtr<T>> FItems;
};

} // namespace qz
