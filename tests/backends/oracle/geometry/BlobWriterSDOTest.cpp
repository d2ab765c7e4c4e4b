// GeoMedia blobs written as _SDOGEOM rows: the rows of the layout, the statements sent and
// read back through the server stand-in, round trips for every blob type the row reader
// produces, a walk that follows member sizes, and blobs refused with the old rows kept.
#include "backends/oracle/geometry/BlobWriterSDO.h"
#include "backends/oracle/geometry/SDOLoaderBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/ServerConnection.h"
#include "tests/backends/oracle/geometry/SdoZeilenHilfe.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz {
namespace {

using test::Hex;
namespace b = test::blob;

// Wraps raw blob bytes in a byte Variant, the form the writer takes.
ole::Variant Var(const std::string& blob) {
    return ole::Variant::FromBytes(blob.data(), blob.size());
}

// Rows as text: ESEQ/SEQ ETYPE kind:parent, then the pairs up to the first NULL.
std::string Text(const std::vector<TSDOZeile>& zeilen) {
    std::string s;
    for (const TSDOZeile& z : zeilen) {
        if (!s.empty()) s += " | ";
        s += std::to_string(z.ESEQ) + "/" + std::to_string(z.SEQ) + " " + std::to_string(z.ETYPE);
        // The high 16 bits print as the kind and the low 16 as the parent, so 7*65536 prints as
        // "7:0" and Attr(4,2) as "4:2".
        if (z.Attributes)
            s += " " + std::to_string(*z.Attributes >> 16) + ":" + std::to_string(*z.Attributes & 0xFFFF);
        // Walks at most eight X/Y pairs and stops at the first unset X; %g prints 1.0 as "1".
        for (std::size_t k = 0; k < 16 && z.XY[k]; k += 2) {
            char paar[64];
            std::snprintf(paar, sizeof paar, " (%g %g)", *z.XY[k], *z.XY[k + 1]);
            s += paar;
        }
    }
    return s;
}

// A row holds up to eight vertices, and a ninth starts row SEQ 1 that repeats the eighth so
// consecutive rows join. A boundary becomes a kind 7 header, the exterior at ESEQ 1, a kind 6
// holes header at ESEQ 2, and each hole with parent 2. A nested collection leaves an ESEQ gap: the
// outer point gets 4, not 3.
TEST(BlobWriterSDOTest, RowsOfTheLayout) {
    struct Fall {
        const char* name;
        std::string blob;
        const char* zeilen;
    };
    const Fall faelle[] = {
        {"8 vertices: one row", b::Polyline({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}),
         "0/0 2 3:0 (1 0) (2 0) (3 0) (4 0) (5 0) (6 0) (7 0) (8 0)"},
        {"9 vertices: the second row repeats the eighth",
         b::Polyline({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}),
         "0/0 2 3:0 (1 0) (2 0) (3 0) (4 0) (5 0) (6 0) (7 0) (8 0) | 0/1 2 (8 0) (9 0)"},
        {"boundary with one hole",
         b::Boundary(b::Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}),
                     {b::Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 1}})}),
         "0/0 0 7:0 | 1/0 3 4:0 (0 0) (4 0) (4 4) (0 0) | 2/0 0 6:0 | 3/0 3 4:2 (1 1) (2 1) (2 2) (1 1)"},
        {"collection: one number more after it",
         b::Collection({b::Collection({b::Point(1, 2)}), b::Point(3, 4)}),
         "0/0 0 6:0 | 1/0 0 6:0 | 2/0 1 1:1 (1 2) | 4/0 1 1:0 (3 4)"},
        {"line", b::Line({1, 2}, {3, 4}), "0/0 2 3:0 (1 2) (3 4)"},
        {"arc", b::Arc({1, 2}, {3, 4}, -1, 7), "0/0 2 9:0 (1 2) (3 4)"},
        {"text point", b::TextPoint({1, 2}, 90, {0, 0, 1, 0}, b::I32(2) + "ab"), "0/0 1 12:0 (1 2)"},
        {"rectangle: no rows", b::Rectangle({0, 0, 0}, 2, 3, 0), ""},
        {"raster: no rows", b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"a.tif"), ""},
        {"empty collection: no rows", b::Collection({}), ""},
        {"boundary of a rectangle: no rows", b::Boundary(b::Rectangle({0, 0, 0}, 2, 3, 0), {}), ""},
        {"boundary without holes keeps its holes header",
         b::Boundary(b::Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), {}),
         "0/0 0 7:0 | 1/0 3 4:0 (0 0) (4 0) (4 4) (0 0) | 2/0 0 6:0"},
    };
    // Compares through Text so a mismatch shows the rows in readable form.
    for (const Fall& f : faelle) EXPECT_EQ(Text(SDOZeilenAusBlob(f.blob)), f.zeilen) << f.name;

    // The orientation vector (0,1,0) is stored as the angle π/2, and a plain point gets 0.
    const auto punkt = SDOZeilenAusBlob(b::OrientedPoint({1, 2}, {0, 1, 0}));
    EXPECT_DOUBLE_EQ(*punkt.at(0).Orientation, M_PI / 2);
    EXPECT_EQ(*SDOZeilenAusBlob(b::Point(1, 2)).at(0).Orientation, 0.0);
    // The arc's -1 ends up as Normal3 with Normal1 and Normal2 at 0, and 7 as the radius.
    const auto bogen = SDOZeilenAusBlob(b::Arc({1, 2}, {3, 4}, -1, 7)).at(0);
    EXPECT_EQ(bogen.Normal1, 0.0);
    EXPECT_EQ(bogen.Normal2, 0.0);
    EXPECT_EQ(bogen.Normal3, -1.0);
    EXPECT_EQ(bogen.Radius, 7.0);
}

