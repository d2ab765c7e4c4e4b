// The attribute display, the selection transfer, the view management and the time reference
// as a user runs them: GMOrvada's library and the fake data server registered into a fresh
// registry, `gmhost run` over a workspace and a script, the transcript compared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/GmHostRun.h"
#include "tests/e2e/OrvadaTranscripts.h"

namespace qz::test {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

class GmHostOrvadaAppTest : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZ_FAKE_GDO, GMORVADA_LIBRARY}));
    }
};

// Two records of the data server's table PARZELLE (identifier record "Orvada_Table", key ID)
// selected in a map window.
const char* kSelection = "connection Kataster type=QZGDO.SQLServer location=kataster "
                         "connect=\"srv@amt@ge/heim@kat@dbo@@\"\n"
                         "mapwindow\n"
                         "legend Kataster PARZELLE\n"
                         "select Kataster PARZELLE key=ID 1 2\n";

TEST_F(GmHostOrvadaAppTest, TheAttributeDisplayHandsOverTheSelectionAndWaitsForTheCallback) {
    const CommandResult run =
        Run("GMOrvada.OVGM_ZeigeAttribute", std::string(kSelection) + "outside callback 1 after=1\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, AttributeDisplayRun("amt", "srv", "kat", "PARZELLE", 1));
    EXPECT_THAT(run.output, Not(HasSubstr("heim")));
}

// A callback that stays 0 is polled once per pass (one idle call each, the library's pause
// apart, here 100 ms instead of 500) until the host stops waiting; the failure is shown and
// the work ends. The limit is the clock's, two and a half pauses: the fourth idle call comes
// past it at the latest, and a loaded machine's slower passes reach it sooner, never at the
// first.
TEST_F(GmHostOrvadaAppTest, AWaitThatNeverEndsStopsAtTheHostsWaitLimit) {
    struct PollEvery100Ms {
        PollEvery100Ms() { ::setenv("QZ_ORVADA_POLL_MS", "100", 1); }
        ~PollEvery100Ms() { ::unsetenv("QZ_ORVADA_POLL_MS"); }
    } pause;
    const std::string stopped = "the host stopped waiting (wait limit of 0.25 s reached)";
    const CommandResult run = Run("GMOrvada.OVGM_ZeigeAttribute", kSelection,
                                  "answer \"" + stopped + "\" OK\n", "--wait-limit 0.25");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string started = "outside: ZeigeAttribute.StartDialog()\n",
                      ended = stopped + "\nend work (31)\n";
    const std::size_t from = run.output.find(started), to = run.output.find(ended);
    ASSERT_NE(from, std::string::npos) << run.output;
    ASSERT_NE(to, std::string::npos) << run.output;
    ASSERT_LE(from + started.size(), to) << run.output;
    EXPECT_THAT(run.output.substr(from + started.size(), to - from - started.size()),
                AnyOf("idle (30) x2\n", "idle (30) x3\n", "idle (30) x4\n"));
    EXPECT_THAT(run.output, HasSubstr("message " + stopped + " [Information] -> OK\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("ZeigeAttribute.Finish()")));
}

TEST_F(GmHostOrvadaAppTest, TheAutomaticTransferHandsOverAndDoesNotWait) {
    const CommandResult run =
        Run("GMOrvada.OVGM_UebertrageAuswahl", kSelection,
            "answer \"Sollen die Verknüpfungsparameter automatisch ermittelt werden?\" Yes\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("begin work (29)\n"
                                      "outside: UebertrageAuswahl.Reset()\n"
                                      "outside: UebertrageAuswahl.SetFormFlag(False)\n"
                                      "outside: UebertrageAuswahl.UserName(\"amt\")\n"
                                      "outside: UebertrageAuswahl.Password(***)\n"
                                      "outside: UebertrageAuswahl.Host(\"srv\")\n"
                                      "outside: UebertrageAuswahl.Schema(\"dbo\")\n"
                                      "outside: UebertrageAuswahl.Database(\"kat\")\n"
                                      "outside: UebertrageAuswahl.SetFeatureName(\"\")\n"
                                      "outside: UebertrageAuswahl.SetPrimKeyName(\"ID\")\n"
                                      "outside: UebertrageAuswahl.SetTableName(\"PARZELLE\")\n"
                                      "outside: UebertrageAuswahl.AddKeyValues(\"1,2\")\n"
                                      "outside: UebertrageAuswahl.SetReadOnly(False)\n"
                                      "outside: UebertrageAuswahl.StartDialog()\n"
                                      "end work (31)\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("idle (30)")));
    EXPECT_THAT(run.output, Not(HasSubstr("heim")));
}

// The view management's connections: A on SQL Server, B on Oracle.
const std::string kConnectionA =
    "connection A type=QZGDO.SQLServer location=kataster?a connect=\"srv@amt@ge/heim@kat@dbo@@\"\n";
const std::string kConnectionB =
    "connection B type=QZGDO.OracleO location=kataster?b connect=\"ov/geheim2@orcl@OV\"\n";
// The view management's run up to the connections it is given.
const std::string kViewManagementStarted = Started("OVGM_ViewVerwaltung") +
                                           "outside: ViewVerwaltung.Init()\n"
                                           "outside: ViewVerwaltung.SetCallback(<object>)\n"
                                           "outside: ViewVerwaltung.ResetConnections()\n";

TEST_F(GmHostOrvadaAppTest, TheViewManagementReconnectsEachChangedConnectionOnce) {
    const CommandResult run = Run(
        "GMOrvada.OVGM_ViewVerwaltung",
        kConnectionA + "connection Zu type=QZGDO.SQLServer location=kataster?zu status=0\n" + kConnectionB +
            "outside callback 2 after=1\n"
            "outside changedview \"A\tV_PARZ\" \"A\tV_GRENZE\" B Z\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              kViewManagementStarted +
                  "outside: ViewVerwaltung.AddConnectionDB(\"A\", \"amt\", ***, \"srv\", \"dbo\", \"kat\")\n"
                  "outside: ViewVerwaltung.AddConnectionDB(\"B\", \"ov\", ***, \"orcl\", \"OV\", \"\")\n"
                  "outside: Callback.SetState(0)\n"
                  "outside: ViewVerwaltung.StartDialog()\n"
                  "idle (30)\n"
                  "outside: Callback.GetState() -> 2 after 1 polls\n"
                  "outside: ViewVerwaltung.Finish()\n"
                  "outside: ViewVerwaltung.GetChangedView(0) -> \"A\tV_PARZ\"\n"
                  "outside: ViewVerwaltung.GetChangedView(0) -> \"A\tV_PARZ\"\n"
                  "outside: ViewVerwaltung.GetChangedView(1) -> \"A\tV_GRENZE\"\n"
                  "outside: ViewVerwaltung.GetChangedView(2) -> \"B\"\n"
                  "outside: ViewVerwaltung.GetChangedView(3) -> \"Z\"\n"
                  "outside: ViewVerwaltung.GetChangedView(4) -> False\n"
                  "status: lade Metadaten für A...\n"
                  "connection A: disconnect (33)\n"
                  "idle (30)\n"
                  "connection A: connect (32)\n"
                  "connection A: reload metadata (36)\n"
                  "status: lade Metadaten für B...\n"
                  "connection B: disconnect (33)\n"
                  "idle (30)\n"
                  "connection B: connect (32)\n"
                  "connection B: reload metadata (36)\n"
                  "status cleared\n"
                  "end work (31)\n"
                  "> Terminate\n"
                  "select set: 0\n"
                  "query folders:\n");
}

// A view management that does not take AddConnectionDB gets each connection without its
// database through AddConnection, and the run goes on as usual.
TEST_F(GmHostOrvadaAppTest, AViewManagementRefusingAddConnectionDbGetsAddConnection) {
    const CommandResult run =
        Run("GMOrvada.OVGM_ViewVerwaltung", kConnectionA + kConnectionB +
                                                "outside callback 1 after=1\n"
                                                "outside fail ViewVerwaltung.AddConnectionDB 0x80004001\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              kViewManagementStarted +
                  "outside: ViewVerwaltung.AddConnectionDB(\"A\", \"amt\", ***, \"srv\", \"dbo\", \"kat\") "
                  "failed 0x80004001\n"
                  "outside: ViewVerwaltung.AddConnection(\"A\", \"amt\", ***, \"srv\", \"dbo\")\n"
                  "outside: ViewVerwaltung.AddConnectionDB(\"B\", \"ov\", ***, \"orcl\", \"OV\", \"\") "
                  "failed 0x80004001\n"
                  "outside: ViewVerwaltung.AddConnection(\"B\", \"ov\", ***, \"orcl\", \"OV\")\n"
                  "outside: Callback.SetState(0)\n"
                  "outside: ViewVerwaltung.StartDialog()\n"
                  "idle (30)\n"
                  "outside: Callback.GetState() -> 1 after 1 polls\n"
                  "outside: ViewVerwaltung.Finish()\n"
                  "outside: ViewVerwaltung.GetChangedView(0) -> False\n"
                  "status cleared\n"
                  "end work (31)\n"
                  "> Terminate\n"
                  "select set: 0\n"
                  "query folders:\n");
    EXPECT_THAT(run.output, Not(HasSubstr("geheim")));
}

// The time reference is enabled only while an edit runs; gmhost does not activate a disabled
// command, so without an edit the run ends after CanEnable and nothing reaches the outside
// application. (Its failures when activated anyway are checked in process.)
TEST_F(GmHostOrvadaAppTest, TheTimeReferenceIsNotActivatedWithoutARunningEdit) {
    for (const std::string& workspace :
         {std::string("connection Acc type=Access.GDatabase location=parcel\n"),
          std::string(kSelection) + "outside callback 2 after=2\n"}) {
        const CommandResult run = Run("GMOrvada.OV_Zeitbezug", workspace);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("> CanEnable: False\n> Terminate\n"));
        EXPECT_THAT(run.output, Not(HasSubstr("outside: ")));
    }
}

// Without the outside application installed each command says so and changes nothing.
TEST_F(GmHostOrvadaAppTest, WithoutTheOutsideApplicationEachCommandSaysSo) {
    const std::string workspace = std::string(kSelection) + "outside missing\n";
    for (const auto& [progId, component] : {std::pair{"OVGM_ZeigeAttribute", "Attributanzeige"},
                                            std::pair{"OVGM_UebertrageAuswahl", "Auswahlübertragung"},
                                            std::pair{"OVGM_ViewVerwaltung", "View-Verwaltung"}}) {
        SCOPED_TRACE(progId);
        const std::string message = std::string("Die Orvada-Komponente \"") + component +
                                    "\" ist nicht installiert (Fehler 0x80040154)!";
        // inside the script's double-quoted word the message's quotes are doubled
        std::string quoted;
        for (char c : message) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        // the transfer asks first how the link is found
        const std::string question =
            std::string(progId) == "OVGM_UebertrageAuswahl"
                ? "answer \"Sollen die Verknüpfungsparameter automatisch ermittelt werden?\" Yes\n"
                : "";
        const CommandResult run =
            Run(std::string("GMOrvada.") + progId, workspace, question + "answer \"" + quoted + "\" OK\n");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("message " + message + " [Information] -> OK\n"));
        EXPECT_THAT(run.output, Not(HasSubstr("outside: ")));
        EXPECT_THAT(run.output, HasSubstr("select set: 2\n"));
    }
}

} // namespace
} // namespace qz::test
