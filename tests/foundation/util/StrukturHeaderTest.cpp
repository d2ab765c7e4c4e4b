/*
 * Checks the world-file helpers: how an image path maps to its world file name, which image paths
 * may have a world file written beside them, and how six numbers in a text file become a 4x4
 * placement matrix and back. The file tests run in a fresh temporary folder from TestFolder, and
 * SettingsGuard puts back the format settings a test changes. Reading is tested on clean files, on
 * empty and blank lines, on bad counts and bad numbers, and on a missing file.
 */
#include "foundation/util/StrukturHeader.h"
#include "platform/rtl/Exception.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

using namespace qz;
using Matrix = std::array<double, 16>;

// The world extension is the first and last letter of the image extension plus "w" ("tif" ->
// "tfw", "tiff" -> "tfw", "jpg" -> "jgw"). A one-letter extension just gets "w" ("x" -> "xw"), and
// no extension gives ".w". Only the last dot counts, and backslashes come out as slashes.
TEST(StrukturHeader, WorldFileNames) {
    const struct {
        const char* image;
        const char* world;
    } cases[] = {
        {"C:\\Bilder\\plan.tif", "C:/Bilder/plan.tfw"},
        {"a.jpg", "a.jgw"},
        {"a.tiff", "a.tfw"},
        {"/x/a.b.png", "/x/a.b.pgw"},
        {"a.x", "a.xw"},
        {"a", "a.w"},
    };
    for (const auto& c : cases) EXPECT_EQ(WorldFileName(c.image), c.world) << c.image;
}

using WorldFile = TestFolder;

