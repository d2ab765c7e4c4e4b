// The Oracle relational data server as the host uses it: the built library registered into
// a fresh registry, a host connection of the "QZ Oracle Relational" entry opened on a
// stand-in relational store (with and without the tile component's MSGIS row), and
// everything after that through the GDO interfaces the library hands out. GEOS judges the
// window filters; the store is checked by this process directly.
#include "foundation/blob/GeometryBlob.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "tests/backends/oracle/support/OracleRelationalStore.h"
#include "tests/e2e/oracle/GeosParcels.h"
#include "tests/e2e/oracle/OracleHostTest.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/GdoRows.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

struct StoreKind {
    const char* name;
    bool msgis; // the tile component's row
};
void PrintTo(const StoreKind& k, std::ostream* os) {
    *os << k.name;
}

class OracleRelationalEndToEnd : public OracleHostTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        OracleHostTest::SetUp();
        key_ = "GDO_GID";
        const bool msgis = GetParam().msgis;
        ASSERT_NO_FATAL_FAILURE(
            ConnectHost("QZ Oracle Relational", kOraHost, "GIS", std::string("gis/") + kOraPassword,
                        [&](server::OracleConnection& gis) { BuildRelationalStore(gis, msgis); }));
    }
};

TEST_P(OracleRelationalEndToEnd, ListsTheClassesAndReadsEveryFeature) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    for (const char* name : {"PARCELS", "LABELS"}) {
        ComPtr<gdo::GTableDef> def;
        EXPECT_EQ(defs->get_Item(Variant::FromString(name), def.out()), S_OK) << name;
    }
    VARIANT_BOOL updatable = VARIANT_TRUE;
    ASSERT_EQ(database_->get_Updatable(&updatable), S_OK);
    EXPECT_EQ(updatable, VARIANT_FALSE);
    ComPtr<gdo::GTableDef> created;
    EXPECT_TRUE(FAILED(database_->raw_CreateTableDef(Variant::FromString("NEU"), created.out())));

    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    int read = 0;
    for (; !Eof(*rs); rs->raw_MoveNext(), ++read) {
        const int32_t gid = VarAlsInteger(Value(*rs, "GDO_GID"));
        const OraParcel& p = kOraParcels[gid - 1];
        const Variant g = Value(*rs, "GEOMETRY");
        if (!p.ordinates)
            EXPECT_EQ(g.vt, VT_NULL) << gid;
        else
            EXPECT_EQ(VarByteArrayAlsString(g), RelParcelBlob(p)) << gid;
    }
    EXPECT_EQ(read, 7);

    auto labels = Open("LABELS");
    ASSERT_TRUE(labels);
    EXPECT_EQ(VarByteArrayAlsString(Value(*labels, "GEOMETRY")), RelLabelBlob(kRelLabels[0]));
}

TEST_P(OracleRelationalEndToEnd, WindowFiltersSelectExactlyTheFeaturesGeosSelects) {
    for (const int32_t op : {1, 3, 5}) {
        auto rs = Open("PARCELS", Variant::FromI4(op),
                       SquareBlob(kWindow.xmin, kWindow.ymin, kWindow.xmax - kWindow.xmin));
        ASSERT_TRUE(rs);
        EXPECT_EQ(Ids(*rs), GeosSelects(op, kWindow, GEOSCoveredBy_r)) << "op " << op;
    }
}

TEST_P(OracleRelationalEndToEnd, EditsWriteTheGeometryRowsAndTheLog) {
    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    // Insert: the key from GEOMEDIA_SEQ, the geometry as rows.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(70, 70, 2)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(VarAlsInteger(Value(*rs, "GDO_GID")), 1000);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS_SDOGEOM WHERE SDO_GID = 1000 AND SDO_X1 = 70"), "1");

    // Edit: the old rows replaced by the new geometry's.
    Seek(*rs, 2);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(60, 60, 5)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS_SDOGEOM WHERE SDO_GID = 2"), "1");
    EXPECT_EQ(Ask("SELECT SDO_X1 FROM PARCELS_SDOGEOM WHERE SDO_GID = 2"), "60");

    // Null: the rows gone, the feature kept.
    Seek(*rs, 3);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", Variant::Null()), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS_SDOGEOM WHERE SDO_GID = 3"), "0");
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 3"), "1");

    // Delete: feature and rows.
    Seek(*rs, 7);
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS WHERE GDO_GID = 7"), "0");
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS_SDOGEOM WHERE SDO_GID = 7"), "0");

    // A text: its blob in the feature table, its point as a row.
    auto labels = Open("LABELS");
    ASSERT_TRUE(labels);
    Seek(*labels, 2);
    const std::string text = blob::TextPoint({5, 6}, 0, {0, 0, 1, 0}, blob::I32(3) + "Neu");
    ASSERT_EQ(labels->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*labels, "GEOMETRY", StringAlsVarByteArray(text)), S_OK);
    ASSERT_EQ(labels->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT SDO_X1 FROM LABELS_SDOGEOM WHERE SDO_GID = 2"), "5");

    // What a new recordset reads.
    auto again = Open("PARCELS");
    ASSERT_TRUE(again);
    EXPECT_EQ(Ids(*again), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 1000}));
    Seek(*again, 3);
    EXPECT_EQ(Value(*again, "GEOMETRY").vt, VT_NULL);
    auto labelsAgain = Open("LABELS");
    Seek(*labelsAgain, 2);
    EXPECT_EQ(VarByteArrayAlsString(Value(*labelsAgain, "GEOMETRY")), text);

    // The log on the quoted tables: insert, two updates, delete, and the text's update.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM \"ModificationLog\""), "5");
    EXPECT_EQ(Ask("SELECT \"KeyValue1\" FROM \"ModificationLog\" WHERE \"Type\" = 1"), "1000");
    EXPECT_EQ(Ask("SELECT \"KeyValue1\" FROM \"ModificationLog\" WHERE \"Type\" = 3"), "7");
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM \"ModifiedTables\""), "2");
}

INSTANTIATE_TEST_SUITE_P(Stores, OracleRelationalEndToEnd,
                         ::testing::Values(StoreKind{"OwnFilter", false}, StoreKind{"TileComponent", true}),
                         [](const ::testing::TestParamInfo<StoreKind>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace qz::test
