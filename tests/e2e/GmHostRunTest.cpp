// `gmhost run` as a user runs it: the fake data server and the test command library
// registered into a fresh registry, a workspace and a script written to files, the transcript
// and the exit code read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "tests/e2e/GmHostRun.h"

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class GmHostRunTest : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZ_FAKE_GDO, QZE2E_COMMANDS}));
    }
};

const char* kWorkspace = "connection Kataster type=QZGDO.SQLServer location=kataster "
                         "connect=\"srv@amt@ge/heim@kat@dbo@@\"\n"
                         "connection Zu type=QZGDO.SQLServer location=kataster?zu status=0\n"
                         "connection Acc type=Access.GDatabase location=parcel\n"
                         "mapwindow\n"
                         "legend Kataster PARZELLE\n"
                         "select Kataster PARZELLE key=ID 2\n"
                         "query Parzellen Kataster PARZELLE folder=Queries folder=Nord\n"
                         "query Parzellen Kataster GRENZE folder=Queries folder=Sued\n"
                         "setting SOFTWARE\\QZE2E\\Probe Queries \"Sued\\Parzellen;Parzellen\"\n"
                         "setting SOFTWARE\\QZE2E\\Probe Reconnect True\n";

TEST_F(GmHostRunTest, ProbeRunPrintsTheTranscriptOfWhatTheRoutinesReturn) {
    const CommandResult run = Run("QZE2ECommands.Probe", kWorkspace,
                                  "edit Kataster PARZELLE key=ID 3 KG=09999\n"
                                  "select Kataster PARZELLE key=ID 1\n"
                                  "activate QZE2ECommands.Topology\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "run QZE2ECommands.Probe\n"
              "> Initialize\n"
              "> CanEnable: True\n"
              "> Activate\n"
              "status: connections: Kataster, Acc, Queries\n"
              "status: connection Kataster: data server yes, user amt, password given, host srv, "
              "schema dbo, database kat\n"
              "status: connection Zu: data server yes, user , password empty, host , schema , database \n"
              "status: connection Acc: data server no, user , password empty, host , schema , database \n"
              "status: queries: Nord\\Parzellen, Sued\\Parzellen\n"
              "status: query Sued\\Parzellen: found\n"
              "status: query Parzellen: missing\n"
              "status: uncommited: no changes\n"
              "status: lade Metadaten für Kataster...\n"
              "connection Kataster: disconnect (33)\n"
              "connection Kataster: connect (32)\n"
              "connection Kataster: reload metadata (36)\n"
              "status cleared\n"
              "run command 40059 (46)\n"
              "document refresh (29)\n"
              "status: reconnect failures: \n"
              "status cleared\n"
              "edit Kataster PARZELLE ID 3: KG\n"
              "select set: cleared\n"
              "select PARZELLE: 1 item(s)\n"
              "run QZE2ECommands.Topology\n"
              "> Initialize\n"
              "> CanEnable: True\n"
              "> Activate\n"
              "status: topology activated\n"
              "> Terminate\n"
              "> Terminate\n"
              "select set: 1\n"
              "  GeometryObject PARZELLE ID=1\n"
              "query folders:\n"
              "  Queries\n"
              "    Nord\n"
              "      Parzellen (PARZELLE)\n"
              "    Sued\n"
              "      Parzellen (GRENZE)\n");
}

