#include "platform/dac/RowSpill.h"

#include "platform/rtl/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>

namespace qz::dac {

namespace {

// Rows are written in runs of about this many bytes; a row larger than a run is written whole,
// and the buffer it took is given back once it is written.
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::size_t kKeptBufferBytes = 4 * kBufferBytes;
constexpr std::size_t kOffsetBytes = 8;
constexpr std::size_t kOffsetBufferBytes = 512 * kOffsetBytes;

// The byte before each value, and the one that ends a row.
enum Tag : unsigned char { kNull, kInt, kFloat, kText, kBytes, kObject, kEndOfRow };

[[noreturn]] void Fail(const std::string& what, int error) {
    throw ESpillFailed("Rows cannot be kept in a temporary file: " + what + ": " + std::strerror(error));
}

[[noreturn]] void Damaged() {
    throw ESpillFailed("Rows kept in a temporary file cannot be read back: the file is damaged");
}

// A file of this process alone, with no name in the temporary folder: made unnamed where the
// folder's file system can, else named uniquely and unlinked at once.
int OpenUnnamedFile() {
    const std::string folder = rtl::TempFolder();
#ifdef O_TMPFILE
    if (const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0) return fd;
#endif
    std::string name = folder + "qz-rows-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(name, errno);
    ::unlink(name.c_str());
    return fd;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("writing", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ReadAll(int fd, char* out, std::size_t size, uint64_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("reading", errno);
        }
        if (n == 0) Damaged(); // shorter than what was written to it
        out += n;
        size -= static_cast<std::size_t>(n);
        at += static_cast<uint64_t>(n);
    }
}

void PutVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void PutFixed(std::string& out, uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t GetFixed(const char* p) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// The values of one block, read row after row.
class BlockReader {
public:
    explicit BlockReader(std::string_view bytes) : rest_(bytes) {}

    void SkipRow() {
        while (NextTag(false) != kEndOfRow) {
        }
    }
    std::vector<DbValue> ReadRow(const std::vector<FieldKind>& kinds) {
        std::vector<DbValue> row;
        row.reserve(kinds.size());
        for (unsigned char tag = NextTag(true); tag != kEndOfRow; tag = NextTag(true)) {
            DbValue v = std::move(value_);
            if (tag == kObject) {
                try {
                    v = DbValue::Object(ObjectValue::Decode(payload_));
                } catch (const Exception&) {
                    Damaged();
                }
            }
            if (row.size() < kinds.size()) v = NormaliseForKind(std::move(v), kinds[row.size()]);
            row.push_back(std::move(v));
        }
        if (row.size() != kinds.size()) row.clear();
        return row;
    }

private:
    // The next tag past its value; with `keep`, the value in value_ (an object's bytes in
    // payload_).
    unsigned char NextTag(bool keep) {
        const unsigned char tag = Byte();
        switch (tag) {
        case kNull: value_ = DbValue(); break;
        case kInt: {
            const uint64_t z = Varint();
            value_ = DbValue::Int(static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1));
            break;
        }
        case kFloat: {
            const uint64_t bits = GetFixed(Take(8).data());
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            value_ = DbValue::Float(d);
            break;
        }
        case kText:
        case kBytes:
        case kObject: {
            payload_ = Take(Varint());
            if (keep && tag == kText) value_ = DbValue::Text(std::string(payload_));
            if (keep && tag == kBytes) value_ = DbValue::Bytes(std::string(payload_));
            break;
        }
        case kEndOfRow: break;
        default: Damaged();
        }
        return tag;
    }
    unsigned char Byte() { return static_cast<unsigned char>(Take(1)[0]); }
    std::string_view Take(uint64_t n) {
        if (n > rest_.size()) Damaged();
        const std::string_view part = rest_.substr(0, static_cast<std::size_t>(n));
        rest_.remove_prefix(static_cast<std::size_t>(n));
        return part;
    }
    uint64_t Varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = Byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Damaged();
    }

    std::string_view rest_;
    DbValue value_;
    std::string_view payload_;
};

} // namespace

