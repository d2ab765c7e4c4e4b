/*
 * Writes standard output so that no failure goes unnoticed. WriteOutput writes and flushes each
 * piece, raising OutputError on a short write or a failed flush. OutputFailure flushes again and
 * reports whether this or any earlier write failed. errno is reset before each, so an older value
 * is not given as the reason.
 */
#include "tools/gmhost/Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qz::gmhost {

void WriteOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return;
    const int error = errno;
    throw OutputError("cannot write the output: " +
                      std::string(error ? std::strerror(error) : "the write failed"));
}

std::string OutputFailure() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    // ferror catches a failure left by an earlier write even when this flush succeeds.
    if (flushed && !std::ferror(stdout)) return {};
    return "cannot write the output: " +
           std::string(error ? std::strerror(error) : "an earlier write failed");
}

} // namespace qz::gmhost
