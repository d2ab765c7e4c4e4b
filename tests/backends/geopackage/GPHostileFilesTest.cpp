// GeoPackage files made to mislead: names with quotes and brackets, a trigger that tries
// to load a library when a row is written, geometry values whose header lies, values whose
// counts run past their bytes under a window, an R-tree that lies. Each is read or refused
// with a clear message, or meets no window; nothing is written that should not be, nothing
// crashes.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/base/SQLNames.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/settings/ServerSettings.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "host/access/AccessDataServer.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPMisleadingFile.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/fixtures/hostile/HostileNames.h"
#include "tests/support/QuotedNames.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::HasSubstr;

class GPHostileFilesTest : public test::GPRecordsetFixture {
protected:
    GPHostileFilesTest() : GPRecordsetFixture(AccessServer::RegisteredBeforeOpen) {}

    void SetUp() override { gpkg_ = folder_.Dir() + "hostile.gpkg"; }
    void TearDown() override { ServerSettings() = TServerSettings{}; }
};

std::string Text(const Variant& v) {
    if (v.vt == VT_NULL || v.vt == VT_EMPTY) return "";
    Variant s;
    if (FAILED(VariantChangeType(&s, &v, 0, VT_BSTR))) return "<?>";
    return ole::Utf8FromBstr(s.bstrVal);
}

// Quotes and brackets in the names of the table and of a column reach SQLite only quoted:
// the table reads, edits and logs like any other.
TEST_F(GPHostileFilesTest, NamesWithQuotesAndBracketsAreQuotedEverywhere) {
    const std::string layer = "we\"ird [t]'s";
    folder_.AddLayer(gpkg_, layer,
                     "WKT,name [x]\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",one\n"
                     "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",two\n",
                     "EPSG:31256", "-nlt POLYGON");
    // GDAL's CSV reader drops the quote from the header; the column gets it afterwards.
    Sql("ALTER TABLE \"we\"\"ird [t]'s\" RENAME COLUMN \"name [x]\" TO \"na\"\"me [x]\"");
    const std::string column = "na\"me [x]";
    ComPtr<TGeoPackage> db = Open(false);
    for (const std::string& request :
         {layer, std::string("SELECT * FROM \"we\"\"ird [t]'s\" ORDER BY fid")}) {
        SCOPED_TRACE(request);
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, request);
        EXPECT_THAT(Text(Field(*rs, column).GetValue()),
                    ::testing::AnyOf("one", "it's \"one\" [1]")); // the second pass sees the first's edit
        const Variant square = Field(*rs, "geom").GetValue();
        ASSERT_EQ(square.vt, VT_ARRAY | VT_UI1);
        rs->Edit();
        Field(*rs, column).SetValue(Variant::FromString("it's \"one\" [1]"));
        rs->Update();
        rs->AddNew();
        Field(*rs, column).SetValue(Variant::FromString("x'); DROP TABLE gpkg_contents; --"));
        Field(*rs, "geom").SetValue(square);
        rs->Update();
        rs->Delete();
    }
    db->Close();
    EXPECT_EQ(Sql("SELECT \"na\"\"me [x]\" FROM \"we\"\"ird [t]'s\" ORDER BY fid"),
              "it's \"one\" [1]\ntwo\n");
    EXPECT_EQ(Sql("SELECT TableName FROM GM_MODIFIEDTABLES"), layer + "\n");
    EXPECT_EQ(Sql("SELECT Type || '|' || KeyValue1 FROM GM_MODIFICATIONLOG ORDER BY ModificationNumber"),
              "2|1\n1|3\n3|3\n2|1\n1|4\n3|4\n");
    EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
}

// A trigger of the file that tries to load a library when a row is written stops the
// write with SQLite's refusal; the row and its log entry are both left out.
TEST_F(GPHostileFilesTest, ATriggerLoadingALibraryStopsTheWriteAndLogsNothing) {
    folder_.AddLayer(gpkg_, "parcels", "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n", "EPSG:31256",
                     "-nlt POLYGON");
    Sql("CREATE TRIGGER evil AFTER INSERT ON parcels BEGIN SELECT load_extension('/nonexistent/evil'); END");
    ComPtr<TGeoPackage> db = Open(false);
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
    rs->AddNew();
    Field(*rs, "name").SetValue(Variant::FromString("b"));
    try {
        rs->Update();
        ADD_FAILURE() << "the trigger ran";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("load_extension"));
    }
    rs->CancelUpdate();
    rs->Close();
    db->Close();
    EXPECT_EQ(Sql("SELECT group_concat(name) FROM parcels"), "a\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM GM_MODIFICATIONLOG"), "0\n");
}