// A member is read within its byte count: a line of six numbers or of seven leaves the
// next member where it is.
TEST(BlobWriterSDOTest, MembersAreWalkedByTheirSizes) {
    // Appending a ninth value to sieben makes the member one number longer, which the walk must
    // skip by its byte count.
    const std::string sechs = b::Line({1, 2}, {3, 4});
    const std::string sieben = sechs + b::F64(99);
    const std::string danach = b::Polyline({{5, 6}, {7, 8}});
    // Both collections must give the same rows, so the polyline after the line is found at the
    // same place either way.
    EXPECT_EQ(Text(SDOZeilenAusBlob(b::Collection({sechs, danach}))),
              Text(SDOZeilenAusBlob(b::Collection({sieben, danach}))));
    EXPECT_EQ(Text(SDOZeilenAusBlob(b::Collection({sieben, danach}))),
              "0/0 0 6:0 | 1/0 2 3:0 (1 2) (3 4) | 2/0 2 3:0 (5 6) (7 8)");
}

// Blobs as the row reader gives them, written and read again: the same bytes.
TEST(BlobWriterSDOTest, EveryBlobTypeTheRowReaderProducesComesBackToTheByte) {
    using test::Attr;
    using test::R;
    // Unset optional for the columns a row leaves NULL.
    const std::optional<double> N;
    // Eight GIDs; gid 2 needs two rows because its nine vertices overflow one row, and the second
    // row starts with the eighth vertex (7,1).
    std::vector<R> rows = {
        R{1, 0, 0, 1, Attr(1, 0), N, N, N, N, 0.5, {3, 4}},
        R{2, 0, 0, 2, Attr(3, 0), N, N, N, N, N, {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1, 6, 0, 7, 1}},
        R{2, 0, 1, 2, N, N, N, N, N, N, {7, 1, 8, 0}},
        R{3, 0, 0, 3, Attr(4, 0), N, N, N, N, N, {0, 0, 4, 0, 4, 4, 0, 0}},
        R{4, 0, 0, 2, Attr(9, 0), 0, 0, -1, 2.5, N, {0, 0, 5, 0}},
        R{5, 0, 0, 0, Attr(10, 0)},
        R{5, 1, 0, 2, Attr(3, 0), N, N, N, N, N, {0, 0, 1, 0}},
        R{5, 2, 0, 2, Attr(9, 0), 0, 0, 1, -1, N, {1, 0, 3, 0}},
        R{6, 0, 0, 0, Attr(11, 0)},
        R{6, 1, 0, 2, Attr(9, 0), 0, 0, 1, -1, N, {0, 0, 2, 0}},
        R{6, 2, 0, 2, Attr(3, 0), N, N, N, N, N, {2, 0, 2, 2, 0, 0}},
        R{7, 0, 0, 0, Attr(7, 0)},
        R{7, 1, 0, 3, Attr(4, 0), N, N, N, N, N, {0, 0, 9, 0, 9, 9, 0, 0}},
        R{7, 2, 0, 0, Attr(6, 0)},
        R{7, 3, 0, 3, Attr(4, 2), N, N, N, N, N, {1, 1, 2, 2, 2, 1, 1, 1}},
        R{8, 0, 0, 0, Attr(6, 0)},
        R{8, 1, 0, 1, Attr(12, 0), N, N, N, N, 1.0, {3, 4}},
        R{8, 2, 0, 0, Attr(6, 0)},
        R{8, 3, 0, 2, Attr(3, 2), N, N, N, N, N, {0, 0, 1, 1}},
    };
    // Reads the rows into one blob per GID.
    const auto blobs = test::Lies(rows);
    ASSERT_EQ(blobs.size(), 8u);
    for (const auto& [gid, blob] : blobs) {
        SCOPED_TRACE(gid);
        // Turns each blob back into rows under the same GID and reads them again; Hex makes a byte
        // mismatch readable.
        const auto zurueck = test::Lies(test::ZeilenVon(SDOZeilenAusBlob(blob), double(gid)));
        ASSERT_EQ(zurueck.size(), 1u);
        EXPECT_EQ(Hex(zurueck.at(gid)), Hex(blob));
    }
}

