// The two roads of a GeoPackage's metadata: with the DoDummyCS setting at its default the
// temporary metadata database serves it through the host's Access data server, switched off
// the in-memory tables do; both serve the same. A coordinate system the host cannot read
// costs only the classes that use it, on either road.
#include "backends/geopackage/GeoPackage.h"
#include "core/database/GErrorsQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "host/access/AccessDataServer.h"
#include "host/application/HostClasses.h"
#include "platform/gdo/GError.h"
#include "platform/gdo/GField.h"
#include "platform/registry/Registry.h"
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/BadProjectionTexts.h"
#include "tests/support/DummyCsSettings.h"
#include "tests/support/GdoRows.h"
#include "tests/support/MetadataView.h"
#include "tests/support/SQLiteTestDb.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kParcels = "WKT,name,since\n"
                             "\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a,2024-01-31\n"
                             "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b,2024-02-29\n";
const char* const kPoints = "WKT,label\n\"POINT (600000 5300000)\",p\n";
const char* const kOwners = "owner,share\nMeier,0.5\n";

// The files created in a folder while it is watched.
class CreatedFiles {
public:
    // The watch is non-blocking, so Names stops reading once no event is pending instead of
    // waiting. It reports only IN_CREATE, so only files made after construction are listed. If
    // inotify_init1 fails, fd_ stays negative, no watch is added, and the later reads fail at
    // once, leaving Names empty.
    explicit CreatedFiles(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~CreatedFiles() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Drains every pending event on each call and appends to names_, so a later call still returns
    // the names an earlier call found.
    std::vector<std::string> Names() {
        // The buffer is aligned for inotify_event because each record is read in place through a
        // cast.
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // An event with len 0 carries no name, so it adds nothing.
                if (e->len) names_.emplace_back(e->name);
                // Each record is the fixed header followed by len bytes of padded name, so this
                // steps to the next record.
                p += sizeof(inotify_event) + e->len;
            }
        return names_;
    }

private:
    int fd_;
    std::vector<std::string> names_;
};

// Registers the host classes and the Access data server before any database opens, and points
// TMPDIR at a private folder, so the temporary metadata database lands where TempFiles can see it.
class GPRoadTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        host::RegisterHostClasses();
        host::RegisterAccessDataServer();
        tmp_ = folder_.Dir() + "tmp/";
        std::filesystem::create_directory(tmp_);
        // The old value is kept in an optional so TearDown can tell "was unset" from "was empty"
        // and restore exactly that.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        gpkg_ = folder_.Dir() + "store.gpkg";
    }
    void TearDown() override {
        oldTmp_ ? ::setenv("TMPDIR", oldTmp_->c_str(), 1) : ::unsetenv("TMPDIR");
        TempRegistry::TearDown();
    }

    // The setting as stored; nullptr leaves it missing, so it takes its default.
    static void Setting(const char* value) {
        // Writing nothing is the only way to get the default, since nothing here deletes a stored
        // value. Once a test has stored "False", later calls with nullptr within that test keep
        // it.
        if (!value) return;
        registry::TRegistry reg(registry::HKey::CurrentUser);
        // An ASSERT here returns only from Setting; the calling test goes on.
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        reg.WriteString("DoDummyCS", value);
    }
    void WriteStore() {
        // Three layers: two in different coordinate systems and one with no geometry and no
        // system, which kFeatures lists with -1 and empty columns.
        folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON -oo AUTODETECT_TYPE=YES");
        folder_.AddLayer(gpkg_, "points", kPoints, "EPSG:31287", "-nlt POINT");
        folder_.AddLayer(gpkg_, "owners", kOwners, "", "-oo AUTODETECT_TYPE=YES");
    }
    // The database over the store, with every table definition's fields read, as a client
    // listing the classes reads them: the field metadata follows from that.
    ComPtr<TGeoPackage> Open(bool readOnly) {
        ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg_, Variant(), Variant::FromBool(readOnly), Variant(), Variant());
        // Fields() is called for its effect alone; the returned value is dropped.
        for (std::size_t i = 0; i < db->TableDefs().Count(); ++i) db->TableDefs().At(i)->Fields();
        return db;
    }
    std::set<std::string> TempFiles() const {
        std::set<std::string> names;
        // Lists only the top level of tmp_, so anything in subfolders is not counted.
        for (const auto& e : std::filesystem::directory_iterator(tmp_)) names.insert(e.path().filename());
        return names;
    }
    static std::size_t FieldCount(TGeoPackage& db, const std::string& table) {
        const ComPtr<TGTableDefQZ> def = db.TableDefs().Find(table);
        return def ? def->Fields()->Count() : 0;
    }
    static std::vector<std::string> Errors(TGeoPackage& db) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < db.Errors().Count(); ++i) {
            ole::Bstr text;
            // A description that cannot be read is skipped, so the list can be shorter than
            // Errors().Count().
            if (SUCCEEDED(db.Errors().At(i)->get_Description(text.out()))) out.push_back(text.utf8());
        }
        return out;
    }

    test::GPFolder folder_;
    std::string tmp_;
    std::string gpkg_;
    std::optional<std::string> oldTmp_;
};