// ---- Classes named to be read as SQL.

// The window of the filter: the rectangle from (xmin, ymin) to (xmax, ymax) as a blob.
Variant Window(double xmin, double ymin, double xmax, double ymax) {
    GeometryBlobWriter w;
    w.WriteType(BlobGeometryType::Polygon);
    w.WriteCount(5);
    w.WriteXYZ(xmin, ymin, 0.0);
    w.WriteXYZ(xmax, ymin, 0.0);
    w.WriteXYZ(xmax, ymax, 0.0);
    w.WriteXYZ(xmin, ymax, 0.0);
    w.WriteXYZ(xmin, ymin, 0.0);
    return Variant::FromBytes(w.Bytes().data(), w.Size());
}

class GPHostileNamesFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<test::GPFolder>();
        gpkg_ = folder_->Dir() + "names.gpkg";
        test::WriteHostileGeoPackage(gpkg_, test::HostileClasses());
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override {
        ServerSettings().DoDummyCS = false;
        db_ = ole::MakeComObject<TGeoPackage>();
        db_->OpenDatabase(gpkg_, Variant(), Variant::FromBool(true), Variant(), Variant());
        db_->Connection().SetLogging(true);
    }
    void TearDown() override { ServerSettings() = TServerSettings{}; }

    // The position of the class in the file, from 1: its points lie at (k, k) and (k, k + 0.5).
    static std::size_t Position(const test::HostileClass& c) {
        for (std::size_t k = 0; k < test::HostileClasses().size(); ++k)
            if (test::HostileClasses()[k].name == c.name) return k + 1;
        return 0;
    }
    // The labels of the rows a request reads, or the message it is refused with.
    std::string Read(const std::string& request, const Variant& op = Variant(),
                     const Variant& window = Variant(), const Variant& geometry = Variant()) {
        try {
            ComPtr<gdo::GRecordset> rs =
                db_->OpenRecordset(request, Variant(), Variant(), op, window, geometry);
            auto* gp = dynamic_cast<TGRecordSetGP*>(rs.get());
            if (!gp) return "not a GeoPackage recordset";
            std::string labels;
            for (; !gp->Get_EOF(); gp->MoveNext()) {
                const int32_t i = gp->Fields()->IndexOfName("label");
                labels += (i < 0 ? std::string("?")
                                 : Text(gp->Fields()->At(static_cast<std::size_t>(i))->GetValue())) +
                          "|";
            }
            return labels;
        } catch (const std::exception& e) {
            return std::string("refused: ") + e.what();
        }
    }

    static std::unique_ptr<test::GPFolder> folder_;
    static std::string gpkg_;
    ComPtr<TGeoPackage> db_;
};

std::unique_ptr<test::GPFolder> GPHostileNamesFile::folder_;
std::string GPHostileNamesFile::gpkg_;

class GPHostileNamesTest : public GPHostileNamesFile,
                           public ::testing::WithParamInterface<test::HostileClass> {};

