// The host's .CSF text format and the values PROJ gives for the generated catalogue.
#include "host/geometry/CsfFile.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "tests/support/CatalogFixture.h"
#include "tests/support/Process.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>

namespace qz::host {
namespace {

using qz::test::kCatalogDir;
using ::testing::HasSubstr;

// Radians per degree; the angle checks below show the files store angles in radians.
constexpr double kDegree = M_PI / 180.0;

// An unknown column name records a failure and falls back to index 0, so at() stays in range.
const VARIANT& ValueOf(const CoordSystemValues& values, std::string_view column) {
    const int i = CoordSystemColumnIndex(column);
    EXPECT_GE(i, 0) << column;
    return values.at(std::size_t(i < 0 ? 0 : i));
}
// Records a failure when the value is not VT_R8.
double Real(const CoordSystemValues& values, std::string_view column) {
    const VARIANT& v = ValueOf(values, column);
    EXPECT_EQ(v.vt, VT_R8) << column;
    return v.dblVal;
}
// "<not text>" makes a non-string value differ from any expected text.
std::string Text(const CoordSystemValues& values, std::string_view column) {
    const VARIANT& v = ValueOf(values, column);
    return v.vt == VT_BSTR ? qz::ole::Utf8FromBstr(v.bstrVal) : std::string("<not text>");
}
// Values from PROJ plus hand-set values of each type must come back identical after FormatCsf and
// then ParseCsf.
TEST(CsfFile, EveryValueSurvivesWritingAndReadingExactly) {
    CoordSystemValues values = CoordSystemValuesFromEpsg(31287);
    // Values PROJ does not give, of every type, with what the text format must not lose.
    values[std::size_t(CoordSystemColumnIndex("AverageUndulation"))] = qz::ole::Variant::FromR8(0.1 + 0.2);
    // -1.5e-300 lies near the bottom of the double range, where a short number format would lose
    // it.
    values[std::size_t(CoordSystemColumnIndex("OrbEcc"))] = qz::ole::Variant::FromR8(-1.5e-300);
    // -32768 is the smallest 16-bit value.
    values[std::size_t(CoordSystemColumnIndex("Zone"))] = qz::ole::Variant::FromI2(-32768);
    // The text carries '=', ';' and non-ASCII characters, which must survive as part of the value.
    values[std::size_t(CoordSystemColumnIndex("Description"))] =
        qz::ole::Variant::FromString("Österreich = Austria; 32°30'");

    // "memory" is the source name that would appear in any error message.
    const CoordSystemValues back = ParseCsf(FormatCsf(values, "first\nsecond"), "memory");
    for (std::size_t i = 0; i < kCoordSystemValueCount; ++i)
        EXPECT_TRUE(qz::test::SameValue(values[i], back[i])) << CoordSystemColumns()[i].name;
}

// Lines starting with ';' or '#', blank lines and CRLF endings are skipped; names match regardless
// of case, spaces around names and values are trimmed, an empty value gives VT_EMPTY, and columns
// not mentioned stay empty.
TEST(CsfFile, ReadsCommentsBlanksLineEndsAndLetterCase) {
    const CoordSystemValues v = ParseCsf("; comment\r\n\r\n# another\n  name = MGI / Austria GK East \r\n"
                                         "falsey=-5000000\nZone=\nCSGIUDTYPE=31256",
                                         "memory");
    EXPECT_EQ(Text(v, "Name"), "MGI / Austria GK East");
    EXPECT_EQ(Real(v, "FalseY"), -5000000.0);
    EXPECT_EQ(ValueOf(v, "Zone").vt, VT_EMPTY);
    EXPECT_EQ(ValueOf(v, "CSGIUDTYPE").lVal, 31256);
    EXPECT_EQ(ValueOf(v, "CSGUID").vt, VT_EMPTY);
}

// Each refusal throws Exception whose message names the source and the line as "f.CSF, line N"
// along with the reason.
TEST(CsfFile, RefusesWhatIsNoValueOfItsColumn) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Name=x\nNmae=y", "line 2: unknown column 'Nmae'"},
        {"Name x", "line 1: no '='"},
        {"Zone=abc", "'abc' is no value for Zone"},
        {"Zone=40000", "'40000' is no value for Zone"}, // beyond 16 bits
        {"CSGIUDTYPE=1.5", "'1.5' is no value for CSGIUDTYPE"},
        {"FalseX=1,5", "'1,5' is no value for FalseX"}, // never the locale's separator
        {"FalseX=12 m", "'12 m' is no value for FalseX"},
        {"Name=a\n\nname=b", "line 3: column 'name' given twice"},
    };
    for (const Case& c : cases) {
        try {
            ParseCsf(c.text, "f.CSF");
            // ADD_FAILURE marks the case failed when ParseCsf accepts text it should refuse.
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.message)) << c.text;
            EXPECT_THAT(e.Message(), HasSubstr("f.CSF, line ")) << c.text;
        }
    }
}