// What both roads serve of the store, with the file's log tables.
const std::vector<std::string> kFeatures = {"owners|-1||", "parcels|2|geom|", "points|10|geom|"};

// Each block's database is released at its closing brace, so TempFiles after the block shows what
// is left once the file is closed.
TEST_F(GPRoadTest, BothRoadsServeTheSameMetadataAndOnlyTheDefaultOneKeepsAFileOfItsOwn) {
    WriteStore();
    test::MetadataView onRoad;
    {
        ComPtr<TGeoPackage> db = Open(false);
        onRoad = test::ReadMetadataView(*db);
        // The expected name joins the process id and a counter: for pid 4242 it is
        // QZGDO_DummyCS_4242_1.mdb, and it must be the only file in the folder.
        EXPECT_EQ(TempFiles(),
                  std::set<std::string>{"QZGDO_DummyCS_" + std::to_string(::getpid()) + "_1.mdb"});
        EXPECT_EQ(FieldCount(*db, "GFeatures"), 0u) << "the temporary database serves it by name";
    }
    EXPECT_TRUE(TempFiles().empty());

    Setting("False");
    test::MetadataView offRoad;
    {
        ComPtr<TGeoPackage> db = Open(false);
        offRoad = test::ReadMetadataView(*db);
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_GT(FieldCount(*db, "GFeatures"), 0u);
    }
    // Whole views are compared, so features, aliases, fields and coordinate systems must all agree
    // between the two roads.
    EXPECT_EQ(onRoad, offRoad);
    // The numbers 2 and 10 here match the type= entries of parcels.geom and points.geom checked
    // below.
    EXPECT_EQ(onRoad.features, kFeatures);
    EXPECT_THAT(onRoad.aliases, Contains("GModifications=GM_MODIFICATIONLOG"));
    EXPECT_THAT(onRoad.aliases, Contains("INGRFeatures=GFeatures"));
    EXPECT_THAT(onRoad.fields, Contains("parcels.geom geometry primary=0 type=2 cs=MGI / Austria GK East "
                                        "description="));
    EXPECT_THAT(onRoad.fields, Contains("points.geom geometry primary=0 type=10 cs=MGI / Austria Lambert "
                                        "description="));
    // since is expected to come out as a Date field because the layer was loaded with
    // AUTODETECT_TYPE=YES.
    EXPECT_THAT(onRoad.fields, Contains("parcels.since attribute key=0 description=Datum format=Date type=8 "
                                        "displayable=1 precision=0"));
    EXPECT_THAT(onRoad.fields, Contains("parcels.FID attribute key=1 description=Primary Key format= type=4 "
                                        "displayable=1 precision=0"));
}

TEST_F(GPRoadTest, ReadingOnTheDefaultRoadLeavesTheFileAsItWas) {
    WriteStore();
    const std::string before = test::ReadBytes(gpkg_);
    {
        ComPtr<TGeoPackage> db = Open(true);
        EXPECT_EQ(test::ReadMetadataView(*db).features, kFeatures);
        ComPtr<gdo::GRecordset> rs =
            db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        EXPECT_EQ(test::MetadataText(test::Value(*rs, "name")), "a");
    }
    EXPECT_EQ(test::ReadBytes(gpkg_), before);
    EXPECT_TRUE(TempFiles().empty());
}