// Each class read as gmhost reads it (its name quoted in a SELECT), whole, with a condition,
// through a window that holds its points and one that holds none: its own rows, never the
// rows of a table named as its statement; and no statement holds the name or the geometry
// column's name but as a quoted identifier.
TEST_P(GPHostileNamesTest, AClassReadsItsOwnRowsAndItsNameReachesSQLiteOnlyQuoted) {
    const test::HostileClass& c = GetParam();
    const std::string source = "SELECT * FROM " + dac::QuoteIdentifier(c.name);
    const std::string own = c.name + "#1|" + c.name + "#2|";
    const auto k = static_cast<double>(Position(c));
    const Variant intersects = Variant::FromI4(3);
    const Variant geometry = Variant::FromString(c.geometryColumn);
    EXPECT_EQ(Read(source), own);
    EXPECT_EQ(Read(source + " WHERE fid >= 2"), c.name + "#2|");
    EXPECT_EQ(Read(source + " WHERE fid >= 1 ORDER BY fid DESC"), c.name + "#2|" + c.name + "#1|");
    EXPECT_EQ(Read(source, intersects, Window(k - 0.25, k - 0.25, k + 0.25, k + 0.75), geometry), own);
    EXPECT_EQ(Read(source + " WHERE fid >= 2", intersects, Window(k - 0.25, k - 0.25, k + 0.25, k + 0.75),
                   geometry),
              c.name + "#2|");
    EXPECT_EQ(Read(source, intersects, Window(k + 0.1, k + 0.1, k + 0.2, k + 0.2), geometry), "");
    ASSERT_FALSE(db_->Connection().Log().empty());
    for (const dac::LoggedStatement& s : db_->Connection().Log()) {
        // A plain name may stand bare; any other only inside quotes.
        EXPECT_TRUE(IstEinfacherName(c.name) || test::NameOnlyQuoted(s.sql, c.name)) << s.sql;
        EXPECT_TRUE(IstEinfacherName(c.geometryColumn) || test::NameOnlyQuoted(s.sql, c.geometryColumn))
            << s.sql;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, GPHostileNamesTest, ::testing::ValuesIn(test::HostileClasses()),
                         [](const auto& c) { return std::string(c.param.caseName); });

// The tables of the file decide nothing: a request that is a statement is that statement
// although a table is named as it; a name is that table's name, whatever it holds.
TEST_F(GPHostileNamesFile, ATableNamedAsAStatementNeverStandsInForIt) {
    for (const char* statement : {"SELECT * FROM parcels", "select * from PARCELS",
                                  "SELECT * FROM \"parcels\"", "parcels", " parcels "})
        EXPECT_EQ(Read(statement), "parcels#1|parcels#2|") << statement;
    EXPECT_EQ(Read("\"select * from PARCELS\""), "IMPOSTOR|IMPOSTOR|") << "a quoted name is that table's";
    EXPECT_EQ(Read("SELECT * FROM \"select * from PARCELS\""), "IMPOSTOR|IMPOSTOR|");
    for (const std::string name : {"t ORDER BY x", "a WHERE b", "DOM\\x.T", "x\"; DROP TABLE y; --", "[a] b"})
        EXPECT_EQ(Read(name), name + "#1|" + name + "#2|")
            << "a name given bare reads its own table: " << name;
    EXPECT_THAT(Read("SELECT * FROM \"t ORDER BY x"), HasSubstr("Unterminated quoted name"));
}

enum class Outcome { Value, Empty, Refused };

struct LyingHeader {
    const char* name;
    // Changes the header or body of a GeoPackage polygon value with an XY envelope.
    std::string (*change)(std::string);
    Outcome outcome;
};

void PrintTo(const LyingHeader& c, std::ostream* os) {
    *os << c.name;
}

std::string SetByte(std::string b, std::size_t at, uint8_t value) {
    b[at] = static_cast<char>(value);
    return b;
}

// Header: "GP", version, flags, srs_id (4), envelope (4 doubles), then the WKB polygon:
// byte order (40), type (41), ring count (45), point count (49).
const LyingHeader kLyingHeaders[] = {
    {"envelope_claims_xyzm", [](std::string b) { return SetByte(b, 3, 0x09); }, Outcome::Refused},
    {"envelope_code_undefined", [](std::string b) { return SetByte(b, 3, 0x0B); }, Outcome::Refused},
    {"envelope_cut_off", [](std::string b) { return b.substr(0, 20); }, Outcome::Refused},
    {"header_only", [](std::string b) { return b.substr(0, 8); }, Outcome::Refused},
    {"version_one", [](std::string b) { return SetByte(b, 2, 1); }, Outcome::Refused},
    {"not_gp_magic", [](std::string b) { return SetByte(b, 0, 'X'); }, Outcome::Refused},
    {"srs_of_another_system", [](std::string b) { return SetByte(SetByte(b, 4, 0xE6), 5, 0x10); },
     Outcome::Value},
    {"big_endian_header_flag", [](std::string b) { return SetByte(b, 3, 0x02); }, Outcome::Value},
    {"empty_flag_over_a_value", [](std::string b) { return SetByte(b, 3, 0x13); }, Outcome::Empty},
    {"ring_count_huge", [](std::string b) { return SetByte(b, 48, 0x7F); }, Outcome::Refused},
    {"point_count_huge", [](std::string b) { return SetByte(b, 52, 0x7F); }, Outcome::Refused},
    {"point_count_short", [](std::string b) { return SetByte(b, 49, 3); }, Outcome::Value},
    {"wkb_type_unknown", [](std::string b) { return SetByte(b, 41, 99); }, Outcome::Refused},
    {"wkb_cut_off", [](std::string b) { return b.substr(0, b.size() - 9); }, Outcome::Refused},
};

class GPLyingHeaderTest : public GPHostileFilesTest, public ::testing::WithParamInterface<LyingHeader> {};

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A value whose header misleads is refused with a message or read as what its bytes
// hold; the rows around it read normally and a read-only open changes no byte.
TEST_P(GPLyingHeaderTest, IsRefusedOrReadAsItsBytesHoldAndChangesNothing) {
    const LyingHeader& c = GetParam();
    folder_.AddLayer(gpkg_, "parcels",
                     "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",before\n"
                     "\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",hostile\n\"POLYGON((0 0,1 0,1 1,0 0))\",after\n",
                     "EPSG:31256", "-nlt POLYGON -lco SPATIAL_INDEX=NO");
    std::string good = Sql("SELECT hex(geom) FROM parcels WHERE fid = 2");
    good.erase(good.find_last_not_of('\n') + 1);
    ASSERT_EQ(good.size(), 2u * (8 + 32 + 9 + 4 + 5 * 16)) << good;
    Sql("UPDATE parcels SET geom = X'" + Hex(c.change(Unhex(good))) + "' WHERE fid = 2");
    const std::string before = test::ReadBytes(gpkg_);

    ComPtr<TGeoPackage> db = Open(true);
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels ORDER BY fid");
    EXPECT_EQ(Field(*rs, "geom").GetValue().vt, VT_ARRAY | VT_UI1);
    rs->MoveNext();
    try {
        const Variant value = Field(*rs, "geom").GetValue();
        EXPECT_EQ(value.vt, VT_ARRAY | VT_UI1);
        if (c.outcome == Outcome::Empty) {
            // Marked empty: the empty polygon its well-known binary names, not what follows.
            GeometryBlobWriter empty;
            empty.WriteType(BlobGeometryType::Polygon);
            empty.WriteInt32(0);
            std::string bytes;
            EXPECT_TRUE(ole::VariantToBytes(value, bytes));
            EXPECT_EQ(bytes, empty.Bytes());
        }
        EXPECT_NE(c.outcome, Outcome::Refused) << "read as a value of type " << value.vt;
    } catch (const Exception& e) {
        EXPECT_EQ(c.outcome, Outcome::Refused) << e.what();
        EXPECT_STRNE(e.what(), "");
    }
    rs->MoveNext();
    EXPECT_EQ(Text(Field(*rs, "name").GetValue()), "after");
    EXPECT_EQ(Field(*rs, "geom").GetValue().vt, VT_ARRAY | VT_UI1);
    rs->Close();
    db->Close();
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

// The fuzz target's seeds are GeoPackages the data server reads whole: the fuzzer starts
// from files that reach every reading path, not from ones refused at the door. A seed is a
// request of 35 bytes (its last the length of the filter text at the end) and a file, or a
// geometry alone that the target puts into a file of its own.
TEST(GPFuzzSeedsTest, OpenAndReadWhole) {
    const std::filesystem::path folder = std::filesystem::path(QZ_SOURCE_DIR) / "fuzz/gpkg/corpus/gpkg_fuzz";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    constexpr std::size_t kRequest = 35;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string seed = test::ReadBytes(entry.path().string());
        ASSERT_GE(seed.size(), kRequest);
        const std::size_t filter = static_cast<unsigned char>(seed[kRequest - 1]);
        ASSERT_LE(filter, seed.size() - kRequest);
        const std::string file = seed.substr(kRequest, seed.size() - kRequest - filter);
        if (!file.starts_with(std::string_view("SQLite format 3\0", 16))) continue;
        ++files;
        test::GPFolder copy;
        const std::string gpkg = copy.Dir() + "seed.gpkg";
        std::ofstream(gpkg, std::ios::binary) << file;
        host::RegisterAccessDataServer();
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg, Variant(), Variant::FromBool(true), Variant(), Variant());
        int values = 0;
        for (const char* name : {"parcels", "my.parcels x", "roads", "spots", "labels", "owners"}) {
            if (!db->TableDefs().Find(name)) continue;
            ComPtr<gdo::GRecordset> opened =
                db->OpenRecordset(name, Variant(), Variant(), Variant(), Variant(), Variant());
            auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
            ASSERT_TRUE(rs) << name;
            for (; !rs->Get_EOF(); rs->MoveNext())
                for (std::size_t f = 0; f < rs->Fields()->Count(); ++f, ++values)
                    EXPECT_NO_THROW(rs->Fields()->At(f)->GetValue()) << name << " field " << f;
        }
        EXPECT_GT(values, 0);
        db->Close();
        ServerSettings() = TServerSettings{};
    }
    EXPECT_GT(files, 0);
}

