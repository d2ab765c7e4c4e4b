// The two roads of a SQL Server database's metadata: with the DoDummyCS setting at its
// default the temporary metadata database serves it through the host's Access data server,
// switched off the in-memory tables do; both serve the same.
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "host/access/AccessDataServer.h"
#include "tests/backends/sqlserver/database/SQLServerFixture.h"
#include "tests/support/DummyCsSettings.h"
#include "tests/support/MetadataView.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <set>

namespace qz::test {
namespace {

using ::testing::Contains;

class SQLServerRoadTest : public SQLServerFixture {
protected:
    void SetUp() override {
        // The Access data server is registered again for this test. Standard runs at the end of
        // SetUp, after TMPDIR has been redirected.
        SQLServerFixture::SetUp();
        host::RegisterAccessDataServer();
        std::string name = qz::test::TempPattern("qz_sqlroad_");
        // mkdtemp creates the folder exclusively and writes the generated name over the trailing
        // X's in place, which is why name.data() is passed.
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        tmp_ = name;
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        Standard();
    }
    void TearDown() override {
        // Restores the old TMPDIR, or unsets it if there was none, before the folder is removed.
        oldTmp_ ? ::setenv("TMPDIR", oldTmp_->c_str(), 1) : ::unsetenv("TMPDIR");
        std::filesystem::remove_all(tmp_);
        SQLServerFixture::TearDown();
    }
    // The setting as stored; nullptr removes it, so it takes its default.
    static void Setting(const char* value) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        // The key is opened with creation allowed, so the setting can be written into the fresh
        // registry.
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\QZGDO", true));
        if (value)
            reg.WriteString("DoDummyCS", value);
        else
            reg.DeleteValue("DoDummyCS");
    }
    // The database with every table definition's fields read.
    ole::ComPtr<TSQLServerProbe> OpenAll() {
        ole::ComPtr<TSQLServerProbe> db = Open();
        // Calling Fields() makes each definition read its fields, so every table's metadata passes
        // through the chosen road before it is compared.
        for (std::size_t i = 0; i < db->TableDefs().Count(); ++i) db->TableDefs().At(i)->Fields();
        return db;
    }
    std::size_t TempFiles() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(tmp_), std::filesystem::directory_iterator()));
    }
    static std::size_t FieldCount(TSQLServer& db, const std::string& table) {
        const ole::ComPtr<TGTableDefQZ> def = db.TableDefs().Find(table);
        // A missing table counts as zero fields.
        return def ? def->Fields()->Count() : 0;
    }

    std::string tmp_;
    std::optional<std::string> oldTmp_;
};

// dbo.GEOMETRY_COLUMNS is a table of the working schema too, and listed by its bare name.
const std::vector<std::string> kFeatures = {"GEOMETRY_COLUMNS|-1||", "PARCELS|2|GEOM|", "streets|-1||"};

TEST_F(SQLServerRoadTest, BothRoadsServeTheSameMetadataAndOnlyTheDefaultOneKeepsAFileOfItsOwn) {
    // With the setting removed, it takes its default, which is the temporary-database road.
    Setting(nullptr);
    MetadataView onRoad;
    {
        ole::ComPtr<TSQLServerProbe> db = OpenAll();
        onRoad = ReadMetadataView(*db);
        // While the database is open, exactly one file exists in the temporary folder, and none of
        // the in-memory metadata tables were made.
        EXPECT_EQ(TempFiles(), 1u);
        EXPECT_FALSE(db->FVTGAlias || db->FVTGFeatures || db->FVTFieldLookup || db->FVTGeomProp ||
                     db->FVTAttProp);
        // On this road GFeatures is served by name from the temporary database, so its definition
        // reads no fields.
        EXPECT_EQ(FieldCount(*db, "GFeatures"), 0u) << "the temporary database serves it by name";
    }
    // Releasing the database at the end of the block deletes its temporary file.
    EXPECT_EQ(TempFiles(), 0u);

    Setting("False");
    MetadataView offRoad;
    {
        ole::ComPtr<TSQLServerProbe> db = OpenAll();
        offRoad = ReadMetadataView(*db);
        // Switched off, no temporary file is made, and the in-memory GFeatures has fields of its
        // own.
        EXPECT_EQ(TempFiles(), 0u);
        EXPECT_GT(FieldCount(*db, "GFeatures"), 0u);
    }
    // Both roads must give an equal view, so the detailed checks below hold for either.
    EXPECT_EQ(onRoad, offRoad);
    EXPECT_EQ(onRoad.features, kFeatures);
    EXPECT_THAT(onRoad.aliases, Contains("GModifications=dbo.GM_MODIFICATIONLOG"));
    EXPECT_THAT(onRoad.aliases, Contains("INGRAttributeProperties=AttributeProperties"));
    EXPECT_THAT(onRoad.fields,
                Contains("PARCELS.GEOM geometry primary=0 type=2 cs=MGI / Austria GK East description="));
    EXPECT_THAT(onRoad.fields, Contains("PARCELS.GEOM_A attribute key=0 description=Geometry Area "
                                        "format=General Number type=7 displayable=1 precision=0"));
    EXPECT_THAT(onRoad.fields, Contains("streets.opened attribute key=0 description=Datum format=Date type=8 "
                                        "displayable=1 precision=0"));
    // Every system of the catalogue folder.
    EXPECT_EQ(onRoad.coordSystems.size(),
              static_cast<std::size_t>(std::count_if(
                  std::filesystem::directory_iterator(QZ_CATALOG_DIR), std::filesystem::directory_iterator(),
                  [](const auto& e) { return e.path().extension() == ".CSF"; })));
}

class SQLServerSettingTest : public SQLServerRoadTest,
                             public ::testing::WithParamInterface<DummyCsSettingCase> {};

TEST_P(SQLServerSettingTest, ChoosesTheRoadAndServesTheStore) {
    // Each case stores one value of the setting and states whether it should lead to the temporary
    // database.
    Setting(GetParam().stored);
    ole::ComPtr<TSQLServerProbe> db = OpenAll();
    // DummyCS(), the count of temporary files and the field count of GeometryProperties must all
    // agree with the chosen road.
    EXPECT_EQ(db->DummyCS() != nullptr, GetParam().temporaryDatabase);
    EXPECT_EQ(TempFiles(), GetParam().temporaryDatabase ? 1u : 0u);
    EXPECT_EQ(FieldCount(*db, "GeometryProperties") == 0, GetParam().temporaryDatabase);
    const MetadataView view = ReadMetadataView(*db);
    // Whichever road is taken, the features and the catalogue's systems are the same.
    EXPECT_EQ(view.features, kFeatures);
    EXPECT_THAT(view.coordSystems, Contains("MGI / Austria GK East"));
}

INSTANTIATE_TEST_SUITE_P(Settings, SQLServerSettingTest, ::testing::ValuesIn(kDummyCsSettings),
                         DummyCsSettingName);

} // namespace
} // namespace qz::test
