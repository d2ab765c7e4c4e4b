// The coordinate-system catalogue: loading the generated folder, lookups, the filter,
// misnamed files, folder loops, extents and systems from projection text.
#include "foundation/coords/KoordinatensystemKatalog.h"

#include "host/geometry/CoordSystem.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/gmapi/ICoordSystem.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/platform/rtl/SettingsGuard.h"
#include "tests/support/CatalogFixture.h"

#include <gmock/gmock.h>
#include <proj.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace qz {
namespace {

using qz::test::CatalogFixture;
using qz::test::kCatalogDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Second constructor argument of every catalogue array the fixture builds, next to the record
// size.
constexpr int kBlock = 20;

// Each test gets a fresh, empty catalogue array; dir_, Put, PutCatalogFile and Read are inherited
// from CatalogFixture.
class KatalogTest : public CatalogFixture {
protected:
    // Array of fixed-size TKoordinatensystemEintrag records, each stored with a string; Insert
    // takes both and GetItem hands both back.
    TArrayWithString katalog{sizeof(TKoordinatensystemEintrag), kBlock};

    // Items are indexed from 1 to NumItems inclusive; a set drops order and duplicates, so the
    // tests compare which codes are present, not how often.
    std::set<int32_t> Codes() const {
        std::set<int32_t> codes;
        for (int32_t i = 1; i <= katalog.NumItems(); ++i)
            codes.insert(katalog.Item<TKoordinatensystemEintrag>(i).Code);
        return codes;
    }
    // ±999999999 in all four bounds is what an entry holds when no extents were read or a lookup
    // found nothing.
    static void ExpectDefaultExtents(const TKoordinatensystemEintrag& e) {
        EXPECT_EQ(e.RechtsMin, -999999999.0);
        EXPECT_EQ(e.RechtsMax, 999999999.0);
        EXPECT_EQ(e.HochMin, -999999999.0);
        EXPECT_EQ(e.HochMax, 999999999.0);
    }
};

TEST_F(KatalogTest, GeneratedCatalogueLoadsIntoArrayAndTable) {
    const auto table = qz::test::NewCoordSystemTable();
    // An empty returned list means no file was skipped; the table may also be null, as the next
    // test shows, and then only the array is filled.
    EXPECT_TRUE(LadeCSKatalog(kCatalogDir, table.get(), katalog, "").empty());
    // Twelve codes, one entry for each file of the generated folder, and the table ends up with
    // just as many rows.
    EXPECT_EQ(Codes(), (std::set<int32_t>{31251, 31252, 31253, 31254, 31255, 31256, 31257, 31258, 31259,
                                          31287, 4312, 4326}));
    EXPECT_EQ(table->RecordCount(), 12);
    // The load leaves the table in Browse state, so no insert or edit is left open after the last
    // posted row.
    EXPECT_EQ(table->State(), dac::DataSetState::Browse);

    // SucheCSName matches on the Name field, which holds the EPSG GUID for these entries; an entry
    // from the folder keeps Text empty and the default extents.
    TKoordinatensystemEintrag east;
    SucheCSName(katalog, host::EpsgCoordSystemGuid(31256), east);
    EXPECT_EQ(east.Code, 31256);
    EXPECT_EQ(east.Name.Get(), host::EpsgCoordSystemGuid(31256));
    EXPECT_EQ(east.Beschreibung.Get(), "MGI / Austria GK East");
    EXPECT_EQ(east.Text.Get(), "");
    ExpectDefaultExtents(east);
    EXPECT_EQ(SucheCSCode(katalog, 4326), host::EpsgCoordSystemGuid(4326));

    // The row: name, value 1, description, then every further column at its position.
    table->SetKeyFields("CSGUID");
    ASSERT_TRUE(table->FindKey({dac::DbValue::Text(host::EpsgCoordSystemGuid(31256))}));
    // The code of the entry lands in the column spelled CSGIUDTYPE, which is the column name as it
    // stands in the table.
    EXPECT_EQ(table->FieldByName("CSGIUDTYPE").AsInteger(), 31256);
    EXPECT_EQ(table->FieldByName("Name").AsString(), "MGI / Austria GK East");
    EXPECT_THAT(table->FieldByName("Description").AsString(), HasSubstr("Austria east of 14°50'E"));
    EXPECT_EQ(table->FieldByName("BaseStorageType").AsInteger(), 2);
    EXPECT_EQ(table->FieldByName("FalseY").AsFloat(), -5000000.0);
    EXPECT_EQ(table->FieldByName("NamedGeodeticDatum").AsString(), "Militar-Geographische Institut");
    EXPECT_TRUE(table->FieldByName("VerticalDatum").IsNull());
}

TEST_F(KatalogTest, LookupsOfWhatIsNotThere) {
    // A lookup on the still empty array gives an empty string instead of failing.
    EXPECT_EQ(SucheCSCode(katalog, 31256), "") << "empty catalogue";
    // A null table makes the load fill only the array.
    LadeCSKatalog(kCatalogDir, nullptr, katalog, "");
    EXPECT_EQ(SucheCSCode(katalog, 31260), "");
    EXPECT_EQ(SucheCSCode(katalog, -1), "");

    const std::string guid = host::EpsgCoordSystemGuid(31255);
    // The lowercase copy, the trailing space and the 37-character prefix all miss, so the name
    // match is exact: no case folding, trimming or prefix match.
    std::string lower = guid;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& name :
         {std::string("{nope}"), std::string(), lower, guid + " ", guid.substr(0, 37)}) {
        // The entry is prefilled with other values to show that a miss resets the whole record:
        // code -1, empty description and default extents.
        TKoordinatensystemEintrag e;
        e.Code = 5;
        e.RechtsMin = 1;
        e.Beschreibung.Set("old");
        SucheCSName(katalog, name, e);
        EXPECT_EQ(e.Code, -1) << name;
        EXPECT_EQ(e.Beschreibung.Get(), "") << name;
        ExpectDefaultExtents(e);
    }
}

