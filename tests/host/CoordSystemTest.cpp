// The host's coordinate-system object: created through COM, loading .CSF and projection
// files, handing out its values early- and late-bound.
#include "host/geometry/CoordSystem.h"
#include "host/geometry/CsfFile.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "tests/support/BadProjectionTexts.h"
#include "tests/support/CatalogFixture.h"

#include <gmock/gmock.h>
#include <map>
#include <proj.h>
#include <sys/stat.h>

namespace qz::host {
namespace {

using qz::test::CatalogFixture;
using qz::test::kCatalogDir;
using ::testing::HasSubstr;

// PROJ's own WKT of an EPSG system, the independent source of the projection files here.
std::string WktOf(int code, PJ_WKT_TYPE type) {
    // Each call builds and frees its own PROJ context; a code PROJ does not know gives a null crs
    // and so an empty string rather than an exception.
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* crs =
        proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    // MULTILINE=NO puts the whole WKT on one line.
    const char* const options[] = {"MULTILINE=NO", nullptr};
    std::string wkt = crs ? proj_as_wkt(ctx, crs, type, options) : "";
    proj_destroy(crs);
    proj_context_destroy(ctx);
    return wkt;
}

// CatalogFixture supplies kCatalogDir, a scratch directory dir_, and Put, which writes a file
// there and returns its path; SetUp creates a fresh coordinate-system object through COM for every
// test.
class CoordSystemTest : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        // ASSERT in SetUp ends the test before any body runs if creation fails, so cs is never
        // used unset.
        ASSERT_EQ(CoCreateInstance(gmapi::CLSID_CoCoordSystem, nullptr, CLSCTX_INPROC_SERVER,
                                   qz::ole::IidOf<gmapi::ICoordSystem>(), cs.outVoid()),
                  S_OK);
    }

    // The object's values through a caller-made array of 119 variants.
    std::vector<qz::ole::Variant> Values() {
        // The caller makes the array of exactly kCoordSystemValueCount variants from index 0,
        // GetStoredValues fills it in place, and each element is copied out into the returned
        // vector.
        qz::ole::Variant array;
        array.vt = VT_ARRAY | VT_VARIANT;
        array.parray = SafeArrayCreateVector(VT_VARIANT, 0, kCoordSystemValueCount);
        EXPECT_EQ(cs->GetStoredValues(&array), S_OK);
        std::vector<qz::ole::Variant> out(kCoordSystemValueCount);
        for (LONG i = 0; i < LONG(kCoordSystemValueCount); ++i)
            SafeArrayGetElement(array.parray, &i, &out[std::size_t(i)]);
        return out;
    }
    std::string TextAt(std::string_view column) {
        // Every call reads all values afresh; anything that is not a BSTR, such as an empty
        // column, gives an empty string.
        const qz::ole::Variant v = Values()[std::size_t(CoordSystemColumnIndex(column))];
        return v.vt == VT_BSTR ? qz::ole::Utf8FromBstr(v.bstrVal) : std::string();
    }
    const VARIANT At(std::string_view column) {
        return Values()[std::size_t(CoordSystemColumnIndex(column))];
    }
    // The HRESULT is returned unchecked so tests can expect failures as well as S_OK.
    HRESULT Load(const std::string& path) { return cs->LoadFromFile(qz::ole::Bstr(path).get()); }

    qz::ole::ComPtr<gmapi::ICoordSystem> cs;
};

// Compares each of the 119 values the object hands out with what ReadCsfFile reads from the same
// file, naming the column in any failure.
TEST_F(CoordSystemTest, LoadsCsfFileWithTheValuesItHolds) {
    EXPECT_EQ(At("CSGUID").vt, VT_EMPTY) << "a new object holds no system";
    ASSERT_EQ(Load(kCatalogDir + "EPSG31256.CSF"), S_OK);
    const CoordSystemValues expected = ReadCsfFile(kCatalogDir + "EPSG31256.CSF");
    const std::vector<qz::ole::Variant> got = Values();
    for (std::size_t i = 0; i < kCoordSystemValueCount; ++i)
        EXPECT_TRUE(qz::test::SameValue(got[i], expected[i])) << CoordSystemColumns()[i].name;
}

TEST_F(CoordSystemTest, LoadsProjectionFilesOfEitherWktDialect) {
    // GDAL's WKT 1 names its EPSG code; ESRI's names none, so no identifier follows.
    ASSERT_EQ(Load(Put("a.prj", WktOf(31256, PJ_WKT1_GDAL))), S_OK);
    // GDAL's WKT carries its EPSG authority, so CSGUID gets the host's EPSG guid form and
    // CSGIUDTYPE the code itself.
    EXPECT_EQ(TextAt("CSGUID"), EpsgCoordSystemGuid(31256));
    EXPECT_EQ(At("CSGIUDTYPE").lVal, 31256);
    EXPECT_EQ(TextAt("Name"), "MGI / Austria GK East");
    EXPECT_EQ(At("FalseY").dblVal, -5000000.0);

    // The ESRI dialect has no authority, and a trailing CRLF is accepted; the algorithm 9802 and
    // FalseX 400000 come from the Lambert system's parameters.
    ASSERT_EQ(Load(Put("b.PRJ", WktOf(31287, PJ_WKT1_ESRI) + "\r\n")), S_OK);
    EXPECT_EQ(At("CSGUID").vt, VT_EMPTY);
    EXPECT_EQ(At("CSGIUDTYPE").vt, VT_EMPTY);
    EXPECT_EQ(At("ProjAlgorithm").iVal, 9802);
    EXPECT_EQ(At("FalseX").dblVal, 400000.0);
}

