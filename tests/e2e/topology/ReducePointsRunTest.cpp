// Reduce points over GeoPackage files that ogr2ogr wrote, through the host and the data server
// in this process: one table of drawn cases, each read back with GDAL (ogrinfo, SpatiaLite's
// GEOS functions) independently of the code under test.
#include "commands/topology/reducepoints/ReducePointsRun.h"
#include "tests/e2e/topology/TopologyHostFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

// 254 fixed lines ending in (5 0): a use count of 256 there, which 8 bits would wrap to 0.
std::string Strahlen() {
    // Each record joins (5 0) to a point on a circle of radius 3 around it; unlike the case rows,
    // this CSV carries its own header.
    std::string csv = "WKT,nr\n";
    for (int i = 0; i < 254; ++i) {
        // The angle w rises from 0.1 (i = 0) to about 3.088 (i = 253), staying inside 0..pi, so
        // every far end is distinct and lies above the x axis; i = 0 ends near (7.985 0.2995).
        const double w = 0.1 + 3.0 * i / 254.0;
        // std::to_string writes six decimals; the WKT is quoted because it holds a comma, and nr
        // is the loop index.
        csv += "\"LINESTRING(5 0," + std::to_string(5 + 3 * std::cos(w)) + " " +
               std::to_string(3 * std::sin(w)) + ")\"," + std::to_string(i) + "\n";
    }
    return csv;
}

// One drawn case, shared by the count, geometry and failure suites; aggregate initialisation lets
// a case leave out document.
struct ReduceCase {
    const char* name;
    const char* type;  // -nlt of the class to reduce
    std::string rows;  // CSV rows of the class (WKT, nr)
    std::string fixed; // CSV of a fixed-point layer, empty for none
    // Passed as the fourth field of TReduktion: a middle vertex 0.03 off the chord stays under
    // 0.02 and goes under 0.05.
    double maxKnick;
    // What ReduzierePunkteLauf must return, e.g. 3 for the five collinear vertices of
    // CollinearRunLosesItsInnerVertices.
    int32_t removed;
    // Matched as a substring of ogrinfo's output and space-separated like the group_concat, so the
    // two areas of the shared-boundary case give 5 5.
    const char* npoints; // ST_NPoints of every record, in fid order
    int document = 0;    // the document's EPSG system, 0 for none
};

