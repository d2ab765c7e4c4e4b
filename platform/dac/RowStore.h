#pragma once
// The rows of a dataset: fixed 16-byte cells per row in one block, text and bytes in an
// arena, objects in a side table. A row keeps its id for life, so bookmarks stay valid
// while other rows come and go; its place in the order is its order key.
#include "platform/dac/Connection.h"
#include "platform/dac/RowOrder.h"
#include "platform/dac/values/DbValue.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qz::dac {

struct Cell {
    DbValue::Type type = DbValue::Type::Null;
    uint32_t len = 0;
    union {
        int64_t i;
        double d;
        const char* p;
        uint64_t obj;
    };
    Cell() : i(0) {}
};
static_assert(sizeof(Cell) == 16);

class RowStore {
public:
    static constexpr int64_t kDeleted = -1;

    void Reset(std::size_t columns); // drops every row; bookmarks of the old rows die
    void Recycle();                  // the same, keeping the memory for the next rows
    std::size_t Columns() const { return columns_; }
    uint32_t Generation() const { return generation_; }
    // The generation a bookmark of row `id` carries: a copy's rows below `upTo` share the
    // source's, so a bookmark names the same row in both; later rows are the store's own.
    uint32_t GenerationOf(uint32_t id) const { return id < sharedUpTo_ ? sharedGeneration_ : generation_; }
    // The same rows held another way: bookmarks of the old store name them in this one.
    void KeepGeneration(uint32_t generation) { generation_ = generation; }
    void ShareGeneration(uint32_t generation, uint32_t upTo) {
        sharedGeneration_ = generation;
        sharedUpTo_ = upTo;
    }
    std::size_t Capacity() const { return count_; } // ids handed out so far

    uint32_t AddRow(int64_t orderKey); // a row of null cells
    // A row whose every cell the caller writes next (a RowFiller between Start and Finish).
    // Rows read one after another keep their implicit keys and their block, here.
    uint32_t AddUnsetRow(int64_t orderKey) {
        if (implicitKeys_ && orderKey == ImplicitKey(static_cast<uint32_t>(count_)) &&
            (count_ >> kBlockShift) < rows_.size())
            return static_cast<uint32_t>(count_++);
        return AddUnsetRowOther(orderKey);
    }
    Cell* Row(uint32_t id) {
        return reinterpret_cast<Cell*>(rows_[id >> kBlockShift].get()) +
               std::size_t(id & kBlockMask) * columns_;
    }
    const Cell* Row(uint32_t id) const {
        return reinterpret_cast<const Cell*>(rows_[id >> kBlockShift].get()) +
               std::size_t(id & kBlockMask) * columns_;
    }
    bool Alive(uint32_t id) const { return id < count_ && (implicitKeys_ || keys_[id] != kDeleted); }
    // Rows loaded in one go keep the key (id + 1) * kStep without storing it.
    int64_t OrderKey(uint32_t id) const { return implicitKeys_ ? ImplicitKey(id) : keys_[id]; }
    void SetOrderKey(uint32_t id, int64_t key) {
        MaterialiseKeys();
        keys_[id] = key;
    }
    void Kill(uint32_t id) {
        MaterialiseKeys();
        keys_[id] = kDeleted;
    }

    void Put(Cell& c, const DbValue& v);
    void PutText(Cell& c, std::string_view v, DbValue::Type type = DbValue::Type::Text);
    void PutObject(Cell& c, std::shared_ptr<ObjectValue> v);
    CellView View(const Cell& c) const;
    DbValue Get(const Cell& c) const { return View(c).ToDbValue(); }

private:
    // A block of memory from the pool of freed blocks, given back when it goes.
    class Block {
    public:
        Block(std::size_t bytes, bool huge);
        Block(Block&& o) noexcept : p_(o.p_), bytes_(o.bytes_) { o.p_ = nullptr; }
        Block& operator=(Block&&) = delete;
        ~Block();
        char* get() const { return static_cast<char*>(p_); }

    private:
        void* p_;
        std::size_t bytes_;
    };
    static int64_t ImplicitKey(uint32_t id) { return (int64_t(id) + 1) * RowOrder::kStep; }
    uint32_t AddUnsetRowOther(int64_t orderKey);
    void MaterialiseKeys();
    const char* Keep(std::string_view bytes);

    // Rows live in blocks of a fixed count, so growing never moves them.
    static constexpr uint32_t kBlockShift = 15;
    static constexpr uint32_t kBlockMask = (1u << kBlockShift) - 1;

    std::size_t columns_ = 0;
    uint32_t generation_ = 0;
    uint32_t sharedGeneration_ = 0;
    uint32_t sharedUpTo_ = 0;
    std::vector<Block> rows_;
    std::size_t count_ = 0;
    bool implicitKeys_ = true;
    std::vector<int64_t> keys_; // only once a key differs from the implicit one
    std::vector<Block> blocks_;
    std::size_t blockUsed_ = 0, blockSize_ = 0;
    std::vector<std::shared_ptr<ObjectValue>> objects_;
};

// Fills one row of a store from a provider's cursor, reading dates in the column's kind.
class RowFiller : public RowSink {
public:
    RowFiller(RowStore& store, const std::vector<FieldKind>& kinds) : store_(store), kinds_(kinds) {}
    // The cursor's current row into `row`, every cell written: those the cursor leaves out,
    // or does not reach because reading fails, are null.
    void Read(Cursor& cursor, Cell* row);
    void PutNull() override {
        *cell_ = Cell();
        ++cell_;
        ++col_;
    }
    void PutInt(int64_t v) override;
    void PutFloat(double v) override;
    void PutText(std::string_view v) override;
    void PutBytes(std::string_view v) override;
    void PutObject(std::shared_ptr<ObjectValue> v) override;

private:
    RowStore& store_;
    const std::vector<FieldKind>& kinds_;
    Cell* cell_ = nullptr;
    std::size_t col_ = 0;
};

} // namespace qz::dac
