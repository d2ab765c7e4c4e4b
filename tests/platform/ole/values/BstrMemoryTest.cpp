// Where BSTRs live: strings cut from a thread's blocks give their block back once every one of
// them is freed, in whatever order and on whatever thread; a string that lives on keeps its
// block; long strings and strings decoded shorter than their room do not disturb their
// neighbours. Under AddressSanitizer every string has an allocation of its own and the block
// counts do not move.
#include "platform/ole/values/BstrMemory.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qz::ole::detail {
namespace {

std::string Text(std::size_t i) {
    return "Parcel " + std::to_string(i);
}

// Enough strings of Text(i) to fill several blocks.
std::vector<BSTR> MakeStrings(std::size_t count) {
    std::vector<BSTR> strings;
    for (std::size_t i = 0; i < count; ++i) strings.push_back(BstrFromUtf8(Text(i)));
    return strings;
}

void ExpectTexts(const std::vector<BSTR>& strings) {
    for (std::size_t i = 0; i < strings.size(); ++i) ASSERT_EQ(Utf8FromBstr(strings[i]), Text(i)) << i;
}

constexpr std::size_t kSeveralBlocks = 5 * kBlockBytes / 32;

class BstrMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseThreadBstrBlock();
        before_ = CountBstrBlocks();
        // Under AddressSanitizer no string is cut from a block: the counts say nothing.
        BSTR probe = BstrFromUtf8("probe");
        blocks_ = CountBstrBlocks().inUse > before_.inUse;
        SysFreeString(probe);
        ReleaseThreadBstrBlock();
    }
    std::size_t InUse() const { return CountBstrBlocks().inUse - before_.inUse; }

    BstrBlockCounts before_;
    bool blocks_ = false;
};

TEST_F(BstrMemoryTest, BlocksComeBackWhenTheirStringsAreFreedInAnyOrder) {
    std::vector<BSTR> strings = MakeStrings(kSeveralBlocks);
    ExpectTexts(strings);
    if (blocks_) {
        EXPECT_GE(InUse(), 4u);
    }
    ReleaseThreadBstrBlock();
    std::shuffle(strings.begin(), strings.end(), std::mt19937(7));
    for (BSTR s : strings) SysFreeString(s);
    EXPECT_EQ(InUse(), 0u);
    if (blocks_) {
        EXPECT_GE(CountBstrBlocks().kept, 4u) << "freed blocks are kept for the next strings";
    }
}

TEST_F(BstrMemoryTest, StringsFreedOnAnotherThreadAndAThreadThatEnded) {
    // Made here, freed there.
    std::vector<BSTR> mine = MakeStrings(kSeveralBlocks);
    std::thread([&] {
        for (BSTR s : mine) SysFreeString(s);
    }).join();
    // Made there by a thread that ends before they are freed here: its block goes back with
    // the last of them.
    std::vector<BSTR> theirs;
    std::thread([&] { theirs = MakeStrings(kSeveralBlocks); }).join();
    ExpectTexts(theirs);
    for (BSTR s : theirs) SysFreeString(s);
    ReleaseThreadBstrBlock();
    EXPECT_EQ(InUse(), 0u);
}

TEST_F(BstrMemoryTest, AStringThatLivesOnKeepsOnlyItsOwnBlock) {
    BSTR kept = BstrFromUtf8("kept");
    std::vector<BSTR> others = MakeStrings(kSeveralBlocks);
    ReleaseThreadBstrBlock();
    for (BSTR s : others) SysFreeString(s);
    EXPECT_EQ(InUse(), blocks_ ? 1u : 0u);
    EXPECT_EQ(Utf8FromBstr(kept), "kept");
    SysFreeString(kept);
    EXPECT_EQ(InUse(), 0u);
}

// Long strings have an allocation of their own; strings of every length up to and beyond the
// largest piece a block gives keep their text and their terminator beside their neighbours.
TEST_F(BstrMemoryTest, StringsOfEveryLengthKeepTheirTextBesideTheirNeighbours) {
    std::vector<std::u16string> texts;
    std::vector<BSTR> strings;
    for (std::size_t units = 0; units <= kBlockPieceMax; units += 7) {
        std::u16string text(units, u'a');
        for (std::size_t k = 0; k < units; ++k) text[k] = static_cast<char16_t>(u'a' + (units + k) % 26);
        strings.push_back(SysAllocStringLen(text.data(), static_cast<UINT>(units)));
        texts.push_back(std::move(text));
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
        ASSERT_EQ(BstrView(strings[i]), texts[i]) << i;
        ASSERT_EQ(strings[i][texts[i].size()], 0) << i;
    }
    for (BSTR s : strings) SysFreeString(s);
    ReleaseThreadBstrBlock();
    EXPECT_EQ(InUse(), 0u);
}

