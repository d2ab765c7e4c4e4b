#pragma once
// The order of a dataset's rows: (order key, row id) pairs sorted by key, so that the
// place of a row is found by binary search (a bookmark jump costs O(log n)).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::dac {

class RowOrder {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr int64_t kStep = int64_t(1) << 20; // room for inserts between two rows

    struct Entry {
        int64_t key;
        uint32_t id;
    };

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const Entry& At(std::size_t pos) const { return entries_[pos]; }
    void Clear() { entries_.clear(); }
    void Reserve(std::size_t n) { entries_.reserve(n); }
    void PushBack(Entry e) { entries_.push_back(e); } // e.key above every key held
    std::size_t Find(int64_t key) const;              // npos when absent
    std::size_t LowerBound(int64_t key) const;
    std::size_t Insert(Entry e);                       // keeps the order; returns its place
    void Erase(std::size_t pos) { entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos)); }
    // A key for a row placed before `pos` (at the end when pos == Size()); npos-free:
    // returns false when there is no room between the neighbours.
    bool KeyBefore(std::size_t pos, int64_t& key) const;
    // New keys kStep apart in the present order; returns them (same order as entries).
    const std::vector<Entry>& Renumber();
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace qz::dac
