#include "foundation/util/FileStreamLine.h"
#include "platform/rtl/Exception.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

using namespace qz;

namespace {

std::vector<std::string> AllLines(const std::string& path) {
    TFileStreamLineAll reader(path);
    std::vector<std::string> lines;
    while (!reader.GetEof()) lines.push_back(reader.ReadLn());
    EXPECT_EQ(reader.ReadLn(), "");
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

using FileStreamLine = TestFolder;

TEST_F(FileStreamLine, LineEnds) {
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb\n", {"a", "b"}},
        {"a\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\r", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\r\n", {"a"}},
        {"", {}},
        {"x", {"x"}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"Stra\xDF"
         "e \x80\r\n",
         {"Straße €"}}, // Windows-1252 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(AllLines(Put("f.txt", c.bytes)), c.lines) << c.bytes;
}

TEST_F(FileStreamLine, LineEndsAndLinesAcrossBlocks) {
    constexpr std::size_t B = TFileStreamLineAll::BufferSize;
    const std::string head(B - 1, 'x');
    // CR as the last byte of the first block, LF as the first of the next: one line end.
    EXPECT_EQ(AllLines(Put("crlf.txt", head + "\r\nnext")), (Lines{head, "next"}));
    // A CR at the end of a block followed by other text ends the line there.
    EXPECT_EQ(AllLines(Put("cr.txt", head + "\rnext\r\n")), (Lines{head, "next"}));
    // A line end as the very last byte of a block.
    EXPECT_EQ(AllLines(Put("lf.txt", head + "\n")), (Lines{head}));
    // Lines longer than a block.
    const std::string longLine(2 * B + 17, 'y');
    EXPECT_EQ(AllLines(Put("long.txt", "a\n" + longLine + "\r\nb")), (Lines{"a", longLine, "b"}));
}

TEST_F(FileStreamLine, MissingFile) {
    EXPECT_THROW(TFileStreamLineAll(dir_ + "missing.txt"), EInOutError);
}
