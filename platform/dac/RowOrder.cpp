#include "platform/dac/RowOrder.h"

#include <algorithm>

namespace qz::dac {

std::size_t RowOrder::LowerBound(int64_t key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, int64_t k) { return e.key < k; });
    return static_cast<std::size_t>(it - entries_.begin());
}

std::size_t RowOrder::Find(int64_t key) const {
    std::size_t pos = LowerBound(key);
    return pos < entries_.size() && entries_[pos].key == key ? pos : npos;
}

std::size_t RowOrder::Insert(Entry e) {
    std::size_t pos = LowerBound(e.key);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(pos), e);
    return pos;
}

bool RowOrder::KeyBefore(std::size_t pos, int64_t& key) const {
    if (pos >= entries_.size()) {
        key = (entries_.empty() ? 0 : entries_.back().key) + kStep;
        return true;
    }
    const int64_t hi = entries_[pos].key;
    const int64_t lo = pos == 0 ? 0 : entries_[pos - 1].key;
    if (hi - lo < 2) return false;
    key = lo + (hi - lo) / 2;
    return true;
}

const std::vector<RowOrder::Entry>& RowOrder::Renumber() {
    int64_t key = 0;
    for (auto& e : entries_) e.key = (key += kStep);
    return entries_;
}

} // namespace qz::dac
