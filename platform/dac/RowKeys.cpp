/*
 * Holds each streamed row's integer key by row id in one of two forms: runs of consecutive keys
 * (runFirst_, runStart_) or, once runs stop paying, a plain vector of keys. Append extends the
 * current run inline and leaves other cases to AppendOther. Set turns the form plain before
 * changing a key and keeps the ascending flag and hash index in step. Find binary-searches while
 * keys ascend, else builds the index on first use.
 */
#include "platform/dac/RowKeys.h"

#include <algorithm>

namespace qz::dac {

namespace {
// Runs are kept while they hold at least this many keys on the average: below it, one key
// each is the smaller form.
constexpr std::size_t kRunBytes = sizeof(int64_t) + sizeof(uint32_t);
constexpr std::size_t kSmallSet = 256; // keys below which the form is not worth changing
} // namespace

void RowKeys::Clear() {
    *this = RowKeys();
}

void RowKeys::AppendOther(int64_t key) {
    const auto id = static_cast<uint32_t>(size_);
    // Only a key above the last keeps the keys ascending; after Clear, nothing sets ascending_
    // true again.
    if (size_ > 0 && key <= last_) ascending_ = false;
    if (plain_) {
        keys_.push_back(key);
    } else if (size_ > 0 && last_ < INT64_MAX && key == last_ + 1) {
        // the current run goes on
    } else {
        runFirst_.push_back(key);
        runStart_.push_back(id);
    }
    ++size_;
    last_ = key;
    // Once the index exists each new key enters it, a later row with a repeated key overriding the
    // earlier.
    if (indexed_) index_[key] = id;
    // Example: 300 keys in more than 200 runs cost more than 2400 bytes, so they turn plain.
    if (!plain_ && size_ > kSmallSet && runFirst_.size() * kRunBytes > size_ * sizeof(int64_t)) MakePlain();
}

int64_t RowKeys::At(uint32_t id) const {
    if (plain_) return keys_[id];
    // upper_bound gives the first run starting after id; the one before holds it. With runStart_
    // {0, 5} and runFirst_ {100, 7}, id 6 falls in run 1 and gives 7 + 1 = 8.
    const std::size_t r = static_cast<std::size_t>(std::upper_bound(runStart_.begin(), runStart_.end(), id) -
                                                   runStart_.begin()) -
                          1;
    return runFirst_[r] + static_cast<int64_t>(id - runStart_[r]);
}

void RowKeys::MakePlain() {
    if (plain_) return;
    std::vector<int64_t> keys(size_);
    for (std::size_t r = 0; r < runFirst_.size(); ++r) {
        const std::size_t end = r + 1 < runStart_.size() ? runStart_[r + 1] : size_;
        for (std::size_t id = runStart_[r]; id < end; ++id)
            keys[id] = runFirst_[r] + static_cast<int64_t>(id - runStart_[r]);
    }
    keys_ = std::move(keys);
    runFirst_ = {};
    runStart_ = {};
    plain_ = true;
}

void RowKeys::Set(uint32_t id, int64_t key) {
    const int64_t old = At(id);
    if (old == key) return;
    // Changing one key would break its run, so every key is laid out one by one first.
    MakePlain();
    keys_[id] = key;
    if (id + 1 == size_) last_ = key;
    if (ascending_ && !((id == 0 || keys_[id - 1] < key) && (id + 1 == size_ || key < keys_[id + 1])))
        ascending_ = false;
    // A forgotten id is kept out of the index; the old key's entry is erased only while it still
    // names this id.
    if (indexed_ && !Forgotten(id)) {
        if (auto it = index_.find(old); it != index_.end() && it->second == id) index_.erase(it);
        index_[key] = id;
    }
}

void RowKeys::Forget(uint32_t id) {
    // Ids appended after this resize lie beyond forgotten_ and count as not forgotten.
    if (forgotten_.size() < size_) forgotten_.resize(size_, false);
    if (forgotten_[id]) return;
    forgotten_[id] = true;
    if (indexed_)
        if (auto it = index_.find(At(id)); it != index_.end() && it->second == id) index_.erase(it);
}

void RowKeys::BuildIndex() const {
    index_.clear();
    index_.reserve(size_);
    // A later row with the same key (one inserted after another with that key was deleted)
    // is the one that key names now.
    for (uint32_t id = 0; id < size_; ++id)
        if (!Forgotten(id)) index_[At(id)] = id;
    indexed_ = true;
}

std::optional<uint32_t> RowKeys::Find(int64_t key) const {
    if (size_ == 0) return std::nullopt;
    if (!ascending_) {
        if (!indexed_) BuildIndex();
        const auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<uint32_t> id;
    if (plain_) {
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (it != keys_.end() && *it == key) id = static_cast<uint32_t>(it - keys_.begin());
    } else {
        const auto it = std::upper_bound(runFirst_.begin(), runFirst_.end(), key);
        if (it != runFirst_.begin()) {
            const std::size_t r = static_cast<std::size_t>(it - runFirst_.begin()) - 1;
            const std::size_t end = r + 1 < runStart_.size() ? runStart_[r + 1] : size_;
            // upper_bound ensures key is at least runFirst_[r], so the unsigned difference is the
            // place within the run: first 100, run of 5, key 103 gives id runStart_[r] + 3.
            const auto offset = static_cast<uint64_t>(key) - static_cast<uint64_t>(runFirst_[r]);
            if (offset < end - runStart_[r]) id = static_cast<uint32_t>(runStart_[r] + offset);
        }
    }
    if (id && Forgotten(*id)) return std::nullopt;
    return id;
}

std::size_t RowKeys::Bytes() const {
    // An estimate: each index entry is counted as a key, an id and two pointers.
    return runFirst_.capacity() * sizeof(int64_t) + runStart_.capacity() * sizeof(uint32_t) +
           keys_.capacity() * sizeof(int64_t) + forgotten_.capacity() / 8 +
           (indexed_ ? index_.size() * (sizeof(int64_t) + sizeof(uint32_t) + 2 * sizeof(void*)) : 0);
}

} // namespace qz::dac