TEST_F(KatalogTest, FirstEntryOfACodeWins) {
    // Both entries carry the same code and go in as a then b; the lookup stops at the first, so it
    // answers "first".
    TKoordinatensystemEintrag a, b;
    a.Code = b.Code = 31256;
    a.Name.Set("first");
    b.Name.Set("second");
    katalog.Insert(&a, std::string());
    katalog.Insert(&b, std::string());
    EXPECT_EQ(SucheCSCode(katalog, 31256), "first");
}

TEST_F(KatalogTest, FilterPassesOverFilesOfCodeZero) {
    // The entry takes the code in the file name, 0, not the 4326 the file is written with.
    PutCatalogFile("EPSG0.CSF", 4326);
    PutCatalogFile("EPSG31256.CSF", 31256);
    const struct {
        const char* filter;
        std::set<int32_t> codes;
    } cases[] = {{"", {0, 31256}}, {"31256", {31256}}, {"x", {31256}}};
    for (const auto& c : cases) {
        // Clearing first makes each case start from an empty array.
        katalog.Clear();
        LadeCSKatalog(dir_, nullptr, katalog, c.filter);
        EXPECT_EQ(Codes(), c.codes) << c.filter;
    }
}

// The two names whose part after EPSG is no integer are reported with path and reason, in the
// order checked here; the .bak file is passed over without a report, and the subfolder is searched
// too.
TEST_F(KatalogTest, MisnamedFilesAreSkippedAndReported) {
    PutCatalogFile("EPSG31256.CSF", 31256);
    PutCatalogFile("EPSG31256 - Kopie.CSF", 31256);
    PutCatalogFile("sub/EPSG.CSF", 31257);
    PutCatalogFile("sub/EPSG31258.CSF", 31258);
    PutCatalogFile("sub/EPSG31258.csf.bak", 31258);
    const auto table = qz::test::NewCoordSystemTable();
    const auto skipped = LadeCSKatalog(dir_, table.get(), katalog, "");
    EXPECT_EQ(Codes(), (std::set<int32_t>{31256, 31258}));
    EXPECT_EQ(table->RecordCount(), 2);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].Datei, dir_ + "EPSG31256 - Kopie.CSF");
    // The reason is the integer-conversion message for the text between "EPSG" and the extension.
    EXPECT_EQ(skipped[0].Grund, "'31256 - Kopie' ist kein gültiger Integerwert.");
    EXPECT_EQ(skipped[1].Datei, dir_ + "sub/EPSG.CSF");
}

