/*
 * Holds dataset rows as arrays of 16-byte Cells in row blocks of 2^15 rows, copies text and bytes
 * into arena blocks of at least 2 MiB, and keeps objects in a side vector that a cell indexes.
 * Both kinds of block come from a process-wide pool that reuses freed blocks of the exact same
 * size. Order keys stay implicit until a row's key leaves the (id + 1) * kStep pattern. RowFiller
 * is the RowSink a cursor writes one row into, cell by cell and column by column, turning parsable
 * date text into floats for date columns.
 */
#include "platform/dac/RowStore.h"

#include "platform/dac/values/DateText.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace qz::dac {

namespace {
constexpr std::size_t kBlockSize = 2 * 1024 * 1024;
// A dataset that reads many rows touches every page of its blocks once; in huge pages that
// is one fault per 2 MiB instead of 512. Only blocks after a store's first get them, so a
// small result never pays for clearing a huge page.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

void* FreshBlock(std::size_t bytes, bool huge) {
    if (!huge || bytes < kHugePage) return std::malloc(bytes);
    // aligned_alloc needs a size that is a multiple of the alignment: 3 MiB rounds up to 4 MiB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p) ::madvise(p, rounded, MADV_HUGEPAGE); // advice only: without it, ordinary pages
    return p;
}

// Freed blocks wait here for the next dataset that reads many rows: fresh memory costs a
// page fault per page on first touch, reused memory does not. Bounded; the rest goes back.
class BlockPool {
public:
    static BlockPool& Instance() {
        static BlockPool pool;
        return pool;
    }
    void* Take(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(m_);
        // Only a block of exactly this size is reused; the multimap can hold several of one size.
        auto it = free_.find(bytes);
        if (it == free_.end()) return nullptr;
        void* p = it->second;
        free_.erase(it);
        held_ -= bytes;
        return p;
    }
    void Give(void* p, std::size_t bytes) {
        std::lock_guard<std::mutex> lock(m_);
        // Past the 256 MiB cap the block is freed instead of kept.
        if (held_ + bytes > kMaxHeld) {
            std::free(p);
            return;
        }
        free_.emplace(bytes, p);
        held_ += bytes;
    }
    ~BlockPool() {
        for (auto& [bytes, p] : free_) std::free(p);
    }

private:
    static constexpr std::size_t kMaxHeld = 256u * 1024 * 1024;
    std::mutex m_;
    std::multimap<std::size_t, void*> free_;
    std::size_t held_ = 0;
};

uint32_t NextGeneration() {
    static std::atomic<uint32_t> counter{0};
    // Atomic, so stores on different threads get distinct generations; the first is 1.
    return ++counter;
}
} // namespace

// A request of 0 bytes becomes 1, so malloc and the pool key always see a nonzero size. A pooled
// block is reused whether or not it has huge pages.
RowStore::Block::Block(std::size_t bytes, bool huge) : bytes_(bytes ? bytes : 1) {
    p_ = BlockPool::Instance().Take(bytes_);
    if (!p_) p_ = FreshBlock(bytes_, huge);
    if (!p_) throw std::bad_alloc();
}

RowStore::Block::~Block() {
    // A moved-from Block has a null p_ and gives nothing back.
    if (p_) BlockPool::Instance().Give(p_, bytes_);
}

void RowStore::MaterialiseKeys() {
    if (!implicitKeys_) return;
    keys_.resize(count_);
    for (uint32_t id = 0; id < count_; ++id) keys_[id] = ImplicitKey(id);
    implicitKeys_ = false;
}

void RowStore::Reset(std::size_t columns) {
    columns_ = columns;
    generation_ = NextGeneration();
    // No ids are shared with another store after this.
    sharedGeneration_ = sharedUpTo_ = 0;
    rows_.clear();
    keys_.clear();
    count_ = 0;
    implicitKeys_ = true;
    blocks_.clear();
    blockUsed_ = blockSize_ = 0;
    objects_.clear();
}

void RowStore::Recycle() {
    generation_ = NextGeneration();
    sharedGeneration_ = sharedUpTo_ = 0;
    while (rows_.size() > 1) rows_.pop_back();
    // A single arena block is rewound by blockUsed_ = 0; with more, all return to the pool, and
    // blockSize_ 0 makes the next Keep take a fresh one.
    if (blocks_.size() > 1) {
        blocks_.clear();
        blockSize_ = 0;
    }
    blockUsed_ = 0;
    keys_.clear();
    count_ = 0;
    implicitKeys_ = true;
    objects_.clear();
}

