/*
 * Implements the string list with a parallel vector of per-item data, which every mutation
 * inserts, erases or reorders in step with the strings before reporting through Changed. A sorted
 * list places new items by case-insensitive locale comparison and re-sorts on Assign or when
 * sorting is switched on. The name=value helpers split each line at its first '='.
 */
#include "platform/vcl/forms/Classes.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace qz::vcl {

namespace {
// A strict ordering for sorting and binary search: items that differ only in case compare neither
// way, so they count as equal.
bool Before(const std::string& a, const std::string& b) {
    return rtl::AnsiCompareText(a, b) < 0;
}
} // namespace

TStrings::TStrings(std::initializer_list<std::string> items) : items_(items), data_(items_.size()) {}

std::size_t TStrings::Add(std::string item) {
    return AddObject(std::move(item), 0);
}

std::size_t TStrings::AddObject(std::string item, std::intptr_t object) {
    std::size_t at = items_.size();
    // upper_bound puts a new item after any equal ones, so equals keep their insertion order.
    // Adding "b" to a, B, c goes to index 2.
    if (sorted_)
        at = static_cast<std::size_t>(std::upper_bound(items_.begin(), items_.end(), item, Before) -
                                      items_.begin());
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(at), ItemData{object, false, false});
    Changed();
    return at;
}

void TStrings::Insert(std::size_t index, std::string item) {
    if (sorted_) throw Exception("Operation not allowed on sorted list");
    if (index > items_.size()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(index), ItemData{});
    Changed();
}

void TStrings::Delete(std::size_t index) {
    if (index >= items_.size()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(index));
    Changed();
}

void TStrings::Clear() {
    items_.clear();
    data_.clear();
    Changed();
}

void TStrings::Assign(std::vector<std::string> items) {
    items_ = std::move(items);
    // Assign gives every item fresh data, so all objects and flags are dropped, even for items
    // equal to the old ones.
    data_.assign(items_.size(), ItemData{});
    if (sorted_) SortItems();
    Changed();
}

void TStrings::SortItems() {
    // Indices are sorted rather than strings so each item's data moves with it, and stable_sort
    // keeps equal items in their previous order.
    std::vector<std::size_t> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return Before(items_[a], items_[b]); });
    std::vector<std::string> items;
    std::vector<ItemData> data;
    items.reserve(order.size());
    data.reserve(order.size());
    for (std::size_t i : order) {
        items.push_back(std::move(items_[i]));
        data.push_back(data_[i]);
    }
    items_ = std::move(items);
    data_ = std::move(data);
}

int TStrings::IndexOf(std::string_view s) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (rtl::AnsiSameText(items_[i], s)) return static_cast<int>(i);
    return -1;
}

void TStrings::SetSorted(bool on) {
    // Switching sorting off keeps the current order and fires no change; switching it on sorts and
    // fires one.
    if (sorted_ == on) return;
    sorted_ = on;
    if (!on) return;
    SortItems();
    Changed();
}

std::string TStrings::Names(std::size_t i) const {
    // at throws std::out_of_range on a bad index, and a line without '=' has an empty name and an
    // empty value.
    const std::string& line = items_.at(i);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStrings::ValueFromIndex(std::size_t i) const {
    const std::string& line = items_.at(i);
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStrings::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::size_t eq = items_[i].find('=');
        // Lines without '=' are skipped, so they never match, not even an empty name.
        if (eq != std::string::npos && rtl::AnsiSameText(std::string_view(items_[i]).substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TStrings::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(static_cast<std::size_t>(i));
}

void TStrings::SetValue(std::string_view name, std::string value) {
    const int i = IndexOfName(name);
    if (i < 0) {
        // A new pair goes through Add, so a sorted list places it and Changed fires there once.
        Add(std::string(name) + "=" + value);
        return;
    }
    // The name as given replaces the stored one, case included.
    items_[static_cast<std::size_t>(i)] = std::string(name) + "=" + value;
    Changed();
}

void TStrings::Changed() {
    if (OnChange) OnChange();
}

} // namespace qz::vcl