// "up" leads back to a and "self" to a/b itself; the scan must end and read each file once, giving
// exactly two entries.
TEST_F(KatalogTest, FolderLoopsEnd) {
    PutCatalogFile("a/EPSG31256.CSF", 31256);
    PutCatalogFile("a/b/EPSG31257.CSF", 31257);
    std::filesystem::create_directory_symlink(dir_ + "a", dir_ + "a/b/up");
    std::filesystem::create_directory_symlink(".", dir_ + "a/b/self");
    LadeCSKatalog(dir_, nullptr, katalog, "");
    EXPECT_EQ(katalog.NumItems(), 2);
    EXPECT_EQ(Codes(), (std::set<int32_t>{31256, 31257}));
}

TEST_F(KatalogTest, FileTheHostCannotLoadEndsTheLoad) {
    Put("EPSG1.CSF", "Zone=x\n");
    try {
        LadeCSKatalog(dir_, nullptr, katalog, "");
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_THAT(e.Message(), HasSubstr("EPSG1.CSF, line 1"));
    }
}

// The extents come from a .txt beside the .CSF; keys match in any case, and the de_AT decimal
// comma turns "-120000,5" into -120000.5.
TEST_F(KatalogTest, ExtentsComeFromTheSideFile) {
    PutCatalogFile("EPSG31256.CSF", 31256);
    Put("EPSG31256.txt", "XMIN\t-120000,5\r\nymax\t420000\r\nZ\tnot read\r\n");
    // The global format settings are saved and restored around the load so later tests keep their
    // locale.
    const auto guard = rtl::FormatSettings();
    rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
    LadeCSKatalog(dir_, nullptr, katalog, "");
    rtl::FormatSettings() = guard;
    const auto e = katalog.Item<TKoordinatensystemEintrag>(1);
    EXPECT_EQ(e.RechtsMin, -120000.5);
    EXPECT_EQ(e.HochMax, 420000.0);
    // Bounds the side file leaves out keep their defaults, and the line with the unknown key Z
    // changes nothing.
    EXPECT_EQ(e.RechtsMax, 999999999.0);
    EXPECT_EQ(e.HochMin, -999999999.0);
}

// XMIN/XMAX set RechtsMin/RechtsMax and YMIN/YMAX set HochMin/HochMax. Values are parsed in the
// current locale: in case three "2.5x" is no number, and then all four bounds stay at their
// defaults, even XMIN 1 read before it. In case four a space instead of a tab, an empty line, a
// line with an empty key and a third column are passed over.
TEST_F(KatalogTest, LeseCSGrenzenReadsUntilAValueIsNoNumber) {
    const struct {
        const char* locale;
        const char* text;
        double rechtsMin, rechtsMax, hochMin, hochMax;
    } cases[] = {
        {"en_US", "xmin\t10.5\nYMAX\t20\n", 10.5, 999999999.0, -999999999.0, 20.0},
        {"de_AT", "Xmax\t1,25\nYMin\t-3", -999999999.0, 1.25, -3.0, 999999999.0},
        {"de_AT", "XMIN\t1\nXMAX\t2.5x\nYMIN\t3\n", 1.0, 999999999.0, -999999999.0, 999999999.0},
        {"en_US", "XMIN 1\n\n\tYMIN\nYMAX\t7\tcomment", -999999999.0, 999999999.0, -999999999.0, 7.0},
    };
    const auto saved = rtl::FormatSettings();
    for (const auto& c : cases) {
        rtl::FormatSettings() = rtl::FormatSettingsForLocale(c.locale);
        Put("g.txt", c.text);
        TKoordinatensystemEintrag e;
        e.RechtsMin = e.RechtsMax = e.HochMin = e.HochMax = 5; // reset before reading
        // The path is given without extension; the function reads it with ".txt" added, here
        // g.txt.
        LeseCSGrenzen(dir_ + "g", e);
        EXPECT_EQ(e.RechtsMin, c.rechtsMin) << c.text;
        EXPECT_EQ(e.RechtsMax, c.rechtsMax) << c.text;
        EXPECT_EQ(e.HochMin, c.hochMin) << c.text;
        EXPECT_EQ(e.HochMax, c.hochMax) << c.text;
    }
    rtl::FormatSettings() = saved;

    TKoordinatensystemEintrag e;
    e.HochMax = 5;
    // A missing side file leaves no error, only the four defaults, replacing the 5 set before.
    LeseCSGrenzen(dir_ + "missing", e);
    ExpectDefaultExtents(e);
}

