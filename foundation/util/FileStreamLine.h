#pragma once
// Reading a text file line by line in large blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// File-open modes as the system passes them (the low bits: access; fmCreate: new file).
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmCreate = 0xFF00;

class TFileStreamLine {
public:
    virtual ~TFileStreamLine() = default;
    // True once every byte of the file has been consumed.
    virtual bool GetEof() const = 0;
    // The next line without its line end; empty at the end of the file.
    virtual std::string ReadLn() = 0;
};

// Lines end at CR LF, CR or LF, also when a CR LF is split across two blocks; a last line
// without line end is still a line. Bytes are Windows-1252 and come back as UTF-8.
class TFileStreamLineAll final : public TFileStreamLine {
public:
    static constexpr std::size_t BufferSize = 512000;

    // Raises EInOutError when the file cannot be opened.
    explicit TFileStreamLineAll(std::string_view fileName, uint16_t mode = fmOpenRead);
    ~TFileStreamLineAll() override;
    TFileStreamLineAll(const TFileStreamLineAll&) = delete;
    TFileStreamLineAll& operator=(const TFileStreamLineAll&) = delete;

    bool GetEof() const override { return FBufferPos >= FBufferSize; }
    std::string ReadLn() override;

private:
    void FillBuffer();
    void Advance();

    int FFileStream = -1;
    std::size_t FBufferPos = 0; // next byte, from 0
    std::size_t FBufferSize = 0;
    std::vector<char> FBuffer;
    std::string FFileName;
};

} // namespace qz