TEST_F(CoordSystemTest, ProjectionFileIsReadInTheAnsiCodePage) {
    std::string wkt = WktOf(31256, PJ_WKT1_GDAL);
    // 21 is the length of "MGI / Austria GK East", so exactly that name is replaced.
    wkt.replace(wkt.find("MGI / Austria GK East"), 21, "Österreich Ost");
    // Utf8ToAnsi writes the file in the ANSI code page; getting "Österreich Ost" back as UTF-8
    // shows the loader decodes from that code page, not as UTF-8.
    ASSERT_EQ(Load(Put("c.prj", rtl::Utf8ToAnsi(wkt))), S_OK);
    EXPECT_EQ(TextAt("Name"), "Österreich Ost");
}

// A good system is loaded first; every failing load must then return E_FAIL, leave error info with
// source CoCoordSystem, and keep the held name unchanged.
TEST_F(CoordSystemTest, FailedLoadReportsAndKeepsTheSystemHeld) {
    ASSERT_EQ(Load(kCatalogDir + "EPSG31256.CSF"), S_OK);
    struct Case {
        std::string file;
        const char* message;
    };
    // mkfifo makes a named pipe, a path that exists but is no regular file; dir_ itself gives the
    // directory case.
    ASSERT_EQ(mkfifo((dir_ + "pipe.CSF").c_str(), 0600), 0);
    // The cases cover an absent file, a pipe, a directory, a CSF syntax error reported with file
    // and line, unreadable WKT, a vertical system (EPSG 5778), and a file one byte over
    // kPrjMaxBytes.
    const Case cases[] = {
        {dir_ + "missing.CSF", "cannot open"},
        {dir_ + "pipe.CSF", "is no file"},
        {dir_, "is no file"},
        {Put("bad.CSF", "Zone=x\n"), "bad.CSF, line 1"},
        {Put("bad.prj", "PROJCS[\"x\","), "bad.prj: projection text not readable"},
        {Put("vertical.prj", WktOf(5778, PJ_WKT2_2019)), "not a projected or geographic"},
        {Put("huge.prj", std::string(kPrjMaxBytes + 1, ' ')), "larger than"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.file), E_FAIL) << c.file;
        qz::ole::ErrorText error;
        // Each failed load must leave error info for TakeErrorText to fetch; ASSERT stops the loop
        // if one does not.
        ASSERT_TRUE(qz::ole::TakeErrorText(error)) << c.file;
        EXPECT_THAT(error.description, HasSubstr(c.message));
        EXPECT_EQ(error.source, "CoCoordSystem");
        EXPECT_EQ(TextAt("Name"), "MGI / Austria GK East") << c.file;
    }
}

// Text handed over as it is reads as the same text from a projection file reads, and the
// object answers it on an interface of its own.
TEST_F(CoordSystemTest, LoadsProjectionTextAsAProjectionFileHoldingIt) {
    // LoadFromText belongs to ICoordSystemText, reached by QueryInterface on the same object.
    qz::ole::ComPtr<gmapi::ICoordSystemText> text;
    ASSERT_EQ(cs->QueryInterface(qz::ole::IidOf<gmapi::ICoordSystemText>(), text.outVoid()), S_OK);
    const std::string wkt = WktOf(31287, PJ_WKT1_GDAL);
    ASSERT_EQ(Load(Put("d.prj", wkt)), S_OK);
    const std::vector<qz::ole::Variant> fromFile = Values();
    // Loading a different system between the two reads shows that the text load replaces every
    // value rather than leaving the file's values standing.
    ASSERT_EQ(Load(kCatalogDir + "EPSG4326.CSF"), S_OK);
    ASSERT_EQ(text->LoadFromText(qz::ole::Bstr(wkt + "\r\n").get()), S_OK);
    const std::vector<qz::ole::Variant> fromText = Values();
    for (std::size_t i = 0; i < kCoordSystemValueCount; ++i)
        EXPECT_TRUE(qz::test::SameValue(fromText[i], fromFile[i])) << CoordSystemColumns()[i].name;
    EXPECT_EQ(TextAt("Name"), "MGI / Austria Lambert");
}