// Set stores the text in the Windows-1252 code page and cuts it there: 37 'a' plus Ö make 38
// bytes, so Ü is dropped, while in UTF-8 the cut would fall elsewhere.
TEST(TKurzString, CutsToItsLengthInTheAnsiCodePage) {
    TKoordinatensystemEintrag e;
    e.Name.Set(std::string(37, 'a') + "ÖÜ");
    EXPECT_EQ(e.Name.Laenge, 38);
    EXPECT_EQ(e.Name.Get(), std::string(37, 'a') + "Ö");
    e.Beschreibung.Set("Zone M31 – Österreich");
    // The en dash has a Windows-1252 byte and comes back unchanged; 漢 has none and turns into "?".
    EXPECT_EQ(e.Beschreibung.Get(), "Zone M31 – Österreich") << "the dash is in Windows-1252";
    e.Beschreibung.Set("漢");
    EXPECT_EQ(e.Beschreibung.Get(), "?");
}

TEST_F(KatalogTest, SucheCSEpsgFindsTheFirstEntryOfACode) {
    TKoordinatensystemEintrag leer;
    leer.Code = 31256;
    leer.RechtsMin = 1;
    leer.Name.Set("old");
    // On a miss, as here on the empty array, the output is reset to the empty entry, code -1,
    // whatever it held before.
    SucheCSEpsg(katalog, 31256, leer);
    EXPECT_EQ(leer.Code, -1) << "empty catalogue";
    EXPECT_EQ(leer.Name.Get(), "");
    ExpectDefaultExtents(leer);

    TKoordinatensystemEintrag a, b, c;
    a.Code = b.Code = 31256;
    c.Code = 0;
    a.Name.Set("first");
    a.RechtsMin = 100;
    a.Text.Set("a.prj");
    b.Name.Set("second");
    c.Name.Set("zero");
    // Inserted as c, a, b, so a is the first entry with 31256.
    for (const auto* e : {&c, &a, &b}) katalog.Insert(e, std::string());
    const struct {
        const char* name;
        int32_t code;
        int32_t expectedCode;
        const char* expectedName;
    } cases[] = {{"duplicate code: the first appended", 31256, 31256, "first"},
                 {"code 0 is a code like any other", 0, 0, "zero"},
                 {"missing code", 4326, -1, ""},
                 {"the empty entry's code is no entry", -1, -1, ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TKoordinatensystemEintrag e;
        SucheCSEpsg(katalog, k.code, e);
        EXPECT_EQ(e.Code, k.expectedCode);
        EXPECT_EQ(e.Name.Get(), k.expectedName);
    }
    TKoordinatensystemEintrag e;
    SucheCSEpsg(katalog, 31256, e);
    EXPECT_EQ(e.RechtsMin, 100.0) << "the whole record is copied";
    EXPECT_EQ(e.Text.Get(), "a.prj");
}

// LadeCSKatalogPrj matches .prj in any case, including in subfolders, and ignores the .csf. Each
// entry keeps Name empty, takes the first quoted name of the text as description, the file path as
// Text, extents from a side .txt, and the first non-empty line as its string.
TEST_F(KatalogTest, LadeCSKatalogPrjReadsCodeExtentsAndFirstLine) {
    const std::string wkt =
        R"(PROJCS["MGI / Austria GK East",GEOGCS["MGI",DATUM["Militar_Geographische_Institute"]]])";
    // Empty lines with mixed \r and \n endings are skipped; the kept line ends at the first line
    // break, so "second line" is dropped.
    Put("EPSG31256.prj", "\r\n\n\r" + wkt + "\r\nsecond line\r\n");
    // The \xd6 byte is read as Windows-1252 and comes back as Ö in the description.
    Put("sub/EPSG31257.PRJ", "PROJCS[\"Zone M31 \xd6sterreich\"]\n"); // Windows-1252 bytes
    Put("sub/EPSG31257.txt", "XMIN\t-120000,5\r\n");
    Put("EPSG31258 - Kopie.prj", wkt);
    Put("sub/EPSG.prj", wkt);
    Put("EPSG4326.prj", "");
    Put("EPSG31259.csf", wkt);
    SettingsGuard settings;
    rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");

    const auto skipped = LadeCSKatalogPrj(dir_, katalog);
    ASSERT_EQ(skipped.size(), 2u) << "misnamed files are reported, and the scan goes on past them";
    // The skip order is not fixed, so the paths are compared as a set.
    std::set<std::string> skippedFiles{skipped[0].Datei, skipped[1].Datei};
    EXPECT_EQ(skippedFiles, (std::set<std::string>{dir_ + "EPSG31258 - Kopie.prj", dir_ + "sub/EPSG.prj"}));
    EXPECT_EQ(Codes(), (std::set<int32_t>{31256, 31257, 4326}));

    for (int32_t i = 1; i <= katalog.NumItems(); ++i) {
        TKoordinatensystemEintrag e;
        std::string zeile;
        katalog.GetItem(&e, zeile, i);
        SCOPED_TRACE(e.Code);
        EXPECT_EQ(e.Name.Get(), "");
        switch (e.Code) {
        case 31256:
            EXPECT_EQ(zeile, wkt) << "leading empty lines are passed over";
            EXPECT_EQ(e.Beschreibung.Get(), "MGI / Austria GK East");
            EXPECT_EQ(e.Text.Get(), dir_ + "EPSG31256.prj");
            ExpectDefaultExtents(e);
            break;
        case 31257:
            EXPECT_EQ(e.Beschreibung.Get(), "Zone M31 Österreich");
            EXPECT_EQ(e.RechtsMin, -120000.5);
            EXPECT_EQ(e.RechtsMax, 999999999.0);
            EXPECT_EQ(e.HochMin, -999999999.0);
            EXPECT_EQ(e.HochMax, 999999999.0);
            break;
        default:
            EXPECT_EQ(zeile, "") << "an empty file still gives its entry";
            EXPECT_EQ(e.Beschreibung.Get(), "");
        }
    }
}

TEST_F(KatalogTest, LadeCSKatalogPrjReadsABoundedFirstLine) {
    // One file has no line end within three bounds, the other has two bounds of newlines before
    // its text; both still give an entry.
    Put("EPSG1.prj", std::string(3 * kPrjLeseGrenze, 'x'));
    Put("EPSG2.prj", std::string(2 * kPrjLeseGrenze, '\n') + "PROJCS[\"late\"]");
    LadeCSKatalogPrj(dir_, katalog);
    ASSERT_EQ(katalog.NumItems(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        TKoordinatensystemEintrag e;
        std::string zeile;
        katalog.GetItem(&e, zeile, i);
        if (e.Code == 1)
            EXPECT_EQ(zeile.size(), kPrjLeseGrenze) << "a line without end is cut at the bound";
        else
            EXPECT_EQ(zeile, "") << "a first line beyond the bound is not looked for";
    }
}

// LadeCSAusPrj hands the host object the text; a host object that takes only files gets a
// temporary file of this call's own in TMPDIR.
class LadeCSAusPrjTest : public KatalogTest {
protected:
    // TMPDIR points into the test folder so temporary files can be listed and checked; the old
    // value is kept for TearDown.
    void SetUp() override {
        KatalogTest::SetUp();
        const char* old = std::getenv("TMPDIR");
        savedTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        setenv("TMPDIR", (dir_ + "tmp").c_str(), 1);
        // A file of the name a fixed scheme would pick: it must stay untouched.
        Put("tmp/Dummy_1.prj", "keep");
        entry.Name.Set("{guid-of-srs-31256}");
        entry.Beschreibung.Set("MGI / Austria GK East");
    }
    void TearDown() override {
        // Restores TMPDIR, or unsets it if it was not set, so later tests see the process's
        // original environment.
        hadTmp_ ? setenv("TMPDIR", savedTmp_.c_str(), 1) : unsetenv("TMPDIR");
        KatalogTest::TearDown();
    }
    // Every test expects only Dummy_1.prj here at the end, i.e. no temporary file left behind.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(dir_ + "tmp"))
            names.push_back(f.path().filename());
        return names;
    }
    // Each call uses its own PROJ context to fetch the EPSG definition and returns it as WKT1 in
    // GDAL style.
    static std::string Wkt(int code) {
        PJ_CONTEXT* ctx = proj_context_create();
        PJ* crs =
            proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS, 0, nullptr);
        std::string wkt = proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, nullptr);
        proj_destroy(crs);
        proj_context_destroy(ctx);
        return wkt;
    }

    TKoordinatensystemEintrag entry;
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(LadeCSAusPrjTest, PostsTheRowWithVerticalDatumZero) {
    const auto table = qz::test::NewCoordSystemTable();
    // The third argument becomes the row's Description.
    LadeCSAusPrj(entry, Wkt(31256), "aus der GeoPackage-Datei", table.get());
    LadeCSAusPrj(entry, Wkt(31287), "zweite", table.get());
    EXPECT_EQ(table->State(), dac::DataSetState::Browse);
    ASSERT_EQ(table->RecordCount(), 2);

    table->First();
    EXPECT_EQ(table->FieldByName("CSGUID").AsString(), "{guid-of-srs-31256}");
    // Unlike the catalogue load, the row gets type 1 instead of the code, Name from the entry's
    // description, CSGUID from its name, and a VerticalDatum of 0 rather than null.
    EXPECT_EQ(table->FieldByName("CSGIUDTYPE").AsInteger(), 1);
    EXPECT_EQ(table->FieldByName("Name").AsString(), "MGI / Austria GK East");
    EXPECT_EQ(table->FieldByName("Description").AsString(), "aus der GeoPackage-Datei");
    EXPECT_FALSE(table->FieldByName("VerticalDatum").IsNull());
    EXPECT_EQ(table->FieldByName("VerticalDatum").AsInteger(), 0);
    EXPECT_EQ(table->FieldByName("FalseY").AsFloat(), -5000000.0);
    EXPECT_EQ(table->FieldByName("Ellipsoid").AsInteger(), 7004);
    table->Next();
    EXPECT_EQ(table->FieldByName("Description").AsString(), "zweite");
    EXPECT_EQ(table->FieldByName("ProjAlgorithm").AsInteger(), 9802);

    // The temporary folder still holds only the file made in SetUp, unchanged.
    EXPECT_THAT(TempFiles(), ElementsAre("Dummy_1.prj"));
    EXPECT_EQ(Read(dir_ + "tmp/Dummy_1.prj"), "keep");
}

