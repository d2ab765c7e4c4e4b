// Build lines over GeoPackage files that ogr2ogr wrote, through the host and the data server in
// this process; what was written is read back with GDAL's own tools (ogrinfo), independent of
// the code under test.
#include "commands/topology/buildlines/BuildLinesRun.h"
#include "platform/gmapi/Pipes.h"
#include "tests/e2e/topology/TopologyHostFixture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for build-lines runs: SetUp writes a source file with five line and area layers and a
// target file with one point layer, connects them as "Quelle" and "Ziel", and keeps the source
// connection for QueryOn. Run collects warnings for the call it makes, and Sql reads results back
// through ogrinfo.
class BuildLinesRunTest : public TopologyHostTest {
protected:
    void SetUp() override {
        TopologyHostTest::SetUp();
        // Both files sit in the fixture's folder; each AddLayer call adds a layer in EPSG:31256
        // from CSV text whose WKT column holds the geometry.
        quelle = files.Dir() + "quelle.gpkg";
        ziel = files.Dir() + "ziel.gpkg";
        // An area 10 x 10 and a line crossing it from south to north.
        files.AddLayer(quelle, "flaechen", "WKT,nr\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",1\n", "EPSG:31256",
                       "-nlt POLYGON");
        files.AddLayer(quelle, "wege", "WKT,nr\n\"LINESTRING(5 -5,5 15)\",1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        // Two lines of one layer that cross at (5 5), so that a layer that is not cut at its own
        // crossings still gives two records.
        files.AddLayer(quelle, "kreuz", "WKT,nr\n\"LINESTRING(0 5,10 5)\",1\n\"LINESTRING(5 0,5 10)\",2\n",
                       "EPSG:31256", "-nlt LINESTRING");
        files.AddLayer(quelle, "zwei", "WKT,nr\n\"LINESTRING(0 0,30 0)\",1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        // The same line with a middle vertex at x 15, so the copy cases can show where copies stop
        // along a line with three vertices.
        files.AddLayer(quelle, "drei", "WKT,nr\n\"LINESTRING(0 0,15 0,30 0)\",1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        // The target already holds "vorhanden", so a class name that differs from it only in
        // letter case can be checked, and gpkg_contents starts with one row.
        files.AddLayer(ziel, "vorhanden", "WKT,nr\n\"POINT(1 1)\",1\n", "EPSG:31256", "-nlt POINT");
        // Only the source connection is kept, since QueryOn makes its pipe from it; the target is
        // reached by its name "Ziel".
        quelleConnection = ConnectGpkg("Quelle", quelle);
        ConnectGpkg("Ziel", ziel);
    }

    // The first output line of an SQL statement that ogrinfo runs on the output file.
    std::string Sql(const std::string& statement) {
        // -ro opens the file read-only and the SQLite dialect provides the spatial SQL functions;
        // the matchers look in the whole output for lines of the form "name (Type) = value".
        const CommandResult r = RunCommand("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) +
                                           " " + ShellQuote(ziel));
        return r.output;
    }

    // Builds a query over `table` of the source connection, taken from an originating pipe's
    // output recordset, names it and appends it to the document's "Queries" folder, so a layer can
    // then be given as {"Queries", name}. It uses ASSERT, so a failure ends only this helper, not
    // the test.
    void QueryOn(const std::string& table, const std::string& name) {
        ole::ComPtr<IDispatch> pipe;
        ASSERT_EQ(quelleConnection->raw_CreateOriginatingPipe(pipe.out()), S_OK);
        auto p = pipe.As<gmapi::OriginatingPipe>();
        ASSERT_EQ(p->put_Table(ole::Bstr(table).get()), S_OK);
        ole::ComPtr<gdo::GRecordset> rs;
        ASSERT_EQ(p->get_OutputRecordset(rs.out()), S_OK);
        ole::ComPtr<IDispatch> made;
        ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), made.out()), S_OK);
        auto query = made.As<gmapi::_DGMQuery>();
        ASSERT_EQ(query->put_Name(ole::Bstr(name).get()), S_OK);
        doc->QueryFolders().Add("Queries")->Queries().Append(query);
    }

