// Standard output's descriptor written so that a stop is honoured while the reader does not
// read: every byte reaches a reader that reads, a pipe nobody reads is given up soon after a
// stop, and a reader gone away is a failed write with its reason.
#include "tools/gmhost/job/OutputSink.h"
#include "tests/support/TempPattern.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using qz::gmhost::DescriptorSink;
using qz::gmhost::SinkEnd;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Bytes(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void CloseRead() {
        ::close(fd[0]);
        fd[0] = -1;
    }
    void CloseWrite() {
        ::close(fd[1]);
        fd[1] = -1;
    }
};

// Reads the pipe to its end in a thread of its own.
class Reader {
public:
    explicit Reader(int fd)
        : thread_([this, fd] {
              char buffer[65536];
              for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                  text_.append(buffer, static_cast<std::size_t>(n));
          }) {}
    const std::string& Join() {
        thread_.join();
        return text_;
    }

private:
    std::string text_;
    std::thread thread_;
};

TEST(DescriptorSink, APipeGetsEveryByteInWritesItTakesWithoutWaiting) {
    Pipe pipe;
    Reader reader(pipe.fd[0]);
    DescriptorSink sink(
        pipe.fd[1], [] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(sink.ChunkSize(), static_cast<std::size_t>(PIPE_BUF));
    const std::string text = Bytes(1 << 20);
    const auto r = sink.Write(text);
    EXPECT_EQ(r.end, SinkEnd::Written);
    EXPECT_EQ(r.written, text.size());
    pipe.CloseWrite();
    EXPECT_EQ(reader.Join(), text);
}

TEST(DescriptorSink, ARegularFileTakesEachPieceInOneWrite) {
    std::string name = qz::test::TempPattern("qz_sink_");
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    DescriptorSink sink(
        fd, [] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(sink.ChunkSize(), SIZE_MAX);
    const std::string text = Bytes(300000);
    EXPECT_EQ(sink.Write(text).end, SinkEnd::Written);
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(text.size()));
    ::close(fd);
    ::unlink(name.c_str());
}

// The reader never reads: the write waits until the stop, then for the grace, and no longer;
// a later write gives up at once.
TEST(DescriptorSink, APipeNobodyReadsIsGivenUpAfterTheGraceOnceAStopIsAsked) {
    Pipe pipe;
    std::atomic<bool> stop{false};
    DescriptorSink sink(
        pipe.fd[1], [&] { return stop.load(); }, std::chrono::milliseconds(300));
    Clock::time_point asked;
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        asked = Clock::now();
        stop = true;
    });
    const std::string text = Bytes(1 << 20);
    const auto r = sink.Write(text);
    asker.join();
    EXPECT_EQ(r.end, SinkEnd::Stopped);
    EXPECT_GT(r.written, 0u);
    EXPECT_LT(r.written, text.size());
    EXPECT_GE(SecondsSince(asked), 0.25);
    EXPECT_LT(SecondsSince(asked), 1.0);
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(sink.Write("more").end, SinkEnd::Stopped);
    EXPECT_LT(SecondsSince(again), 0.1);
}

// A reader that reads gets what was made before the stop, whole.
TEST(DescriptorSink, AReaderThatReadsGetsEverythingAfterAStop) {
    Pipe pipe;
    Reader reader(pipe.fd[0]);
    DescriptorSink sink(
        pipe.fd[1], [] { return true; }, std::chrono::seconds(30));
    const std::string text = Bytes(256 * 1024);
    EXPECT_EQ(sink.Write(text).end, SinkEnd::Written);
    pipe.CloseWrite();
    EXPECT_EQ(reader.Join(), text);
}

TEST(DescriptorSink, AReaderGoneAwayIsAFailedWriteWithItsReason) {
    std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    pipe.CloseRead();
    DescriptorSink sink(
        pipe.fd[1], [] { return false; }, std::chrono::milliseconds(500));
    const auto r = sink.Write("record\n");
    EXPECT_EQ(r.end, SinkEnd::Failed);
    EXPECT_EQ(r.error, EPIPE);
}

TEST(DescriptorSink, AFullDeviceIsAFailedWriteWithItsReason) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    DescriptorSink sink(
        fd, [] { return false; }, std::chrono::milliseconds(500));
    const auto r = sink.Write("record\n");
    ::close(fd);
    EXPECT_EQ(r.end, SinkEnd::Failed);
    EXPECT_EQ(r.error, ENOSPC);
}

} // namespace
