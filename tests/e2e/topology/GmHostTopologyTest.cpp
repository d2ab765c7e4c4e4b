// The bundled build-lines sample through the command-line host (gmhost run, its script filling
// in the forms) over a GeoPackage that ogr2ogr writes from the sample's text; the result read
// back with GDAL and compared with GEOS's noding of the same input (through SpatiaLite).
#include "tests/e2e/topology/GmHostTopologyRun.h"
#include "tests/e2e/topology/KillAtEachSync.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

// The bundled sample: its own workspace over a file of its name, not the workspace that Run of
// GmHostTopologyRun writes.
class GmHostTopologyTest : public GmHostTopologyRun {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GmHostTopologyRun::SetUp());
        gpkg = files.Dir() + "buildlines.gpkg";
        const std::string samples = std::string(QZ_SAMPLES_DIR) + "/buildlines/";
        files.AddLayer(gpkg, "flaechen", ReadFile(samples + "flaechen.csv"), "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "wege", ReadFile(samples + "wege.csv"), "EPSG:31256", "-nlt LINESTRING");
        std::string ws = ReadFile(samples + "workspace.txt");
        const std::string location = "location=build/buildlines.gpkg";
        ASSERT_NE(ws.find(location), std::string::npos);
        ws.replace(ws.find(location), location.size(), "location=" + gpkg);
        std::ofstream(files.Dir() + "ws.txt") << ws;
    }

    CommandResult Run(const char* command, const char* script) {
        return RunFiles(command, files.Dir() + "ws.txt",
                        std::string(QZ_SAMPLES_DIR) + "/buildlines/" + script);
    }
};

TEST_F(GmHostTopologyTest, BuildLinesSampleGivesTheLinesGeosNodesOutOfTheSameInput) {
    const std::string geos =
        Sql("SELECT ST_NumGeometries(m) AS n, printf('%.9f', ST_Length(m)) AS l FROM (SELECT "
            "ST_LineMerge(ST_Node(ST_Collect(g))) AS m FROM (SELECT ST_Boundary(geom) AS g FROM flaechen "
            "UNION ALL SELECT geom FROM wege))");
    const CommandResult r = Run("QZGMVevaDevev.QZGMBuildLines", "script.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Linien erzeugen V 5.2"));
    const std::string ours =
        Sql("SELECT COUNT(*) AS n, printf('%.9f', SUM(ST_Length(GEOMETRY))) AS l FROM linien");
    const auto value = [](const std::string& text, const char* key) {
        const std::size_t at = text.find(key);
        return at == std::string::npos ? std::string("<none>") : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(value(ours, "n ("), value(geos, "n (")) << ours << geos;
    EXPECT_EQ(value(ours, "l ("), value(geos, "l (")) << ours << geos;
    const CommandResult info = RunCommand("ogrinfo -ro -so " + ShellQuote(gpkg) + " linien");
    EXPECT_THAT(info.output, HasSubstr("FID Column = ID"));
    EXPECT_THAT(info.output, HasSubstr("Geometry Column = GEOMETRY"));
    EXPECT_THAT(info.output, HasSubstr("Multi Line String"));
    EXPECT_THAT(info.output, HasSubstr("VERBINDUNG: String"));
    EXPECT_THAT(info.output, HasSubstr("OBJEKTKLASSE: String"));
}

TEST_F(GmHostTopologyTest, ReducePointsSampleRemovesTheInnerVerticesOfTheStraightPath) {
    const CommandResult r = Run("QZGMVevaDevev.QZGMReducePoints", "reduce.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Es wurden 3 Punkte entfernt!"));
    EXPECT_THAT(Sql("SELECT group_concat(ST_NPoints(geom), ' ') AS n FROM (SELECT * FROM wege ORDER BY fid)"),
                HasSubstr("n (String) = 2 2"));
}

TEST_F(GmHostTopologyTest, BuildLinesRefusedHalfwayLeavesNoClassAndTheFilesAsTheyWere) {
    // GDAL's counting trigger of the new class updates its row in gpkg_ogr_contents on every
    // insert; refusing the second update aborts the second record.
    const CommandResult arm = RunCommand(
        "sqlite3 " + ShellQuote(gpkg) + " " +
        ShellQuote("CREATE TRIGGER abbruch BEFORE UPDATE OF feature_count ON gpkg_ogr_contents WHEN "
                   "NEW.table_name = 'linien' AND NEW.feature_count >= 2 "
                   "BEGIN SELECT RAISE(ABORT, 'Satz abgewiesen'); END;"));
    ASSERT_EQ(arm.status, 0) << arm.output;
    const auto dump = [&] {
        std::string out;
        for (const char* klasse : {"flaechen", "wege"})
            out += RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(gpkg) + " " + klasse +
                              " -lco GEOMETRY=AS_WKT")
                       .output;
        return out;
    };
    const std::string before = dump();
    // The sample's script; the error box (the standard one, without caption, so answered by
    // its text) confirmed, then the form, which stays open after a failure, closed.
    const std::string kMeldung =
        "Satz abgewiesen in statement: INSERT INTO \"\"linien\"\" (\"\"ID\"\", "
        "\"\"VERBINDUNG\"\", \"\"OBJEKTKLASSE\"\", \"\"GEOMETRY\"\") VALUES (:p1, :p2, :p3, "
        ":p4)\rDie Objektklasse linien wurde nicht angelegt.";
    std::string script = ReadFile(std::string(QZ_SAMPLES_DIR) + "/buildlines/script.txt");
    const std::string start = "  click btStart\n";
    ASSERT_NE(script.find(start), std::string::npos);
    script.replace(script.find(start), start.size(),
                   "  answer \"" + kMeldung + "\" OK\n" + start + "  click btClose\n");
    std::ofstream(files.Dir() + "script.txt") << script;
    const CommandResult r = RunCommand(
        std::string(QZ_GMHOST) + " run QZGMVevaDevev.QZGMBuildLines --workspace " +
        ShellQuote(files.Dir() + "ws.txt") + " --script " + ShellQuote(files.Dir() + "script.txt"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Satz abgewiesen"));
    EXPECT_THAT(r.output, HasSubstr("Die Objektklasse linien wurde nicht angelegt. [] -> OK"));
    EXPECT_THAT(r.output, HasSubstr("form Linien erzeugen V 5.2 -> Cancel"));
    EXPECT_THAT(Sql("SELECT COUNT(*) AS n FROM gpkg_contents WHERE table_name = 'linien'"),
                HasSubstr("n (Integer) = 0"));
    EXPECT_EQ(dump(), before);
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = r.output.find(what); p != std::string::npos; p = r.output.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("begin work (29)"), count("end work (31)")) << r.output;
}

