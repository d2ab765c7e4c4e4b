#pragma once
// The rows a streamed dataset holds whole, by row id: each row it wrote (pinned: kept as
// written for as long as the row lives, as a kept row would be) and a window of at most
// `capacity` rows read again from the store, the longest held of which gives way to the next.
#include "platform/dac/values/DbValue.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qz::dac {

class HeldRows {
public:
    explicit HeldRows(std::size_t capacity) : capacity_(capacity) {}
    void Clear();
    const std::vector<DbValue>* Find(uint32_t id) const {
        const auto it = rows_.find(id);
        return it == rows_.end() ? nullptr : &it->second.values;
    }
    bool Pinned(uint32_t id) const {
        const auto it = rows_.find(id);
        return it != rows_.end() && it->second.pinned;
    }
    void Pin(uint32_t id, std::vector<DbValue> values);
    // A row read from the store; `keep` (the current row) never gives way to it.
    void Hold(uint32_t id, std::vector<DbValue> values, std::optional<uint32_t> keep);
    void Drop(uint32_t id);
    std::size_t Capacity() const { return capacity_; }
    std::size_t WindowCount() const { return unpinned_; }
    std::size_t PinnedCount() const { return rows_.size() - unpinned_; }

private:
    struct Row {
        std::vector<DbValue> values;
        bool pinned = false;
        uint64_t stamp = 0; // when it came into the window
    };
    struct Arrival {
        uint32_t id;
        uint64_t stamp;
    };
    void Evict(std::optional<uint32_t> keep);

    std::size_t capacity_;
    std::unordered_map<uint32_t, Row> rows_;
    std::deque<Arrival> arrivals_; // unpinned rows, oldest first; stale entries are skipped
    std::size_t unpinned_ = 0;
    uint64_t clock_ = 0;
};

} // namespace qz::dac
