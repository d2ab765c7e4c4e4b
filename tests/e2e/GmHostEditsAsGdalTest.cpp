// Target files other writers made, edited as a user and a client edit them: `gmhost run` of the
// capture-differences command over the bundled sample's pair and a client's edit through the
// registered data server, GDAL reading the result. A generated column takes no value and fails
// no edit, an empty source geometry is inserted empty, a date-time written back unchanged keeps
// its form, and the count of a table renamed behind GDAL's back stays its rows.
#include "tests/e2e/GmHostRun.h"
#include "tests/e2e/support/ClientEdit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

const std::string kSamples = QZ_SAMPLES_DIR "/capturedifferences/";

// Statements GDAL runs on a file with its own functions, as the R-tree triggers need them.
void Gdal(const std::string& file, const std::string& sql) {
    const CommandResult r = RunCommand("ogrinfo -q " + ShellQuote(file) + " -sql " + ShellQuote(sql));
    ASSERT_EQ(r.status, 0) << r.output;
}

void Sqlite(const std::string& file, const std::string& sql) {
    const CommandResult r = RunCommand("sqlite3 " + ShellQuote(file) + " " + ShellQuote(sql));
    ASSERT_EQ(r.status, 0) << r.output;
}

// The class's count triggers as a rename from "alt" leaves them: SQLite moves a trigger to the
// table's new name, but its own name and the name it counts stay the old one.
void Renamed(const std::string& file) {
    Sqlite(file, "DROP TRIGGER trigger_insert_feature_count_parzellen;"
                 "DROP TRIGGER trigger_delete_feature_count_parzellen;"
                 "CREATE TRIGGER trigger_insert_feature_count_alt AFTER INSERT ON parzellen BEGIN UPDATE "
                 "gpkg_ogr_contents SET feature_count = feature_count + 1 WHERE lower(table_name) = "
                 "lower('alt'); END;"
                 "CREATE TRIGGER trigger_delete_feature_count_alt AFTER DELETE ON parzellen BEGIN UPDATE "
                 "gpkg_ogr_contents SET feature_count = feature_count - 1 WHERE lower(table_name) = "
                 "lower('alt'); END;");
}

class GmHostEditsAsGdal : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}));
        std::filesystem::create_directories(Dir());
        for (const char* name : {"quelle", "ziel"}) {
            const CommandResult r = RunCommand(
                "ogr2ogr -f GPKG " + ShellQuote(File(name)) + " " + ShellQuote(kSamples + name + ".csv") +
                " -nln parzellen -oo GEOM_POSSIBLE_NAMES=WKT -oo "
                "KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -a_srs EPSG:31256");
            ASSERT_EQ(r.status, 0) << r.output;
        }
    }

    // The folder the sample's workspace names, below the test's own folder.
    std::string Dir() const { return folder.Dir() + "build/capturedifferences/"; }
    std::string File(const char* name) const { return Dir() + name + ".gpkg"; }

    // The bundled script with its lines changed, as a file.
    std::string Script(const std::vector<std::pair<std::string, std::string>>& changes) const {
        return ChangedCopy(kSamples + "script.txt", changes, folder.Dir() + "script.txt");
    }

    CommandResult Capture(const std::string& script) const {
        return RunCommand("cd " + ShellQuote(folder.Dir()) + " && " + QZ_GMHOST +
                          " run QZGMVevaDevev.QZGMCaptureDifferences --workspace " +
                          ShellQuote(kSamples + "workspace.txt") + " --script " + ShellQuote(script));
    }

    // The target's layer as ogr2ogr reads it, in the order of its numbers.
    std::string Target() const {
        return RunCommand("ogr2ogr -f CSV /vsistdout/ " + ShellQuote(File("ziel")) + " -sql " +
                          ShellQuote("SELECT * FROM parzellen ORDER BY NR") + " -lco GEOMETRY=AS_WKT")
            .output;
    }
    std::string TargetSql(const std::string& sql) const {
        return RunCommand("sqlite3 " + ShellQuote(File("ziel")) + " " + ShellQuote(sql)).output;
    }

    GPFolder folder;
};

// ---- the capture of differences ----

