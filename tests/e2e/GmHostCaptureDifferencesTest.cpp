// `gmhost run` of the capture-differences command over two GeoPackages that ogr2ogr writes
// from the bundled sample's CSV files: the bundled script as the README runs it, the target
// read back by ogr2ogr; a second run over the same pair, with the key a plain column or the
// file's integer key, which changes nothing; a geometry no program can read, replaced in the
// target and named in the source; and a run a trigger refuses halfway, which leaves both
// files as they were and the work calls balanced.
#include "tests/e2e/GmHostRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

const std::string kSamples = QZ_SAMPLES_DIR "/capturedifferences/";
// The target once the sample's differences are carried over: parcels 1 and 3 renamed, parcel
// 1's outline changed, parcel 2 inserted and parcel 4 deleted.
const char* const kCarriedOver = "WKT,NR,NAME\n"
                                 "\"POLYGON ((0 0,12 0,10 10,0 10,0 0))\",\"1\",Wiese\n"
                                 "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",\"2\",Acker\n"
                                 "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",\"3\",Wald\n";

class GmHostCaptureDifferences : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        ASSERT_NO_FATAL_FAILURE(Write(""));
    }

    // Both files from the sample's CSV, ogr2ogr's options `more` added.
    void Write(const std::string& more) const {
        std::filesystem::create_directories(Dir());
        for (const char* name : {"quelle", "ziel"}) {
            std::filesystem::remove(Dir() + name + ".gpkg");
            const CommandResult r = RunCommand("ogr2ogr -f GPKG " + ShellQuote(Dir() + name + ".gpkg") + " " +
                                               ShellQuote(kSamples + name + ".csv") +
                                               " -nln parzellen -oo GEOM_POSSIBLE_NAMES=WKT -oo "
                                               "KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES "
                                               "-a_srs EPSG:31256 " +
                                               more);
            ASSERT_EQ(r.status, 0) << r.output;
        }
    }

    // The bundled script with its lines changed (each `from` must be there), as a file.
    std::string Script(const std::vector<std::pair<std::string, std::string>>& changes) const {
        return ChangedCopy(kSamples + "script.txt", changes, folder.Dir() + "script.txt");
    }

    // Every byte of a table's rows as SQLite holds them, in the order of their row ids.
    std::string Rows(const char* name, const std::string& table) const {
        const CommandResult r =
            RunCommand("sqlite3 -cmd '.mode quote' " + ShellQuote(Dir() + name + ".gpkg") + " " +
                       ShellQuote("SELECT * FROM " + table + " ORDER BY rowid"));
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    // The target's rows, its catalogue rows and R-tree, and both modification-log tables (which
    // the data server makes when it first opens the file).
    std::string Target(bool withLog = true) const {
        std::string all;
        for (const char* table : {"parzellen", "gpkg_contents", "gpkg_ogr_contents", "rtree_parzellen_geom"})
            all += std::string(table) + ":\n" + Rows("ziel", table);
        if (withLog)
            for (const char* table : {"GM_MODIFIEDTABLES", "GM_MODIFICATIONLOG"})
                all += std::string(table) + ":\n" + Rows("ziel", table);
        return all;
    }

    // Record 3's stored geometry cut short in one file: no program reads it whole.
    void Break(const char* name) const {
        const CommandResult r = RunCommand(
            "sqlite3 " + ShellQuote(Dir() + name + ".gpkg") + " " +
            ShellQuote(
                "DROP TRIGGER rtree_parzellen_geom_update1; DROP TRIGGER rtree_parzellen_geom_update2; "
                "DROP TRIGGER rtree_parzellen_geom_update3; DROP TRIGGER rtree_parzellen_geom_update4; "
                "UPDATE parzellen SET geom = substr(geom, 1, 60) WHERE NR = 3;"));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // The folder the sample's workspace names, below the test's own folder.
    std::string Dir() const { return folder.Dir() + "build/capturedifferences/"; }

    // The run of the bundled script, or of another one.
    CommandResult Run(const std::string& script = kSamples + "script.txt") const {
        return RunCommand("cd " + ShellQuote(folder.Dir()) + " && " + QZ_GMHOST +
                          " run QZGMVevaDevev.QZGMCaptureDifferences --workspace " +
                          ShellQuote(kSamples + "workspace.txt") + " --script " + ShellQuote(script));
    }

    // A layer as ogr2ogr reads it; NR named, also where it is the file's key.
    std::string Dump(const char* name) const {
        return RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(Dir() + name + ".gpkg") + " -sql " +
                          ShellQuote("SELECT NR AS \"NR\", * FROM parzellen ORDER BY NR") +
                          " -lco GEOMETRY=AS_WKT")
            .output;
    }

    GPFolder folder;
};