// Each value the cursor hands over, after its tag, into the row being written.
class RowSpill::Writer : public RowSink {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void PutNull() override { out_.push_back(static_cast<char>(kNull)); }
    void PutInt(int64_t v) override {
        out_.push_back(static_cast<char>(kInt));
        PutVarint(out_, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
    }
    void PutFloat(double v) override {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        out_.push_back(static_cast<char>(kFloat));
        PutFixed(out_, bits);
    }
    void PutText(std::string_view v) override { Put(kText, v); }
    void PutBytes(std::string_view v) override { Put(kBytes, v); }
    void PutObject(std::shared_ptr<ObjectValue> v) override {
        if (v)
            Put(kObject, v->Encode());
        else
            PutNull();
    }

private:
    void Put(Tag tag, std::string_view v) {
        out_.push_back(static_cast<char>(tag));
        PutVarint(out_, v.size());
        out_.append(v);
    }
    std::string& out_;
};

RowSpill::RowSpill(int64_t first) : first_(std::max<int64_t>(first, 1)) {
    data_ = OpenUnnamedFile();
    try {
        offsets_ = OpenUnnamedFile();
    } catch (...) {
        ::close(data_);
        throw;
    }
    buffer_.reserve(kBufferBytes);
}

RowSpill::~RowSpill() {
    ::close(data_);
    ::close(offsets_);
}

void RowSpill::Append(Cursor& cursor) {
    const std::size_t start = buffer_.size();
    Writer writer(buffer_);
    try {
        cursor.ReadRow(writer);
    } catch (...) {
        buffer_.resize(start); // no part of a row the cursor could not hand over
        throw;
    }
    buffer_.push_back(static_cast<char>(kEndOfRow));
    const int64_t block = count_ / static_cast<int64_t>(kBlockRows);
    if (count_ % static_cast<int64_t>(kBlockRows) == 0) PutFixed(pendingOffsets_, written_ + start);
    if (block == loadedBlock_) loadedBlock_ = -1; // the block read last grows
    ++count_;
    if (buffer_.size() >= kBufferBytes) Flush();
}

void RowSpill::Flush() {
    WriteAll(data_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
    if (buffer_.capacity() > kKeptBufferBytes) {
        std::string().swap(buffer_);
        buffer_.reserve(kBufferBytes);
    }
    if (pendingOffsets_.size() >= kOffsetBufferBytes) {
        WriteAll(offsets_, pendingOffsets_);
        offsetsWritten_ += pendingOffsets_.size() / kOffsetBytes;
        pendingOffsets_.clear();
    }
}

void RowSpill::LoadBlock(int64_t block) {
    if (block == loadedBlock_) return;
    loadedBlock_ = -1;
    const uint64_t b = static_cast<uint64_t>(block);
    const uint64_t blocks = offsetsWritten_ + pendingOffsets_.size() / kOffsetBytes;
    // Where it begins and where the next one does (or the rows end).
    const auto offsetOf = [&](uint64_t at) -> uint64_t {
        if (at >= blocks) return written_;
        if (at >= offsetsWritten_)
            return GetFixed(pendingOffsets_.data() + (at - offsetsWritten_) * kOffsetBytes);
        char bytes[kOffsetBytes];
        ReadAll(offsets_, bytes, sizeof bytes, at * kOffsetBytes);
        return GetFixed(bytes);
    };
    const uint64_t begin = offsetOf(b), end = offsetOf(b + 1);
    if (end < begin || end > written_) Damaged();
    block_.resize(static_cast<std::size_t>(end - begin));
    ReadAll(data_, block_.data(), block_.size(), begin);
    loadedBlock_ = block;
}

std::vector<std::vector<DbValue>> RowSpill::Read(const std::vector<int64_t>& places,
                                                 const std::vector<FieldKind>& kinds) {
    std::vector<std::vector<DbValue>> rows(places.size());
    // Rows still in the buffer are written first: a block is read from the file only.
    if (!buffer_.empty()) Flush();
    std::vector<std::size_t> order(places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return places[a] < places[b]; });
    const auto blockRows = static_cast<int64_t>(kBlockRows);
    // Rows are counted from 1 within the files.
    const auto row = [&](std::size_t k) { return places[order[k]] - first_ + 1; };
    for (std::size_t k = 0; k < order.size();) {
        if (places[order[k]] < first_ || places[order[k]] > Last()) {
            ++k;
            continue;
        }
        // The rows asked for in this block, read in one pass over it.
        const int64_t block = (row(k) - 1) / blockRows;
        LoadBlock(block);
        BlockReader reader(block_);
        int64_t next = block * blockRows + 1; // the row the reader stands before
        for (; k < order.size() && row(k) <= std::min(count_, (block + 1) * blockRows); ++k) {
            const int64_t want = row(k);
            if (want < next) { // asked for again
                rows[order[k]] = rows[order[k - 1]];
                continue;
            }
            for (; next < want; ++next) reader.SkipRow();
            rows[order[k]] = reader.ReadRow(kinds);
            ++next;
        }
    }
    if (block_.capacity() > kKeptBufferBytes) {
        std::string().swap(block_);
        loadedBlock_ = -1;
    }
    return rows;
}

std::size_t RowSpill::MemoryBytes() const {
    return buffer_.capacity() + pendingOffsets_.capacity() + block_.capacity();
}

} // namespace qz::dac
