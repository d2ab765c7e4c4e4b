// Every number of the typed-number table (tests/support/TypedNumbers.h) typed into a DOUBLE
// column of a GeoPackage class under each locale, as a client sets a field's Value: the file
// holds the number the text means there, or the update is refused with the field's message
// and the file holds nothing of it. A thousands separator after a lone 0 is no grouping:
// 0,001 under English settings used to be stored as 1 and 0.005 under German ones as 5.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TypedNumbers.h"
#include "tests/support/VariantText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>
#include <string>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

class GPTypedGroupsTest : public test::GPRecordsetFixture,
                          public ::testing::WithParamInterface<test::TypedNumberLocale> {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "groups.gpkg";
        folder_.AddLayer(gpkg_, "punkte", "fid,WKT,point_no\n1,\"POINT(0 0)\",P0\n");
        const test::CommandResult added = SqlResult("ALTER TABLE punkte ADD COLUMN accuracy DOUBLE;");
        ASSERT_EQ(added.status, 0) << added.output;
    }

    // What the file holds in accuracy of each row by its point_no: "real 0.001" as sqlite3
    // writes typeof and value.
    std::map<std::string, std::string> Held() const {
        std::map<std::string, std::string> held;
        std::istringstream rows(
            Sql("SELECT point_no || '|' || typeof(accuracy) || ' ' || accuracy FROM punkte"));
        for (std::string row; std::getline(rows, row);) {
            const std::size_t bar = row.find('|');
            held[row.substr(0, bar)] = row.substr(bar + 1);
        }
        return held;
    }
};

TEST_P(GPTypedGroupsTest, StoresTheNumberMeantOrRefusesTheText) {
    const test::ScopedLocale locale(GetParam().variables);
    const std::vector<test::TypedNumberCase> cases = test::TypedNumberCases(GetParam());
    std::map<std::string, std::string> refusals; // by case name: the update's message
    {
        ComPtr<TGeoPackage> db = Open();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "punkte");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            ASSERT_EQ(rs->raw_AddNew(), S_OK);
            ASSERT_EQ(Field(*rs, "point_no").put_Value(Variant::FromString("T" + std::to_string(i))), S_OK);
            ASSERT_EQ(Field(*rs, "accuracy").put_Value(Variant::FromString(cases[i].text)), S_OK);
            if (rs->raw_Update() != S_OK) {
                refusals[cases[i].name] = test::LastError().description;
                ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
            }
        }
        rs->Close();
        db->Close();
    }
    const std::map<std::string, std::string> held = Held();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const test::TypedNumberCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto row = held.find("T" + std::to_string(i));
        if (!c.stored) {
            EXPECT_EQ(refusals[c.name], c.Refusal("accuracy"));
            if (row != held.end()) ADD_FAILURE() << "stored: " << row->second;
            continue;
        }
        EXPECT_EQ(refusals.count(c.name), 0u) << refusals[c.name];
        ASSERT_NE(row, held.end());
        ASSERT_TRUE(row->second.starts_with("real ")) << row->second;
        double value = 0;
        const std::string number = row->second.substr(5);
        std::from_chars(number.data(), number.data() + number.size(), value);
        EXPECT_EQ(value, *c.stored) << row->second;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, GPTypedGroupsTest, ::testing::ValuesIn(test::kTypedNumberLocales),
                         [](const ::testing::TestParamInfo<test::TypedNumberLocale>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace qz
