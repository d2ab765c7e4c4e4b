/*
 * Hands out the lines of a file read through a POSIX descriptor in large blocks. The constructor
 * opens the file and fills the first block. ReadLn scans for CR or LF and refills whenever the
 * scan reaches the block end. FBufferPos and FBufferSize are the state every step moves, and
 * GetEof turns true once a refill returns no bytes. The raw bytes are converted to UTF-8 only once
 * the whole line is gathered.
 */
#include "foundation/util/FileStreamLine.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qz {

namespace {

int OpenFlags(uint16_t mode) {
    // fmCreate is all eight high bits, so every one of them must be set. Creating truncates an
    // existing file.
    if ((mode & fmCreate) == fmCreate) return O_RDWR | O_CREAT | O_TRUNC;
    switch (mode & 3) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
    }
}

} // namespace

TFileStreamLineAll::TFileStreamLineAll(std::string_view fileName, uint16_t mode)
    : FBuffer(BufferSize), FFileName(rtl::NormalizePath(fileName)) {
    FFileStream = open(FFileName.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    if (FFileStream < 0) throw EInOutError("Datei \"" + FFileName + "\" kann nicht geöffnet werden.");
    FillBuffer();
}

TFileStreamLineAll::~TFileStreamLineAll() {
    if (FFileStream >= 0) close(FFileStream);
}

void TFileStreamLineAll::FillBuffer() {
    ssize_t n;
    // A read cut short by a signal is retried rather than taken for the end of the file.
    do n = read(FFileStream, FBuffer.data(), FBuffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) throw EInOutError("Datei \"" + FFileName + "\" kann nicht gelesen werden.");
    FBufferSize = std::size_t(n);
    FBufferPos = 0;
}

void TFileStreamLineAll::Advance() {
    if (++FBufferPos >= FBufferSize) FillBuffer();
}

std::string TFileStreamLineAll::ReadLn() {
    std::string raw;
    while (!GetEof()) {
        const char* b = FBuffer.data();
        std::size_t i = FBufferPos;
        while (i < FBufferSize && b[i] != '\r' && b[i] != '\n') ++i;
        raw.append(b + FBufferPos, i - FBufferPos);
        // FillBuffer resets FBufferPos to 0 and the scan goes on there. A refill of zero bytes
        // makes GetEof true and returns the partial line as the last one.
        if (i == FBufferSize) { // the line goes on in the next block
            FillBuffer();
            continue;
        }
        const char end = b[i];
        FBufferPos = i;
        Advance();
        // Advance may just have refilled the block, so a CR at the old block's end still pairs
        // with an LF at the new block's start.
        if (end == '\r' && !GetEof() && FBuffer[FBufferPos] == '\n') Advance();
        break;
    }
    return rtl::AnsiToUtf8(raw);
}

} // namespace qz