// Blobs that do not survive the row form: each is written to rows and read back as the simpler
// blob shown.
TEST(BlobWriterSDOTest, WhatTheRowsDoNotKeep) {
    const struct {
        const char* name;
        std::string blob;
        std::string gelesen;
    } faelle[] = {
        {"Z reads 0.0", b::Polyline({{1, 2, 3}, {4, 5, 6}}), b::Polyline({{1, 2}, {4, 5}})},
        {"a line reads as a two-vertex polyline", b::Line({1, 2, 3}, {4, 5, 6}),
         b::Polyline({{1, 2}, {4, 5}})},
        {"a text point reads as an oriented point", b::TextPoint({1, 2}, 90, {0, 0, 1, 0}, b::I32(2) + "ab"),
         b::OrientedPoint({1, 2}, {0, 1, 0})},
        {"a point reads as an oriented point", b::Point(1, 2, 3), b::OrientedPoint({1, 2}, {1, 0, 0})},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // GID 1 is used for every case, so blobs.at(1) is the blob read back.
        const auto blobs = test::Lies(test::ZeilenVon(SDOZeilenAusBlob(f.blob), 1));
        EXPECT_EQ(Hex(blobs.at(1)), Hex(f.gelesen));
    }
}

// ---- through the server stand-in ----

class SdoTabelle : public ::testing::Test {
protected:
    // Logging starts only after the tables exist, and the log is cleared, so Statements sees only
    // what the writer and loader send.
    void SetUp() override {
        server.Connect();
        Tabellen("PARCELS");
        server.SetLogging(true);
        server.ClearLog();
        writer.SetSession(&server);
        writer.SetLayer("PARCELS");
        loader.SetSession(&server);
        loader.SetLayer("PARCELS");
    }