// A file that lost its gpkg_spatial_ref_sys is read all the same. On the default road its
// classes find their systems in the EPSG catalogue by the code of their srs_id; a catalogue
// file whose name carries no code is passed over. Switched off, they have no system.
TEST_F(GPRoadTest, WithoutItsSpatialRefSysTableAFileTakesItsSystemsFromTheCatalogue) {
    WriteStore();
    // The table is dropped after all three layers are written, so the layers still record their
    // srs_id values.
    test::SQLite(gpkg_, false).Scalar("DROP TABLE gpkg_spatial_ref_sys");
    const std::string catalogue = folder_.Dir() + "epsg/";
    std::filesystem::create_directory(catalogue);
    std::filesystem::copy_file(QZ_CATALOG_DIR "/EPSG31256.CSF", catalogue + "EPSG31256.CSF");
    std::filesystem::copy_file(QZ_CATALOG_DIR "/EPSG31287.CSF", catalogue + "EPSG31287 - Kopie.CSF");
    {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        // The catalogue folder is set once, before both cases, so each road sees the same
        // catalogue.
        reg.WriteString("EPSGFolder", catalogue);
    }
    struct Case {
        const char* name;
        const char* setting;
        const char* parcelsCS;
    };
    // The default case must come first: Setting(nullptr) removes nothing, so after "False" was
    // stored a default case would no longer take the default road.
    for (const Case& c :
         {Case{"DefaultRoad", nullptr, "MGI / Austria GK East"}, Case{"SettingOff", "False", ""}}) {
        Setting(c.setting);
        // db lives only for one loop pass, so the first database is released before the setting
        // changes.
        ComPtr<TGeoPackage> db = Open(true);
        const test::MetadataView view = test::ReadMetadataView(*db);
        EXPECT_EQ(view.features, kFeatures) << c.name;
        EXPECT_THAT(view.fields, Contains("parcels.geom geometry primary=0 type=2 cs=" +
                                          std::string(c.parcelsCS) + " description="))
            << c.name;
        EXPECT_THAT(view.fields, Contains("points.geom geometry primary=0 type=10 cs= description="))
            << c.name;
        ComPtr<gdo::GRecordset> parcels =
            db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        EXPECT_EQ(test::MetadataText(test::Value(*parcels, "name")), "a") << c.name;
    }
}

// Each case pairs a stored setting text with whether the temporary database is expected to be
// used.
class GPSettingTest : public GPRoadTest, public ::testing::WithParamInterface<test::DummyCsSettingCase> {};

TEST_P(GPSettingTest, ChoosesTheRoadAndServesTheStore) {
    WriteStore();
    Setting(GetParam().stored);
    ComPtr<TGeoPackage> db = Open(true);
    // Three signs of the road must agree: a DummyCS object, exactly one temporary file, and
    // GeometryProperties served with no fields.
    EXPECT_EQ(db->DummyCS() != nullptr, GetParam().temporaryDatabase);
    EXPECT_EQ(TempFiles().size(), GetParam().temporaryDatabase ? 1u : 0u);
    EXPECT_EQ(FieldCount(*db, "GeometryProperties") == 0, GetParam().temporaryDatabase);
    const test::MetadataView view = test::ReadMetadataView(*db);
    EXPECT_EQ(view.features, kFeatures);
    EXPECT_THAT(view.coordSystems, Contains("MGI / Austria GK East"));
}

INSTANTIATE_TEST_SUITE_P(Settings, GPSettingTest, ::testing::ValuesIn(test::kDummyCsSettings),
                         test::DummyCsSettingName);

// ---- A row of gpkg_spatial_ref_sys the host cannot read.

enum class UsedBy { FeatureClass, TileTable };

class GPBadSrsTest : public GPRoadTest,
                     public ::testing::WithParamInterface<
                         std::tuple<test::BadProjectionText, UsedBy, bool /*default road*/>> {
protected:
    // parcels in a good system; the bad row used by the points class or by a tile table.
    int32_t WriteStoreWithBadRow() {
        // The bound names refer into the parameter tuple; nothing is copied.
        const auto& [bad, usedBy, defaultRoad] = GetParam();
        folder_.AddLayer(gpkg_, "parcels", kParcels, "EPSG:31256", "-nlt POLYGON -oo AUTODETECT_TYPE=YES");
        int32_t srsId = 0;
        if (usedBy == UsedBy::FeatureClass) {
            folder_.AddLayer(gpkg_, "points", kPoints, "EPSG:31287", "-nlt POINT");
            srsId = 31287;
        } else {
            const std::string grid = folder_.Dir() + "grid.asc";
            // The ofstream is a temporary, so the grid is written and closed at the end of this
            // statement, before gdal_translate reads it.
            std::ofstream(grid) << "ncols 2\nnrows 2\nxllcorner 600000\nyllcorner 5300000\ncellsize 10\n"
                                   "1 2\n3 4\n";
            // The 2×2 grid is added to the same file as a raster table named tiles, so the bad row
            // is used only by a tile table and by no feature class.
            const test::CommandResult r = test::RunCommand(
                "gdal_translate -q -of GPKG -ot Byte -co APPEND_SUBDATASET=YES -co RASTER_TABLE=tiles "
                "-a_srs EPSG:3035 " +
                test::ShellQuote(grid) + " " + test::ShellQuote(gpkg_));
            EXPECT_EQ(r.status, 0) << r.output;
            srsId = 3035;
        }
        test::SQLite file(gpkg_, false);
        // Only srs_id is put into the text; the bad definition is bound as a parameter, so any
        // quote inside it cannot alter the statement.
        file.Scalar(("UPDATE gpkg_spatial_ref_sys SET srs_name = 'Kaputt', definition = ? WHERE srs_id = " +
                     std::to_string(srsId))
                        .c_str(),
                    bad.text);
        // The setting is stored after the file is finished; on the default road the registry is
        // left as TempRegistry gave it.
        if (!defaultRoad) Setting("False");
        return srsId;
    }
};

