// The blob cache of an SDO_GEOMETRY column and the one-row converter, over a table of the
// server stand-in: what the fill sends, that a bad value reads as Null without stopping the
// fill, single-row loads on a miss, and keys that do not fit the index.
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/ServerConnection.h"
#include "tests/backends/oracle/geometry/SdoWert.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <map>

namespace qz {
namespace {

using test::Hex;
using test::SdoWert;
using test::Zahlen;
namespace b = test::blob;

constexpr int64_t kGrosserSchluessel = (int64_t{1} << 33) + 4; // 4 in its low 32 bits

const SdoWert kLinie{2002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4}};
const SdoWert kFlaeche{2003, {}, Zahlen{1, 1003, 3}, Zahlen{0, 0, 2, 2}};
const SdoWert kPunkt{2001, Zahlen{5, 6}};
const SdoWert kKaputt{2, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4}};

class SpatialLoaderBlobTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
        server.Connect();
        server.ExecSQL("CREATE TABLE PARCELS (GDO_GID INTEGER, GEOMETRY SDO_GEOMETRY)");
        // Keys out of order, a value that cannot be read, a NULL, and a key beyond 32 bits
        // whose low bits are another row's key.
        Zeile(6, &kPunkt);
        Zeile(1, &kLinie);
        Zeile(2, &kKaputt);
        Zeile(3, nullptr);
        Zeile(kGrosserSchluessel, &kLinie);
        Zeile(4, &kFlaeche);
        server.SetLogging(true);
        server.ClearLog();
        cache.SetSession(&server);
        cache.SetFeatureName("PARCELS");
        cache.SetKeyFieldName("GDO_GID");
        cache.SetGeomFieldName("GEOMETRY");
    }

    void Zeile(int64_t gid, const SdoWert* wert) {
        dac::ParamList p;
        p.CreateParam("GID").SetAsLargeInt(gid);
        dac::Param& g = p.CreateParam("GEOM");
        if (wert) g.SetAsObject(wert->Objekt());
        server.ExecSQL("INSERT INTO PARCELS VALUES (:GID, :GEOM)", p);
    }

    std::string Blob(int64_t gid) {
        std::string bytes;
        ole::VariantToBytes(cache.GetItemAsVariant(gid), bytes);
        return bytes;
    }

    std::vector<std::string> Statements() {
        std::vector<std::string> s;
        for (const dac::LoggedStatement& l : server.Log()) s.push_back(l.sql);
        server.ClearLog();
        return s;
    }

    server::ServerConnection server;
    TSpatialLoaderBlob cache;
};

TEST_F(SpatialLoaderBlobTest, FillReadsEveryRowOnceAndABadValueReadsAsNull) {
    cache.FillCache();
    EXPECT_EQ(Statements(), std::vector<std::string>{"SELECT GDO_GID,GEOMETRY FROM PARCELS"});
    EXPECT_EQ(Hex(Blob(1)), Hex(b::Polyline({{1, 2}, {3, 4}})));
    EXPECT_EQ(Hex(Blob(4)), Hex(b::Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})));
    EXPECT_EQ(Hex(Blob(6)), Hex(b::OrientedPoint({5, 6}, {1, 0, 0})));
    EXPECT_EQ(cache.GetItemAsVariant(2).vt, VT_NULL);
    EXPECT_EQ(cache.GetItemAsVariant(3).vt, VT_NULL);
    // Read from the cache: the rows that were there are asked for no more.
    EXPECT_TRUE(Statements().empty());
    // A key beyond 32 bits has no place in the index, and is never taken for key 4.
    EXPECT_EQ(cache.GetItemAsVariant(kGrosserSchluessel).vt, VT_NULL);
    EXPECT_TRUE(Statements().empty());
}

