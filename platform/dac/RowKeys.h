#pragma once
// The keys of a streamed dataset's rows by row id (ids 0, 1, 2, ... in the order the rows
// were seen): the integer that names each row in its table. A run of consecutive keys (a
// table read in key order) costs one entry whatever its length; where runs are short the
// keys are held one by one, eight bytes each. A key is found by binary search while the
// keys ascend with the ids, else through a hash index made on the first search after they
// stopped ascending.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qz::dac {

class RowKeys {
public:
    void Clear();
    std::size_t Size() const { return size_; }
    // The key of id Size(). A table read in key order goes on in its run, here, per row.
    void Append(int64_t key) {
        if (!plain_ && !indexed_ && size_ > 0 && last_ < INT64_MAX && key == last_ + 1) {
            ++size_;
            last_ = key;
            return;
        }
        AppendOther(key);
    }
    int64_t At(uint32_t id) const;
    void Set(uint32_t id, int64_t key); // the row's key changed
    void Forget(uint32_t id);           // the row is gone: its key names it no more
    bool Forgotten(uint32_t id) const { return id < forgotten_.size() && forgotten_[id]; }
    // False when no id can have this key: the keys ascend and it lies above them all.
    bool MayHold(int64_t key) const { return !(ascending_ && (size_ == 0 || key > last_)); }
    // The id whose key this is, among those not forgotten.
    std::optional<uint32_t> Find(int64_t key) const;
    bool Ascending() const { return ascending_; }
    std::size_t Bytes() const; // memory held, for tests and benchmarks

private:
    void AppendOther(int64_t key);
    void MakePlain();
    void BuildIndex() const;

    std::size_t size_ = 0;
    bool plain_ = false;
    bool ascending_ = true; // each key above the one before it
    int64_t last_ = 0;      // the key of id size_ - 1
    // Runs: run r names ids runStart_[r] .. runStart_[r + 1] - 1 with runFirst_[r], + 1, ...
    std::vector<int64_t> runFirst_;
    std::vector<uint32_t> runStart_;
    std::vector<int64_t> keys_; // once plain: the key of each id
    std::vector<bool> forgotten_;
    mutable std::unordered_map<int64_t, uint32_t> index_; // while !ascending_, once searched
    mutable bool indexed_ = false;
};

} // namespace qz::dac