struct CaptureCase {
    const char* name;
    void (*prepare)(const std::string& dir); // changes the files in the sample's folder
    // The script's attribute pair, when not NAME to NAME.
    const char* targetField;
    const char* target; // ogr2ogr's CSV of the target afterwards
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostCaptureAsGdal : public GmHostEditsAsGdal, public ::testing::WithParamInterface<CaptureCase> {};

const CaptureCase kCaptures[] = {
    // The pair's target is a column SQLite computes: its value is not carried, the rest is.
    {"generated_target_field",
     [](const std::string& dir) {
         Sqlite(dir + "ziel.gpkg",
                "ALTER TABLE parzellen ADD COLUMN GROSS TEXT GENERATED ALWAYS AS (upper(NAME)) VIRTUAL");
     },
     "GROSS",
     "WKT,NR,NAME,GROSS\n"
     "\"POLYGON ((0 0,12 0,10 10,0 10,0 0))\",\"1\",Weide,WEIDE\n"
     "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",\"2\",,\n"
     "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",\"3\",Forst,FORST\n"},
    // Parcel 2, inserted, has an empty outline in the source.
    {"empty_source_geometry",
     [](const std::string& dir) {
         Gdal(dir + "quelle.gpkg",
              "UPDATE parzellen SET geom = X'47500011187A0000010300000000000000' WHERE NR = 2");
     },
     nullptr,
     "WKT,NR,NAME\n"
     "\"POLYGON ((0 0,12 0,10 10,0 10,0 0))\",\"1\",Wiese\n"
     "\"POLYGON EMPTY\",\"2\",Acker\n"
     "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",\"3\",Wald\n"},
    {"renamed_target_class", [](const std::string& dir) { Renamed(dir + "ziel.gpkg"); }, nullptr,
     "WKT,NR,NAME\n"
     "\"POLYGON ((0 0,12 0,10 10,0 10,0 0))\",\"1\",Wiese\n"
     "\"POLYGON ((20 0,30 0,30 10,20 10,20 0))\",\"2\",Acker\n"
     "\"POLYGON ((40 0,50 0,50 10,40 10,40 0))\",\"3\",Wald\n"},
};

// The bundled run carries the differences over and ends as it always does; the catalogue's
// count is the target's rows, as GDAL reads it.
TEST_P(GmHostCaptureAsGdal, CarriesTheDifferencesOver) {
    const CaptureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.prepare(Dir()));
    std::vector<std::pair<std::string, std::string>> changes;
    if (c.targetField)
        changes.emplace_back("  pick cbZiel NAME\n", std::string("  pick cbZiel ") + c.targetField + "\n");
    const CommandResult run = Capture(Script(changes));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("message Bearbeitung abgeschlossen! [Meldung] -> OK\n"));
    EXPECT_EQ(Target(), c.target);
    EXPECT_EQ(TargetSql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'parzellen'"), "3\n");
    EXPECT_THAT(RunCommand("ogrinfo -so " + ShellQuote(File("ziel")) + " parzellen").output,
                HasSubstr("Feature Count: 3\n"));
}

INSTANTIATE_TEST_SUITE_P(Targets, GmHostCaptureAsGdal, ::testing::ValuesIn(kCaptures),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- a client's edit ----

// A client gives the generated column a value beside another field: the other is written.
TEST_F(GmHostEditsAsGdal, AClientsValueOfAGeneratedColumnIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(
        Sqlite(File("ziel"),
               "ALTER TABLE parzellen ADD COLUMN GROSS TEXT GENERATED ALWAYS AS (upper(NAME)) VIRTUAL"));
    EXPECT_EQ(ClientEdit(File("ziel"), "parzellen", {{"NR", "1", {{"NAME", "Wiese"}, {"GROSS", "klein"}}}}),
              "");
    EXPECT_EQ(
        ClientEdit(File("ziel"), "parzellen", {{"", "", {{"NR", "7"}, {"NAME", "Au"}, {"GROSS", "x"}}}}), "");
    EXPECT_EQ(ClientValue(File("ziel"), "parzellen", "NR", "1", "GROSS"), "WIESE");
    EXPECT_EQ(TargetSql("SELECT NR, NAME, GROSS FROM parzellen ORDER BY NR"),
              "1|Wiese|WIESE\n3|Forst|FORST\n4|Brache|BRACHE\n7|Au|AU\n");
}

// A date-time stored without a zone, given again as the client read it (alone and beside
// another field), stays as GDAL wrote it.
TEST_F(GmHostEditsAsGdal, ADateTimeGivenBackUnchangedKeepsItsForm) {
    ASSERT_NO_FATAL_FAILURE(Sqlite(File("ziel"), "ALTER TABLE parzellen ADD COLUMN DATUM DATETIME"));
    ASSERT_NO_FATAL_FAILURE(Gdal(File("ziel"), "UPDATE parzellen SET DATUM = '2021-03-04T05:06:07'"));
    const std::string read = ClientValue(File("ziel"), "parzellen", "NR", "1", "DATUM");
    ASSERT_NE(read, "Null");
    EXPECT_EQ(ClientEdit(File("ziel"), "parzellen",
                         {{"NR", "1", {{"DATUM", read}}}, {"NR", "3", {{"NAME", "Wald"}, {"DATUM", read}}}}),
              "");
    EXPECT_EQ(TargetSql("SELECT NR, NAME, DATUM FROM parzellen ORDER BY NR"),
              "1|Weide|2021-03-04T05:06:07\n3|Wald|2021-03-04T05:06:07\n4|Brache|2021-03-04T05:06:07\n");
    EXPECT_THAT(RunCommand("ogrinfo -q " + ShellQuote(File("ziel")) + " parzellen -fid 2").output,
                HasSubstr("DATUM (DateTime) = 2021/03/04 05:06:07\n"));
}

// A client's inserts and deletes into a class renamed behind GDAL's back keep its count.
TEST_F(GmHostEditsAsGdal, AClientsEditsOfARenamedClassKeepItsCount) {
    ASSERT_NO_FATAL_FAILURE(Renamed(File("ziel")));
    EXPECT_EQ(
        ClientEdit(File("ziel"), "parzellen",
                   {{"", "", {{"NR", "7"}, {"NAME", "Au"}}}, {"", "", {{"NR", "8"}, {"NAME", "Ried"}}}}),
        "");
    EXPECT_EQ(TargetSql("SELECT feature_count FROM gpkg_ogr_contents WHERE table_name = 'parzellen'"), "5\n");
    EXPECT_THAT(RunCommand("ogrinfo -so " + ShellQuote(File("ziel")) + " parzellen").output,
                HasSubstr("Feature Count: 5\n"));
}

} // namespace
} // namespace qz::test