    // The warnings are cleared first, so after each call they hold only what that run reported;
    // the returned string is the name of the class that was made.
    std::string Run(const std::vector<TLinienLayer>& layers, TLinienZiel out) {
        warnings.clear();
        return BildeLinien(static_cast<gmapi::DGMApplication*>(app.get()), layers, out,
                           [this](const std::string& w) { warnings.push_back(w); });
    }

    std::string quelle, ziel;
    ole::ComPtr<host::TGMConnection> quelleConnection;
    std::vector<std::string> warnings;
};

// The area's boundary (40) plus the path (20) gives the expected total length of 60.
TEST_F(BuildLinesRunTest, AreaAndQueryLayersGiveTheLinesGeosNodingGivesInAValidClass) {
    QueryOn("wege", "Wege");
    const std::string name =
        Run({{"Quelle", "flaechen", 0.01, false, 1, 0.0}, {"Queries", "Wege", 0.01, false, 1, 0.0}},
            {"Ziel", "linien", true, true});
    EXPECT_EQ(name, "linien");
    EXPECT_TRUE(warnings.empty());
    // The square is cut where the path crosses it (two lines), the path at both crossings (three).
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n, SUM(ST_Length(GEOMETRY)) AS l FROM linien"),
                AllOf(HasSubstr("n (Integer) = 5"), HasSubstr("l (Real) = 60")));
    // The same from GEOS, noding and merging the inputs as they are stored.
    const CommandResult geos = RunCommand(
        "ogrinfo -ro -q -dialect SQLite -sql " +
        ShellQuote("SELECT ST_NumGeometries(ST_LineMerge(ST_Node(ST_Collect(g)))) AS n, "
                   "ST_Length(ST_LineMerge(ST_Node(ST_Collect(g)))) AS l FROM "
                   "(SELECT ST_Boundary(geom) AS g FROM flaechen UNION ALL SELECT geom FROM wege)") +
        " " + ShellQuote(quelle));
    EXPECT_THAT(geos.output, AllOf(HasSubstr("n (Integer) = 5"), HasSubstr("l (Real) = 60")));

    const CommandResult info = RunCommand("ogrinfo -ro -so " + ShellQuote(ziel) + " linien");
    EXPECT_THAT(info.output, HasSubstr("FID Column = ID"));
    EXPECT_THAT(info.output, HasSubstr("Geometry Column = GEOMETRY"));
    EXPECT_THAT(info.output, AnyOf(HasSubstr("Multi Line String"), HasSubstr("Line String")));
    EXPECT_THAT(info.output, HasSubstr("VERBINDUNG: String"));
    EXPECT_THAT(info.output, HasSubstr("OBJEKTKLASSE: String"));
    // In ID order the lines cut from the area come first and the path's pieces last: ID 1 comes
    // from flaechen and ID 5 from the query.
    EXPECT_THAT(Sql("SELECT group_concat(ID || ':' || VERBINDUNG || ':' || OBJEKTKLASSE, ' ') AS r FROM "
                    "(SELECT * FROM linien ORDER BY ID)"),
                AllOf(HasSubstr("1:Quelle:flaechen"), HasSubstr("5:Queries:Wege")));
    // Every line that SQLite's checks print for the output file must read "ok".
    EXPECT_THAT(SQLiteChecks(ziel), ::testing::MatchesRegex("(ok\n)+"));
}

// The two crossing lines stay two records, and with the last two target flags false the output has
// no VERBINDUNG or OBJEKTKLASSE column.
TEST_F(BuildLinesRunTest, OneLayerAloneIsNotCutAtItsOwnCrossings) {
    Run({{"Quelle", "kreuz", 0.01, false, 1, 0.0}}, {"Ziel", "kreuz_linien", false, false});
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM kreuz_linien"), HasSubstr("n (Integer) = 2"));
    const CommandResult info = RunCommand("ogrinfo -ro -so " + ShellQuote(ziel) + " kreuz_linien");
    EXPECT_THAT(info.output, Not(HasSubstr("VERBINDUNG")));
    EXPECT_THAT(info.output, Not(HasSubstr("OBJEKTKLASSE")));
}