TEST_F(GmHostCaptureDifferences, TheBundledSampleCarriesTheDifferencesOver) {
    const CommandResult run = Run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Dump("ziel"), kCarriedOver);
}

// The record inserted keeps the source's key also where the key is the file's integer key
// (ogr2ogr's FID=NR), so that a second run over the pair finds every key and changes no byte
// of the target, its catalogue or its modification log.
struct KeyCase {
    const char* name;
    const char* ogrOptions;
};

class GmHostCaptureDifferencesKeys : public GmHostCaptureDifferences,
                                     public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GmHostCaptureDifferencesKeys, ASecondRunChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Write(GetParam().ogrOptions));
    // The log kept, so that a second run would show in it.
    const std::string script = Script(
        {{"  check cbDelete true\n", "  check cbDelete true\n  check cbDisableModificationLog false\n"}});
    const CommandResult first = Run(script);
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Dump("ziel"), kCarriedOver);
    const std::string target = Target();
    EXPECT_THAT(target, HasSubstr("GM_MODIFICATIONLOG:\n1,")) << target;
    const CommandResult second = Run(script);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_THAT(second.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Target(), target);
}

INSTANTIATE_TEST_SUITE_P(Keys, GmHostCaptureDifferencesKeys,
                         ::testing::Values(KeyCase{"PlainColumn", ""}, KeyCase{"FileKey", "-lco FID=NR"}),
                         [](const ::testing::TestParamInfo<KeyCase>& param) { return param.param.name; });

// A target geometry no program can read is replaced by the source's; the bundled run goes on.
TEST_F(GmHostCaptureDifferences, ABrokenTargetGeometryIsReplacedFromTheSource) {
    ASSERT_NO_FATAL_FAILURE(Break("ziel"));
    const CommandResult run = Run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Dump("ziel"), kCarriedOver);
}

// A source geometry no program can read ends the run, naming the class and the record's key;
// the target stays as it was.
TEST_F(GmHostCaptureDifferences, ABrokenSourceGeometryIsNamed) {
    ASSERT_NO_FATAL_FAILURE(Break("quelle"));
    const std::string ziel = Target(false);
    const CommandResult run =
        Run(Script({{"answer Meldung OK", "answer \"Fehler bei der Differenzübernahme\" OK"}}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("Die Geometrie des Datensatzes 3 der Quellklasse \"parzellen\": "
                          "WKB-Geometrie ist unvollständig [Fehler bei der Differenzübernahme] -> OK\n"));
    EXPECT_EQ(Target(false), ziel);
    EXPECT_EQ(Rows("ziel", "GM_MODIFICATIONLOG"), "");
}

TEST_F(GmHostCaptureDifferences, ARefusedUpdateLeavesBothFilesAsTheyWere) {
    const CommandResult trigger =
        RunCommand("sqlite3 " + ShellQuote(Dir() + "ziel.gpkg") + " " +
                   ShellQuote("CREATE TRIGGER sperre BEFORE UPDATE ON parzellen WHEN NEW.NR = 3 "
                              "BEGIN SELECT RAISE(ABORT, 'Parzelle 3 ist gesperrt'); END;"));
    ASSERT_EQ(trigger.status, 0) << trigger.output;
    const std::string ziel = Dump("ziel"), quelle = Dump("quelle");
    // The bundled script, its box answered under the error's caption.
    const CommandResult run =
        Run(Script({{"answer Meldung OK", "answer \"Fehler bei der Differenzübernahme\" OK"}}));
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