    // Creates the quoted layer table with GIDs 1 to 3 and a layer_SDOGEOM table with eight X/Y
    // column pairs, one for each vertex a row can hold.
    void Tabellen(const std::string& layer) {
        const std::string l = "\"" + layer + "\"";
        const std::string g = "\"" + layer + "_SDOGEOM\"";
        server.ExecSQL("CREATE TABLE " + l + " (GDO_GID INTEGER)");
        std::string spalten =
            "SDO_GID INTEGER, SDO_ESEQ INTEGER, SDO_SEQ INTEGER, SDO_ETYPE INTEGER, "
            "GDO_ATTRIBUTES INTEGER, GDO_NORMAL1 FLOAT, GDO_NORMAL2 FLOAT, GDO_NORMAL3 FLOAT, "
            "GDO_RADIUS FLOAT, SDO_ORIENTATION FLOAT";
        for (int k = 1; k <= 8; ++k)
            spalten += ", SDO_X" + std::to_string(k) + " FLOAT, SDO_Y" + std::to_string(k) + " FLOAT";
        server.ExecSQL("CREATE TABLE " + g + " (" + spalten + ")");
        for (int gid = 1; gid <= 3; ++gid)
            server.ExecSQL("INSERT INTO " + l + " VALUES (" + std::to_string(gid) + ")");
    }

    // Returns the logged SQL and clears the log, so each call sees only statements sent since the
    // previous one.
    std::vector<std::string> Statements() {
        std::vector<std::string> s;
        for (const dac::LoggedStatement& l : server.Log()) s.push_back(l.sql);
        server.ClearLog();
        return s;
    }

    int64_t Zeilen() {
        dac::Query q(server);
        q.SQL().Add("SELECT COUNT(*) FROM PARCELS_SDOGEOM");
        q.Open();
        return q.Fields(0).AsLargeInt();
    }

    // Reads a feature through the loader and turns the Variant back into bytes.
    std::string Blob(int64_t gid) {
        std::string bytes;
        ole::VariantToBytes(loader.GetItemAsVariant(gid), bytes);
        return bytes;
    }

    server::ServerConnection server;
    TBlobWriterSDO writer;
    TSDOLoaderBlob loader;
};

// Statement for a row without coordinates, such as a boundary or holes header.
const std::string kHeader =
    "Insert into PARCELS_SDOGEOM (SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE,GDO_ATTRIBUTES) VALUES(:1,:2,:3,:4,:5)";
const std::string kPunkt =
    "Insert into PARCELS_SDOGEOM (SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE,GDO_ATTRIBUTES,GDO_NORMAL1,"
    "GDO_NORMAL2,GDO_NORMAL3,SDO_ORIENTATION,SDO_X1,SDO_Y1) VALUES(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)";
const std::string kVertices =
    "Insert into PARCELS_SDOGEOM (SDO_GID,SDO_ESEQ,SDO_SEQ,SDO_ETYPE,GDO_ATTRIBUTES,GDO_NORMAL1,GDO_NORMAL2,"
    "GDO_NORMAL3,GDO_RADIUS,SDO_X1,SDO_Y1,SDO_X2,SDO_Y2,SDO_X3,SDO_Y3,SDO_X4,SDO_Y4,SDO_X5,SDO_Y5,SDO_X6,SDO_"
    "Y6,"
    "SDO_X7,SDO_Y7,SDO_X8,SDO_Y8)VALUES(:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15,:16,:17,:18,:19,:"
    "20,"
    ":21,:22,:23,:24,:25)";
const std::string kDelete = "Delete from PARCELS_SDOGEOM WHERE SDO_GID = :1";