// One copy case: the layer is run with copies on, with anzahl and offset passed as given, and
// startsX lists the start x coordinates the test expects.
struct CopyCase {
    const char* name;
    const char* layer;
    int32_t anzahl;
    double offset;
    const char* startsX; // the first x of every record, in ID order
};

// Lets gtest print a case by its name alone.
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

class BuildLinesCopyTest : public BuildLinesRunTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(BuildLinesCopyTest, CopiesStartFurtherAlongAndStopBeforeTheSecondLastVertex) {
    const CopyCase& c = GetParam();
    Run({{"Quelle", c.layer, 0.01, true, c.anzahl, c.offset}}, {"Ziel", "kopien", false, true});
    EXPECT_THAT(Sql("SELECT group_concat(ST_X(ST_StartPoint(ST_GeometryN(GEOMETRY, 1))), ' ') AS x FROM "
                    "(SELECT * FROM kopien ORDER BY ID)"),
                HasSubstr(std::string("x (String) = ") + c.startsX));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildLinesCopyTest,
                         ::testing::Values(CopyCase{"StraightThirtyByTen", "zwei", 2, 10.0, "0.0 10.0 20.0"},
                                           CopyCase{"ThreeVerticesFifteenByTen", "drei", 2, 10.0, "0.0 10.0"},
                                           CopyCase{"NoCopiesWithAnzahlZero", "zwei", 0, 10.0, "0.0"}),
                         [](const auto& param) { return std::string(param.param.name); });

// "VORHANDEN" matches the existing "vorhanden" apart from case, so the run must throw
// cFeatureClassVorhanden and leave gpkg_contents at its single row.
TEST_F(BuildLinesRunTest, ANameTakenInAnyLetterCaseIsRefusedBeforeAnythingIsLoaded) {
    try {
        Run({{"Quelle", "flaechen", 0.01, false, 1, 0.0}}, {"Ziel", "VORHANDEN", false, true});
        FAIL() << "the run went ahead";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), cFeatureClassVorhanden);
    }
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM gpkg_contents"), HasSubstr("n (Integer) = 1"));
}

// A failure while writing takes the class back with its records, as the transaction they were
// made in is rolled back; once the cause is gone the same run in the same session goes through.
TEST_F(BuildLinesRunTest, AFailureWhileWritingLeavesNoClassAndTheRunCanBeRepeated) {
    // The file refuses the third change logged: the third record written.
    const CommandResult arm =
        RunCommand("sqlite3 " + ShellQuote(ziel) + " " +
                   ShellQuote("CREATE TRIGGER stopp BEFORE INSERT ON GM_MODIFICATIONLOG "
                              "WHEN (SELECT COUNT(*) FROM GM_MODIFICATIONLOG) >= 2 "
                              "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
    ASSERT_EQ(arm.status, 0) << arm.output;
    // With the area and the path together, these layers give the five lines of the first test, so
    // the third write hits the trigger.
    const std::vector<TLinienLayer> layers = {{"Quelle", "flaechen", 0.01, false, 1, 0.0},
                                              {"Quelle", "wege", 0.01, false, 1, 0.0}};
    try {
        Run(layers, {"Ziel", "linien", false, true});
        FAIL() << "the run went through";
    } catch (const Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr("abgelehnt"));
        EXPECT_THAT(e.Message(), HasSubstr("Die Objektklasse linien wurde nicht angelegt."));
    }
    // The table, its gpkg_contents row and every log row are all gone, which shows that the class
    // and its records were rolled back together.
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'linien'"),
                HasSubstr("n (Integer) = 0"));
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM gpkg_contents WHERE table_name = 'linien'"),
                HasSubstr("n (Integer) = 0"));
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM GM_MODIFICATIONLOG"), HasSubstr("n (Integer) = 0"));

    // Once the trigger is dropped, the same layers run again in the same session must make
    // "linien" with all five records.
    const CommandResult disarm =
        RunCommand("sqlite3 " + ShellQuote(ziel) + " " + ShellQuote("DROP TRIGGER stopp;"));
    ASSERT_EQ(disarm.status, 0) << disarm.output;
    EXPECT_EQ(Run(layers, {"Ziel", "linien", false, true}), "linien");
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM linien"), HasSubstr("n (Integer) = 5"));
}

} // namespace
} // namespace qz::test