// Lets gtest show the case by its name rather than by its bytes when a check fails.
void PrintTo(const ReduceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReducePointsRunTest : public TopologyHostTest, public ::testing::WithParamInterface<ReduceCase> {
protected:
    // Builds the case's GeoPackage before the connection Daten is opened on it, and sets the
    // document system only when the case names one.
    void SetUp() override {
        TopologyHostTest::SetUp();
        gpkg = files.Dir() + "daten.gpkg";
        const ReduceCase& c = GetParam();
        // rows carry no header, so it is prepended here; fixed already begins with its own, as
        // Strahlen's does; both layers are in EPSG:31256.
        files.AddLayer(gpkg, "klasse", "WKT,nr\n" + c.rows, "EPSG:31256", std::string("-nlt ") + c.type);
        if (!c.fixed.empty()) files.AddLayer(gpkg, "fix", c.fixed, "EPSG:31256");
        ConnectGpkg("Daten", gpkg);
        if (c.document) DocumentSystem(c.document);
    }

    // Reads the file back with ogrinfo opened read-only, so results do not pass through the code
    // under test; checks match its name (Type) = value lines.
    std::string Sql(const std::string& statement) {
        return RunCommand("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) + " " +
                          ShellQuote(gpkg))
            .output;
    }

    std::string gpkg;
};

TEST_P(ReducePointsRunTest, RemovesWhatLiesOnTheChordAndKeepsWhatHoldsTheNeighboursInPlace) {
    const ReduceCase& c = GetParam();
    std::vector<TFixpunktLayer> fixed;
    // The fixed-point layer takes part only in cases that supply one.
    if (!c.fixed.empty()) fixed.push_back({"Daten", "fix", 0.01});
    // Only maxKnick varies between cases; the other fields are the same in every suite of this
    // file.
    TReduktion r{"Daten", "klasse", 0.01, c.maxKnick, false, 0.000001};
    std::vector<std::string> warnings;
    // Warnings arrive through the callback, and a clean run reports none.
    const int32_t removed = ReduzierePunkteLauf(static_cast<gmapi::DGMApplication*>(app.get()), fixed, r,
                                                [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(removed, c.removed);
    EXPECT_TRUE(warnings.empty());
    // The fid-ordered subquery fixes the order of the counts, e.g. 5 5 for the two areas: each
    // closed ring of six points drops (10 5), which lies on the chord from (10 0) to (10 10).
    EXPECT_THAT(
        Sql("SELECT group_concat(ST_NPoints(geom), ' ') AS n FROM (SELECT * FROM klasse ORDER BY fid)"),
        HasSubstr(std::string("n (String) = ") + c.npoints));
}

// Worked counts: the multi-part line drops (5 5) from its second part, 2 + 2 = 4 vertices; the
// triangle's ring of 4 stays whole although (5 0.01) is within 0.02 of its base; the 254-line case
// expects the fixed point at (5 0) still to hold its vertex.
const ReduceCase kCases[] = {
    {"CollinearRunLosesItsInnerVertices", "LINESTRING", "\"LINESTRING(0 0,1 0,2 0,3 0,4 0)\",1\n", "", 0.02,
     3, "2"},
    {"KinkOfThreeCentimetresKeptUnderTwo", "LINESTRING", "\"LINESTRING(0 0,5 0.03,10 0)\",1\n", "", 0.02, 0,
     "3"},
    {"KinkOfThreeCentimetresRemovedUnderFive", "LINESTRING", "\"LINESTRING(0 0,5 0.03,10 0)\",1\n", "", 0.05,
     1, "2"},
    {"FixedPointKept", "LINESTRING", "\"LINESTRING(0 0,5 0,10 0)\",1\n", "WKT,nr\n\"POINT(5 0)\",1\n", 0.02,
     0, "3"},
    {"SharedBoundaryReducedAlikeInBothAreas", "POLYGON",
     "\"POLYGON((0 0,10 0,10 5,10 10,0 10,0 0))\",1\n\"POLYGON((10 0,20 0,20 10,10 10,10 5,10 0))\",2\n", "",
     0.02, 2, "5 5"},
    {"TriangleKeepsAllItsVertices", "POLYGON", "\"POLYGON((0 0,10 0,5 0.01,0 0))\",1\n", "", 0.02, 0, "4"},
    {"MultiPartWrittenWithBothParts", "MULTILINESTRING", "\"MULTILINESTRING((0 0,10 0),(0 5,5 5,10 5))\",1\n",
     "", 0.02, 1, "4"},
    {"FixedPointUnder254FixedLinesNeverWraps", "LINESTRING", "\"LINESTRING(0 0,5 0,10 0)\",1\n", Strahlen(),
     0.02, 0, "3"},
    {"DocumentInAnotherSystem", "LINESTRING",
     "\"LINESTRING(10000.123 340000.456,10005 340000.456,10010 340000.456)\",1\n", "", 0.02, 1, "2", 31287},
};

// Test names come from the case names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, ReducePointsRunTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Reuses the fixture and its setup with its own cases, checking coordinates instead of counts.
class ReducePointsGeometryTest : public ReducePointsRunTest {};

TEST_P(ReducePointsGeometryTest, WhatIsWrittenBackStaysWhereItWas) {
    const ReduceCase& c = GetParam();
    std::vector<TFixpunktLayer> fixed;
    if (!c.fixed.empty()) fixed.push_back({"Daten", "fix", 0.01});
    // The count and any warnings are not checked here.
    ReduzierePunkteLauf(static_cast<gmapi::DGMApplication*>(app.get()), fixed,
                        {"Daten", "klasse", 0.01, c.maxKnick, false, 0.000001}, {});
    // The branches go by name and must match the names given below exactly; any other case falls
    // to the last branch.
    if (std::string(c.name) == "SharedBoundaryReducedAlike") {
        // GEOS finds neither a gap nor an overlap between the two areas.
        EXPECT_THAT(Sql("SELECT ST_Area(ST_Intersection(a.geom, b.geom)) AS o, ST_Area(ST_Union(a.geom, "
                        "b.geom)) AS u "
                        "FROM klasse a, klasse b WHERE a.fid = 1 AND b.fid = 2"),
                    AllOf(HasSubstr("o (Real) = 0"), HasSubstr("u (Real) = 200")));
    } else if (std::string(c.name) == "SnappedOntoAFixedPoint") {
        // The drawn vertex lies 0.005 below the fixed point (5 3.005) and must be written back at
        // the fixed point's y.
        EXPECT_THAT(Sql("SELECT ST_Y(ST_PointN(ST_GeometryN(geom, 1), 2)) AS y FROM klasse"),
                    HasSubstr("y (Real) = 3.005"));
    } else if (std::string(c.name) == "HeightsStayWithTheVerticesLeft") {
        // The three inner vertices go, the end heights 100 and 104.5 stay with their vertices, and
        // ST_Is3D giving 1 shows the Z dimension is kept; %g prints the heights without trailing
        // zeros.
        EXPECT_THAT(Sql("SELECT printf('%g %g %d', ST_Z(ST_StartPoint(geom)), ST_Z(ST_EndPoint(geom)), "
                        "ST_Is3D(geom)) AS z FROM klasse"),
                    HasSubstr("z (String) = 100 104.5 1"));
    } else {
        // Untouched vertices keep their stored coordinates through both transformations.
        const std::string xy = Sql("SELECT printf('%.6f %.6f', ST_X(ST_StartPoint(ST_GeometryN(geom, 1))), "
                                   "ST_Y(ST_StartPoint(ST_GeometryN(geom, 1)))) AS p FROM klasse");
        // The start vertex survives the reduction; the document is in 31287 while the data is in
        // 31256, and six decimals show no drift from the round trip.
        EXPECT_THAT(xy, HasSubstr("p (String) = 10000.123000 340000.456000"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReducePointsGeometryTest,
    ::testing::Values(ReduceCase{"SharedBoundaryReducedAlike", "POLYGON",
                                 "\"POLYGON((0 0,10 0,10 5,10 10,0 10,0 0))\",1\n\"POLYGON((10 0,20 0,20 "
                                 "10,10 10,10 5,10 0))\",2\n",
                                 "", 0.02, 2, "5 5"},
                      ReduceCase{"SnappedOntoAFixedPoint", "LINESTRING", "\"LINESTRING(0 0,5 3,10 0)\",1\n",
                                 "WKT,nr\n\"POINT(5 3.005)\",1\n", 0.02, 0, "3"},
                      ReduceCase{"HeightsStayWithTheVerticesLeft", "LINESTRINGZ",
                                 "\"LINESTRING Z (0 0 100,1 0 101,2 0 102,3 0 103,4 0 104.5)\",1\n", "", 0.02,
                                 3, "2"},
                      ReduceCase{"DocumentInAnotherSystemKeepsUntouchedVertices", "LINESTRING",
                                 "\"LINESTRING(10000.123 340000.456,10005 340000.456,10010 340000.456)\",1\n",
                                 "", 0.02, 1, "2", 31287}),
    [](const auto& param) { return std::string(param.param.name); });

// Same fixture over one case of two lines, each with one collinear middle vertex to remove.
class ReducePointsFailureTest : public ReducePointsRunTest {};

TEST_P(ReducePointsFailureTest, AFailureHalfwayRollsBackEveryFeatureWritten) {
    const std::string before = Sql("SELECT group_concat(ST_AsText(geom), ' | ') AS g FROM klasse");
    // The trigger lets the first insert into GM_MODIFICATIONLOG through and aborts every later one
    // with abgelehnt, so the run fails after it has already written something.
    const CommandResult arm =
        RunCommand("sqlite3 " + ShellQuote(gpkg) + " " +
                   ShellQuote("CREATE TRIGGER stopp BEFORE INSERT ON GM_MODIFICATIONLOG "
                              "WHEN (SELECT COUNT(*) FROM GM_MODIFICATIONLOG) >= 1 "
                              "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
    // Without the trigger in place the rest of the test would prove nothing.
    ASSERT_EQ(arm.status, 0) << arm.output;
    try {
        ReduzierePunkteLauf(static_cast<gmapi::DGMApplication*>(app.get()), {},
                            {"Daten", "klasse", 0.01, 0.02, false, 0.000001}, {});
        // Reached only if no exception came out of the run.
        FAIL() << "the run went through";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("abgelehnt"));
    }
    // Identical geometries and an empty log show that the first write was undone along with the
    // rest.
    EXPECT_EQ(Sql("SELECT group_concat(ST_AsText(geom), ' | ') AS g FROM klasse"), before);
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM GM_MODIFICATIONLOG"), HasSubstr("n (Integer) = 0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReducePointsFailureTest,
                         ::testing::Values(ReduceCase{
                             "SecondUpdateRefused", "LINESTRING",
                             "\"LINESTRING(0 0,1 0,2 0)\",1\n\"LINESTRING(0 5,1 5,2 5)\",2\n", "", 0.02, 2,
                             "2 2"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ReducePointsTextTest, TheMessageCountsTheRemovedPoints) {
    EXPECT_EQ(EntferntText(3), "Es wurden 3 Punkte entfernt!");
}

} // namespace
} // namespace qz::test