TEST_P(GPBadSrsTest, CostsOnlyTheClassesUsingItAndIsNamedInAWarning) {
    const auto& [bad, usedBy, defaultRoad] = GetParam();
    const int32_t srsId = WriteStoreWithBadRow();
    // The watch starts before Open, so every file the open creates in tmp_ is seen, including the
    // temporary database on the default road.
    CreatedFiles created(tmp_);
    ComPtr<TGeoPackage> db = Open(true);

    // One warning, naming the row; no message names a file of the temporary folder.
    const std::vector<std::string> errors = Errors(*db);
    // ASSERT stops the test here, so errors[0] below is never read from an empty list.
    ASSERT_EQ(errors.size(), 1u);
    // For the feature-class case srsId is 31287, so the warning must contain: srs_id 31287
    // ("Kaputt").
    EXPECT_THAT(errors[0], HasSubstr("srs_id " + std::to_string(srsId) + " (\"Kaputt\")"));
    EXPECT_THAT(errors[0], Not(HasSubstr(tmp_)));
    EXPECT_THAT(errors[0], Not(HasSubstr(".prj")));
    for (const std::string& name : created.Names()) EXPECT_THAT(name, Not(HasSubstr(".prj")));

    // The other class reads with its coordinate system.
    const test::MetadataView view = test::ReadMetadataView(*db);
    // The bad row's name must not reach the list of coordinate systems on either road.
    EXPECT_THAT(view.coordSystems, Not(Contains("Kaputt")));
    EXPECT_THAT(view.fields, Contains("parcels.geom geometry primary=0 type=2 cs=MGI / Austria GK East "
                                      "description="));
    ComPtr<gdo::GRecordset> parcels =
        db->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
    EXPECT_EQ(test::MetadataText(test::Value(*parcels, "name")), "a");

    // The class using the row opens with no coordinate system and reads its rows.
    if (usedBy == UsedBy::FeatureClass) {
        EXPECT_THAT(view.fields, Contains("points.geom geometry primary=0 type=10 cs= description="));
        ComPtr<gdo::GRecordset> points =
            db->OpenRecordset("points", Variant(), Variant(), Variant(), Variant(), Variant());
        EXPECT_EQ(test::MetadataText(test::Value(*points, "label")), "p");
        Variant guid;
        EXPECT_EQ(test::FieldOf(*points, "geom")->get_CoordSystemGUID(&guid), S_OK);
        EXPECT_EQ(test::MetadataText(guid), "");
        EXPECT_NE(test::Value(*points, "geom").vt, VT_NULL);
    } else {
        // On the tile-table case the raster table is listed like owners, with -1 and no geometry
        // column.
        EXPECT_THAT(view.features, Contains("tiles|-1||"));
    }
}

// Combine yields every triple: each bad text in both uses, each on both roads.
INSTANTIATE_TEST_SUITE_P(Rows, GPBadSrsTest,
                         ::testing::Combine(::testing::ValuesIn(test::BadProjectionTexts()),
                                            ::testing::Values(UsedBy::FeatureClass, UsedBy::TileTable),
                                            ::testing::Bool()),
                         [](const auto& c) {
                             // Case names join the text's name, the use and the road, for example
                             // <name>_TileTable_SettingOff.
                             return std::string(std::get<0>(c.param).name) +
                                    (std::get<1>(c.param) == UsedBy::FeatureClass ? "_FeatureClass"
                                                                                  : "_TileTable") +
                                    (std::get<2>(c.param) ? "_DefaultRoad" : "_SettingOff");
                         });

} // namespace
} // namespace qz