// A value names the image whose world file is written beside it: only an existing regular
// file under an absolute path without "." or ".." steps may steer that write.
TEST_F(WorldFile, OnlyAPlainAbsoluteImageMayHaveItsWorldFileWritten) {
    // "andere" is created too, so "andere/../plaene/bild.tif" would lead to a real file; its
    // refusal therefore comes from the ".." step itself, not from a missing path.
    const std::string bild = Put("plaene/bild.tif", "x");
    Put("andere/b.tif", "x");
    const struct {
        const char* name;
        std::string datei;
        bool erlaubt;
    } cases[] = {
        {"absoluteImage", bild, true},
        {"relativeName", "plaene/bild.tif", false},
        {"dotDotStep", dir_ + "andere/../plaene/bild.tif", false},
        {"dotStep", dir_ + "./plaene/bild.tif", false},
        {"folder", dir_ + "plaene", false},
        {"missingImage", dir_ + "plaene/fehlt.tif", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IstErlaubteBilddatei(c.datei), c.erlaubt) << c.name;
}

TEST_F(WorldFile, WrittenAndReadBack) {
    SettingsGuard guard; // German settings: the file still has points
    // de_AT uses a comma as decimal separator, so the expected text below shows that writing does
    // not follow the format settings.
    qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("de_AT");
    // Zero-initialised, so every cell not set below must read back as 0.
    Matrix m{};
    m[0] = 0.25;  // pixel width
    m[1] = 0.001; // rotation terms
    m[4] = -0.002;
    m[5] = -0.25; // pixel height, rows run downwards
    m[3] = 450000.125;
    m[7] = 5300000.75;
    m[10] = m[15] = 1.0;
    // The file takes cells in the order m[0], m[4], m[1], m[5], m[3], m[7], and m[1] and m[5]
    // change sign: 0.001 is written as -0.0010000000 and -0.25 as 0.2500000000. Each number has
    // ten decimals and ends with CRLF.
    SchreibeWorldFile(dir_ + "plan.tif", m);
    EXPECT_EQ(Read(dir_ + "plan.tfw"), "0.2500000000\r\n"
                                       "-0.0020000000\r\n"
                                       "-0.0010000000\r\n"
                                       "0.2500000000\r\n"
                                       "450000.1250000000\r\n"
                                       "5300000.7500000000\r\n");
    Matrix back;
    // Filled with 7 so any cell the reader leaves alone would break the equality below; the reader
    // must set all 16 cells and undo both sign changes.
    back.fill(7.0);
    // Takes the image path and finds plan.tfw through the same name mapping as the writer.
    LeseWorldFileZuBild(dir_ + "plan.tif", back);
    EXPECT_EQ(back, m);
}

// Only empty lines are skipped; a line of blanks is a line, and no number.
struct WorldFileTextCase {
    // The case name labels the test; reads says whether LeseWorldFile must succeed or throw
    // EConvertError.
    const char* name;
    const char* text;
    bool reads;
};

// Prints only the name, so failure messages show the case and not the raw text with its line
// breaks.
void PrintTo(const WorldFileTextCase& c, std::ostream* os) {
    *os << c.name;
}

// A line without a final break still counts, and blanks around a number are allowed. In CRLF text
// an empty line is still skipped.
const WorldFileTextCase kWorldFileTexts[] = {
    {"Plain", "2\n0\n-0.5\n2\n10\n20\n", true},
    {"EmptyLinesBetween", "\n2\n\n0\n-0.5\n\n\n2\n10\n20\n\n", true},
    {"EmptyLinesCrLf", "\r\n2\r\n\r\n0\r\n-0.5\r\n2\r\n10\r\n20\r\n", true},
    {"BlanksAroundANumber", "2\n0\n-0.5\n2\n10\n 20 \n", true},
    {"NoLastLineBreak", "2\n0\n-0.5\n2\n10\n20", true},
    {"BlankLine", "2\n \n0\n-0.5\n2\n10\n20\n", false},
    {"TabLine", "2\n0\n\t\n-0.5\n2\n10\n20\n", false},
    {"BlankLineCrLf", "2\r\n0\r\n  \r\n-0.5\r\n2\r\n10\r\n20\r\n", false},
};

class WorldFileTextTest : public WorldFile, public ::testing::WithParamInterface<WorldFileTextCase> {};

TEST_P(WorldFileTextTest, SkipsOnlyEmptyLines) {
    // From 2, 0, -0.5, 2, 10, 20: m[0]=2, m[4]=0, m[1]=0.5 (sign changed), m[5]=-2 (sign changed),
    // m[3]=10, m[7]=20, with 1 in m[10] and m[15].
    const Matrix expected{2, 0.5, 0, 10, 0, -2, 0, 20, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix m;
    if (GetParam().reads) {
        LeseWorldFile(Put("a.tfw", GetParam().text), m);
        EXPECT_EQ(m, expected);
    } else {
        // A line of blanks or a tab is parsed as a number and fails.
        EXPECT_THROW(LeseWorldFile(Put("a.tfw", GetParam().text), m), EConvertError);
    }
}

// Uses the case name as the test name, so each name must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Texts, WorldFileTextTest, ::testing::ValuesIn(kWorldFileTexts),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST_F(WorldFile, BadFiles) {
    Matrix m;
    try {
        // Five numbers are one short; this gives the general Exception with this text, not a
        // conversion error.
        LeseWorldFile(Put("five.tfw", "1\n0\n0\n-1\n10\n"), m);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Fehlerhaftes World-File!");
    }
    // Six lines but "x" is no number, so the conversion error comes first.
    EXPECT_THROW(LeseWorldFile(Put("bad.tfw", "1\n0\nx\n-1\n10\n20\n"), m), EConvertError);
    // Without a world file every placement cell is 1.
    m.fill(7.0);
    LeseWorldFile(dir_ + "missing.tfw", m);
    // Cells 0, 1, 3, 4, 5 and 7 become 1, the rest take the identity values, and nothing is
    // thrown.
    EXPECT_EQ(m, (Matrix{1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Writing next to an image in a folder that does not exist throws EInOutError.
    EXPECT_THROW(SchreibeWorldFile(dir_ + "missing/plan.tif", m), EInOutError);
}