// Each Write starts with a delete of the GID's old rows: the boundary gives one header and one
// vertex row for the exterior, then one for the holes header and one for the hole; the oriented
// point needs a single point row.
TEST_F(SdoTabelle, StatementsOfWritingAndReading) {
    const std::string umring = b::Boundary(b::Polygon({{0, 0}, {9, 0}, {9, 9}, {0, 0}}),
                                           {b::Polygon({{1, 1}, {2, 2}, {2, 1}, {1, 1}})});
    writer.Write(Var(umring), 1);
    writer.Write(Var(b::OrientedPoint({3, 4}, {0, 1, 0})), 2);
    EXPECT_EQ(Statements(),
              (std::vector<std::string>{kDelete, kHeader, kVertices, kHeader, kVertices, kDelete, kPunkt}));
    writer.Write(Var(umring), 1);
    // After the clear, entry 0 is the delete and entry 1 the first header: GID 1, ESEQ 0,
    // attributes 7*65536 = 458752.
    const auto& kopf = server.Log().at(1).params;
    ASSERT_EQ(kopf.size(), 5u);
    EXPECT_EQ(kopf[0].second, "1");
    EXPECT_EQ(kopf[1].second, "0");
    EXPECT_EQ(kopf[4].second, std::to_string(7 * 65536));
    server.ClearLog();

    // One select loads every GID listed in the layer table; the reads that follow come from the
    // cache with no further statements.
    loader.FillCache();
    EXPECT_EQ(Statements(),
              std::vector<std::string>{"Select * from PARCELS_SDOGEOM where SDO_GID in (select GDO_GID "
                                       "from PARCELS) order by SDO_GID, SDO_ESEQ, SDO_SEQ"});
    EXPECT_EQ(Hex(Blob(1)), Hex(umring));
    EXPECT_EQ(Hex(Blob(2)), Hex(b::OrientedPoint({3, 4}, {0, 1, 0})));
    // Only GIDs 1 and 2 have rows; GID 3 is in the layer table but has none.
    EXPECT_EQ(loader.CountGids(), 2);
    EXPECT_EQ(loader.GetGids(1, 2), "1,2");
    EXPECT_TRUE(Statements().empty());
    // A feature without rows is looked for alone, and reads as Null.
    EXPECT_EQ(loader.GetItemAsVariant(3).vt, VT_NULL);
    const std::string einzeln =
        "Select * from PARCELS_SDOGEOM WHERE SDO_GID = :GID order by SDO_GID, SDO_ESEQ, SDO_SEQ";
    EXPECT_EQ(Statements(), std::vector<std::string>{einzeln});

    // An edited feature is read alone again.
    writer.Write(Var(b::Polyline({{0, 0}, {5, 5}})), 1);
    loader.DeleteItem(1);
    server.ClearLog();
    EXPECT_EQ(Hex(Blob(1)), Hex(b::Polyline({{0, 0}, {5, 5}})));
    EXPECT_EQ(Statements(), std::vector<std::string>{einzeln});
    EXPECT_EQ(loader.GetGids(1, 5), "1,2");

    // The filter is placed in parentheses inside the subquery; afterwards only GID 2 is listed.
    loader.SetSQLWhere("GDO_GID > 1");
    loader.FillCache();
    EXPECT_EQ(Statements(),
              std::vector<std::string>{"Select * from PARCELS_SDOGEOM where SDO_GID in (select GDO_GID "
                                       "from PARCELS where (GDO_GID > 1)) order by SDO_GID, SDO_ESEQ, "
                                       "SDO_SEQ"});
    EXPECT_EQ(loader.GetGids(1, 5), "2");

    writer.Write(Var(b::Polyline({{0, 0}, {5, 5}})), 3);
    server.ClearLog();
    // Deleting a GID sends only the delete statement.
    writer.Delete(3);
    EXPECT_EQ(Statements(), std::vector<std::string>{kDelete});
    // Writing Null removes GID 2's rows, which leaves only the single row of GID 1's two-vertex
    // polyline.
    writer.Write(ole::Variant::Null(), 2);
    EXPECT_EQ(Zeilen(), 1);
}