// A text of many bytes per character is given the room its bytes could need and keeps what
// it decodes to; the next string follows it without overwriting it.
TEST_F(BstrMemoryTest, TextDecodedShorterThanItsRoomKeepsItsNeighboursApart) {
    const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC\xF0\x9D\x84\x9E";
    std::vector<BSTR> strings;
    for (std::size_t i = 0; i < 1000; ++i) strings.push_back(BstrFromUtf8(i % 2 ? umlauts : Text(i)));
    for (std::size_t i = 0; i < 1000; ++i) {
        if (i % 2) {
            ASSERT_EQ(BstrView(strings[i]), u"\u00E4\u00F6\u00FC\u20AC\U0001D11E") << i;
        } else {
            ASSERT_EQ(Utf8FromBstr(strings[i]), Text(i)) << i;
        }
        ASSERT_EQ(strings[i][SysStringLen(strings[i])], 0) << i;
    }
    for (BSTR s : strings) SysFreeString(s);
}

// Reallocation makes the new string before the old one goes, so a string may be made again
// from its own text; a string can move between a block and an allocation of its own both
// ways; a null string is nothing to free, also in a run of cells freed together.
TEST_F(BstrMemoryTest, ReallocatedStringsMoveBetweenBlocksAndTheirOwnMemory) {
    const std::u16string longText(kBlockPieceMax, u'x');
    BSTR b = SysAllocString(u"Flurstück");
    ASSERT_EQ(SysReAllocStringLen(&b, longText.data(), static_cast<UINT>(longText.size())), 1);
    EXPECT_EQ(BstrView(b), longText);
    ASSERT_EQ(SysReAllocString(&b, u"kurz"), 1);
    EXPECT_EQ(BstrView(b), u"kurz");
    // From its own first three units.
    ASSERT_EQ(SysReAllocStringLen(&b, b, 3), 1);
    EXPECT_EQ(BstrView(b), u"kur");
    ASSERT_EQ(SysReAllocStringLen(&b, longText.data(), static_cast<UINT>(longText.size())), 1);
    ASSERT_EQ(SysReAllocStringLen(&b, b + 1, static_cast<UINT>(longText.size() - 1)), 1);
    EXPECT_EQ(BstrView(b), longText.substr(1));
    ASSERT_EQ(SysReAllocString(&b, nullptr), 1);
    EXPECT_EQ(b, nullptr);
    SysFreeString(b);
    SysFreeString(nullptr);
    {
        BstrFreeRun run;
        run.Free(static_cast<BSTR>(nullptr));
    }
    // A BSTR array holding null strings beside others, destroyed on another thread.
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 4);
    ASSERT_NE(texts, nullptr);
    auto* cells = static_cast<BSTR*>(texts->pvData);
    cells[0] = BstrFromUtf8("eins");
    cells[2] = SysAllocStringLen(longText.data(), static_cast<UINT>(longText.size()));
    cells[3] = BstrFromUtf8("vier");
    std::thread([&] { EXPECT_EQ(SafeArrayDestroy(texts), S_OK); }).join();
    ReleaseThreadBstrBlock();
    EXPECT_EQ(InUse(), 0u);
}

// Strings of odd byte lengths stay terminated by a whole zero code unit and keep their
// length, beside one another.
TEST_F(BstrMemoryTest, OddByteLengthsKeepTheirLengthAndTerminator) {
    const std::string bytes = "abcdefghijklmnopq";
    std::vector<BSTR> strings;
    for (UINT len = 0; len <= bytes.size(); ++len)
        strings.push_back(SysAllocStringByteLen(bytes.data(), len));
    for (UINT len = 0; len <= bytes.size(); ++len) {
        BSTR b = strings[len];
        ASSERT_EQ(SysStringByteLen(b), len);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(b), len), bytes.substr(0, len));
        const auto* end = reinterpret_cast<const unsigned char*>(b) + len;
        ASSERT_EQ(end[0], 0) << len;
        ASSERT_EQ(end[1], 0) << len;
    }
    for (BSTR b : strings) SysFreeString(b);
}

} // namespace
} // namespace qz::ole::detail