TEST_F(SpatialLoaderBlobTest, AMissLoadsTheOneRowAndKeepsIt) {
    cache.SetSQLWhere("GDO_GID < 5");
    cache.FillCache();
    EXPECT_EQ(Statements(),
              std::vector<std::string>{"SELECT GDO_GID,GEOMETRY FROM PARCELS WHERE GDO_GID < 5"});
    EXPECT_EQ(Hex(Blob(6)), Hex(b::OrientedPoint({5, 6}, {1, 0, 0})));
    ASSERT_EQ(server.Log().size(), 1u);
    EXPECT_EQ(server.Log()[0].sql, "SELECT GDO_GID,GEOMETRY FROM PARCELS WHERE GDO_GID = :1");
    EXPECT_EQ(server.Log()[0].params[0].second, "6");
    server.ClearLog();
    EXPECT_EQ(Hex(Blob(6)), Hex(b::OrientedPoint({5, 6}, {1, 0, 0})));
    EXPECT_EQ(Hex(Blob(1)), Hex(b::Polyline({{1, 2}, {3, 4}})));
    EXPECT_TRUE(Statements().empty());

    // An edited row is read again; the others stay cached.
    cache.DeleteItem(1);
    EXPECT_EQ(Hex(Blob(1)), Hex(b::Polyline({{1, 2}, {3, 4}})));
    EXPECT_EQ(Statements().size(), 1u);
    EXPECT_EQ(Hex(Blob(4)), Hex(b::Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})));
    EXPECT_TRUE(Statements().empty());

    // A key with no row reads as Null.
    int32_t offset = -1, len = -1;
    EXPECT_FALSE(cache.GetItem(99, offset, len));
    EXPECT_EQ(len, 0);
}

TEST_F(SpatialLoaderBlobTest, WithoutAFillEachKeyIsLoadedAlone) {
    EXPECT_EQ(Hex(Blob(4)), Hex(b::Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})));
    EXPECT_EQ(cache.GetItemAsVariant(2).vt, VT_NULL);
    EXPECT_EQ(Hex(Blob(1)), Hex(b::Polyline({{1, 2}, {3, 4}})));
    EXPECT_EQ(Statements().size(), 3u);
    cache.ClearCache();
    EXPECT_EQ(cache.GeomBuffer(), nullptr);
    EXPECT_EQ(Hex(Blob(6)), Hex(b::OrientedPoint({5, 6}, {1, 0, 0})));
}

TEST_F(SpatialLoaderBlobTest, NamesThatAreNoPlainIdentifierAreQuoted) {
    server.ExecSQL("CREATE TABLE \"Flur stücke\" (\"gid\" INTEGER, \"Geo\"\"m\" SDO_GEOMETRY)");
    server.ClearLog();
    TSpatialLoaderBlob c;
    c.SetSession(&server);
    c.SetFeatureName("Flur stücke");
    c.SetKeyFieldName("gid");
    c.SetGeomFieldName("Geo\"m");
    c.FillCache();
    int32_t offset = 0, len = 0;
    c.GetItem(1, offset, len);
    EXPECT_EQ(Statements(),
              (std::vector<std::string>{"SELECT gid,\"Geo\"\"m\" FROM \"Flur stücke\"",
                                        "SELECT gid,\"Geo\"\"m\" FROM \"Flur stücke\" WHERE gid = :1"}));
}

TEST_F(SpatialLoaderBlobTest, FieldToVariantReadsTheCurrentRow) {
    dac::Query q(server);
    q.SQL().Add("SELECT GDO_GID, GEOMETRY FROM PARCELS ORDER BY GDO_GID");
    q.Open();
    TSpatialFieldToVariant umsetzer;
    std::map<int64_t, std::string> blobs;
    for (; !q.Eof(); q.Next()) {
        std::string bytes;
        const ole::Variant v = umsetzer.FieldToVariant(q, "GEOMETRY");
        if (v.vt != VT_NULL) {
            ASSERT_TRUE(ole::VariantToBytes(v, bytes));
        }
        blobs[q.Fields(0).AsLargeInt()] = bytes;
    }
    EXPECT_EQ(Hex(blobs[1]), Hex(b::Polyline({{1, 2}, {3, 4}})));
    EXPECT_EQ(blobs[2], "");
    EXPECT_EQ(blobs[3], "");
    EXPECT_EQ(Hex(blobs[4]), Hex(b::Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}})));
    EXPECT_EQ(Hex(blobs[kGrosserSchluessel]), Hex(b::Polyline({{1, 2}, {3, 4}})));
}

} // namespace
} // namespace qz