// Killed at any commit of the output file (the class and its records are one), the run leaves
// no class "linien" or the whole one, and the same run afterwards goes through: a class left
// empty by an earlier run would have it refused ("FeatureClass bereits vorhanden!").
TEST_F(GmHostTopologyTest, BuildLinesKilledAtAnyCommitLeavesNoClassOrTheWholeOne) {
    const auto sqlite = [&](const std::string& sql) {
        return RunCommand("sqlite3 " + ShellQuote(gpkg) + " " + ShellQuote(sql)).output;
    };
    std::string whole;
    const auto check = [&](bool afterKill) {
        const std::string tables = sqlite("SELECT count(*) FROM sqlite_master WHERE name = 'linien'");
        const std::string listed = sqlite("SELECT count(*) FROM gpkg_contents WHERE table_name = 'linien'");
        EXPECT_EQ(tables, listed) << "table and catalogue disagree";
        if (afterKill && tables == "0\n") return;
        ASSERT_EQ(tables, "1\n");
        const std::string rows = sqlite("SELECT count(*) FROM linien");
        if (whole.empty()) whole = rows;
        EXPECT_NE(rows, "0\n") << "an empty class";
        EXPECT_EQ(rows, whole);
    };
    KillAtEachSync({QZ_GMHOST, "run", "QZGMVevaDevev.QZGMBuildLines", "--workspace", files.Dir() + "ws.txt",
                    "--script", std::string(QZ_SAMPLES_DIR) + "/buildlines/script.txt"},
                   gpkg, check);
}

// An Oracle store as output, with the temporal product's transaction editing off (the class is
// made inside the transaction) and on (the store refuses schema changes inside one: the class
// is made before it). The stand-in store that oracle-store makes has no GeoMedia feature
// metadata, so the run fails right after the class is made: either way no class is left.
TEST_F(GmHostTopologyTest, BuildLinesIntoAnOracleStoreThatFailsLeavesNoClass) {
    const std::string servers = files.Dir() + "servers";
    ::setenv("QZ_SERVER_DIR", servers.c_str(), 1);
    for (const char* transactionEdit : {"False", "True"}) {
        SCOPED_TRACE(std::string("cOV_TRANSACTIONEDIT ") + transactionEdit);
        std::filesystem::remove_all(servers);
        // The setting, the input and (once the store is there) the Oracle connection.
        const auto workspace = [&](const char* setting, bool ziel) {
            std::ofstream ws(files.Dir() + "ora.txt");
            ws << "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_TRANSACTIONEDIT " << setting << "\n"
               << "connection Kataster type=QZGDO.GeoPackage location=" << gpkg << "\n";
            if (ziel) ws << "connection Ziel type=QZGDO.OracleO location=ora connect=DEMO/demo@ora mode=1\n";
            return files.Dir() + "ora.txt";
        };
        // The store is copied with transaction editing off, which it needs for its records.
        std::ofstream(files.Dir() + "close.txt") << "form \"Linien erzeugen V 5.2\"\n  click btClose\nend\n";
        ASSERT_EQ(
            RunFiles("QZGMVevaDevev.QZGMBuildLines", workspace("False", false), files.Dir() + "close.txt")
                .status,
            0);
        const CommandResult store = RunGmHost("oracle-store " + ShellQuote(gpkg) + " ora --srid 31256");
        ASSERT_EQ(store.status, 0) << store.output;
        std::ofstream(files.Dir() + "ora_script.txt")
            << "form \"Linien erzeugen V 5.2\"\n  click btNeu\n  pick cbOutConnection Ziel\n"
               "  type edOutFeature linien\n  click btStart\n  click btClose\nend\n"
               "form frmSelectFeature\n  pick cbConnection Kataster\n  pick cbFeature flaechen\n  click "
               "btOK\nend\n";
        const CommandResult r = RunFiles("QZGMVevaDevev.QZGMBuildLines", workspace(transactionEdit, true),
                                         files.Dir() + "ora_script.txt");
        EXPECT_THAT(r.output, HasSubstr("no INGRFeatures table"));
        const CommandResult tables =
            RunCommand("sqlite3 " + ShellQuote(servers + "/ora/ORACLE.sqlite.DEMO") + " " +
                       ShellQuote("SELECT count(*) FROM sqlite_master WHERE name = 'LINIEN'"));
        EXPECT_EQ(tables.output, "0\n") << "the class is left:\n" << r.output;
    }
    ::unsetenv("QZ_SERVER_DIR");
}

} // namespace
} // namespace qz::test