// A byte-order mark opens the file; NaN and infinities are no coordinates.
struct CsfTextCase {
    const char* name;
    std::string text;
    const char* refusal; // "" when the text reads, with FalseX = 1.5
};

void PrintTo(const CsfTextCase& c, std::ostream* os) {
    *os << c.name;
}

const CsfTextCase kCsfTexts[] = {
    {"Plain", "FalseX=1.5\n", ""},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "FalseX=1.5\n",
     ""},
    {"ByteOrderMarkAndCrLf",
     "\xEF\xBB\xBF"
     "FalseX=1.5\r\nName=x\r\n",
     ""},
    {"ByteOrderMarkThenComment", "\xEF\xBB\xBF; EPSG:31256\nFalseX=1.5\n", ""},
    {"ByteOrderMarkThenBlank", "\xEF\xBB\xBF\nFalseX=1.5\n", ""},
    {"ByteOrderMarkOnLineTwo",
     "Name=x\n\xEF\xBB\xBF"
     "FalseX=1.5\n",
     "line 2: unknown column"},
    {"TwoByteOrderMarks",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "FalseX=1.5\n",
     "line 1: unknown column"},
    {"NaN", "FalseX=nan\n", "'nan' is no finite number for FalseX"},
    {"NaNUpperCase", "FalseX=NAN\n", "'NAN' is no finite number for FalseX"},
    {"NegativeNaN", "FalseX=-nan\n", "'-nan' is no finite number for FalseX"},
    {"Infinity", "FalseX=inf\n", "'inf' is no finite number for FalseX"},
    {"InfinitySpelledOut", "LonOfOrigin=-Infinity\n", "'-Infinity' is no finite number for LonOfOrigin"},
    {"BeyondDouble", "FalseX=1e999\n", "'1e999' is no value for FalseX"},
    {"NaNInAnIntegerColumn", "Zone=nan\n", "'nan' is no value for Zone"},
};

class CsfTextTest : public ::testing::TestWithParam<CsfTextCase> {};

// A case with no refusal must read with FalseX 1.5; any other must throw with both the line and
// its reason.
TEST_P(CsfTextTest, ReadsOrRefusesWithTheLine) {
    const CsfTextCase& c = GetParam();
    if (!*c.refusal) {
        EXPECT_EQ(Real(ParseCsf(c.text, "f.CSF"), "FalseX"), 1.5);
        return;
    }
    try {
        ParseCsf(c.text, "f.CSF");
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr("f.CSF, line "));
        EXPECT_THAT(e.Message(), HasSubstr(c.refusal));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, CsfTextTest, ::testing::ValuesIn(kCsfTexts),
                         [](const auto& fall) { return std::string(fall.param.name); });

// FormatCsf throws on NaN and on either infinity, as ParseCsf refuses them, so no file it writes
// fails to read back.
TEST(CsfFile, NoNumberIsWrittenThatCouldNotBeReadBack) {
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        CoordSystemValues values;
        values[std::size_t(CoordSystemColumnIndex("FalseX"))] = qz::ole::Variant::FromR8(bad);
        EXPECT_THROW(FormatCsf(values), Exception) << bad;
    }
}

using qz::test::CatalogFixture;

// One byte over kCsfMaxBytes throws EInOutError, while exactly kCsfMaxBytes of ';' comment bytes
// reads, so the limit itself is allowed.
TEST_F(CatalogFixture, OversizedCsfFileIsRefusedUnread) {
    const std::string path = Put("EPSG1.CSF", std::string(kCsfMaxBytes + 1, ';'));
    EXPECT_THROW(ReadCsfFile(path), EInOutError);
    EXPECT_NO_THROW(ReadCsfFile(Put("EPSG2.CSF", std::string(kCsfMaxBytes, ';'))));
}

