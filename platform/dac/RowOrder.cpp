/*
 * Keeps (order key, row id) pairs sorted by key in one of two forms: implicit, where place i holds
 * id i with key (i + 1) * kStep and only count_ is stored, or listed in entries_. Lookups work on
 * either form, while edits that break the implicit pattern call Materialise first. The order then
 * stays listed until Clear.
 */
#include "platform/dac/RowOrder.h"

#include <algorithm>

namespace qz::dac {

void RowOrder::Materialise() {
    if (!implicit_) return;
    entries_.clear();
    // Reserves an eighth more plus 16 entries, so the next inserts do not reallocate at once.
    entries_.reserve(count_ + count_ / 8 + 16);
    for (std::size_t i = 0; i < count_; ++i) entries_.push_back(At(i));
    implicit_ = false;
}

void RowOrder::PushBackListed(Entry e) {
    Materialise();
    entries_.push_back(e);
}

std::size_t RowOrder::LowerBound(int64_t key) const {
    if (implicit_) {
        if (key <= kStep) return 0;
        // The smallest i with (i + 1) * kStep >= key is ceil(key / kStep) - 1: key kStep + 1 gives
        // 1, and key 2 * kStep gives 1.
        const auto pos = static_cast<std::size_t>((key + kStep - 1) / kStep - 1);
        return std::min(pos, count_);
    }
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, int64_t k) { return e.key < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

std::size_t RowOrder::Find(int64_t key) const {
    std::size_t pos = LowerBound(key);
    return pos < Size() && At(pos).key == key ? pos : npos;
}

std::size_t RowOrder::Insert(Entry e) {
    // At the end, PushBack may keep the implicit form.
    if (LowerBound(e.key) == Size()) {
        PushBack(e);
        return Size() - 1;
    }
    Materialise();
    std::size_t pos = LowerBound(e.key);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(pos), e);
    return pos;
}

void RowOrder::Erase(std::size_t pos) {
    Materialise();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
}

bool RowOrder::KeyBefore(std::size_t pos, int64_t& key) const {
    if (pos >= Size()) {
        key = (Empty() ? 0 : At(Size() - 1).key) + kStep;
        return true;
    }
    const int64_t hi = At(pos).key;
    const int64_t lo = pos == 0 ? 0 : At(pos - 1).key;
    // Neighbour keys differing by 0 or 1 leave no integer strictly between them.
    if (hi - lo < 2) return false;
    // With lo kStep and hi 2 * kStep, this gives 1.5 * kStep.
    key = lo + (hi - lo) / 2;
    return true;
}

const std::vector<RowOrder::Entry>& RowOrder::Renumber() {
    Materialise();
    int64_t key = 0;
    for (auto& e : entries_) e.key = (key += kStep);
    return entries_;
}

} // namespace qz::dac