// A host object that reads only files, as the host's own would without text: it notes the
// file it was given and whether the file was there while it read.
class FileOnlyCoordSystem final
    : public ole::ComObject<FileOnlyCoordSystem, gmapi::ICoordSystem, ISupportErrorInfo> {
public:
    // Notes the path and whether the file existed at the moment of the call, then hands the call
    // to a real TCoordSystem.
    HRESULT LoadFromFile(BSTR fileName) override {
        files.push_back(ole::Utf8FromBstr(fileName));
        present.push_back(std::filesystem::exists(files.back()));
        return inner_->LoadFromFile(fileName);
    }
    HRESULT GetStoredValues(VARIANT* values) override { return inner_->GetStoredValues(values); }
    std::vector<std::string> files;
    std::vector<bool> present;

private:
    ole::ComPtr<host::TCoordSystem> inner_ = ole::MakeComObject<host::TCoordSystem>();
};

TEST_F(LadeCSAusPrjTest, TheHostsObjectReadsTheTextWithoutAnyFile) {
    // A temporary folder that is not there: the load must not need it.
    setenv("TMPDIR", (dir_ + "missing").c_str(), 1);
    const auto table = qz::test::NewCoordSystemTable();
    LadeCSAusPrj(entry, Wkt(31256), "", table.get());
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName("FalseY").AsFloat(), -5000000.0);
}

