/*
 * These tests cover the string and file helpers. They cover field splitting, text replacement,
 * keyword case, list editing, padding, number conversion with an explicit separator, double byte
 * round trips and file names. Each pure function is checked against a table of cases. The
 * file-system tests use TestFolder's Put to lay out files under dir_. They then check the
 * recursive file search, the reading of a version tag from binaries and the creation of symbolic
 * links.
 */
#include "foundation/util/StringDatei.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace qz;

TEST(StringDatei, TokensReplacementsAndKeywords) {
    const std::string longField(2'500'000, 'x'); // past the 2000000 kept while skipping fields
    const std::string longText(150'000, 'y');    // past the 100000 once carried by a replacement
    const std::string longTail(5'000, 'z');      // past the 2000 once kept after a keyword
    const struct {
        const char* what;
        std::function<std::string()> call;
        std::string expected;
    } cases[] = {
        {"field 0", [] { return HoleToken("a;b;;c", ';', 0); }, "a"},
        {"field 1", [] { return HoleToken("a;b;;c", ';', 1); }, "b"},
        {"empty field", [] { return HoleToken("a;b;;c", ';', 2); }, ""},
        {"last field", [] { return HoleToken("a;b;;c", ';', 3); }, "c"},
        {"beyond the fields", [] { return HoleToken("a;b;;c", ';', 4); }, ""},
        {"empty text", [] { return HoleToken("", ';', 0); }, ""},
        {"no separator", [] { return HoleToken("abc", ';', 0); }, "abc"},
        {"no separator, field 1", [] { return HoleToken("abc", ';', 1); }, ""},
        {"leading separator", [] { return HoleToken(";x", ';', 0); }, ""},
        {"trailing separator", [] { return HoleToken("x;", ';', 1); }, ""},
        {"negative index", [] { return HoleToken("a/b", '/', -1); }, "a"},
        {"long field whole", [&] { return HoleToken("a;" + longField, ';', 1); }, longField},
        {"field after a long one", [&] { return HoleToken("a;" + longField + ";end", ';', 2); }, "end"},

        {"replace all", [] { return ErsetzeText("a.b.c", ".", ","); }, "a,b,c"},
        {"non-overlapping", [] { return ErsetzeText("aaa", "aa", "b"); }, "ba"},
        {"replacement not searched", [] { return ErsetzeText("x", "x", "xx"); }, "xx"},
        {"case-sensitive", [] { return ErsetzeText("Abc", "a", "z"); }, "Abc"},
        {"empty search", [] { return ErsetzeText("abc", "", "x"); }, "abc"},
        {"to nothing", [] { return ErsetzeText("'a''b'", "'", ""); }, "ab"},
        {"long text without hit", [&] { return ErsetzeText(longText, "q", "r"); }, longText},
        {"hit far in a long text", [&] { return ErsetzeText(longText + "q" + longText, "q", "r"); },
         longText + "r" + longText},

        {"keyword in capitals",
         [] { return NormalisiereSchluesselwort("select x from t order by x", "ORDER BY"); },
         "select x from t ORDER BY x"},
        {"keyword in mixed case", [] { return NormalisiereSchluesselwort("a Order By b", "ORDER BY"); },
         "a ORDER BY b"},
        {"first occurrence only", [] { return NormalisiereSchluesselwort("where a where b", "WHERE"); },
         "WHERE a where b"},
        {"small keyword never found", [] { return NormalisiereSchluesselwort("a order by b", "order by"); },
         "a order by b"},
        {"not found", [] { return NormalisiereSchluesselwort("select 1", "WHERE"); }, "select 1"},
        {"letters before keep their place",
         [] { return NormalisiereSchluesselwort("straße where x", "WHERE"); }, "straße WHERE x"},
        {"long statement whole", [&] { return NormalisiereSchluesselwort("a where " + longTail, "WHERE"); },
         "a WHERE " + longTail},
    };
    for (const auto& c : cases) {
        const std::string got = c.call();
        // The size is compared first and then equality through EXPECT_TRUE, so that a mismatch on
        // the megabyte-long strings does not make gtest print both values.
        EXPECT_EQ(got.size(), c.expected.size()) << c.what;
        EXPECT_TRUE(got == c.expected) << c.what;
    }
}

// Going by the table, every item that contains the text, ignoring case, is removed. For "B", both
// "abc" and "Ab" go and only "x" stays. An empty text removes nothing and returns false, and the
// commas of removed items go with them.
TEST(StringDatei, RemovingListItems) {
    const struct {
        const char* text;
        const char* list;
        bool removed;
        const char* after;
    } cases[] = {
        {"b", "a,b,c", true, "a,c"},   {"B", "abc,x,Ab", true, "x"},          {"z", "a,b", false, "a,b"},
        {"c", "a,,b,c", true, "a,,b"}, // items after an empty one count too
        {"b", ",b", true, ""},         {"ä", "Äpfel,Birnen", true, "Birnen"}, {"a", "a", true, ""},
        {"", "a,b", false, "a,b"},     {" b", "a, b,b", true, "a,b"}, // items are not trimmed
    };
    for (const auto& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(EntferneListenEintrag(c.text, list), c.removed) << c.text << " in " << c.list;
        EXPECT_EQ(list, c.after) << c.text << " in " << c.list;
    }
}

// PadLinks fills to the pattern's length from the pattern's front. "42" against ten zeros takes
// eight of them, giving "0000000042". A text at least as long as the pattern comes back unchanged.
TEST(StringDatei, CaseAndPadding) {
    EXPECT_TRUE(IstGleichOhneCase("Größe", "GRÖßE"));
    EXPECT_FALSE(IstGleichOhneCase("a", "b"));
    EXPECT_EQ(PadLinks("42", "0000000000"), "0000000042");
    EXPECT_EQ(PadLinks("123456789012", "0000000000"), "123456789012");
    // The pattern has three characters and the text one, so the first two pattern characters "xy"
    // are put in front.
    EXPECT_EQ(PadLinks("ä", "xyz"), "xyä"); // counted in characters, not bytes
    EXPECT_EQ(PadLinks("a", "äöü"), "äöa");
    EXPECT_EQ(PadLinks("", "ab"), "ab");
}

// Every expectation is run under both locales. The results must not change, so only the separator
// argument decides the decimal sign.
TEST(StringDatei, NumbersWithEitherSeparatorUnderEitherSettings) {
    SettingsGuard guard;
    for (const char* locale : {"de_AT", "en_US"}) {
        qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale(locale);
        EXPECT_EQ(FloatToStrSep(1.5, 2, '.'), "1.50") << locale;
        EXPECT_EQ(FloatToStrSep(1.5, 2, ','), "1,50") << locale;
        EXPECT_EQ(FloatToStrSep(-2, 0, '.'), "-2") << locale;
        // The requested decimals are exact: a northing keeps its last decimals.
        EXPECT_EQ(FloatToStrSep(5345678.1234, 4, ','), "5345678,1234") << locale;
        EXPECT_EQ(FloatToStrSep(-5345678.12345678, 8, '.'), "-5345678.12345678") << locale;
        // Ten decimals are requested, so the value is padded with a trailing zero.
        EXPECT_EQ(FloatToStrSep(123456.789012345, 10, '.'), "123456.7890123450") << locale;
        // 0.00000000005 rounds up in the tenth decimal to 0.0000000001 rather than down to zero.
        EXPECT_EQ(FloatToStrSep(0.00000000005, 10, '.'), "0.0000000001") << locale;
        EXPECT_EQ(FloatToStrSep(12345678901.0, 2, '.'), "12345678901.00") << locale;
        // The half in the fifth decimal rounds the fourth up to ...4568.
        EXPECT_EQ(FloatToStrSep(450123.45675, 4, '.'), "450123.4568") << locale;
        EXPECT_DOUBLE_EQ(StrToFloatSep("1.5", '.'), 1.5) << locale;
        EXPECT_DOUBLE_EQ(StrToFloatSep("1,5", ','), 1.5) << locale;
        EXPECT_DOUBLE_EQ(StrToFloatSep(FloatToStrSep(450123.4567, 10, '.'), '.'), 450123.4567) << locale;
        // A leading space is accepted, while "1.0" below is refused because an integer takes no
        // separator.
        EXPECT_EQ(StrToIntSep(" 12", '.'), 12) << locale;
        EXPECT_THROW(StrToFloatSep("abc", '.'), EConvertError) << locale;
        EXPECT_THROW(StrToFloatSep("", '.'), EConvertError) << locale;
        EXPECT_THROW(StrToIntSep("1.0", '.'), EConvertError) << locale;
    }
    // A separator other than the settings' one: the first is the decimal separator, the rest go.
    qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("de_AT");
    // "1.234.5" keeps the first '.' as the decimal sign and drops the second, giving 1.2345.
    EXPECT_DOUBLE_EQ(StrToFloatSep("1.234.5", '.'), 1.2345);
    qz::rtl::FormatSettings() = qz::rtl::FormatSettingsForLocale("en_US");
    EXPECT_DOUBLE_EQ(StrToFloatSep("1,234,5", ','), 1.2345);
}

TEST(StringDatei, DoubleBytes) {
    const std::string one = DoubleToBytes(1.0);
    EXPECT_EQ(one, std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    // Each value must come back identical after DoubleToBytes and BytesToDouble; the list includes
    // zero, a negative value and a very large one.
    for (double v : {0.0, -2.5, 1e300, 450123.456}) EXPECT_EQ(BytesToDouble(DoubleToBytes(v).data()), v);
}

// Only the last extension is stripped ("c.tar.gz" becomes "c.tar"). Both '\' and '/' end a folder,
// and a dot in a folder name ("/a.b/c") is not taken as an extension.
TEST(StringDatei, FileNameWithoutExtension) {
    EXPECT_EQ(DateinameOhneEndung("C:\\Daten\\EPSG31254.CSF"), "EPSG31254");
    EXPECT_EQ(DateinameOhneEndung("/a.b/c.tar.gz"), "c.tar");
    EXPECT_EQ(DateinameOhneEndung("/a.b/c"), "c");
    EXPECT_EQ(UNCPfad("\\\\server\\share\\x.tif"), "\\\\server\\share\\x.tif");
}

using StringDateiFiles = TestFolder;

// Only the three .CSF files under a name starting with EPSG, in any case, and the file link
// EPSG7.CSF must be found. Left out are another extension, a name with the prefix later in it, a
// trailing ".bak", a hidden folder and a hidden file.
TEST_F(StringDateiFiles, SearchBreadthFirstIgnoringCase) {
    const std::string top = Put("EPSG31254.CSF"), sub = Put("sub/epsg31255.csf"),
                      deep = Put("sub/deep/Epsg4326.Csf");
    Put("EPSG31254.txt");
    Put("XEPSG2.CSF");
    Put("sub/EPSG9.CSF.bak");
    Put(".hidden/EPSG1.CSF");
    Put(".EPSG3.CSF");
    // The link points back at dir_ itself, so entering it would walk the whole tree again.
    ASSERT_EQ(symlink(dir_.c_str(), (dir_ + "sub/loop").c_str()), 0); // a folder link is not entered
    ASSERT_EQ(symlink(top.c_str(), (dir_ + "sub/EPSG7.CSF").c_str()), 0);

    // The "stale" entry checks that SucheDateien clears the result list before filling it.
    std::vector<std::string> found{"stale"};
    SucheDateien(dir_.substr(0, dir_.size() - 1), "EPSG", "", found, "csf");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], top); // the start folder before its subfolders
    EXPECT_EQ(found[3], deep);
    // Both hits sit in the same subfolder and their order there is not fixed, so they are sorted
    // before comparing.
    std::vector<std::string> middle(found.begin() + 1, found.begin() + 3);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (std::vector<std::string>{dir_ + "sub/EPSG7.CSF", sub}));

    const std::string a = Put("x_a.txt"), b = Put("sub/y_A.b.txt");
    Put("x_ab.txt");
    Put("z.txt_a");
    // dir_ is passed here with its trailing slash, unlike the first call. "x_ab.txt" must be left
    // out although it contains "_a", while "y_A.b.txt" in the subfolder is found. "z.txt_a" does
    // not end in .TXT.
    SucheDateien(dir_, "", "_a", found, ".TXT");
    EXPECT_EQ(found, (std::vector<std::string>{a, b}));

    // A folder that does not exist yields an empty list, not an exception.
    SucheDateien(dir_ + "missing", "", "", found, ".csf");
    EXPECT_TRUE(found.empty());
}