// What no reader takes fails with the reason, keeps the system held, and names no file.
TEST_F(CoordSystemTest, UnreadableProjectionTextFailsAndKeepsTheSystemHeld) {
    qz::ole::ComPtr<gmapi::ICoordSystemText> text;
    ASSERT_EQ(cs->QueryInterface(qz::ole::IidOf<gmapi::ICoordSystemText>(), text.outVoid()), S_OK);
    // kWkt31256 sets the held system whose name every failing case below must leave in place.
    ASSERT_EQ(text->LoadFromText(qz::ole::Bstr(qz::test::kWkt31256).get()), S_OK);
    std::vector<qz::test::BadProjectionText> cases = qz::test::BadProjectionTexts();
    cases.push_back({"Vertical", WktOf(5778, PJ_WKT2_2019)});
    cases.push_back({"Empty", ""});
    // Only these two cases have their own reasons (1048576 bytes is 1 MiB); every other bad text
    // must report "projection text not readable".
    const std::map<std::string, std::string> reasons = {{"OverOneMiB", "larger than 1048576 bytes"},
                                                        {"Vertical", "not a projected or geographic"}};
    for (const qz::test::BadProjectionText& c : cases) {
        EXPECT_EQ(text->LoadFromText(qz::ole::Bstr(c.text).get()), E_FAIL) << c.name;
        qz::ole::ErrorText error;
        ASSERT_TRUE(qz::ole::TakeErrorText(error)) << c.name;
        const auto reason = reasons.find(c.name);
        EXPECT_THAT(error.description,
                    HasSubstr(reason != reasons.end() ? reason->second : "projection text not readable"))
            << c.name;
        // Text has no file behind it, so no ".prj" name may appear in the message.
        EXPECT_THAT(error.description, ::testing::Not(HasSubstr(".prj"))) << c.name;
        EXPECT_EQ(error.source, "CoCoordSystem") << c.name;
        EXPECT_EQ(TextAt("Name"), "MGI / Austria GK East") << c.name;
    }
}

// GetStoredValues returns E_INVALIDARG for an array shorter than 119 entries, one starting at
// index 1, one of non-variant elements, a variant that is no array, and a null pointer.
TEST_F(CoordSystemTest, RefusesAnArrayTheValuesDoNotFit) {
    ASSERT_EQ(Load(kCatalogDir + "EPSG4326.CSF"), S_OK);
    struct Case {
        const char* what;
        VARTYPE type;
        LONG lower;
        ULONG count;
    };
    // 118 is one short of kCoordSystemValueCount.
    const Case cases[] = {
        {"too short", VT_VARIANT, 0, 118},
        {"from index 1", VT_VARIANT, 1, 119},
        {"of numbers", VT_I4, 0, 119},
    };
    for (const Case& c : cases) {
        qz::ole::Variant array;
        array.vt = VARTYPE(VT_ARRAY | c.type);
        array.parray = SafeArrayCreateVector(c.type, c.lower, c.count);
        EXPECT_EQ(cs->GetStoredValues(&array), E_INVALIDARG) << c.what;
    }
    qz::ole::Variant notArray = qz::ole::Variant::FromI4(1);
    EXPECT_EQ(cs->GetStoredValues(&notArray), E_INVALIDARG);
    EXPECT_EQ(cs->GetStoredValues(nullptr), E_INVALIDARG);

    // A longer array takes the 119 values and keeps what lies beyond them.
    qz::ole::Variant longer;
    longer.vt = VT_ARRAY | VT_VARIANT;
    // 120 slots, one more than the values; slot 119 is the extra one, marked with 7 to see that it
    // survives.
    longer.parray = SafeArrayCreateVector(VT_VARIANT, 0, 120);
    LONG last = 119;
    qz::ole::Variant mark = qz::ole::Variant::FromI4(7);
    SafeArrayPutElement(longer.parray, &last, &mark);
    ASSERT_EQ(cs->GetStoredValues(&longer), S_OK);
    qz::ole::Variant kept, name;
    SafeArrayGetElement(longer.parray, &last, &kept);
    EXPECT_EQ(kept.lVal, 7);
    // Index 2 holds the name, "WGS 84" for EPSG 4326.
    LONG two = 2;
    SafeArrayGetElement(longer.parray, &two, &name);
    EXPECT_EQ(qz::ole::Utf8FromBstr(name.bstrVal), "WGS 84");
}

// Late-bound, the array goes in as VT_BYREF | VT_VARIANT pointing at the caller's variant, so the
// values land in the caller's own array.
TEST_F(CoordSystemTest, LateBoundCallsFillTheCallersArray) {
    qz::ole::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(cs->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
    qz::ole::CallMethod(dispatch.get(), "LoadFromFile",
                        {qz::ole::Variant::FromString(kCatalogDir + "EPSG31258.CSF")});

    qz::ole::Variant array;
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, kCoordSystemValueCount);
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &array;
    qz::ole::CallMethod(dispatch.get(), "GetStoredValues", {qz::ole::Variant(byRef)});
    LONG two = 2;
    qz::ole::Variant name;
    SafeArrayGetElement(array.parray, &two, &name);
    EXPECT_EQ(qz::ole::Utf8FromBstr(name.bstrVal), "MGI / Austria GK M31");

    // A failing late-bound LoadFromFile comes back out of CallMethod as EOleException.
    EXPECT_THROW(qz::ole::CallMethod(dispatch.get(), "LoadFromFile",
                                     {qz::ole::Variant::FromString(dir_ + "none.CSF")}),
                 EOleException);
}

} // namespace
} // namespace qz::host
