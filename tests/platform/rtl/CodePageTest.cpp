#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

using namespace qz::rtl;

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const std::string utf8 = AnsiToUtf8(all);
    EXPECT_EQ(Utf8ToAnsi(utf8), all);
    EXPECT_EQ(Utf8Length(utf8), 256u);
}

TEST(CodePage, CharactersOfTheCodePage) {
    const struct {
        unsigned char byte;
        char32_t code;
    } cases[] = {
        {0x41, U'A'},
        {0x80, U'€'},
        {0x8A, U'Š'},
        {0x9F, U'Ÿ'},
        {0xA0, 0xA0},
        {0xC4, U'Ä'},
        {0xDF, U'ß'},
        {0xE4, U'ä'},
        {0xFF, U'ÿ'},
        {0x96, U'–'},
        {0x84, U'„'},
        // undefined in the code page: the C1 control of the same number
        {0x81, 0x81},
        {0x8D, 0x8D},
        {0x8F, 0x8F},
        {0x90, 0x90},
        {0x9D, 0x9D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
        EXPECT_EQ(UnicodeToCp1252(c.code), int(c.byte)) << int(c.byte);
    }
    // C1 controls that the code page uses for printable characters are not in it.
    EXPECT_EQ(UnicodeToCp1252(0x80), -1);
    EXPECT_EQ(UnicodeToCp1252(0x9F), -1);
}

TEST(CodePage, TextBothWays) {
    EXPECT_EQ(AnsiToUtf8("Stra\xDF"
                         "e \x80 5"),
              "Straße € 5");
    EXPECT_EQ(Utf8ToAnsi("Größe €"), "Gr\xF6\xDF"
                                     "e \x80");
    // Characters the code page lacks and broken UTF-8 become the replacement.
    EXPECT_EQ(Utf8ToAnsi("Ω→x"), "??x");
    EXPECT_EQ(Utf8ToAnsi("a\xC3"), "a?");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82x", '_'), "__x");
}

TEST(CodePage, DecodesOnlyWellFormedUtf8) {
    const struct {
        const char* text;
        char32_t code;
        std::size_t length;
    } cases[] = {
        {"a", U'a', 1},
        {"\xC3\xA4", U'ä', 2},
        {"\xE2\x82\xAC", U'€', 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0xFFFD, 1},         // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},     // surrogate
        {"\xE2\x82", 0xFFFD, 1},         // cut off
        {"\x80", 0xFFFD, 1},             // stray continuation byte
        {"\xF4\x90\x80\x80", 0xFFFD, 1}, // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        const Utf8Char u = DecodeUtf8(c.text, 0);
        EXPECT_EQ(u.code, c.code) << c.text;
        EXPECT_EQ(u.length, c.length) << c.text;
    }
}
