// The intersection through `gmhost run` when the output database refuses a record halfway: a
// trigger on GDAL's feature counts aborts the Nth insert into one output class. The run must
// end with its message, close the form, leave no output class (they were made in the
// transaction the failure rolled back) and the input as it was, switch modification logging
// on again and pair the host's work calls. Killed at any commit of the file, the run leaves
// no output class or both whole, and the next run goes through.
#include "tests/e2e/topology/GmHostTopologyRun.h"
#include "tests/e2e/topology/KillAtEachSync.h"

#include <gmock/gmock.h>

#include <fstream>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

struct Abbruch {
    const char* name;
    const char* klasse; // the output class whose insert is refused
    int satz;           // the number of the refused insert
};

void PrintTo(const Abbruch& a, std::ostream* os) {
    *os << a.name;
}

class GmHostIntersectionFailureTest : public GmHostTopologyRun,
                                      public ::testing::WithParamInterface<Abbruch> {
protected:
    void SetUp() override {
        GmHostTopologyRun::SetUp();
        files.AddLayer(gpkg, "parzellen",
                       "WKT,NAME\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a1\n"
                       "\"POLYGON((10 0,20 0,20 10,10 10,10 0))\",a2\n",
                       "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "zonen", "WKT,ZONE\n\"POLYGON((5 -5,15 -5,15 5,5 5,5 -5))\",z1\n", "EPSG:31256",
                       "-nlt POLYGON");
        files.AddLayer(gpkg, "wege", "WKT,WEG\n\"LINESTRING(-5 8,25 8)\",w1\n", "EPSG:31256",
                       "-nlt LINESTRING");
        // Not part of the run: the user's edit after it shows whether logging is on again.
        files.AddLayer(gpkg, "notiz", "WKT,TEXT\n\"POINT(50 50)\",alt\n", "EPSG:31256", "-nlt POINT");
    }

    // Every input class as GDAL reads it.
    std::string Eingaben() {
        std::string out;
        for (const char* klasse : {"parzellen", "zonen", "wege"})
            out += RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(gpkg) + " " + klasse +
                              " -lco GEOMETRY=AS_WKT")
                       .output;
        return out;
    }

    static std::size_t Anzahl(const std::string& text, const std::string& teil) {
        std::size_t n = 0;
        for (std::size_t at = text.find(teil); at != std::string::npos; at = text.find(teil, at + 1)) ++n;
        return n;
    }
};

TEST_P(GmHostIntersectionFailureTest, LeavesNoOutputTheInputAsItWasAndTheHostReady) {
    const Abbruch& a = GetParam();
    // GDAL's counting trigger of each new class updates its row in gpkg_ogr_contents on every
    // insert; refusing that update aborts the insert itself.
    const CommandResult arm = RunCommand(
        "sqlite3 " + ShellQuote(gpkg) + " " +
        ShellQuote("CREATE TRIGGER abbruch BEFORE UPDATE OF feature_count ON gpkg_ogr_contents WHEN "
                   "NEW.table_name = '" +
                   std::string(a.klasse) + "' AND NEW.feature_count >= " + std::to_string(a.satz) +
                   " BEGIN SELECT RAISE(ABORT, 'Satz abgewiesen'); END;"));
    ASSERT_EQ(arm.status, 0) << arm.output;
    const std::string vorher = Eingaben();

    const CommandResult r =
        Run(kIntersection, "",
            "form \"build intersections V 6.13.0\"\n  click btNeu\n  click btNeu\n  click btNeu\n"
            "  pick cbOutConnection Daten\n  text edOutAreaFC flaechen\n  check btLinienErzeugen true\n"
            "  text edOutLineFC linien\n  focus cbOutConnection\n  answer Information OK\n  click "
            "btStart\nend\n" +
                Auswahl("parzellen") + Auswahl("zonen") + Auswahl("wege") +
                "edit Daten notiz key=fid 1 TEXT=neu\n");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Satz abgewiesen"));
    EXPECT_THAT(r.output,
                HasSubstr("Die Objektklassen wurden nicht angelegt: flaechen, linien [Information] -> OK"));
    EXPECT_THAT(r.output, HasSubstr("Bearbeitung abgebrochen"));
    EXPECT_THAT(r.output, HasSubstr("form build intersections V 6.13.0 ->"));
    EXPECT_EQ(Anzahl(r.output, "begin work (29)"), Anzahl(r.output, "end work (31)")) << r.output;
    EXPECT_THAT(Sql("SELECT count(*) AS n FROM gpkg_contents WHERE table_name IN ('flaechen', 'linien')"),
                HasSubstr("n (Integer) = 0"));
    EXPECT_EQ(Eingaben(), vorher);
    // The edit after the run is logged: logging is on again.
    EXPECT_THAT(Sql("SELECT count(*) AS n FROM GM_MODIFICATIONLOG"), HasSubstr("n (Integer) = 1"));
}

using GmHostIntersectionKillTest = GmHostIntersectionFailureTest;

TEST_F(GmHostIntersectionKillTest, KilledAtAnyCommitLeavesNoOutputClassOrBothWhole) {
    const std::string ws = files.Dir() + "ws.txt", script = files.Dir() + "script.txt";
    std::ofstream(ws) << "connection Daten type=QZGDO.GeoPackage location=" << gpkg << " mode=1\n";
    std::ofstream(script)
        << "form \"build intersections V 6.13.0\"\n  click btNeu\n  click btNeu\n  click btNeu\n"
           "  pick cbOutConnection Daten\n  text edOutAreaFC flaechen\n  check btLinienErzeugen "
           "true\n  text edOutLineFC linien\n  focus cbOutConnection\n  click btStart\nend\n" +
               Auswahl("parzellen") + Auswahl("zonen") + Auswahl("wege");
    const auto sqlite = [&](const std::string& sql) {
        return RunCommand("sqlite3 " + ShellQuote(gpkg) + " " + ShellQuote(sql)).output;
    };
    std::string whole;
    const auto check = [&](bool afterKill) {
        const std::string tables =
            sqlite("SELECT count(*) FROM sqlite_master WHERE name IN ('flaechen', 'linien')");
        const std::string listed =
            sqlite("SELECT count(*) FROM gpkg_contents WHERE table_name IN ('flaechen', 'linien')");
        EXPECT_EQ(tables, listed) << "tables and catalogue disagree";
        if (afterKill && tables == "0\n") return;
        ASSERT_EQ(tables, "2\n");
        const std::string rows =
            sqlite("SELECT (SELECT count(*) FROM flaechen) || ' ' || (SELECT count(*) FROM linien)");
        if (whole.empty()) whole = rows;
        EXPECT_FALSE(rows.starts_with("0 ") || rows.ends_with(" 0\n")) << "an empty class: " << rows;
        EXPECT_EQ(rows, whole);
    };
    KillAtEachSync({QZ_GMHOST, "run", kIntersection, "--workspace", ws, "--script", script}, gpkg, check);
}

INSTANTIATE_TEST_SUITE_P(Faelle, GmHostIntersectionFailureTest,
                         ::testing::Values(Abbruch{"DritteFlaeche", "flaechen", 3},
                                           Abbruch{"ZweiteLinie", "linien", 2}),
                         [](const ::testing::TestParamInfo<Abbruch>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace qz::test
