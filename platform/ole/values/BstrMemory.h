#pragma once
// Where BSTRs live. Rows read as Variants make and free text by the million, most of it short
// and made in the order it is freed again (a column of names, an array destroyed at once):
// such strings are cut one after another from blocks of memory the thread holds, and a block
// is used again once every string cut from it is freed, whichever thread frees them. Longer
// strings have an allocation of their own, as have all of them under AddressSanitizer, which
// then sees each one.
//
// Each piece begins with a 32-bit word naming its home (0: an allocation of its own; else its
// offset in its block), then the BSTR's own length prefix; the BSTR points 8 bytes in. A block
// whose strings are all freed goes back to a list of free blocks, up to kKeptBytes of them;
// past that it is freed. A string that lives long keeps its block (kBlockBytes) from coming
// back: short-lived text is what the blocks are for.
#include "platform/ole/types/OleTypes.h"

#include <cstddef>

namespace qz::ole::detail {

inline constexpr std::size_t kBstrHome = 8; // the home word and the length prefix
inline constexpr std::size_t kBlockBytes = 32 * 1024;
// Pieces up to this size are cut from blocks (about 500 characters).
inline constexpr std::size_t kBlockPieceMax = 1024;
inline constexpr std::size_t kKeptBytes = 64 * 1024 * 1024;

// A piece of `bytes` bytes (home word included, 8-byte aligned), its home word written;
// nullptr when there is no memory.
unsigned char* AllocBstrPiece(std::size_t bytes);
// Gives the piece back; it must come from AllocBstrPiece.
void FreeBstrPiece(unsigned char* piece);

// Gives back pieces one after another, as the cells of an array are freed: the pieces of one
// block are counted and the block told once, when the next piece is another block's or the
// run ends.
class BstrFreeRun {
public:
    BstrFreeRun() = default;
    BstrFreeRun(const BstrFreeRun&) = delete;
    BstrFreeRun& operator=(const BstrFreeRun&) = delete;
    ~BstrFreeRun() { Flush(); }
    void Free(unsigned char* piece);
    // SysFreeString's part: a null BSTR is nothing to free.
    void Free(BSTR b) {
        if (b) Free(reinterpret_cast<unsigned char*>(b) - kBstrHome);
    }

private:
    void Flush();
    void* block_ = nullptr;
    long long pieces_ = 0;
};
// The piece, the last this thread took, keeps only its first `bytes` bytes (a text decoded
// shorter than the room made for it); a piece of its own stays as it is.
void ShrinkBstrPiece(unsigned char* piece, std::size_t oldBytes, std::size_t bytes);

// For tests: blocks holding strings (or held by a thread to cut from), and free blocks kept.
struct BstrBlockCounts {
    std::size_t inUse = 0;
    std::size_t kept = 0;
};
BstrBlockCounts CountBstrBlocks();
// For tests: this thread hands its block back now, as it does when the thread ends.
void ReleaseThreadBstrBlock();

} // namespace qz::ole::detail