TEST_F(StringDateiFiles, VersionOfOurLibraries) {
    // This program links the utilities in, and with them the version tag.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(HoleDateiVersion(std::string(self, std::size_t(n))), QZ_VERSION_STRING);

    std::string tag = ":noisreVeliF-ZQ"; // spelt backwards so this program holds no second tag
    std::reverse(tag.begin(), tag.end());
    // The tag starts 20 bytes before offset 65536, so the version text right after it crosses that
    // offset.
    const std::string acrossBlocks =
        Put("b.so", std::string(65536 - 20, '\0') + tag + "2.3.45.6" + '\0' + "rest");
    EXPECT_EQ(HoleDateiVersion(acrossBlocks), "2.3.45.6");
    // A tag followed directly by a NUL gives no version, and the search goes on to the next tag,
    // which gives "7.1".
    EXPECT_EQ(HoleDateiVersion(Put("e.so", "x" + tag + std::string(1, '\0') + tag + "7.1")), "7.1");
    // A version at the very end of the file, with no NUL after it, is still read.
    EXPECT_EQ(HoleDateiVersion(Put("atend.so", "x" + tag + "9.9")), "9.9");
    EXPECT_EQ(HoleDateiVersion(Put("plain.txt", "no version here")), "");
    EXPECT_EQ(HoleDateiVersion(dir_ + "missing.so"), "");
}

