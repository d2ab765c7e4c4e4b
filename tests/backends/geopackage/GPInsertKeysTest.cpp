// The key of a row added to a GeoPackage table whose key is the file's integer key: a key the
// client writes is kept when it is free (as GDAL and SQLite give a row the key asked for), a
// taken one is refused naming it and leaves the file as it was, an empty one is numbered by
// the store; in the data server's own transaction and in a client's series of inserts,
// whose R-tree entries wait. A row that exists keeps its key.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "tests/backends/geopackage/GPRecordsetFixture.h"
#include "tests/support/Squares.h"
#include "tests/support/VariantText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

int32_t BookmarkKey(const Variant& bookmark) {
    std::string bytes;
    if (!ole::VariantToBytes(bookmark, bytes) || bytes.size() != 4) return -1;
    uint32_t key = 0;
    for (std::size_t i = 4; i-- > 0;) key = (key << 8) | static_cast<uint8_t>(bytes[i]);
    return static_cast<int32_t>(key);
}

struct KeyCase {
    const char* name;
    Variant key;
    // The key the row gets; numbered, the one after the highest the table ever held.
    int64_t stored;
};

class GPInsertKeysTest : public test::GPRecordsetFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "keys.gpkg";
        folder_.AddLayer(gpkg_, "parcels",
                         "fid,WKT,name\n1,\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n"
                         "2,\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n"
                         "5,\"POLYGON((40 0,50 0,50 10,40 10,40 0))\",c\n",
                         "EPSG:31256", "-nlt POLYGON -oo AUTODETECT_TYPE=YES");
        ASSERT_EQ(Sql("SELECT group_concat(fid) FROM parcels"), "1,2,5\n");
    }
    // The edits of Body on the table, inside the client's transaction (a series of inserts)
    // or each in the data server's own; the file closed afterwards.
    void Edit(const std::function<void(TGRecordSetGP&)>& Body) {
        ComPtr<TGeoPackage> db = Open();
        if (GetParam()) db->BeginTrans();
        ComPtr<TGRecordSetGP> rs = OpenRs(*db, "parcels");
        Body(*rs);
        if (GetParam()) db->CommitTrans();
        rs->Close();
        db->Close();
    }

    // One row added with the key written (Empty: not written); the key the recordset then names.
    static int32_t Add(TGRecordSetGP& rs, const Variant& key, const std::string& name) {
        rs.AddNew();
        if (key.vt != VT_EMPTY) Field(rs, "fid").SetValue(key);
        Field(rs, "name").SetValue(Variant::FromString(name));
        const std::string square = test::blob::Square(100, 100, 8);
        Field(rs, "geom").SetValue(Variant::FromBytes(square.data(), square.size()));
        rs.Update();
        return BookmarkKey(rs.Get_LastModified());
    }
    std::string Rows() const { return Sql("SELECT fid || ' ' || name FROM parcels ORDER BY fid"); }
    std::string LogRows() const {
        return Sql("SELECT Type || '|' || KeyValue1 FROM GM_MODIFICATIONLOG ORDER BY rowid");
    }
    // SQLite's checks, every geometry in the R-tree under its row's key, GDAL's validator.
    void ExpectWhole() const {
        EXPECT_EQ(test::SQLiteChecks(gpkg_), "ok\nok\n");
        EXPECT_EQ(Sql("SELECT fid FROM parcels WHERE geom IS NOT NULL ORDER BY fid"),
                  Sql("SELECT id FROM rtree_parcels_geom ORDER BY id"));
        EXPECT_EQ(Sql("SELECT feature_count FROM gpkg_ogr_contents"), Sql("SELECT count(*) FROM parcels"));
        const test::CommandResult validated = test::ValidateGpkg(gpkg_);
        EXPECT_EQ(validated.status, 0) << validated.output;
    }
};

TEST_P(GPInsertKeysTest, AFreeKeyWrittenIsKeptAndAnEmptyOneIsNumbered) {
    const KeyCase cases[] = {
        {"integer", Variant::FromI4(3), 3},    {"64-bit integer", Variant::FromI8(4), 4},
        {"text", Variant::FromString("7"), 7}, {"double", Variant::FromR8(6.0), 6},
        {"not written", Variant(), 8},         {"null", Variant::Null(), 9},
    };
    std::string expectedLog;
    Edit([&](TGRecordSetGP& rs) {
        std::vector<Variant> bookmarks;
        for (const KeyCase& c : cases) {
            EXPECT_EQ(Add(rs, c.key, c.name), c.stored) << c.name;
            EXPECT_EQ(Field(rs, "fid").GetValue().llVal, c.stored) << c.name;
            bookmarks.push_back(rs.Get_LastModified());
            expectedLog += "1|" + std::to_string(c.stored) + "\n";
        }
        // The recordset finds each row by its key, and shows every row once.
        for (std::size_t i = 0; i < bookmarks.size(); ++i) {
            rs.Set_Bookmark(bookmarks[i]);
            EXPECT_EQ(Field(rs, "fid").GetValue().llVal, cases[i].stored) << cases[i].name;
        }
        std::string seen;
        for (rs.MoveFirst(); !rs.Get_EOF(); rs.MoveNext())
            seen += std::to_string(Field(rs, "fid").GetValue().llVal) + " ";
        EXPECT_EQ(seen, "1 2 5 3 4 7 6 8 9 ");
    });
    EXPECT_EQ(Rows(), "1 a\n2 b\n3 integer\n4 64-bit integer\n5 c\n6 double\n7 text\n"
                      "8 not written\n9 null\n");
    EXPECT_EQ(LogRows(), expectedLog);
    ExpectWhole();
}

TEST_P(GPInsertKeysTest, ATakenKeyIsRefusedNamingItAndChangesNothing) {
    const std::string rows = Rows();
    Edit([](TGRecordSetGP& rs) {
        rs.AddNew();
        Field(rs, "fid").SetValue(Variant::FromI4(5));
        Field(rs, "name").SetValue(Variant::FromString("taken"));
        ASSERT_NE(rs.raw_Update(), S_OK);
        EXPECT_EQ(test::LastError().description, "Schlüssel fid = 5 in parcels bereits vorhanden!");
        // The recordset goes on: the same row under a free key.
        rs.CancelUpdate();
        EXPECT_EQ(Add(rs, Variant::FromI4(6), "free"), 6);
    });
    EXPECT_EQ(Rows(), rows + "6 free\n");
    EXPECT_EQ(LogRows(), "1|6\n");
    ExpectWhole();
}

TEST_P(GPInsertKeysTest, ARowThatExistsKeepsItsKey) {
    Edit([](TGRecordSetGP& rs) {
        rs.Edit();
        Field(rs, "fid").SetValue(Variant::FromI4(7));
        Field(rs, "name").SetValue(Variant::FromString("edited"));
        rs.Update();
    });
    EXPECT_EQ(Rows(), "1 edited\n2 b\n5 c\n");
}

INSTANTIATE_TEST_SUITE_P(Transactions, GPInsertKeysTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("ClientTransaction")
                                                : std::string("OwnTransaction");
                         });

} // namespace
} // namespace qz