TEST_F(GmHostRunTest, AConnectionThatDoesNotReopenIsNamedAndTheOthersAreReloaded) {
    const CommandResult run = Run(
        "QZE2ECommands.Probe",
        "connection A type=QZGDO.SQLServer location=kataster?a\n"
        "connection B type=QZGDO.OracleO location=kataster?reopen=fail connect=\"amt/geheim@h@S\" status=2 "
        "description=\"Beschreibung B\"\n"
        "connection C type=QZGDO.SQLServer location=kataster?c\n"
        "setting SOFTWARE\\QZE2E\\Probe Reconnect True\n");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string failure =
        "connection B does not open: Verbindung zu kataster?reopen=fail fehlgeschlagen";
    EXPECT_THAT(run.output, HasSubstr("status: lade Metadaten für A...\n"
                                      "connection A: disconnect (33)\n"
                                      "connection A: connect (32)\n"
                                      "connection A: reload metadata (36)\n"
                                      "status: lade Metadaten für Beschreibung B...\n"
                                      "connection B: disconnect (33)\n"
                                      "connection B: connect (32) failed: " +
                                      failure +
                                      "\n"
                                      // one failing connection leaves the next one reloaded
                                      "status: lade Metadaten für C...\n"
                                      "connection C: disconnect (33)\n"
                                      "connection C: connect (32)\n"
                                      "connection C: reload metadata (36)\n"
                                      "status cleared\n"
                                      "run command 40059 (46)\n"
                                      "document refresh (29)\n"
                                      "status: reconnect failures: B: " +
                                      failure + "\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("geheim")));
}

TEST_F(GmHostRunTest, TheBundledSampleRunsAsTheReadmeShows) {
    const std::string samples = QZ_SAMPLES_DIR "/gmhost/";
    const CommandResult run = RunGmHost("run QZE2ECommands.Probe --workspace " + samples +
                                        "workspace.txt --script " + samples + "script.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("status: query Sued\\Parzellen: found\n"));
    EXPECT_THAT(run.output, HasSubstr("select set: 1\n  GeometryObject PARZELLE ID=1\n"));
}

TEST_F(GmHostRunTest, PastTheWaitLimitAWaitEndsThroughTheCommandsErrorPath) {
    const CommandResult run =
        Run("QZE2ECommands.Waiter", "connection Kataster type=QZGDO.SQLServer location=kataster\n", {},
            "--wait-limit 0.2");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("begin work (29)\noutside: Callback.SetState(0)\nidle (30) x"));
    EXPECT_THAT(run.output,
                HasSubstr("the host stopped waiting (wait limit of 0.2 s reached)\n"
                          "end work (31)\n"
                          "> Activate failed: E_UNEXPECTED (0x8000FFFF)\n"
                          "  description: the host stopped waiting (wait limit of 0.2 s reached)\n"
                          "  source: QZE2ECommands.Waiter\n"
                          "> Terminate\n"));
}

TEST_F(GmHostRunTest, TheOutsideApplicationAnswersFromTheWorkspace) {
    CommandResult run = Run("QZE2ECommands.Waiter", "outside callback 2 after=3\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("outside: Callback.GetState() -> 2 after 3 polls\nstatus: callback state 2\n"));

    run = Run("QZE2ECommands.Waiter", "outside missing\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(
        run.output,
        HasSubstr("> Activate failed: E_UNEXPECTED (0x8000FFFF)\n  description: OLE-Fehler 80040154\n"));
}

TEST_F(GmHostRunTest, AMessageBoxTakesTheAnswerGivenForItsTextAndNoneEndsTheRun) {
    CommandResult run = Run("QZE2ECommands.Map", "nodocument\n", "answer \"Karte neu zeichnen?\" No\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("status: map not drawn\n"));
    EXPECT_THAT(run.output, HasSubstr("message Karte neu zeichnen? [Confirm] -> No\n"));

    // The box went on with its default button, so the run says it found no answer.
    for (const std::string script : {"", "answer \"Daten speichern?\" No\n"}) {
        run = Run("QZE2ECommands.Map", "nodocument\n", script);
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_THAT(run.output, HasSubstr("dialog without answer: Karte neu zeichnen? [Confirm]\n"));
    }
}

struct RefusedRun {
    const char* name;
    std::string args;
    std::string workspace;
    int exitCode;
    std::string shown;
};

void PrintTo(const RefusedRun& r, std::ostream* os) {
    *os << r.name;
}

class GmHostRefusedRunTest : public GmHostRunTest, public ::testing::WithParamInterface<RefusedRun> {};

TEST_P(GmHostRefusedRunTest, SaysWhyWithItsExitCode) {
    const RefusedRun& r = GetParam();
    std::string args = r.args;
    if (!r.workspace.empty()) args += " --workspace " + Write("ws.txt", r.workspace);
    const CommandResult run = RunGmHost(args);
    EXPECT_EQ(run.status, r.exitCode) << run.output;
    EXPECT_THAT(run.output, HasSubstr(r.shown));
    EXPECT_THAT(run.output, Not(HasSubstr("geheim")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GmHostRefusedRunTest,
    ::testing::Values(
        RefusedRun{"NoProgId", "run", "", 2, "gmhost: which command to run (its ProgID)"},
        RefusedRun{"NoWorkspace", "run QZE2ECommands.Probe", "", 2, "gmhost: --workspace is required"},
        RefusedRun{"BadWaitLimit", "run QZE2ECommands.Probe --wait-limit -1", "", 2,
                   "gmhost: --wait-limit takes seconds from 0 to 86400, not '-1'"},
        RefusedRun{"UnknownOption", "run QZE2ECommands.Probe --verbose", "", 2,
                   "gmhost: unknown option --verbose"},
        RefusedRun{"MissingWorkspaceFile", "run QZE2ECommands.Probe --workspace /nonexistent/ws.txt", "", 2,
                   "gmhost: /nonexistent/ws.txt: cannot be read"},
        RefusedRun{"WorkspaceFault", "run QZE2ECommands.Probe",
                   "connection K type=QZGDO.SQLServer\nmapwindo\n", 2,
                   "ws.txt:2: unknown directive 'mapwindo'"},
        RefusedRun{"ConnectionDoesNotOpen", "run QZE2ECommands.Probe",
                   "connection K type=QZGDO.SQLServer location=kataster?open=fail connect=\"s@u@geheim@d\"\n",
                   1,
                   "ws.txt:1: connection K does not open: Verbindung zu kataster?open=fail fehlgeschlagen"},
        RefusedRun{"UnknownCommand", "run QZE2ECommands.Nothing",
                   "connection K type=QZGDO.SQLServer location=kataster\n", 1,
                   "run QZE2ECommands.Nothing\n> create failed: CO_E_CLASSSTRING (0x800401F3)"},
        RefusedRun{
            "ActivateFails", "run QZE2ECommands.Difference", "nodocument\n", 1,
            "> Activate failed: E_UNEXPECTED (0x8000FFFF)\n  description: Abbruch im Test: Ä bleibt Ä\n"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