TEST_F(StringDateiFiles, ShortcutIsASymbolicLink) {
    const std::string image = Put("raster/plan.tif", "image");
    Put("Export/keep.tif", "data");
    // With no link name given, the link takes the target's file name, plan.tif, inside the export
    // folder.
    ErzeugeVerknuepfung(image, dir_ + "Export", "", "Verknüpfung", true);
    EXPECT_EQ(Read(dir_ + "Export/plan.tif"), "image");
    char target[4096];
    const ssize_t n = readlink((dir_ + "Export/plan.tif").c_str(), target, sizeof target);
    EXPECT_EQ(std::string(target, std::size_t(std::max<ssize_t>(n, 0))), image);

    // A link of that name is replaced, any other file is left alone.
    const std::string other = Put("raster/other.tif", "other");
    // The folder is given here with a trailing slash, and the link name is given explicitly.
    ErzeugeVerknuepfung(other, dir_ + "Export/", "plan.tif", "", false);
    EXPECT_EQ(Read(dir_ + "Export/plan.tif"), "other");
    ErzeugeVerknuepfung(image, dir_ + "Export", "keep.tif", "", false);
    EXPECT_EQ(Read(dir_ + "Export/keep.tif"), "data");
    // A missing destination folder is passed over without an exception.
    EXPECT_NO_THROW(ErzeugeVerknuepfung(image, dir_ + "missing", "", "", false));

    // A relative target still reaches the file from the link's folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory is changed to dir_ so that "raster/other.tif" names an existing file.
    // It is restored before the link is read, so the check does not depend on it.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ErzeugeVerknuepfung("raster/other.tif", dir_ + "Export", "rel.tif", "", false);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(Read(dir_ + "Export/rel.tif"), "other");
}