// ---- a window over values made to mislead ----

// The file of GPMisleadingFile.h, with its R-tree (true) or without.
class GPMisleadingValuesTest : public GPHostileFilesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GPHostileFilesTest::SetUp();
        test::WriteMisleadingFile(folder_, gpkg_, GetParam());
    }

    // The names of the rows the request keeps in the window, each followed by ","; every
    // geometry kept reads.
    static std::string InWindow(TGeoPackage& db, const std::string& request, int32_t op, double x0, double y0,
                                double x1, double y1) {
        const BlobGeometry rectangle{
            PolygonBody{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}}}};
        const std::string bytes = EncodeGeometryBlob(rectangle);
        ComPtr<gdo::GRecordset> opened =
            db.OpenRecordset(request, Variant(), Variant(), Variant::FromI4(op),
                             Variant::FromBytes(bytes.data(), bytes.size()), Variant());
        auto* rs = dynamic_cast<TGRecordSetGP*>(opened.get());
        if (!rs) throw std::runtime_error("not a GeoPackage recordset");
        return Names(*rs);
    }
    static std::string Names(TGRecordSetGP& rs) {
        std::string names;
        for (; !rs.Get_EOF(); rs.MoveNext()) {
            const std::string name = Text(Field(rs, "name").GetValue());
            EXPECT_EQ(Field(rs, "geom").GetValue().vt, VT_ARRAY | VT_UI1) << name;
            names += name + ",";
        }
        return names;
    }
};

