// Which of the three editing commands the host may offer after each step of a session, asked
// through `gmhost run` as the host asks (CanEnable) over the SQL Server data server on the
// server stand-in: two open connections, each on its own database, a closed one and a
// GeoPackage one. The stop command is the run's command (it hears the application events).
#include "tests/e2e/StreetsEditRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

// One step of a session and the enabling it leaves: start, save and stop, as "TFF".
struct SessionStep {
    std::string script;
    const char* enabled;
};

struct Session {
    const char* name;
    bool transactionEdit;
    std::vector<SessionStep> steps;
};

void PrintTo(const Session& s, std::ostream* os) {
    *os << s.name;
}

class GmHostEditEnablingTest : public StreetsEditRun, public ::testing::WithParamInterface<Session> {
protected:
    GmHostEditEnablingTest() : StreetsEditRun("('1', 'alt')") {}
};

const char* kAsk = "canenable GMOrvada.OV_StartEdit\ncanenable GMOrvada.OV_SaveEdits\ncanenable\n";

// The enabling the transcript shows, one "TFF" per question round.
std::vector<std::string> Enabling(const std::string& transcript) {
    std::vector<std::string> rounds;
    std::istringstream lines(transcript);
    std::string line, round;
    while (std::getline(lines, line)) {
        if (!line.starts_with("canenable ")) continue;
        round += line.ends_with(": True") ? 'T' : line.ends_with(": False") ? 'F' : '?';
        if (round.size() == 3) rounds.push_back(std::exchange(round, {}));
    }
    return rounds;
}

TEST_P(GmHostEditEnablingTest, EachStepLeavesTheCommandsEnabledAsItsState) {
    const Session& s = GetParam();
    std::string script = kAsk;
    std::vector<std::string> expected{s.transactionEdit ? "TFF" : "FFF"};
    for (const SessionStep& step : s.steps) {
        script += step.script + kAsk;
        expected.emplace_back(step.enabled);
    }
    const CommandResult r = Run("GMOrvada.OV_StopEdit", Workspace(s.transactionEdit), script);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Enabling(r.output), expected) << r.output;
}

const std::string kStart = "activate GMOrvada.OV_StartEdit\n";
const std::string kEdit =
    "edit K1 STREETS key=STREET_NO 1 LABEL=neu1\nedit K2 STREETS key=STREET_NO 1 LABEL=neu2\n";
const std::string kStop = "activate GMOrvada.OV_StopEdit\n";
std::string Answer(const char* button) {
    return std::string("answer \"Datenänderungen speichern?\" ") + button + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, GmHostEditEnablingTest,
    ::testing::Values(
        Session{"StartEditSaveStopYes",
                true,
                {{kStart, "FTT"},
                 {kEdit, "FTT"},
                 {"activate GMOrvada.OV_SaveEdits\n", "FTT"},
                 {kEdit + kStop + Answer("Yes"), "TFF"}}},
        Session{"StopNoThenStartAgain",
                true,
                {{kStart + kEdit, "FTT"}, {kStop + Answer("No"), "TFF"}, {kStart, "FTT"}}},
        Session{"StopCancelKeepsEditing", true, {{kStart + kEdit, "FTT"}, {kStop + Answer("Cancel"), "FTT"}}},
        Session{"StopWithoutChanges", true, {{kStart, "FTT"}, {kStop, "TFF"}}},
        Session{"Event4SavesAndEditingGoesOn", true, {{kStart + kEdit, "FTT"}, {"event 4\n", "FTT"}}},
        Session{"Event5Yes", true, {{kStart + kEdit, "FTT"}, {"event 5\n" + Answer("Yes"), "TFF"}}},
        Session{"Event5No", true, {{kStart + kEdit, "FTT"}, {"event 5\n" + Answer("No"), "TFF"}}},
        Session{"Event5Cancel", true, {{kStart + kEdit, "FTT"}, {"event 5\n" + Answer("Cancel"), "FTT"}}},
        Session{"EventsWhileIdle", true, {{"event 4\n", "TFF"}, {"event 5\n", "TFF"}}},
        Session{"TransactionEditingOff", false, {{kStart, "FFF"}, {"event 5\n", "FFF"}}}),
    [](const ::testing::TestParamInfo<Session>& i) { return std::string(i.param.name); });

} // namespace
} // namespace qz::test
