/*
 * Keeps rows by id in one map, where pinned rows sit next to a bounded window of unpinned ones.
 * unpinned_ counts the window. arrivals_ queues (id, stamp) pairs, oldest first, and an entry
 * whose stamp no longer matches its row's is stale, so a row that is held again or pinned needs no
 * search of the queue. Hold ends by calling Evict, which trims the window back to capacity.
 */
#include "platform/dac/HeldRows.h"

namespace qz::dac {

void HeldRows::Clear() {
    rows_.clear();
    arrivals_.clear();
    unpinned_ = 0;
}

void HeldRows::Pin(uint32_t id, std::vector<DbValue> values) {
    Row& row = rows_[id];
    // Stamp 0 on an unpinned row means it was not in the window (a new map entry), so only a row
    // with a stamp leaves the count.
    if (!row.pinned && row.stamp != 0) --unpinned_;
    row.values = std::move(values);
    row.pinned = true;
    row.stamp = 0;
}

void HeldRows::Hold(uint32_t id, std::vector<DbValue> values, std::optional<uint32_t> keep) {
    Row& row = rows_[id];
    if (row.pinned) return; // what the dataset wrote stays
    // Pinned rows returned above, so stamp 0 here means the row is new to the window.
    if (row.stamp == 0) ++unpinned_;
    row.values = std::move(values);
    // A fresh stamp makes the row's older arrival stale, so holding a row again moves it to the
    // back of the queue.
    row.stamp = ++clock_;
    arrivals_.push_back({id, row.stamp});
    Evict(keep);
}

void HeldRows::Drop(uint32_t id) {
    const auto it = rows_.find(id);
    if (it == rows_.end()) return;
    if (!it->second.pinned) --unpinned_;
    rows_.erase(it);
}

void HeldRows::Evict(std::optional<uint32_t> keep) {
    std::optional<Arrival> kept;
    while (unpinned_ > capacity_ && !arrivals_.empty()) {
        const Arrival a = arrivals_.front();
        arrivals_.pop_front();
        const auto it = rows_.find(a.id);
        // Skipped entries do not count as evictions; the loop also stops once the queue runs dry.
        if (it == rows_.end() || it->second.pinned || it->second.stamp != a.stamp) continue; // stale
        if (keep && a.id == *keep) {
            kept = a;
            continue;
        }
        rows_.erase(it);
        --unpinned_;
    }
    // The current row goes back to the front, so it is still the oldest once it is no longer kept.
    if (kept) arrivals_.push_front(*kept);
    // Stale entries must not pile up while rows come and go within the window.
    if (arrivals_.size() > 4 * capacity_ + 64) {
        std::deque<Arrival> live;
        for (const Arrival& a : arrivals_) {
            const auto it = rows_.find(a.id);
            if (it != rows_.end() && !it->second.pinned && it->second.stamp == a.stamp) live.push_back(a);
        }
        arrivals_ = std::move(live);
    }
}

} // namespace qz::dac
