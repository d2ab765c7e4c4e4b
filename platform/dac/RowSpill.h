#pragma once
// The rows of a statement in the order it answers them, written once to a temporary file so
// that a row passed can be read again without running the statement again to it: the rows from
// a place on (First(), First() + 1, ...) appended from a cursor as it passes them, read back by
// their place.
//
// The rows lie in blocks of kBlockRows; a second file holds where each block begins, so that a
// row is found by reading the offset of its block and the block. Held in memory, however many
// rows the files hold: a buffer of rows being written, the block read last and a buffer of
// block offsets (a row larger than the buffers takes memory only while it is written or read).
// Both files are made in the temporary folder without a name (or are unlinked at once),
// readable by this process only, and go when the object goes.
//
// A file that cannot be made, written or read throws ESpillFailed: the caller may then read the
// rows another way. Nothing else it throws comes from its files.
#include "platform/dac/Connection.h"
#include "platform/dac/values/DbValue.h"
#include "platform/dac/values/FieldKind.h"
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::dac {

// A temporary file of rows that cannot be made, written or read back.
class ESpillFailed : public Exception {
public:
    using Exception::Exception;
};

class RowSpill {
public:
    static constexpr std::size_t kBlockRows = 64;

    // Makes the files for the rows from place `first` (1 or more) on; throws ESpillFailed.
    explicit RowSpill(int64_t first = 1);
    ~RowSpill();
    RowSpill(const RowSpill&) = delete;
    RowSpill& operator=(const RowSpill&) = delete;

    int64_t First() const { return first_; }
    int64_t Last() const { return first_ + count_ - 1; } // First() - 1 while it holds none
    int64_t Count() const { return count_; }
    // The cursor's current row, every column as the cursor hands it over, as place Last() + 1.
    void Append(Cursor& cursor);
    // The rows at `places`, in that order (a place may come more than once); each value in its
    // column's kind as a read of the statement gives it (NormaliseForKind). A place not held
    // gives an empty row, as does a row whose values are not one per kind.
    std::vector<std::vector<DbValue>> Read(const std::vector<int64_t>& places,
                                           const std::vector<FieldKind>& kinds);
    // The memory its buffers hold (for tests and benchmarks).
    std::size_t MemoryBytes() const;

private:
    class Writer;
    void Flush();
    void LoadBlock(int64_t block);

    int data_ = -1, offsets_ = -1; // the files
    int64_t first_ = 1;            // the place of the first row
    int64_t count_ = 0;            // rows appended
    uint64_t written_ = 0;         // bytes of the data file written
    std::string buffer_;           // bytes appended, not yet written
    std::string pendingOffsets_;   // block offsets appended, not yet written
    uint64_t offsetsWritten_ = 0;  // block offsets written
    int64_t loadedBlock_ = -1;     // the block `block_` holds
    std::string block_;
};

} // namespace qz::dac