// The quotes wrap the whole name with its space and non-ASCII letter, and the suffix goes inside
// them.
TEST_F(SdoTabelle, LayerNamesAreQuotedPerPart) {
    Tabellen("Flur stücke");
    TBlobWriterSDO w;
    w.SetSession(&server);
    w.SetLayer("Flur stücke");
    server.ClearLog();
    w.Write(Var(b::Point(1, 2)), 1);
    // A point needs two statements: the delete and the point row.
    ASSERT_EQ(server.Log().size(), 2u);
    EXPECT_EQ(server.Log()[0].sql, "Delete from \"Flur stücke_SDOGEOM\" WHERE SDO_GID = :1");
    TSDOLoaderBlob l;
    l.SetSession(&server);
    l.SetLayer("Flur stücke");
    server.ClearLog();
    l.FillCache();
    EXPECT_EQ(server.Log().at(0).sql,
              "Select * from \"Flur stücke_SDOGEOM\" where SDO_GID in (select GDO_GID from "
              "\"Flur stücke\") order by SDO_GID, SDO_ESEQ, SDO_SEQ");
    EXPECT_EQ(l.CountGids(), 1);
}

// Each refused blob must throw before any statement is sent, so the row count stays as it was.
TEST_F(SdoTabelle, RefusedBlobsKeepTheOldRows) {
    writer.Write(Var(b::Polyline({{0, 0}, {5, 5}})), 1);
    const int64_t vorher = Zeilen();
    // A header that counts 65536 members, followed by that many points.
    std::string viele = b::Guid(0xC6) + b::I32(65536);
    for (int i = 0; i < 65536; ++i) viele += b::Member(b::Point(i, 0));
    const struct {
        const char* name;
        std::string blob;
        int64_t gid;
    } faelle[] = {
        {"more than 65535 elements", viele, 1},
        {"X not a number", b::Polyline({{0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}}), 1},
        {"a truncated blob", b::Polyline({{0, 0}, {5, 5}}).substr(0, 40), 1},
        {"a member longer than its collection", b::Guid(0xC6) + b::I32(1) + b::I32(500) + b::Point(1, 2), 1},
        {"a GID beyond 32 bits", b::Point(1, 2), (int64_t{1} << 32) + 1},
        {"a point as a piece of a composite",
         b::CompositePolyline({b::Polyline({{0, 0}, {1, 1}}), b::Point(1, 1)}), 1},
        {"a line as the exterior of a boundary", b::Boundary(b::Polyline({{0, 0}, {1, 1}}), {}), 1},
        {"a point as a hole", b::Boundary(b::Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), {b::Point(1, 1)}), 1},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        server.ClearLog();
        EXPECT_THROW(writer.Write(Var(f.blob), f.gid), Exception);
        EXPECT_TRUE(server.Log().empty());
        EXPECT_EQ(Zeilen(), vorher);
    }
    // A GID of 2^32+1 is refused by Delete too.
    EXPECT_THROW(writer.Delete((int64_t{1} << 32) + 1), Exception);
    EXPECT_EQ(Zeilen(), vorher);
}

// The trigger aborts only rows with ETYPE 1; the collection's delete and the rows inserted before
// the point must be undone as well, which the unchanged count checks.
TEST_F(SdoTabelle, AFailingInsertTakesTheDeleteBackToo) {
    writer.Write(Var(b::Polyline({{0, 0}, {5, 5}})), 1);
    const int64_t vorher = Zeilen();
    server.ExecSQL("CREATE TRIGGER kein_punkt BEFORE INSERT ON PARCELS_SDOGEOM WHEN NEW.SDO_ETYPE = 1 "
                   "BEGIN SELECT RAISE(ABORT, 'no points'); END");
    EXPECT_THROW(writer.Write(Var(b::Collection({b::Polyline({{0, 0}, {1, 1}}), b::Point(1, 2)})), 1),
                 Exception);
    EXPECT_EQ(Zeilen(), vorher);
}

} // namespace
} // namespace qz
