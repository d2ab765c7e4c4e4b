#include "platform/ole/values/BstrMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

// Under AddressSanitizer every string has an allocation of its own, so that a string used
// after it was freed, or freed twice, is reported.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_BSTR_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_BSTR_BLOCKS 0
#endif
#endif
#ifndef QZ_BSTR_BLOCKS
#define QZ_BSTR_BLOCKS 1
#endif

namespace qz::ole::detail {

namespace {

// The head of a block; the pieces follow it. While a thread cuts from the block, `live`
// stands kCutting above the strings freed so far (so it cannot reach 0); when the thread
// hands the block back it takes kCutting less the pieces it cut, which leaves the pieces
// still in use, and the block is free once that reaches 0.
struct alignas(64) Block {
    std::atomic<int64_t> live{0};
    Block* next = nullptr; // in the list of free blocks
};
constexpr std::size_t kFirstPiece = sizeof(Block);
constexpr int64_t kCutting = int64_t{1} << 40;
static_assert(kBlockPieceMax + kFirstPiece <= kBlockBytes);

struct FreeBlocks {
    std::mutex lock;
    Block* first = nullptr;
    std::size_t kept = 0;
    std::size_t inUse = 0;
};

// Never destroyed: strings may still be freed while the process's statics go.
FreeBlocks& Blocks() {
    static FreeBlocks* blocks = new FreeBlocks;
    return *blocks;
}

// The block this thread cuts from. Plain data, so it is there for as long as the thread is,
// also while other thread-local objects are destroyed.
struct Cutting {
    Block* block;
    std::size_t used; // bytes of the block taken, its head included
    int64_t cut;      // pieces cut from it
    bool ended;       // the thread is ending: no new block
};
// Reached for every string made: in the initial TLS block, without a call to find it.
[[gnu::tls_model("initial-exec")]] thread_local Cutting tCutting;

void Release(Block* block) {
    FreeBlocks& blocks = Blocks();
    {
        std::lock_guard<std::mutex> hold(blocks.lock);
        --blocks.inUse;
        if ((blocks.kept + 1) * kBlockBytes <= kKeptBytes) {
            block->next = blocks.first;
            blocks.first = block;
            ++blocks.kept;
            return;
        }
    }
    block->~Block();
    std::free(block);
}

void HandBack() {
    Cutting& c = tCutting;
    Block* block = std::exchange(c.block, nullptr);
    if (!block) return;
    const int64_t notCut = kCutting - c.cut;
    if (block->live.fetch_sub(notCut, std::memory_order_acq_rel) == notCut) Release(block);
}

// Hands the thread's block back when the thread ends.
struct CuttingEnds {
    CuttingEnds() = default;
    CuttingEnds(const CuttingEnds&) = delete;
    CuttingEnds& operator=(const CuttingEnds&) = delete;
    ~CuttingEnds() {
        HandBack();
        tCutting.ended = true;
    }
};
thread_local CuttingEnds tCuttingEnds;

Block* NewBlock() {
    FreeBlocks& blocks = Blocks();
    Block* block = nullptr;
    {
        std::lock_guard<std::mutex> hold(blocks.lock);
        if (blocks.first) {
            block = std::exchange(blocks.first, blocks.first->next);
            --blocks.kept;
        }
        ++blocks.inUse;
    }
    if (!block) {
        void* memory = std::aligned_alloc(alignof(Block), kBlockBytes);
        if (!memory) {
            std::lock_guard<std::mutex> hold(blocks.lock);
            --blocks.inUse;
            return nullptr;
        }
        block = new (memory) Block;
    }
    block->live.store(kCutting, std::memory_order_relaxed);
    return block;
}

unsigned char* CutPiece(std::size_t bytes) {
    Cutting& c = tCutting;
    if (c.ended) return nullptr;
    if (!c.block || c.used + bytes > kBlockBytes) {
        HandBack();
        (void)&tCuttingEnds; // made on the thread's first block, so that it ends with the thread
        c.block = NewBlock();
        c.used = kFirstPiece;
        c.cut = 0;
        if (!c.block) return nullptr;
    }
    unsigned char* piece = reinterpret_cast<unsigned char*>(c.block) + c.used;
    const auto home = static_cast<uint32_t>(c.used);
    std::memcpy(piece, &home, sizeof home);
    c.used += bytes;
    ++c.cut;
    return piece;
}

constexpr std::size_t Aligned(std::size_t bytes) {
    return (bytes + 7) & ~std::size_t(7);
}

} // namespace

unsigned char* AllocBstrPiece(std::size_t bytes) {
    bytes = Aligned(bytes);
    if (QZ_BSTR_BLOCKS && bytes <= kBlockPieceMax)
        if (unsigned char* piece = CutPiece(bytes)) return piece;
    auto* piece = static_cast<unsigned char*>(std::malloc(bytes));
    if (piece) std::memset(piece, 0, sizeof(uint32_t));
    return piece;
}

void FreeBstrPiece(unsigned char* piece) {
    uint32_t home;
    std::memcpy(&home, piece, sizeof home);
    if (home == 0) {
        std::free(piece);
        return;
    }
    auto* block = reinterpret_cast<Block*>(piece - home);
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) Release(block);
}

void BstrFreeRun::Free(unsigned char* piece) {
    uint32_t home;
    std::memcpy(&home, piece, sizeof home);
    if (home == 0) {
        std::free(piece);
        return;
    }
    void* block = piece - home;
    if (block != block_) {
        Flush();
        block_ = block;
    }
    ++pieces_;
}

void BstrFreeRun::Flush() {
    auto* block = static_cast<Block*>(std::exchange(block_, nullptr));
    const int64_t pieces = std::exchange(pieces_, 0);
    if (block && block->live.fetch_sub(pieces, std::memory_order_acq_rel) == pieces) Release(block);
}

void ShrinkBstrPiece(unsigned char* piece, std::size_t oldBytes, std::size_t bytes) {
    uint32_t home;
    std::memcpy(&home, piece, sizeof home);
    Cutting& c = tCutting;
    if (home != 0 && c.block && reinterpret_cast<unsigned char*>(c.block) + home == piece &&
        home + Aligned(oldBytes) == c.used)
        c.used = home + Aligned(bytes);
}

BstrBlockCounts CountBstrBlocks() {
    FreeBlocks& blocks = Blocks();
    std::lock_guard<std::mutex> hold(blocks.lock);
    return {blocks.inUse, blocks.kept};
}

void ReleaseThreadBstrBlock() {
    HandBack();
}

} // namespace qz::ole::detail
