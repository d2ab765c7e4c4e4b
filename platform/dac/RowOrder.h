#pragma once
// The order of a dataset's rows: (order key, row id) pairs sorted by key, so that the
// place of a row is found by binary search (a bookmark jump costs O(log n)). Rows loaded
// in one go are held implicitly (row i at place i with key (i + 1) * kStep) until the
// first insert or delete, so a large read costs no order entries.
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

    std::size_t Size() const { return implicit_ ? count_ : entries_.size(); }
    bool Empty() const { return Size() == 0; }
    Entry At(std::size_t pos) const {
        return implicit_ ? Entry{static_cast<int64_t>(pos + 1) * kStep, static_cast<uint32_t>(pos)}
                         : entries_[pos];
    }
    void Clear() {
        entries_.clear();
        implicit_ = true;
        count_ = 0;
    }
    // e.key above every key held. Rows read one after another stay implicit, here.
    void PushBack(Entry e) {
        if (implicit_ && e.id == count_ && e.key == static_cast<int64_t>(count_ + 1) * kStep)
            ++count_;
        else
            PushBackListed(e);
    }
    std::size_t Find(int64_t key) const; // npos when absent
    std::size_t LowerBound(int64_t key) const;
    std::size_t Insert(Entry e); // keeps the order; returns its place
    void Erase(std::size_t pos);
    // A key for a row placed before `pos` (at the end when pos == Size()); false when
    // there is no room between the neighbours.
    bool KeyBefore(std::size_t pos, int64_t& key) const;
    // New keys kStep apart in the present order; returns them.
    const std::vector<Entry>& Renumber();

private:
    void PushBackListed(Entry e);
    void Materialise();
    bool implicit_ = true;
    std::size_t count_ = 0;
    std::vector<Entry> entries_;
};

} // namespace qz::dac
