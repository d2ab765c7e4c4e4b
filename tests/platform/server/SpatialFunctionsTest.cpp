// The spatial methods the stand-in evaluates on stored values: how the server's forms are
// read, and that a filter answers exactly the rows GEOS finds in the relation.
#include "platform/server/SpatialFunctions.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "tests/platform/server/RewriteCase.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qz::server {

using dac::Query;
namespace {

using test::RewriteCase;
using test::RewriteName;

// Same case shape as the dialect rewrite, here for ServerSpatialText. A method called on a column
// becomes a qz_st_ function taking the column as its first argument, and geometry:: constructors
// become qz_geometry_fromtext. A comparison with 'TRUE' or 'false' right after the call becomes 1
// or 0.
class SpatialRewrite : public ::testing::TestWithParam<RewriteCase> {};
TEST_P(SpatialRewrite, TouchesOnlyTheSpatialForms) {
    EXPECT_EQ(GetParam().expected, ServerSpatialText(GetParam().sql));
}
// FalseAndBlanks shows the argument text kept as written, blanks included, after the inserted
// comma and blank. NestedCallKeepsItsOwnComparison shows that only the comparison right after a
// rewritten call changes. A number before the dot, a bare Filter column and the geography:: prefix
// stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialRewrite,
    ::testing::Values(
        RewriteCase{"RectangleFilter",
                    "SELECT * FROM T WHERE (\"GEOM\".STIntersects(geometry::STPolyFromText('POLYGON ((0 0,1 "
                    "0,1 1,0 1,0 0))',31256))='TRUE')",
                    "SELECT * FROM T WHERE (qz_st_intersects(\"GEOM\", qz_geometry_fromtext('POLYGON ((0 0,1 "
                    "0,1 1,0 1,0 0))',31256)) = 1)"},
        RewriteCase{"FalseAndBlanks", "x.G.STWithin ( y.H ) = 'false'", "qz_st_within(x.G,  y.H ) = 0"},
        RewriteCase{"TwoTables", "A.\"GEOM\".STTouches(B.\"G\")=1 AND B.\"G\".Filter(A.\"GEOM\")=1",
                    "qz_st_touches(A.\"GEOM\", B.\"G\")=1 AND qz_st_filter(B.\"G\", A.\"GEOM\")=1"},
        RewriteCase{"QuoteInName", "\"a\"\"b\".STEquals(c)", "qz_st_equals(\"a\"\"b\", c)"},
        RewriteCase{"NestedCallKeepsItsOwnComparison",
                    "G.STContains(geometry::STGeomFromText('POINT (1 2)', 0)) = 'TRUE' AND N = 'TRUE'",
                    "qz_st_contains(G, qz_geometry_fromtext('POINT (1 2)', 0)) = 1 AND N = 'TRUE'"},
        RewriteCase{"InLiteral", "SELECT 'G.STIntersects(x)=''TRUE'''",
                    "SELECT 'G.STIntersects(x)=''TRUE'''"},
        RewriteCase{"InQuotedName", "SELECT \"G.STWithin(x)\" FROM T", "SELECT \"G.STWithin(x)\" FROM T"},
        RewriteCase{"InComment", "SELECT 1 -- G.STWithin(x)\n", "SELECT 1 -- G.STWithin(x)\n"},
        RewriteCase{"NoOperand", "SELECT 1 WHERE 2.STWithin(x)=1", "SELECT 1 WHERE 2.STWithin(x)=1"},
        RewriteCase{"ColumnNamedLikeAMethod", "SELECT T.Filter, Filter FROM T",
                    "SELECT T.Filter, Filter FROM T"},
        RewriteCase{"OtherTypePrefix", "SELECT geography::STGeomFromText('POINT (1 2)', 4326)",
                    "SELECT geography::STGeomFromText('POINT (1 2)', 4326)"}),
    RewriteName);

// ---- Evaluation, with a stored form of this test's own: SRID and WKB.

GEOSContextHandle_t Geos() {
    // A function-local static, so GEOS_init_r runs once, on the first call, and every helper in
    // this file shares the handle.
    static GEOSContextHandle_t h = GEOS_init_r();
    return h;
}