TEST_F(LadeCSAusPrjTest, AnObjectThatReadsOnlyFilesGetsAFileNoMessageNames) {
    auto object = ole::MakeComObject<FileOnlyCoordSystem>();
    // A file-only object gets exactly one file, present while read, in TMPDIR and named Dummy_
    // something, but not the Dummy_1.prj from SetUp, and gone afterwards.
    LadeProjektion(*object, Wkt(31256));
    ASSERT_EQ(object->files.size(), 1u);
    EXPECT_TRUE(object->present[0]);
    EXPECT_EQ(std::filesystem::path(object->files[0]).parent_path(), std::filesystem::path(dir_ + "tmp"));
    EXPECT_THAT(std::filesystem::path(object->files[0]).filename().string(), ::testing::StartsWith("Dummy_"));
    EXPECT_THAT(TempFiles(), ElementsAre("Dummy_1.prj"));

    // Either exception type may carry the failure; the message must name the reason but not the
    // temporary path, and an EOleException must not name a .prj file either.
    const auto expectNoFileNamed = [&](const std::string& text, const char* reason) {
        try {
            LadeProjektion(*object, text);
            ADD_FAILURE() << "no failure for " << reason;
        } catch (const EOleException& e) {
            EXPECT_THAT(e.Message(), HasSubstr(reason));
            EXPECT_THAT(e.Message(), ::testing::Not(HasSubstr(dir_)));
            EXPECT_THAT(e.Message(), ::testing::Not(HasSubstr(".prj")));
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message(), HasSubstr(reason));
            EXPECT_THAT(e.Message(), ::testing::Not(HasSubstr(dir_)));
        }
    };
    expectNoFileNamed("PROJCS[\"broken\"", "projection text not readable");
    // From here on the temporary folder does not exist, so writing the file fails.
    setenv("TMPDIR", (dir_ + "missing").c_str(), 1);
    expectNoFileNamed(Wkt(31256), "temporäre Datei");
    EXPECT_THAT(TempFiles(), ElementsAre("Dummy_1.prj"));
}

TEST_F(LadeCSAusPrjTest, LeavesNoFileBehindWithoutTableOrOnFailure) {
    // Without a table the projection is still loaded and checked, and broken text still throws.
    LadeCSAusPrj(entry, Wkt(31256), "", nullptr);
    EXPECT_THROW(LadeCSAusPrj(entry, "PROJCS[\"broken\"", "", nullptr), EOleException);
    const auto table = qz::test::NewCoordSystemTable();
    EXPECT_THROW(LadeCSAusPrj(entry, "no wkt", "", table.get()), EOleException);
    // A failed load posts no row and leaves the table in Browse state, not halfway through an
    // insert.
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_EQ(table->State(), dac::DataSetState::Browse);
    EXPECT_THAT(TempFiles(), ElementsAre("Dummy_1.prj"));
}

} // namespace
} // namespace qz
