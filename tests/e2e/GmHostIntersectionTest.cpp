// The intersection through `gmhost run`, as the host runs it: the form and its input layer
// dialog filled in by the script, the output written into the GeoPackage that ogr2ogr
// made and checked against GEOS; and the bundled sample.
#include "tests/commands/topology/lauf/GeosVergleich.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/support/SQLiteTestDb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kProgId = "QZGMVevaDevev.QZGMBuildIntersections";

// The input layer dialog for one layer: connection, class, all its fields, OK.
std::string Auswahl(const std::string& klasse) {
    return "form \"Feature Select\"\n  pick cbConnection Daten\n  pick cbFeatureClass " + klasse +
           "\n  click btAlle\n  click btOK\nend\n";
}

// The form: three layers, areas and lines named, Start.
std::string Formular(const std::string& flaechen, const std::string& linien) {
    return "form \"build intersections V 6.13.0\"\n  click btNeu\n  click btNeu\n  click btNeu\n"
           "  pick cbOutConnection Daten\n  text edOutAreaFC " +
           flaechen + "\n  check btLinienErzeugen true\n  text edOutLineFC " + linien +
           "\n  focus cbOutConnection\n  click btStart\nend\n" + Auswahl("parzellen") + Auswahl("zonen") +
           Auswahl("wege");
}

class GmHostIntersectionTest : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        gpkg = files.Dir() + "daten.gpkg";
    }

    void Eingabe(const geosvergleich::Eingabe& e) {
        files.AddLayer(gpkg, "parzellen", geosvergleich::Csv(e.a, "NAME"), "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "zonen", geosvergleich::Csv(e.b, "ZONE"), "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "wege", geosvergleich::Csv(e.w, "WEG"), "EPSG:31256", "-nlt LINESTRING");
    }

    CommandResult Run(const std::string& script) {
        return GmHostRun::Run(
            kProgId, "connection Daten type=QZGDO.GeoPackage location=" + gpkg + " mode=1\n", script);
    }

    static std::size_t Anzahl(const std::string& text, const std::string& teil) {
        std::size_t n = 0;
        for (std::size_t at = text.find(teil); at != std::string::npos; at = text.find(teil, at + 1)) ++n;
        return n;
    }

    GPFolder files;
    std::string gpkg;
};

TEST_F(GmHostIntersectionTest, TheRunsOutputAgreesWithGeos) {
    const geosvergleich::Eingabe e = geosvergleich::Erzeuge(15);
    Eingabe(e);
    const CommandResult r = Run(Formular("flaechen", "linien"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Bearbeitung abgeschlossen"));
    EXPECT_EQ(Anzahl(r.output, "begin work (29)"), Anzahl(r.output, "end work (31)")) << r.output;
    EXPECT_THAT(geosvergleich::Vergleiche(e, gpkg), IsEmpty());
}

TEST_F(GmHostIntersectionTest, TheBundledSampleRuns) {
    const std::string root = QZ_SOURCE_ROOT;
    const CommandResult made = RunCommand("bash " + ShellQuote(root + "/samples/intersection/make-gpkg.sh") +
                                          " " + ShellQuote(gpkg));
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream in(root + "/samples/intersection/workspace.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string from = "location=build/intersection.gpkg";
    text.replace(text.find(from), from.size(), "location=" + gpkg);
    const CommandResult r =
        RunFiles(kProgId, Write("ws.txt", text), root + "/samples/intersection/script.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Bearbeitung abgeschlossen"));
    EXPECT_THAT(r.output, HasSubstr("form build intersections V 6.13.0 -> OK"));
    // Every face of the sample without error and with its parcel or zone.
    SQLite db(gpkg, false);
    EXPECT_EQ(db.Scalar("SELECT count(*) || ' ' || sum(ERROR_CODE <> 0) || ' ' || "
                        "sum(P_parcel_no IS NULL AND zone IS NULL) FROM flaechen"),
              "14 0 1");
}

// A view the data server cannot describe is missing from the layer dialog's class list: the
// transcript names it and SQLite's reason, escaped as `info` shows them, so that a user who
// misses it in the list learns why; the dialog refuses it, the other classes stay listed.
TEST_F(GmHostIntersectionTest, AClassNotServedIsNamedInTheTranscriptWithItsReason) {
    Eingabe(geosvergleich::Erzeuge(3));
    {
        SQLite db(gpkg, false);
        db.Scalar("CREATE VIEW wege_sicht AS SELECT fid, geom, \"fn\x1b[2J\"(fid) AS n FROM wege");
        db.Scalar("INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
                  "VALUES ('wege_sicht', 'features', 'wege_sicht', 31256)");
        db.Scalar(
            "INSERT INTO gpkg_geometry_columns VALUES ('wege_sicht', 'geom', 'LINESTRING', 31256, 0, 0)");
    }
    const CommandResult r = Run("form \"build intersections V 6.13.0\"\n  click btNeu\n  click btNeu\nend\n" +
                                Auswahl("wege_sicht") + Auswahl("wege"));
    EXPECT_THAT(r.output,
                HasSubstr("connection Daten: warning: Klasse \"wege_sicht\" wird nicht angeboten, sie "
                          "ist nicht beschreibbar: no such function: fn\\x1b[2J\n"));
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << r.output;
    EXPECT_THAT(r.output, HasSubstr("'wege_sicht' is no item of 'cbFeatureClass'"));
    EXPECT_EQ(Anzahl(r.output, "connection Daten: warning:"), 1u) << r.output;
}

} // namespace
} // namespace qz::test
