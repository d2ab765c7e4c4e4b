// A temporal view of the object-model Oracle server as the host uses it: the built library
// registered into a fresh registry, a host connection of the class "QZ Oracle Object" names,
// opened on a stand-in store that holds the temporal product's objects (its tables, the
// edit view, the identifier and configuration tables, its two procedures kept in the file).
// Edits go through the GDO interfaces the library hands out; the versions and log rows they
// leave are read by this process directly.
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "tests/backends/oracle/support/OracleTemporalStore.h"
#include "tests/e2e/oracle/OracleHostTest.h"
#include "tests/support/GdoRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;

class OracleTemporalEndToEnd : public OracleHostTest {
protected:
    void SetUp() override {
        OracleHostTest::SetUp();
        key_ = "GDO_GID";
        ASSERT_NO_FATAL_FAILURE(ConnectHost("QZ Oracle Object", kOvHost, "ORVADA",
                                            std::string("orvada/") + kOvPassword,
                                            [](server::OracleConnection& ov) { BuildTemporalStore(ov); }));
    }

    ComPtr<gdo::GRecordset> OpenView() { return Open("V_GEBAEUDE"); }
    // Each row of the view as "GDO_GID|NAME|x of the first corner".
    std::vector<std::string> ViewRows() {
        auto rs = OpenView();
        std::vector<std::string> rows;
        if (!rs) return rows;
        for (; !Eof(*rs); rs->raw_MoveNext())
            rows.push_back(std::to_string(VarAlsInteger(Value(*rs, "GDO_GID"))) + "|" +
                           Text(Value(*rs, "NAME")) + "|" +
                           std::to_string(static_cast<int>(FirstCorner(Value(*rs, "GEOMETRIE")).X)));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(OracleTemporalEndToEnd, ListsTheViewAndReadsItsOpenVersions) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    EXPECT_EQ(defs->get_Item(Variant::FromString("V_GEBAEUDE"), def.out()), S_OK);
    EXPECT_THAT(ViewRows(), ElementsAre("100|Rathaus|0", "101|Schule|20"));
}

TEST_F(OracleTemporalEndToEnd, EditsAddsAndDeletesThroughTheHistory) {
    auto rs = OpenView();
    ASSERT_TRUE(rs);

    // Edit: name and geometry of an object older than the edit date (01.03.2024).
    Seek(*rs, 100);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Rathaus Neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRIE", SquareBlob(40, 40, 5)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);

    // A cancelled edit writes nothing.
    Seek(*rs, 101);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Verworfen")), S_OK);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);

    // A new object: keys from the temporal tables' sequences.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Neubau")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRIE", SquareBlob(50, 50, 2)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);

    // Deleting the object begun on the edit date removes it.
    Seek(*rs, 101);
    ASSERT_EQ(rs->raw_Delete(), S_OK);

    EXPECT_THAT(Rows(kAttRows), ElementsAre("10|1|Rathaus Neu|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                            "1000|1|Rathaus|2024-01-15|2024-02-29|AZ-1|AZ-7|N",
                                            "1001|1000|Neubau|2024-03-01|9999-12-31|AZ-7|NULL|N"));
    EXPECT_THAT(Rows(kGeomRows), ElementsAre("100|1|25|2024-03-01|9999-12-31|AZ-7|NULL|A",
                                             "1000|1|100|2024-01-15|2024-02-29|AZ-1|AZ-7|N",
                                             "1001|1000|4|2024-03-01|9999-12-31|AZ-7|NULL|N"));
    EXPECT_THAT(Rows("SELECT ID, date(VON_DATUM), date(BIS_DATUM) FROM GEBAEUDE ORDER BY ID"),
                ElementsAre("1|2024-01-15|9999-12-31", "1000|2024-03-01|9999-12-31"));
    EXPECT_THAT(Rows(kLogRows), ElementsAre("V_GEBAEUDE|GDO_GID|2|100", "V_GEBAEUDE|GDO_GID|1|1001",
                                            "V_GEBAEUDE|GDO_GID|3|101"));
    // What a new recordset reads: the open versions only.
    EXPECT_THAT(ViewRows(), ElementsAre("1001|Neubau|50", "100|Rathaus Neu|40"));
}

TEST_F(OracleTemporalEndToEnd, ATemporalFeatureRefusesSchemaChanges) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    ASSERT_EQ(defs->get_Item(Variant::FromString("V_GEBAEUDE"), def.out()), S_OK);
    ComPtr<gdo::GField> field;
    EXPECT_NE(def->raw_CreateField(Variant::FromString("ZUSATZ"), Variant::FromI4(10), Variant::FromI4(20),
                                   field.out()),
              S_OK);
    ole::ErrorText text;
    ole::TakeErrorText(text);
    EXPECT_EQ(text.description, "Orvada Feature kann nur im Objektklassengenerator bearbeitet werden!");
    EXPECT_TRUE(Rows("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE COLUMN_NAME = 'ZUSATZ'").empty());
}

} // namespace
} // namespace qz::test
