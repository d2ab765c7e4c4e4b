// The attribute display and the time reference on the SQL Server data server's stand-in
// through `gmhost run`: what they hand to the outside application with transaction editing
// off and on, idle and with an edit begun by the start-edit command, and whether the outside
// application's "changed data" leaves the database marked uncommitted (the stop-edit command
// then asks to save although nothing was edited through the host).
#include "tests/e2e/OrvadaStandInRun.h"
#include "tests/e2e/OrvadaTranscripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kSaveQuestion = "Datenänderungen speichern?";

class GmHostOrvadaEditStateTest : public OrvadaStandInRun {
protected:
    void SetUp() override {
        OrvadaStandInRun::SetUp();
        // A token per session, so that a transcript can name the one handed over: the run's
        // one connection to the database is its first session, 51.
        admin_->StoreScript(sqlserver_catalog::kBindToken, "SELECT 'tok-' || qz_spid() AS Token");
    }

    // Two parcels selected in a map window; the callback states of the waits in turn.
    static std::string Workspace(bool transactionEdit, const std::vector<int>& states) {
        std::string ws = KatasterConnection() +
                         "setting SOFTWARE\\Brendholt\\Orvada\\Diverses cOV_TRANSACTIONEDIT " +
                         (transactionEdit ? "True" : "False") +
                         "\n"
                         "mapwindow\n"
                         "legend Kataster PARCELS\n"
                         "select Kataster PARCELS key=ID 1 2\n";
        for (int s : states) ws += "outside callback " + std::to_string(s) + "\n";
        return ws;
    }
};

// The automatic attribute display as the outside application sees it, in order.
TEST_F(GmHostOrvadaEditStateTest, TheAutomaticAttributeDisplayHandsOverInOrder) {
    const CommandResult run = Run("GMOrvada.OVGM_ZeigeAttribute", Workspace(false, {2}), "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, AttributeDisplayRun("gis_user", "SRV\\INST", "GIS", "PARCELS", 2));
    EXPECT_THAT(run.output, Not(HasSubstr(kOrvadaPassword)));
}

struct StateRun {
    const char* name;
    const char* command; // of GMOrvada
    bool transactionEdit;
    bool editRunning;        // the start-edit command runs, then the command once more, then stop-edit
    std::vector<int> states; // the callback's state at the end of each wait, in turn
    std::vector<std::string> handedOver; // the edit state the outside application got last
    bool asked;                          // stop-edit asks to save: "Uncommited" was set
};
void PrintTo(const StateRun& c, std::ostream* os) {
    *os << c.name;
}

class GmHostOrvadaEditStateRunTest : public GmHostOrvadaEditStateTest,
                                     public ::testing::WithParamInterface<StateRun> {};

TEST_P(GmHostOrvadaEditStateRunTest, BindTokenReadOnlyAndUncommitted) {
    const StateRun& c = GetParam();
    std::string script;
    if (c.editRunning)
        script = "activate GMOrvada.OV_StartEdit\n"
                 "activate\n"
                 "activate GMOrvada.OV_StopEdit\n"
                 "answer \"" +
                 kSaveQuestion + "\" No\n";
    const CommandResult run =
        Run(std::string("GMOrvada.") + c.command, Workspace(c.transactionEdit, c.states), script);
    EXPECT_EQ(run.status, 0) << run.output;
    // The edit-state calls, with an edit those made while it runs.
    const std::size_t from = c.editRunning ? run.output.find("run GMOrvada.OV_StartEdit\n") : 0;
    std::vector<std::string> handedOver;
    if (from != std::string::npos) {
        std::size_t start = from;
        while ((start = run.output.find('\n', start)) != std::string::npos && ++start < run.output.size()) {
            const std::string line = run.output.substr(start, run.output.find('\n', start) - start);
            for (const char* call : {"SetBindToken", "SetReadOnly", "SetConnection"})
                if (line.rfind("outside: ", 0) == 0 &&
                    line.find(std::string(".") + call + "(") != std::string::npos)
                    handedOver.push_back(line.substr(9));
        }
    }
    EXPECT_EQ(handedOver, c.handedOver) << run.output;
    EXPECT_EQ(run.output.find("message " + kSaveQuestion) != std::string::npos, c.asked) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr(kOrvadaPassword)));
}

const std::vector<std::string> kIdle{"ZeigeAttribute.SetReadOnly(False)", "ZeigeAttribute.SetBindToken(\"\")",
                                     "ZeigeAttribute.SetReadOnly(True)"};
const std::vector<std::string> kRunning{"ZeigeAttribute.SetReadOnly(False)",
                                        "ZeigeAttribute.SetBindToken(\"tok-51\")",
                                        "ZeigeAttribute.SetReadOnly(False)"};
const std::vector<std::string> kTimeReference{
    "Zeitbezug.SetConnection(\"gis_user\", ***, \"SRV\\INST\", \"dbo\", \"GIS\", \"tok-51\")"};

INSTANTIATE_TEST_SUITE_P(
    States, GmHostOrvadaEditStateRunTest,
    ::testing::Values(
        StateRun{"AttributesEditingOffState2",
                 "OVGM_ZeigeAttribute",
                 false,
                 false,
                 {2},
                 {"ZeigeAttribute.SetReadOnly(False)"},
                 false},
        StateRun{"AttributesEditingOnIdleState1", "OVGM_ZeigeAttribute", true, false, {1}, kIdle, false},
        StateRun{"AttributesEditingOnIdleState2", "OVGM_ZeigeAttribute", true, false, {2}, kIdle, false},
        // The attribute display's own first run is idle (state 1), the one during the edit counts.
        StateRun{
            "AttributesEditingOnRunningState1", "OVGM_ZeigeAttribute", true, true, {1, 1}, kRunning, false},
        StateRun{
            "AttributesEditingOnRunningState2", "OVGM_ZeigeAttribute", true, true, {1, 2}, kRunning, true},
        // The time reference is enabled only while an edit runs: its own first run does not happen.
        StateRun{"TimeReferenceIdle", "OV_Zeitbezug", true, false, {2}, {}, false},
        StateRun{"TimeReferenceRunningState1", "OV_Zeitbezug", true, true, {1}, kTimeReference, false},
        StateRun{"TimeReferenceRunningState2", "OV_Zeitbezug", true, true, {2}, kTimeReference, true}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