// Parses WKT with a reader made and destroyed per call. The caller owns the returned geometry and
// must destroy it with GEOSGeom_destroy_r.
GEOSGeometry* Read(const std::string& wkt) {
    GEOSWKTReader* r = GEOSWKTReader_create_r(Geos());
    GEOSGeometry* g = GEOSWKTReader_read_r(Geos(), r, wkt.c_str());
    GEOSWKTReader_destroy_r(Geos(), r);
    return g;
}

// Builds the value TestReader expects: four bytes of SRID in host byte order followed by the WKB
// GEOS writes. The WKB buffer is released with GEOSFree_r because GEOS allocated it.
std::string Stored(const std::string& wkt, int32_t srid) {
    GEOSGeometry* g = Read(wkt);
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(Geos());
    std::size_t size = 0;
    unsigned char* wkb = GEOSWKBWriter_write_r(Geos(), w, g, &size);
    std::string value(reinterpret_cast<const char*>(&srid), 4);
    value.append(reinterpret_cast<const char*>(wkb), size);
    GEOSFree_r(Geos(), wkb);
    GEOSWKBWriter_destroy_r(Geos(), w);
    GEOSGeom_destroy_r(Geos(), g);
    return value;
}

// Installed as the stored-geometry reader. It splits a value made by Stored back into SRID and
// payload, and refuses anything shorter than the four SRID bytes plus one; the two-byte value
// written later is refused here.
std::string TestReader(std::span<const uint8_t> value, int32_t& srid) {
    if (value.size() < 5) throw Exception("short test value");
    std::memcpy(&srid, value.data(), 4);
    return std::string(reinterpret_cast<const char*>(value.data()) + 4, value.size() - 4);
}

// One table row: the ID stored and the WKT its geometry is made from, which Expected also reads to
// get GEOS's own answer.
struct Row {
    int id;
    const char* wkt;
};

// Points, lines and areas around the square 10..20 x 10..20: inside, across, touching the
// edge, outside but inside its bounding box seen from a diagonal line, far away.
const Row kRows[] = {
    {1, "POINT (15 15)"},
    {2, "POINT (20 15)"},
    {3, "POINT (25 25)"},
    {4, "LINESTRING (0 0, 30 30)"},
    {5, "LINESTRING (0 12, 5 30)"},
    {6, "POLYGON ((12 12, 18 12, 18 18, 12 18, 12 12))"},
    {7, "POLYGON ((18 18, 40 18, 40 40, 18 40, 18 18))"},
    {8, "POLYGON ((50 50, 60 50, 60 60, 50 60, 50 50))"},
    {9, "MULTIPOINT ((100 100), (11 11))"},
    {10, "LINESTRING (0 25, 25 0)"},
};

class SpatialEvaluation : public ::testing::Test {
protected:
    // The reader is installed before any statement runs. It is set outside the connection, so
    // TearDown clears it again to keep it out of other tests.
    void SetUp() override {
        SetStoredGeometryReader(&TestReader);
        server.AttachSchema("dbo");
        server.Connect();
        server.ExecSQL("CREATE TABLE dbo.T (ID INT PRIMARY KEY NOT NULL, GEOM VARBINARY(max))");
        for (const Row& r : kRows) {
            ParamList p;
            p.CreateParam("i").SetAsInteger(r.id);
            // All ten geometries are stored in SRID 31256, the default of Method; row 11 is added
            // with a NULL geometry.
            const std::string value = Stored(r.wkt, 31256);
            p.CreateParam("g").SetAsBytes(value);
            server.ExecSQL("INSERT INTO dbo.T (ID, GEOM) VALUES (:i, :g)", p);
        }
        server.ExecSQL("INSERT INTO dbo.T (ID, GEOM) VALUES (11, NULL)");
    }
    void TearDown() override { SetStoredGeometryReader(nullptr); }

    // Runs SELECT ID with the given condition and collects the IDs into a set, so results compare
    // regardless of row order.
    std::set<int> Ids(const std::string& where) {
        Query q(server);
        q.SQL().Add("SELECT ID FROM dbo.T WHERE " + where);
        q.Open();
        std::set<int> ids;
        for (; !q.Eof(); q.Next()) ids.insert(q.Fields(0).AsInteger());
        return ids;
    }

