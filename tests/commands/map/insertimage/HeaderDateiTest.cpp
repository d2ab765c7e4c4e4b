// The image form's world-file reading: tokens, the bounded read, hostile files, the corners
// from all six values and the world file that belongs to an image.
#include <gtest/gtest.h>

#include "commands/map/insertimage/HeaderDatei.h"
#include "tests/support/TempPattern.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

namespace qz {
namespace {

class HeaderFolder : public ::testing::Test {
protected:
    // Each test gets its own mkdtemp folder. The error_code overload of remove_all keeps a failed
    // cleanup from throwing in TearDown.
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_header_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = std::string(name) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // The default content only matters where a test needs the file to exist.
    std::string Put(const std::string& name, const std::string& bytes = "x") {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    }

    std::string dir;
};

// Blanks and CR/LF before a token are skipped. Separators after it are consumed, so after "3" the
// position is already at the end. A tab is not a separator, so "1\t2" comes back as one token.
TEST(NaechstesHeaderToken, SkipsBlanksBeforeAndSeparatorsAfter) {
    const std::string text = "  1.5 \r\n\r\n 2\n3";
    std::size_t pos = 0;
    EXPECT_EQ(NaechstesHeaderToken(text, pos), "1.5");
    EXPECT_EQ(NaechstesHeaderToken(text, pos), "2");
    EXPECT_EQ(NaechstesHeaderToken(text, pos), "3");
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(NaechstesHeaderToken(text, pos), ""); // at the end: empty, and it stays there
    EXPECT_EQ(pos, text.size());
    std::size_t tabs = 0;
    EXPECT_EQ(NaechstesHeaderToken("1\t2 3", tabs), "1\t2"); // a tab separates nothing
}

struct TextCase {
    const char* name;
    std::string text;
    // When true, the text must read as the six reference values; otherwise LeseHeaderText must
    // throw EConvertError.
    bool reads; // else the conversion error
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderTextTest : public ::testing::TestWithParam<TextCase> {};

// Every readable case must yield the same six values in file order.
TEST_P(HeaderTextTest, ReadsSixNumbersOrRaisesTheConversionError) {
    if (GetParam().reads) {
        const THeaderWerte w = LeseHeaderText(GetParam().text);
        EXPECT_EQ(w, (THeaderWerte{0.5, 0.0, 0.0, -0.5, 450000.25, 5300000.75}));
    } else {
        EXPECT_THROW(LeseHeaderText(GetParam().text), EConvertError);
    }
}

// A seventh value is ignored. Five values, tabs, letters, binary bytes and text made only of CR/LF
// all fail with EConvertError, not EHeaderUngueltig. The missing or unreadable token fails
// conversion.
INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderTextTest,
    ::testing::Values(TextCase{"OnePerLineCrLf", "0.5\r\n0\r\n0\r\n-0.5\r\n450000.25\r\n5300000.75\r\n",
                               true},
                      TextCase{"OneLineWithBlanks", "0.5 0 0 -0.5 450000.25 5300000.75", true},
                      TextCase{"EmptyLinesBetween", "0.5\n\n0\n0\n\n-0.5\n450000.25\n5300000.75", true},
                      TextCase{"SevenValuesReadSix", "0.5 0 0 -0.5 450000.25 5300000.75 99", true},
                      TextCase{"FiveValues", "0.5 0 0 -0.5 450000.25", false},
                      TextCase{"TabSeparated", "0.5\t0\t0\t-0.5\t450000.25\t5300000.75", false},
                      TextCase{"NotANumber", "a b c d e f", false},
                      TextCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
                      TextCase{"OnlySeparators", "\r\n\r\n", false}),
    [](const auto& p) { return std::string(p.param.name); });

// Only a completely empty text is "no header". Its fixed message is the one the image form shows
// for an empty world file.
TEST(LeseHeaderText, EmptyTextIsNoHeader) {
    try {
        LeseHeaderText("");
        FAIL() << "an empty world file was read";
    } catch (const EHeaderUngueltig& e) {
        EXPECT_STREQ(e.what(), "Falsches Format der Header-Datei!");
    }
}

// The size is checked before parsing: ten MiB of padding is refused even though the first six
// numbers are valid. A missing file raises EInOutError, which is kept apart from the format error.
TEST_F(HeaderFolder, FileIsReadBoundedAndHostileFilesAreRefused) {
    EXPECT_EQ(LeseHeaderDatei(Put("a.tfw", "1 0 0 -1 10 20\n")), (THeaderWerte{1, 0, 0, -1, 10, 20}));
    EXPECT_THROW(LeseHeaderDatei(Put("empty.tfw", "")), EHeaderUngueltig);
    // Valid numbers first, then megabytes of padding: the size alone refuses it.
    std::string big = "1 0 0 -1 10 20\n" + std::string(10 * 1024 * 1024, ' ');
    EXPECT_THROW(LeseHeaderDatei(Put("big.tfw", big)), EHeaderUngueltig);
    // Exactly at the limit is still read.
    std::string limit = "1 0 0 -1 10 20\n";
    // Padding with newlines keeps the text parseable, so the file is exactly cMaxHeaderGroesse
    // bytes. The limit is inclusive.
    limit.resize(cMaxHeaderGroesse, '\n');
    EXPECT_EQ(LeseHeaderDatei(Put("limit.tfw", limit))[5], 20.0);
    EXPECT_THROW(LeseHeaderDatei(dir + "missing.tfw"), EInOutError);
}

struct CornerCase {
    const char* name;
    THeaderWerte w;
    long width, height;
    TBildEcken expected; // gdalinfo's Upper Left and Lower Right
};

void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

class CornerTest : public ::testing::TestWithParam<CornerCase> {};

// The corners are doubles, so they are compared within 1e-9 rather than exactly.
TEST_P(CornerTest, OuterCornersOfTheCornerPixels) {
    const TBildEcken e = BerechneBildEcken(GetParam().w, GetParam().width, GetParam().height);
    EXPECT_NEAR(e.linksObenX, GetParam().expected.linksObenX, 1e-9);
    EXPECT_NEAR(e.linksObenY, GetParam().expected.linksObenY, 1e-9);
    EXPECT_NEAR(e.rechtsUntenX, GetParam().expected.rechtsUntenX, 1e-9);
    EXPECT_NEAR(e.rechtsUntenY, GetParam().expected.rechtsUntenY, 1e-9);
}

// The corners lie half a pixel outside the pixel centres, in world-file order A, D, B, E, C, F.
// For Square: 1000.25 - 0.5·0.5 = 1000 and 2000.75 + 0.25 = 2001, then 1000 + 40·0.5 = 1020 and
// 2001 - 20·0.5 = 1991. For Rotated, the lower right is the centre offset (9.5, 3.5): x = 100 +
// 9.5·1 + 3.5·0.25 and y = 200 + 9.5·0.5 - 3.5·1.
INSTANTIATE_TEST_SUITE_P(
    Placements, CornerTest,
    ::testing::Values(
        // Square pixels: half a pixel out from the centre of the upper-left pixel.
        CornerCase{"Square", {0.5, 0, 0, -0.5, 1000.25, 2000.75}, 40, 20, {1000, 2001, 1020, 1991}},
        // Taller than wide: the height comes from value 4, not from value 1.
        CornerCase{"NonSquare", {0.5, 0, 0, -2, 1000.25, 2000}, 40, 20, {1000, 2001, 1020, 1961}},
        // Rotated: the rotation terms move both corners.
        CornerCase{"Rotated",
                   {1, 0.5, 0.25, -1, 100, 200},
                   10,
                   4,
                   {100 - 0.5 - 0.125, 200 - 0.25 + 0.5, 100 + 9.5 + 0.25 * 3.5, 200 + 0.5 * 9.5 - 3.5}}),
    [](const auto& p) { return std::string(p.param.name); });

struct NameCase {
    const char* name;
    const char* image;
    const char* derived;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderNameTest : public ::testing::TestWithParam<NameCase> {};

// Only the last dot counts, so "a.b.png" gives "pgw". Case is kept, but a lowercase "w" is always
// appended, giving "A.TFw". A name with no extension derives nothing.
TEST_P(HeaderNameTest, FirstAndLastLetterOfTheExtensionAndW) {
    EXPECT_EQ(AbgeleiteterHeaderName(GetParam().image), GetParam().derived);
}

INSTANTIATE_TEST_SUITE_P(Images, HeaderNameTest,
                         ::testing::Values(NameCase{"Tif", "/b/a.tif", "/b/a.tfw"},
                                           NameCase{"Jpeg", "/b/a.jpeg", "/b/a.jgw"},
                                           NameCase{"Jpg", "/b/a.jpg", "/b/a.jgw"},
                                           NameCase{"UpperCase", "/b/A.TIF", "/b/A.TFw"},
                                           NameCase{"DotsInName", "/b/a.b.png", "/b/a.b.pgw"},
                                           NameCase{"NoExtension", "/b/a", ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// HeaderEndung returns the extension without its dot. BildMitEndung swaps the image's extension
// and returns "" when the image has none. FindeDateiOhneCase returns the name as it exists on
// disk: "c.tfw" finds "C.TFW", and an exact match is kept.
TEST_F(HeaderFolder, OwnExtensionIsCarriedWholeAndNamesMatchWithoutCase) {
    // After a.tifw, b.tif's candidate is b.tifw, never b.tif itself.
    EXPECT_EQ(HeaderEndung(dir + "a.tifw"), "tifw");
    EXPECT_EQ(BildMitEndung(dir + "b.tif", "tifw"), dir + "b.tifw");
    EXPECT_EQ(BildMitEndung(dir + "b.jpeg", "jgw"), dir + "b.jgw");
    EXPECT_EQ(BildMitEndung(dir + "b", "tfw"), "");
    EXPECT_EQ(HeaderEndung(dir + "b"), "");

    Put("C.TFW");
    Put("d.tfw");
    EXPECT_EQ(FindeDateiOhneCase(dir + "c.tfw"), dir + "C.TFW");
    EXPECT_EQ(FindeDateiOhneCase(dir + "d.tfw"), dir + "d.tfw");
    EXPECT_EQ(FindeDateiOhneCase(dir + "e.tfw"), "");
    ::mkdir((dir + "f.tfw").c_str(), 0700); // a folder is no world file
    EXPECT_EQ(FindeDateiOhneCase(dir + "F.TFW"), "");
}

} // namespace
} // namespace qz