uint32_t RowStore::AddRow(int64_t orderKey) {
    const uint32_t id = AddUnsetRow(orderKey);
    std::memset(static_cast<void*>(Row(id)), 0, columns_ * sizeof(Cell)); // all null
    return id;
}

uint32_t RowStore::AddUnsetRowOther(int64_t orderKey) {
    const auto id = static_cast<uint32_t>(count_++);
    // The first key off the pattern materialises keys_; later rows then always store theirs.
    if (!implicitKeys_ || orderKey != ImplicitKey(id)) {
        MaterialiseKeys();
        keys_.resize(count_);
        keys_[id] = orderKey;
    }
    if ((id >> kBlockShift) >= rows_.size())
        rows_.emplace_back((std::size_t(kBlockMask) + 1) * columns_ * sizeof(Cell), !rows_.empty());
    return id;
}

const char* RowStore::Keep(std::string_view bytes) {
    // Empty values take no arena space.
    if (bytes.empty()) return "";
    // When the value does not fit, the rest of the current block is left unused and a new block
    // takes its place, larger than 2 MiB only for a larger value. The first call always gets here,
    // since blockSize_ starts at 0.
    if (bytes.size() > blockSize_ - blockUsed_) {
        blockSize_ = std::max(kBlockSize, bytes.size());
        blocks_.emplace_back(blockSize_, !blocks_.empty());
        blockUsed_ = 0;
    }
    char* dst = blocks_.back().get() + blockUsed_;
    std::memcpy(dst, bytes.data(), bytes.size());
    blockUsed_ += bytes.size();
    return dst;
}

void RowStore::PutText(Cell& c, std::string_view v, DbValue::Type type) {
    c.type = type;
    c.len = static_cast<uint32_t>(v.size());
    c.p = Keep(v);
}

void RowStore::PutObject(Cell& c, std::shared_ptr<ObjectValue> v) {
    if (!v) {
        c = Cell();
        return;
    }
    c.type = DbValue::Type::Object;
    c.len = 0;
    // The cell stores the object's index in objects_.
    c.obj = objects_.size();
    objects_.push_back(std::move(v));
}

void RowStore::Put(Cell& c, const DbValue& v) {
    switch (v.type()) {
    case DbValue::Type::Null: c = Cell(); break;
    case DbValue::Type::Int:
        c.type = v.type();
        c.len = 0;
        c.i = v.IntValue();
        break;
    case DbValue::Type::Float:
        c.type = v.type();
        c.len = 0;
        c.d = v.FloatValue();
        break;
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: PutText(c, v.TextValue(), v.type()); break;
    case DbValue::Type::Object: PutObject(c, v.ObjectPtr()); break;
    }
}

CellView RowStore::View(const Cell& c) const {
    CellView v;
    v.type = c.type;
    switch (c.type) {
    case DbValue::Type::Int: v.i = c.i; break;
    case DbValue::Type::Float: v.d = c.d; break;
    case DbValue::Type::Text:
    case DbValue::Type::Bytes: v.s = std::string_view(c.p, c.len); break;
    case DbValue::Type::Object: v.o = &objects_[c.obj]; break;
    case DbValue::Type::Null: break;
    }
    return v;
}

void RowFiller::Read(Cursor& cursor, Cell* row) {
    cell_ = row;
    // Both cursors restart for each row, since the filler is reused across rows.
    col_ = 0;
    try {
        cursor.ReadRow(*this);
    } catch (...) {
        while (col_ < kinds_.size()) PutNull();
        throw;
    }
    while (col_ < kinds_.size()) PutNull();
}

void RowFiller::PutInt(int64_t v) {
    Cell c;
    c.type = DbValue::Type::Int;
    c.i = v;
    *cell_ = c;
    ++cell_;
    ++col_;
}

void RowFiller::PutFloat(double v) {
    Cell c;
    c.type = DbValue::Type::Float;
    c.d = v;
    *cell_ = c;
    ++cell_;
    ++col_;
}

void RowFiller::PutText(std::string_view v) {
    double d = 0;
    // Date text that does not parse is stored as text. PutFloat has already advanced the cell and
    // column, hence the return.
    if (IsDateKind(kinds_[col_]) && ParseDateText(v, d)) {
        PutFloat(d);
        return;
    }
    store_.PutText(*cell_, v);
    ++cell_;
    ++col_;
}

void RowFiller::PutBytes(std::string_view v) {
    store_.PutText(*cell_, v, DbValue::Type::Bytes);
    ++cell_;
    ++col_;
}

void RowFiller::PutObject(std::shared_ptr<ObjectValue> v) {
    store_.PutObject(*cell_, std::move(v));
    ++cell_;
    ++col_;
}

} // namespace qz::dac
