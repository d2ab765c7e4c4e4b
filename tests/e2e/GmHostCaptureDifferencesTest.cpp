// `gmhost run` of the capture-differences command over two GeoPackages that ogr2ogr writes
// from the bundled sample's CSV files: the bundled script as the README runs it, the target
// read back by ogr2ogr; and a run a trigger refuses halfway, which leaves both files as they
// were and the work calls balanced.
#include "tests/e2e/GmHostRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

const std::string kSamples = QZ_SAMPLES_DIR "/capturedifferences/";

class GmHostCaptureDifferences : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        std::filesystem::create_directories(Dir());
        for (const char* name : {"quelle", "ziel"}) {
            const CommandResult r = RunCommand("ogr2ogr -f GPKG " + ShellQuote(Dir() + name + ".gpkg") + " " +
                                               ShellQuote(kSamples + name + ".csv") +
                                               " -nln parzellen -oo GEOM_POSSIBLE_NAMES=WKT -oo "
                                               "KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES "
                                               "-a_srs EPSG:31256");
            ASSERT_EQ(r.status, 0) << r.output;
        }
    }

    // The folder the sample's workspace names, below the test's own folder.
    std::string Dir() const { return folder.Dir() + "build/capturedifferences/"; }

    // The run of the bundled script, or of another one.
    CommandResult Run(const std::string& script = kSamples + "script.txt") const {
        return RunCommand("cd " + ShellQuote(folder.Dir()) + " && " + QZ_GMHOST +
                          " run QZGMVevaDevev.QZGMCaptureDifferences --workspace " +
                          ShellQuote(kSamples + "workspace.txt") + " --script " + ShellQuote(script));
    }

    std::string Dump(const char* name) const {
        return RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(Dir() + name + ".gpkg") + " -sql " +
                          ShellQuote("SELECT * FROM parzellen ORDER BY NR") + " -lco GEOMETRY=AS_WKT")
            .output;
    }

    GPFolder folder;
};

TEST_F(GmHostCaptureDifferences, TheBundledSampleCarriesTheDifferencesOver) {
    const CommandResult run = Run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Dump("ziel"), "WKT,NR,NAME\n"
                            "\"POLYGON ((0 0,12 0,10 10,0 10,0 0))\",\"1\",Wiese\n"
                            "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",\"2\",Acker\n"
                            "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",\"3\",Wald\n");
}

TEST_F(GmHostCaptureDifferences, ARefusedUpdateLeavesBothFilesAsTheyWere) {
    const CommandResult trigger =
        RunCommand("sqlite3 " + ShellQuote(Dir() + "ziel.gpkg") + " " +
                   ShellQuote("CREATE TRIGGER sperre BEFORE UPDATE ON parzellen WHEN NEW.NR = 3 "
                              "BEGIN SELECT RAISE(ABORT, 'Parzelle 3 ist gesperrt'); END;"));
    ASSERT_EQ(trigger.status, 0) << trigger.output;
    const std::string ziel = Dump("ziel"), quelle = Dump("quelle");
    // The bundled script, its box answered under the error's caption.
    std::string script = ReadBytes(kSamples + "script.txt");
    const std::string answer = "answer Meldung OK";
    ASSERT_NE(script.find(answer), std::string::npos);
    script.replace(script.find(answer), answer.size(), "answer \"Fehler bei der Differenzübernahme\" OK");
    std::ofstream(folder.Dir() + "script.txt") << script;
    const CommandResult run = Run(folder.Dir() + "script.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Parzelle 3 ist gesperrt"));
    EXPECT_THAT(run.output, HasSubstr("[Fehler bei der Differenzübernahme] -> OK\n"));
    EXPECT_EQ(Dump("ziel"), ziel);
    EXPECT_EQ(Dump("quelle"), quelle);
    // The work calls around the form stay paired.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = run.output.find(what); p != std::string::npos; p = run.output.find(what, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("begin work (29)"), 1u);
    EXPECT_EQ(count("end work (31)"), 1u);
}

} // namespace
} // namespace qz::test
