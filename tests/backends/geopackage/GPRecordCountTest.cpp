// The record count of a table: the count GDAL keeps in gpkg_ogr_contents when it is one a
// table can have, else the rows counted; a class whose table is missing says so. Each case
// is a file of two parcels whose kept count was made wrong in one way.
#include "backends/geopackage/GeoPackage.h"

#include "core/settings/ServerSettings.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>

#include <optional>

namespace qz {
namespace {

using ::testing::HasSubstr;

struct CountCase {
    const char* name;
    const char* change; // SQL run on the file first
    const char* table;  // whose count is asked for
    std::optional<int32_t> count;
    const char* error; // when no count: what the failure says
};

class RecordCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCount, IsTheKeptCountWhenItIsOneElseTheRowsCounted) {
    const CountCase& c = GetParam();
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "counts.gpkg";
    folder.AddLayer(gpkg, "parcels", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n");
    folder.AddLayer(gpkg, "roads", "WKT,name\n\"POINT (5 6)\",c\n");
    const test::CommandResult changed =
        test::RunCommand("sqlite3 " + test::ShellQuote(gpkg) + " " + test::ShellQuote(c.change));
    ASSERT_EQ(changed.status, 0) << changed.output;

    ServerSettings().DoDummyCS = false;
    // Asked alone, and after another class's count, as a listing of the classes asks them.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "alone");
        ole::ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
        db->OpenDatabase(gpkg, ole::Variant(), ole::Variant::FromBool(true), ole::Variant(), ole::Variant());
        if (listed) {
            EXPECT_EQ(db->GetTableRecordCount("roads"), 1);
        }
        if (c.count) {
            EXPECT_EQ(db->GetTableRecordCount(c.table), *c.count);
        } else {
            try {
                db->GetTableRecordCount(c.table);
                ADD_FAILURE() << "counted";
            } catch (const Exception& e) {
                EXPECT_THAT(e.what(), HasSubstr(c.error));
            }
        }
        // A wrong count of one class leaves the others as they are.
        EXPECT_EQ(db->GetTableRecordCount("roads"), 1);
        db->Close();
    }
    ServerSettings() = TServerSettings{};
}

// Counts kept from a listing are not served once another program changed the file.
TEST(RecordCountChange, AKeptCountChangedByAnotherProgramIsReadAfresh) {
    test::GPFolder folder;
    const std::string gpkg = folder.Dir() + "changed.gpkg";
    folder.AddLayer(gpkg, "parcels", "WKT,name\n\"POINT (1 2)\",a\n\"POINT (3 4)\",b\n");
    folder.AddLayer(gpkg, "roads", "WKT,name\n\"POINT (5 6)\",c\n");
    ole::ComPtr<TGeoPackage> db = ole::MakeComObject<TGeoPackage>();
    db->OpenDatabase(gpkg, ole::Variant(), ole::Variant::FromBool(true), ole::Variant(), ole::Variant());
    EXPECT_EQ(db->GetTableRecordCount("roads"), 1);
    EXPECT_EQ(db->GetTableRecordCount("parcels"), 2);
    const test::CommandResult changed = test::RunCommand(
        "sqlite3 " + test::ShellQuote(gpkg) + " " +
        test::ShellQuote("UPDATE gpkg_ogr_contents SET feature_count = 7 WHERE table_name = 'parcels'"));
    ASSERT_EQ(changed.status, 0) << changed.output;
    EXPECT_EQ(db->GetTableRecordCount("parcels"), 7);
    EXPECT_EQ(db->GetTableRecordCount("roads"), 1);
    db->Close();
}

const CountCase kCountCases[] = {
    {"kept_count", "UPDATE gpkg_ogr_contents SET feature_count = 7 WHERE table_name = 'parcels'", "parcels",
     7, nullptr},
    {"no_row", "DELETE FROM gpkg_ogr_contents WHERE table_name = 'parcels'", "parcels", 2, nullptr},
    {"null", "UPDATE gpkg_ogr_contents SET feature_count = NULL WHERE table_name = 'parcels'", "parcels", 2,
     nullptr},
    {"text", "UPDATE gpkg_ogr_contents SET feature_count = 'many' WHERE table_name = 'parcels'", "parcels", 2,
     nullptr},
    {"real", "UPDATE gpkg_ogr_contents SET feature_count = 2.5 WHERE table_name = 'parcels'", "parcels", 2,
     nullptr},
    {"beyond_32_bits",
     "UPDATE gpkg_ogr_contents SET feature_count = 99999999999 WHERE table_name = 'parcels'", "parcels", 2,
     nullptr},
    {"negative", "UPDATE gpkg_ogr_contents SET feature_count = -5 WHERE table_name = 'parcels'", "parcels", 2,
     nullptr},
    {"no_counts_table",
     "DROP TRIGGER IF EXISTS trigger_insert_feature_count_parcels; "
     "DROP TRIGGER IF EXISTS trigger_delete_feature_count_parcels; "
     "DROP TRIGGER IF EXISTS trigger_insert_feature_count_roads; "
     "DROP TRIGGER IF EXISTS trigger_delete_feature_count_roads; DROP TABLE gpkg_ogr_contents",
     "parcels", 2, nullptr},
    {"view_without_kept_count",
     "CREATE VIEW first_parcel AS SELECT * FROM parcels WHERE fid = 1; "
     "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('first_parcel', 'attributes', "
     "'first_parcel')",
     "first_parcel", 1, nullptr},
    {"missing_table",
     "INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('ghost', 'attributes', 'ghost'); "
     "INSERT INTO gpkg_ogr_contents (table_name, feature_count) VALUES ('ghost', 0)",
     "ghost", std::nullopt, "Die Tabelle existiert nicht: ghost"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace qz