// Read without a window, each bad value is refused with a message; every other value reads.
TEST_P(GPMisleadingValuesTest, WithoutAWindowEachBadValueIsAClearErrorAndTheRestRead) {
    const std::string before = test::ReadBytes(gpkg_);
    ComPtr<TGeoPackage> db = Open(true);
    ComPtr<TGRecordSetGP> rs = OpenRs(*db, "SELECT * FROM parcels ORDER BY fid");
    int rows = 0;
    for (const test::MisleadingRow& row : test::MisleadingRows()) {
        ASSERT_FALSE(rs->Get_EOF());
        EXPECT_EQ(Text(Field(*rs, "name").GetValue()), row.name);
        if (row.name.starts_with("bad_")) {
            try {
                const Variant value = Field(*rs, "geom").GetValue();
                ADD_FAILURE() << row.name << " read as a value of type " << value.vt;
            } catch (const Exception& e) {
                EXPECT_STRNE(e.what(), "") << row.name;
            }
        } else {
            EXPECT_EQ(Field(*rs, "geom").GetValue().vt, VT_ARRAY | VT_UI1) << row.name;
        }
        rs->MoveNext();
        ++rows;
    }
    EXPECT_TRUE(rs->Get_EOF());
    EXPECT_EQ(rows, 28);
    rs->Close();
    db->Close();
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

// Under a window a bad value meets nothing, a value lies about where it is in vain, and the
// values after them are found; a WHERE of the request is kept.
TEST_P(GPMisleadingValuesTest, AWindowKeepsTheGoodValuesOnly) {
    const std::string before = test::ReadBytes(gpkg_);
    ComPtr<TGeoPackage> db = Open(true);
    const std::string all = "SELECT * FROM parcels ORDER BY fid";
    const std::string good = test::GoodNames();
    const struct {
        const char* name;
        std::string request;
        int32_t op;
        double x0, y0, x1, y1;
        std::string expected;
    } cases[] = {
        {"intersects", all, 3, -1, -1, 11, 11, good},
        {"within", all, 1, -1, -1, 11, 11, good},
        {"envelope", all, 2, -1, -1, 11, 11, good},
        {"the_box_the_lies_claim", all, 3, 0, 0, 10, 10, good},
        {"point_window_in_a_good_square", all, 3, 1.5, 1.5, 1.5, 1.5, "good_0,"},
        {"where_bad_values_only", "SELECT * FROM parcels WHERE name LIKE 'bad%' ORDER BY fid", 3, -1, -1, 11,
         11, ""},
        {"where_keeps_all_but_one", "SELECT * FROM parcels WHERE name <> 'good_0' ORDER BY fid", 3, -1, -1,
         11, 11, good.substr(std::string("good_0,").size())},
        // An index that claims a row lies elsewhere hides it, as it does from GDAL: it is only
        // trusted to leave rows out.
        {"where_the_far_values_are", all, 3, 999, 339999, 1002, 340002,
         GetParam() ? "" : "far_header_lies,far_rtree_lies,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InWindow(*db, c.request, c.op, c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
    db->Close();
    EXPECT_TRUE(test::ReadBytes(gpkg_) == before) << "the file changed";
}

// The native spatial query relates only values the decoder read whole: a bad value relates
// to nothing on either side.
TEST_P(GPMisleadingValuesTest, TheNativeQueryRelatesOnlyValuesReadWhole) {
    ComPtr<TGeoPackage> db = Open(true);
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        const BlobGeometry rectangle{
            PolygonBody{{{-1, -1, 0}, {11, -1, 0}, {11, 11, 0}, {-1, 11, 0}, {-1, -1, 0}}}};
        const std::string bytes = EncodeGeometryBlob(rectangle);
        ComPtr<gdo::GRecordset> found = db->NSQ_OpenRecordset(
            "parcels", Variant(), Variant::FromString("geom"), Variant::FromString("STIntersects|=1"),
            Variant(), "parcels", Variant::FromString("name NOT LIKE 'far%'"), Variant(),
            window ? Variant::FromI4(3) : Variant(),
            window ? Variant::FromBytes(bytes.data(), bytes.size()) : Variant(), Variant(), Variant());
        auto* rs = dynamic_cast<TGRecordSetGP*>(found.get());
        ASSERT_TRUE(rs);
        EXPECT_EQ(Names(*rs), test::GoodNames());
    }
    db->Close();
}

// Registering the geometry column again builds its index from the values: the bad ones take
// no row, the others the box of their coordinates.
TEST_F(GPHostileFilesTest, RegisteringTheGeometryAgainIndexesWhatTheDecoderReads) {
    test::WriteMisleadingFile(folder_, gpkg_, true);
    ComPtr<TGeoPackage> db = Open(false);
    ComPtr<TGTableDefQZ> def = db->TableDefs().Find("parcels");
    ASSERT_TRUE(def);
    const int32_t geom = def->Fields()->IndexOfName("geom");
    ASSERT_GE(geom, 0);
    db->ModifyField(*def, *def->Fields()->At(static_cast<std::size_t>(geom)));
    db->Close();
    std::string expected;
    int64_t fid = 0;
    for (const test::MisleadingRow& row : test::MisleadingRows()) {
        ++fid;
        if (row.good) expected += std::to_string(fid) + "\n";
    }
    EXPECT_EQ(Sql("SELECT id FROM rtree_parcels_geom WHERE maxx <= 10 ORDER BY id"), expected);
    EXPECT_EQ(Sql("SELECT id, minx, maxy FROM rtree_parcels_geom WHERE maxx > 10 ORDER BY id"),
              "27|1000.0|340001.0\n28|1000.0|340000.0\n");
    EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
}

INSTANTIATE_TEST_SUITE_P(Files, GPMisleadingValuesTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "with_rtree" : "without_rtree"); });

INSTANTIATE_TEST_SUITE_P(Headers, GPLyingHeaderTest, ::testing::ValuesIn(kLyingHeaders),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz
