#pragma once
// Bytes written to a descriptor without waiting on it for more than a tenth of a second at a
// time, so that a stop (Ctrl-C, SIGTERM, --timeout) is honoured while the reader does not
// read. The descriptor is polled before each write; where a write could block (a pipe, a
// socket, a terminal) each write hands it at most PIPE_BUF bytes, which a pipe that polls
// writable takes without waiting. A regular file takes each piece in one write.
//
// Once a stop is asked for, the bytes still go on while the descriptor takes them, so that a
// reader that reads gets every record made; after Grace the write is given up, and so is
// every later one at once.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace qz::gmhost {

enum class SinkEnd { Written, Stopped, Failed };

struct SinkResult {
    SinkEnd end = SinkEnd::Written;
    std::size_t written = 0; // bytes written before the end
    int error = 0;           // errno of a failed write
};

class DescriptorSink {
public:
    DescriptorSink(int fd, std::function<bool()> stopRequested, std::chrono::milliseconds grace);

    SinkResult Write(std::string_view bytes);
    // The most one write hands the descriptor.
    std::size_t ChunkSize() const { return chunk_; }

private:
    int fd_;
    std::function<bool()> stopRequested_;
    std::chrono::milliseconds grace_;
    std::size_t chunk_;
    std::optional<std::chrono::steady_clock::time_point> stopSeen_;
    bool gaveUp_ = false;
};

} // namespace qz::gmhost