    // What GEOS says directly.
    static std::set<int> Expected(char (*relation)(GEOSContextHandle_t, const GEOSGeometry*,
                                                   const GEOSGeometry*),
                                  const std::string& filter) {
        // Evaluates the relation with the row's geometry first and the filter second, matching the
        // order of column.Method(argument). Only a result of 1 counts, because GEOS predicates
        // return 2 on error.
        GEOSGeometry* f = Read(filter);
        std::set<int> ids;
        for (const Row& r : kRows) {
            GEOSGeometry* g = Read(r.wkt);
            if (relation(Geos(), g, f) == 1) ids.insert(r.id);
            GEOSGeom_destroy_r(Geos(), g);
        }
        GEOSGeom_destroy_r(Geos(), f);
        return ids;
    }

    ServerConnection server;
};

const std::string kSquare = "POLYGON ((10 10, 20 10, 20 20, 10 20, 10 10))";

// Builds a condition in the server's form; for example, Method("STWithin", kSquare) gives
// [GEOM].STWithin(geometry::STPolyFromText('POLYGON ((10 10, ...))',31256))='TRUE'.
std::string Method(const std::string& method, const std::string& wkt, int srid = 31256) {
    return "[GEOM]." + method + "(geometry::STPolyFromText('" + wkt + "'," + std::to_string(srid) +
           "))='TRUE'";
}