// The generated files hold what PROJ knows of each system, in the host's units.
TEST(GeneratedCatalog, FilesCarryTheirSystemsFromTheEpsgDatabase) {
    // The nine GK systems, Lambert, and the geographic 4312 and 4326; BaseStorageType is 1 below
    // code 10000 and 2 above, CSGUID is 38 characters, and matrix entries 1, 2 and 16 match an
    // identity matrix.
    for (int code : {31251, 31252, 31253, 31254, 31255, 31256, 31257, 31258, 31259, 31287, 4312, 4326}) {
        const CoordSystemValues v = ReadCsfFile(kCatalogDir + "EPSG" + std::to_string(code) + ".CSF");
        EXPECT_EQ(Text(v, "CSGUID"), EpsgCoordSystemGuid(code));
        EXPECT_EQ(Text(v, "CSGUID").size(), 38u);
        EXPECT_EQ(ValueOf(v, "CSGIUDTYPE").lVal, code);
        EXPECT_EQ(ValueOf(v, "BaseStorageType").iVal, code < 10000 ? 1 : 2) << code;
        EXPECT_EQ(Real(v, "Stor2CompMatrix1"), 1.0);
        EXPECT_EQ(Real(v, "Stor2CompMatrix2"), 0.0);
        EXPECT_EQ(Real(v, "Stor2CompMatrix16"), 1.0);
    }

    const CoordSystemValues east = ReadCsfFile(kCatalogDir + "EPSG31256.CSF");
    EXPECT_EQ(Text(east, "Name"), "MGI / Austria GK East");
    EXPECT_EQ(ValueOf(east, "ProjAlgorithm").iVal, 9807); // Transverse Mercator
    EXPECT_EQ(ValueOf(east, "Ellipsoid").iVal, 7004);     // Bessel 1841
    EXPECT_EQ(ValueOf(east, "GeodeticDatum").iVal, 6312); // MGI
    EXPECT_EQ(Real(east, "EquatorialRadius"), 6377397.155);
    EXPECT_EQ(Real(east, "InverseFlattening"), 299.1528128);
    // 16°20' east, in radians.
    EXPECT_NEAR(Real(east, "LonOfOrigin"), (16.0 + 1.0 / 3.0) * kDegree, 1e-12);
    EXPECT_EQ(Real(east, "FalseY"), -5000000.0);
    EXPECT_EQ(Real(east, "ScaleReductFact"), 1.0);

    // Lambert: the false origin's parameters land in the same columns as a natural origin's.
    const CoordSystemValues lambert = ReadCsfFile(kCatalogDir + "EPSG31287.CSF");
    EXPECT_EQ(ValueOf(lambert, "ProjAlgorithm").iVal, 9802);
    EXPECT_NEAR(Real(lambert, "LatOfOrigin"), 47.5 * kDegree, 1e-12);
    EXPECT_NEAR(Real(lambert, "StandPar1"), 49.0 * kDegree, 1e-12);
    EXPECT_NEAR(Real(lambert, "StandPar2"), 46.0 * kDegree, 1e-12);
    EXPECT_EQ(Real(lambert, "FalseX"), 400000.0);
    EXPECT_EQ(Real(lambert, "FalseY"), 400000.0);

    // WGS 84 is geographic, so it has neither a projection algorithm nor a false easting, and both
    // stay VT_EMPTY.
    const CoordSystemValues wgs84 = ReadCsfFile(kCatalogDir + "EPSG4326.CSF");
    EXPECT_EQ(Real(wgs84, "InverseFlattening"), 298.257223563);
    EXPECT_EQ(ValueOf(wgs84, "ProjAlgorithm").vt, VT_EMPTY);
    EXPECT_EQ(ValueOf(wgs84, "FalseX").vt, VT_EMPTY);
}

// Both a code far beyond the database and the vertical system 5714 are refused.
TEST(GeneratedCatalog, UnknownEpsgCodeIsRefused) {
    EXPECT_THROW(CoordSystemValuesFromEpsg(99999999), Exception);
    EXPECT_THROW(CoordSystemValuesFromEpsg(5714), Exception)
        << "a vertical system is neither projected nor geographic";
}

} // namespace
} // namespace qz::host

namespace qz::host {
namespace {

// The verb the build writes the catalogue with: every file or a failing exit code.
TEST_F(CatalogFixture, GmhostCsfVerbFailsOnTheFirstCodeItCannotWrite) {
    // QZ_BINARY_DIR comes from the build and points at its output directory.
    const std::string gmhost = QZ_BINARY_DIR "/tools/gmhost/gmhost";
    const struct {
        std::string args;
        int exitCode;
        bool written; // EPSG31256.CSF, always the first code
    } cases[] = {
        {"31256 4326", 0, true}, {"31256 abc", 1, true}, {"31256 99999999", 1, true},
        {"0", 1, false},         {"", 2, false},
    };
    for (const auto& c : cases) {
        // Removing the file first makes each case's written flag depend on that run alone.
        std::filesystem::remove(dir_ + "EPSG31256.CSF");
        const test::ProcessResult r = test::RunShell(gmhost + " csf " + dir_ + " " + c.args);
        // started and a zero signal tell a crash or a failed launch apart from a wrong exit code.
        ASSERT_TRUE(r.started && r.signal == 0) << c.args << ": " << r.output;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << ": " << r.output;
        EXPECT_EQ(std::filesystem::exists(dir_ + "EPSG31256.CSF"), c.written) << c.args;
    }
    // Only the first case writes EPSG4326.CSF, and it must match the catalogue's file byte for
    // byte.
    EXPECT_EQ(Read(dir_ + "EPSG4326.CSF"), Read(kCatalogDir + "EPSG4326.CSF"));
}

} // namespace
} // namespace qz::host
