// The editing commands of GMOrvada through `gmhost run` over the SQL Server data server on the
// server stand-in: two connections, each on its own database, a closed one and a GeoPackage one.
// After each run a connection of its own to each database says which rows were committed.
#include "platform/dac/Query.h"
#include "tests/e2e/StreetsEditRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace qz::test {
namespace {

class GmHostEditCommandsTest : public StreetsEditRun {
protected:
    // Streets 1 and 2, both labelled "alt".
    GmHostEditCommandsTest() : StreetsEditRun("('1', 'alt'), ('2', 'alt')") {}

    // The label of street 1 as another connection to the database sees it.
    std::string Label(std::size_t db) {
        dac::Query q(*admins_.at(db));
        q.SQL().SetText("SELECT LABEL FROM dbo.STREETS WHERE STREET_NO = '1'");
        q.Open();
        return q.Eof() ? std::string() : q.Fields(0).AsString();
    }
};

// Pieces of the transcripts.
std::string Command(const char* progId, bool enabled) {
    return std::string("run GMOrvada.") + progId +
           "\n> Initialize\n> CanEnable: " + (enabled ? "True\n> Activate\n" : "False\n");
}
std::string Activated(const char* progId, bool enabled) {
    return Command(progId, enabled) + "> Terminate\n";
}
const std::string kEdits = "edit K1 STREETS STREET_NO 1: LABEL\nedit K2 STREETS STREET_NO 1: LABEL\n";
const std::string kEditScript = "activate GMOrvada.OV_StartEdit\n"
                                "edit K1 STREETS key=STREET_NO 1 LABEL=neu1\n"
                                "edit K2 STREETS key=STREET_NO 1 LABEL=neu2\n";
const std::string kEnd = "select set: 0\nquery folders:\n";
std::string Asked(const char* answer) {
    return std::string("message Datenänderungen speichern? [Confirm] -> ") + answer + "\n";
}
std::string Answer(const char* answer) {
    return std::string("answer \"Datenänderungen speichern?\" ") + answer + "\n";
}

struct RunCase {
    const char* name;
    std::string script; // played with the stop command as the run's command
    std::string transcript;
    const char* label1; // street 1 of GIS1 and GIS2 afterwards, as another connection sees it
    const char* label2;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostEditRunTest : public GmHostEditCommandsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(GmHostEditRunTest, TranscriptAndCommittedRows) {
    const RunCase& c = GetParam();
    const CommandResult r = Run("GMOrvada.OV_StopEdit", Workspace(), c.script);
    EXPECT_EQ(r.status, 0) << r.output;
    // The stop command of the run: idle at first, its Activate finds nothing to end.
    EXPECT_EQ(r.output, Command("OV_StopEdit", false) + c.transcript + kEnd);
    EXPECT_EQ(Label(0), c.label1);
    EXPECT_EQ(Label(1), c.label2);
}

const std::string kStarted = Activated("OV_StartEdit", true) + kEdits;
const std::string kReload = "status: lade Metadaten für K1...\n"
                            "connection K1: disconnect (33)\n"
                            "connection K1: connect (32)\n"
                            "connection K1: reload metadata (36)\n"
                            "status: lade Metadaten für K2...\n"
                            "connection K2: disconnect (33)\n"
                            "connection K2: connect (32)\n"
                            "connection K2: reload metadata (36)\n"
                            "status cleared\n"
                            "run command 40059 (46)\n"
                            "document refresh (29)\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, GmHostEditRunTest,
    ::testing::Values(
        RunCase{"SaveCommits", kEditScript + "activate GMOrvada.OV_SaveEdits\n",
                kStarted + Activated("OV_SaveEdits", true) + "> Terminate\n", "neu1", "neu2"},
        RunCase{"StopYesCommits", kEditScript + "activate GMOrvada.OV_StopEdit\n" + Answer("Yes"),
                kStarted + Activated("OV_StopEdit", true) + "> Terminate\n" + Asked("Yes"), "neu1", "neu2"},
        RunCase{"StopNoRollsBackAndReloads", kEditScript + "activate GMOrvada.OV_StopEdit\n" + Answer("No"),
                kStarted + Command("OV_StopEdit", true) + kReload + "> Terminate\n> Terminate\n" +
                    Asked("No"),
                "alt", "alt"},
        RunCase{"StopCancelGoesOnEditing",
                kEditScript + "activate GMOrvada.OV_StopEdit\n" + Answer("Cancel") +
                    "activate GMOrvada.OV_SaveEdits\n",
                kStarted + Activated("OV_StopEdit", true) + Activated("OV_SaveEdits", true) +
                    "> Terminate\n" + Asked("Cancel"),
                "neu1", "neu2"},
        RunCase{
            "StopWithoutChangesAsksNothing",
            "activate GMOrvada.OV_StartEdit\nactivate GMOrvada.OV_StopEdit\nactivate GMOrvada.OV_StartEdit\n",
            Activated("OV_StartEdit", true) + Activated("OV_StopEdit", true) +
                Activated("OV_StartEdit", true) + "> Terminate\n",
            "alt", "alt"},
        RunCase{"Event4SavesWhileEditing", kEditScript + "event 4\n", kStarted + "event 4\n> Terminate\n",
                "neu1", "neu2"},
        RunCase{"Event5YesCommits", kEditScript + "event 5\n" + Answer("Yes"),
                kStarted + "event 5\nevent 5: cancel = False\n> Terminate\n" + Asked("Yes"), "neu1", "neu2"},
        RunCase{"Event5NoRollsBack", kEditScript + "event 5\n" + Answer("No"),
                kStarted + "event 5\nevent 5: cancel = False\n> Terminate\n" + Asked("No"), "alt", "alt"},
        RunCase{"Event5CancelCancels", kEditScript + "event 5\n" + Answer("Cancel"),
                kStarted + "event 5\nevent 5: cancel = True\n> Terminate\n" + Asked("Cancel"), "alt", "alt"},
        RunCase{"EventsWhileIdleDoNothing", "event 4\nevent 5\n",
                "event 4\nevent 5\nevent 5: cancel = False\n> Terminate\n", "alt", "alt"}),
    [](const ::testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

TEST_F(GmHostEditCommandsTest, WithoutADataServerConnectionNothingBegins) {
    const CommandResult r = Run("GMOrvada.OV_StartEdit", Workspace(true, false),
                                "answer \"Die Featureklasse entstammt keiner Orvada-Verbindung!\" OK\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              Activated("OV_StartEdit", true) +
                  "message Die Featureklasse entstammt keiner Orvada-Verbindung! [Information] -> OK\n" +
                  kEnd);
}

TEST_F(GmHostEditCommandsTest, WithTransactionEditingOffStartIsDisabled) {
    const CommandResult r = Run("GMOrvada.OV_StartEdit", Workspace(false), "");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind(Command("OV_StartEdit", false), 0), 0u) << r.output;
}

} // namespace
} // namespace qz::test