// Each of eight methods must answer the same rows GEOS finds for the square. The fixed sets below
// keep the loop from passing with every method giving one shared answer: the edge point 2 and the
// multipoint 9 intersect the square but are not within it.
TEST_F(SpatialEvaluation, EachMethodAnswersTheRowsGeosFinds) {
    struct Case {
        const char* method;
        char (*relation)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
    };
    const Case cases[] = {
        {"STIntersects", &GEOSIntersects_r}, {"STWithin", &GEOSWithin_r},     {"STContains", &GEOSContains_r},
        {"STCrosses", &GEOSCrosses_r},       {"STDisjoint", &GEOSDisjoint_r}, {"STEquals", &GEOSEquals_r},
        {"STOverlaps", &GEOSOverlaps_r},     {"STTouches", &GEOSTouches_r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(Ids(Method(c.method, kSquare)), Expected(c.relation, kSquare));
    }
    // The cases tell the methods apart.
    EXPECT_EQ(Ids(Method("STIntersects", kSquare)), (std::set<int>{1, 2, 4, 6, 7, 9, 10}));
    EXPECT_EQ(Ids(Method("STWithin", kSquare)), (std::set<int>{1, 6}));
}

TEST_F(SpatialEvaluation, FilterAnswersEveryRowWhoseRectangleMeetsTheSquare) {
    EXPECT_EQ(Ids(Method("Filter", kSquare)), (std::set<int>{1, 2, 4, 6, 7, 9, 10}));
    // A box that no line meets but that lies in the rectangles of three of them.
    const std::string box = "POLYGON ((4 12, 5 12, 5 14, 4 14, 4 12))";
    EXPECT_EQ(Ids(Method("Filter", box)), (std::set<int>{4, 5, 10}));
    EXPECT_TRUE(Ids(Method("STIntersects", box)).empty());
}

TEST_F(SpatialEvaluation, TwoColumnsOfTheSameTableAreCompared) {
    EXPECT_EQ(
        Ids("ID IN (SELECT A.ID FROM dbo.T A, dbo.T B WHERE B.ID = 7 AND A.[GEOM].STIntersects(B.[GEOM])=1)"),
        Expected(&GEOSIntersects_r, kRows[6].wkt));
    EXPECT_EQ(Expected(&GEOSIntersects_r, kRows[6].wkt), (std::set<int>{3, 4, 6, 7}));
    EXPECT_EQ(
        Ids("ID IN (SELECT A.ID FROM dbo.T A, dbo.T B WHERE B.ID = 8 AND A.[GEOM].STDisjoint(B.[GEOM])=1)"),
        (std::set<int>{1, 2, 3, 4, 5, 6, 7, 9, 10}));
}

// A filter in SRID 4326 against values stored in 31256 matches no row, for STDisjoint as well as
// STIntersects, so a mismatch answers neither true nor false. A NULL argument makes the method
// NULL for all 11 rows, the NULL row included.
TEST_F(SpatialEvaluation, OtherSridOrNullGivesNoRow) {
    EXPECT_TRUE(Ids(Method("STIntersects", kSquare, 4326)).empty());
    EXPECT_TRUE(Ids(Method("STDisjoint", kSquare, 4326)).empty());
    EXPECT_EQ(Ids("[GEOM].STIntersects(NULL) IS NULL").size(), 11u);
}

// Invalid WKT fails with a message naming both the problem and the constructor used in the
// statement. A negative SRID, a plain string where a geometry is expected, and a stored value the
// reader refuses also throw.
TEST_F(SpatialEvaluation, BadArgumentsFailNamingTheStatement) {
    const std::string bad = Method("STIntersects", "POLYGON ((1 2, 3");
    try {
        Ids(bad);
        FAIL() << "invalid text accepted";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("well-known text"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("STPolyFromText"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Ids(Method("STIntersects", kSquare, -1)), Exception);
    EXPECT_THROW(Ids("[GEOM].STIntersects('POINT (1 1)')=1"), Exception);
    // A value the reader does not take.
    server.ExecSQL("UPDATE dbo.T SET GEOM = X'0102' WHERE ID = 11");
    // Row 11 now holds two bytes, which TestReader refuses, and the whole query fails instead of
    // skipping that row.
    EXPECT_THROW(Ids(Method("STIntersects", kSquare)), Exception);
}

// A stored value that begins as a value made from text would otherwise go straight to
// GEOS, whose WKB reader bounds no nesting: a few hundred kilobytes of nested collections
// overflow its stack. Such a value is a stored value like any other, for its reader to judge.
TEST_F(SpatialEvaluation, AStoredValueCannotPassAsOneMadeFromText) {
    // The value begins with the mark carried by values made from text, followed by 100000 repeats
    // of a 9-byte chunk, about 900 kilobytes. Written through a parameter, it is a stored value,
    // and the query must fail with cannot be read instead of trusting the mark.
    std::string nested("QZWKB\0\0\0\0", 9);
    for (int i = 0; i < 100000; ++i) nested += std::string("\x01\x07\0\0\0\x01\0\0\0", 9);
    ParamList p;
    p.CreateParam("g").SetAsBytes(nested);
    server.ExecSQL("UPDATE dbo.T SET GEOM = :g WHERE ID = 11", p);
    try {
        Ids(Method("STIntersects", kSquare));
        FAIL() << "a stored value was taken as one made from text";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be read"), std::string::npos) << e.what();
    }
    // Made from text in the statement itself, the mark is believed.
    server.ExecSQL("UPDATE dbo.T SET GEOM = NULL WHERE ID = 11");
    // The filter argument is made from text in the statement, so once row 11 is NULL again the
    // query returns the usual seven rows of the square.
    EXPECT_EQ(Ids(Method("STIntersects", kSquare)), (std::set<int>{1, 2, 4, 6, 7, 9, 10}));
}

// With the reader removed, even well-formed stored values are refused with a message containing no
// reader; TearDown clearing it again does no harm.
TEST_F(SpatialEvaluation, WithoutAReaderStoredValuesAreRefused) {
    SetStoredGeometryReader(nullptr);
    try {
        Ids(Method("STIntersects", kSquare));
        FAIL() << "stored value read without a reader";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no reader"), std::string::npos) << e.what();
    }
}

// Logging is switched on before the query; the last log entry must be the statement in the
// server's method form as sent, not the rewritten qz_ functions.
TEST_F(SpatialEvaluation, TheStatementLogKeepsTheServersForm) {
    server.SetLogging(true);
    Ids(Method("STWithin", kSquare));
    ASSERT_FALSE(server.Log().empty());
    EXPECT_EQ(server.Log().back().sql, "SELECT ID FROM dbo.T WHERE " + Method("STWithin", kSquare));
}

} // namespace
} // namespace qz::server
