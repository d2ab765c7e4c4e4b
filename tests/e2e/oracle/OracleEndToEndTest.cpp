// The Oracle object-model and MDSYS data servers as the host uses them: the built library
// registered into a fresh registry, a host connection of the class its data-server entry
// names opened on a stand-in Oracle store, and everything after that through the GDO
// interfaces the library hands out. The store is set up and checked by this process
// directly; the library reads and writes it through its own copy of the stand-in.
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "tests/backends/oracle/support/OracleParcelStore.h"
#include "tests/e2e/oracle/GeosParcels.h"
#include "tests/e2e/oracle/OracleHostTest.h"
#include "tests/support/GdoRows.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

struct ServerKind {
    const char* name; // the data-server entry
    bool metadata;    // GeoMedia metadata: keys from sequences, log rows
};
void PrintTo(const ServerKind& k, std::ostream* os) {
    *os << k.name;
}

class OracleEndToEnd : public OracleHostTest, public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override {
        OracleHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ConnectHost(GetParam().name, kOraHost, "GIS",
                                            std::string("gis/") + kOraPassword,
                                            [](server::OracleConnection& gis) { BuildParcelStore(gis); }));
    }
};

TEST_P(OracleEndToEnd, ListsPARCELSAndReadsEveryRowWithItsGeometry) {
    ComPtr<gdo::GTableDefs> defs;
    ASSERT_EQ(database_->get_GTableDefs(defs.out()), S_OK);
    ComPtr<gdo::GTableDef> def;
    EXPECT_EQ(defs->get_Item(Variant::FromString("PARCELS"), def.out()), S_OK);

    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    std::vector<int32_t> ids;
    for (; !Eof(*rs); rs->raw_MoveNext()) {
        const int32_t id = VarAlsInteger(Value(*rs, "ID"));
        ids.push_back(id);
        const Variant g = Value(*rs, "GEOMETRY");
        if (id == 4) {
            EXPECT_EQ(g.vt, VT_NULL);
            continue;
        }
        for (const OraParcel& p : kOraParcels)
            if (p.id == id) {
                EXPECT_EQ(Text(Value(*rs, "NAME")), p.name);
                EXPECT_EQ(FirstCorner(g).X, std::atof(p.ordinates)) << id;
            }
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_P(OracleEndToEnd, WindowFiltersSelectExactlyTheRowsGeosSelects) {
    for (const int32_t op : {1, 3, 5}) {
        auto rs = Open("PARCELS", Variant::FromI4(op),
                       SquareBlob(kWindow.xmin, kWindow.ymin, kWindow.xmax - kWindow.xmin));
        ASSERT_TRUE(rs);
        EXPECT_EQ(Ids(*rs), GeosSelects(op, kWindow, GEOSWithin_r)) << "op " << op;
    }
}

TEST_P(OracleEndToEnd, EditsGeometryAndSideColumnsAddsAndDeletesRows) {
    const bool metadata = GetParam().metadata;
    auto rs = Open("PARCELS");
    ASSERT_TRUE(rs);
    // Edit: a name and a geometry; area and length follow the geometry.
    Seek(*rs, 2);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Zwei'neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(60, 60, 5)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT NAME FROM PARCELS WHERE ID = 2"), "Zwei'neu");
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 2"), "25");

    // AddNew: the key from the sequence with metadata, given without.
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    if (!metadata) {
        EXPECT_EQ(Set(*rs, "ID", Variant::FromI4(100)), S_OK);
    }
    EXPECT_EQ(VarAlsInteger(Value(*rs, "ID")), 100);
    EXPECT_EQ(Set(*rs, "NAME", Variant::FromString("Neu")), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(70, 70, 2)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 100"), "4");

    // Null geometry stores NULL.
    Seek(*rs, 1);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", Variant::Null()), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT GEOMETRY FROM PARCELS WHERE ID = 1"), "NULL");

    // A cancelled edit stores nothing and reads the stored geometry again.
    Seek(*rs, 5);
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    EXPECT_EQ(Set(*rs, "GEOMETRY", SquareBlob(90, 90, 1)), S_OK);
    ASSERT_EQ(rs->raw_CancelUpdate(), S_OK);
    EXPECT_EQ(FirstCorner(Value(*rs, "GEOMETRY")).X, 14.0);
    EXPECT_EQ(Ask("SELECT GEOMETRY_A FROM PARCELS WHERE ID = 5"), "16");

    // Delete.
    Seek(*rs, 7);
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM PARCELS WHERE ID = 7"), "0");

    // What a new recordset reads.
    auto again = Open("PARCELS");
    ASSERT_TRUE(again);
    EXPECT_EQ(Ids(*again), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 100}));
    Seek(*again, 2);
    EXPECT_EQ(FirstCorner(Value(*again, "GEOMETRY")).X, 60.0);
    Seek(*again, 1);
    EXPECT_EQ(Value(*again, "GEOMETRY").vt, VT_NULL);

    // The log: update, insert, update, delete with metadata; the MDSYS server keeps none.
    EXPECT_EQ(Ask("SELECT COUNT(*) FROM GMODIFICATIONLOG"), metadata ? "4" : "0");
    if (metadata) {
        EXPECT_EQ(Ask("SELECT KeyValue1 FROM GMODIFICATIONLOG WHERE Type = 1"), "100");
        EXPECT_EQ(Ask("SELECT KeyValue1 FROM GMODIFICATIONLOG WHERE Type = 3"), "7");
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, OracleEndToEnd,
                         ::testing::Values(ServerKind{"QZ Oracle Object", true},
                                           ServerKind{"QZ Oracle MDSYS", false}),
                         [](const ::testing::TestParamInfo<ServerKind>& i) {
                             return std::string(i.param.metadata ? "Object" : "MDSYS");
                         });

} // namespace
} // namespace qz::test
