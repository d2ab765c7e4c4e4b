// The topology commands through `gmhost run` under a workspace that gives the document a
// coordinate system of its own (`coordsystem`): reduce points and the intersection on a class
// stored in EPSG:31256 while the document shows EPSG:31287, and a layer whose system the host
// cannot transform from. The files are written by ogr2ogr and read back with GDAL.
#include "tests/e2e/topology/GmHostTopologyRun.h"

#include <gmock/gmock.h>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(GmHostTopologyRun, ReducePointsKeepsTheUntouchedVerticesOfA31256ClassUnderA31287Document) {
    // A straight run whose middle vertex goes, and a bent line that keeps all three.
    files.AddLayer(gpkg, "klasse",
                   "WKT,nr\n\"LINESTRING(10000.123 340000.456,10005 340000.456,10010.789 340000.456)\",1\n"
                   "\"LINESTRING(10100.321 340100.654,10105.5 340110.5,10110.7 340100.987)\",2\n",
                   "EPSG:31256", "-nlt LINESTRING");
    const CommandResult r = Run("QZGMVevaDevev.QZGMReducePoints", "EPSG:31287",
                                "form \"Reduce Points V 8.0.22\"\n  pick cbConnection Daten\n"
                                "  pick cbFeature klasse\n  answer \"Es wurden 1 Punkte entfernt!\" OK\n"
                                "  click btStart\nend\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Es wurden 1 Punkte entfernt!"));
    EXPECT_THAT(
        Sql("SELECT group_concat(ST_NPoints(geom), ' ') AS n FROM (SELECT * FROM klasse ORDER BY fid)"),
        HasSubstr("n (String) = 2 3"));
    // Every vertex left is where it was stored, within a micrometre, after the way into the
    // document's system and back.
    const auto within = [&](int fid, int vertex, double x, double y) {
        return Sql("SELECT abs(ST_X(ST_PointN(geom, " + std::to_string(vertex) + ")) - (" +
                   std::to_string(x) + ")) < 1e-6 AND abs(ST_Y(ST_PointN(geom, " + std::to_string(vertex) +
                   ")) - (" + std::to_string(y) +
                   ")) < 1e-6 AS ok FROM klasse WHERE fid = " + std::to_string(fid));
    };
    EXPECT_THAT(within(1, 1, 10000.123, 340000.456), HasSubstr("ok (Integer) = 1"));
    EXPECT_THAT(within(1, 2, 10010.789, 340000.456), HasSubstr("ok (Integer) = 1"));
    EXPECT_THAT(within(2, 1, 10100.321, 340100.654), HasSubstr("ok (Integer) = 1"));
    EXPECT_THAT(within(2, 2, 10105.5, 340110.5), HasSubstr("ok (Integer) = 1"));
    EXPECT_THAT(within(2, 3, 10110.7, 340100.987), HasSubstr("ok (Integer) = 1"));
}

class GmHostIntersectionSystemTest : public GmHostTopologyRun {
protected:
    // Two parcels side by side and a zone over their common border, in `zonenSystem`.
    void Eingabe(const std::string& zonenSystem) {
        files.AddLayer(gpkg, "parzellen",
                       "WKT,NAME\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a1\n"
                       "\"POLYGON((10 0,20 0,20 10,10 10,10 0))\",a2\n",
                       "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "zonen", "WKT,ZONE\n\"POLYGON((5 -5,15 -5,15 5,5 5,5 -5))\",z1\n", zonenSystem,
                       "-nlt POLYGON");
    }

    static std::string Formular(const std::string& vorStart = {}) {
        return "form \"build intersections V 6.13.0\"\n  click btNeu\n  click btNeu\n"
               "  pick cbOutConnection Daten\n  text edOutAreaFC flaechen\n  focus cbOutConnection\n" +
               vorStart + "  click btStart\nend\n" + Auswahl("parzellen") + Auswahl("zonen");
    }
};

TEST_F(GmHostIntersectionSystemTest, FacesAreMeasuredInTheDocumentsSystemAndStoredInTheFieldsSystem) {
    Eingabe("EPSG:31256");
    const CommandResult r = Run(kIntersection, "EPSG:31287", Formular());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Bearbeitung abgeschlossen"));
    // The stored faces are those of the input; AREA, measured in the document's Lambert
    // system, differs from the stored area by the projections' scale.
    EXPECT_THAT(
        Sql("SELECT group_concat(f, ' ') AS faces FROM (SELECT coalesce(NAME, '-') || coalesce(ZONE, "
            "'-') || printf(':%.4f:%d', ST_Area(GEOMETRY), abs(AREA - ST_Area(GEOMETRY)) > 1e-4) AS f "
            "FROM flaechen ORDER BY f)"),
        HasSubstr("faces (String) = -z1:50.0000:1 a1-:75.0000:1 a1z1:25.0000:1 a2-:75.0000:1 "
                  "a2z1:25.0000:1"));
}

TEST_F(GmHostIntersectionSystemTest, ALayerInASystemWithoutTransformationIsLoadedAsStoredAfterTheWarning) {
    // A Mercator of its own, which GDAL stores under an srs_id no register knows.
    Eingabe(ShellQuote("+proj=tmerc +lat_0=0 +lon_0=16.33 +k=1 +x_0=0 +y_0=-5000000 +ellps=bessel +units=m "
                       "+no_defs"));
    const CommandResult r = Run(kIntersection, "EPSG:31287", Formular("  answer Warning OK\n"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Fehlerhaftes Koordinatensystem!"));
    EXPECT_THAT(r.output, HasSubstr("Die Daten werden ohne Transformation geladen! [Warning] -> OK"));
    EXPECT_THAT(r.output, HasSubstr("Bearbeitung abgeschlossen"));
    // The parcels moved into the document's system, the zone kept its numbers: no overlap.
    EXPECT_THAT(Sql("SELECT count(*) AS n FROM flaechen WHERE NAME IS NOT NULL AND ZONE IS NOT NULL"),
                HasSubstr("n (Integer) = 0"));
}

TEST_F(GmHostIntersectionSystemTest, AWorkspaceSystemPROJDoesNotKnowStopsTheRunNamingTheLine) {
    Eingabe("EPSG:31256");
    const CommandResult r = Run(kIntersection, "EPSG:999999", Formular());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("ws.txt:1: "));
    EXPECT_THAT(r.output, Not(HasSubstr("build intersections")));
}

} // namespace
} // namespace qz::test
