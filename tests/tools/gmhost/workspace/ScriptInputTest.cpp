// The script as the user of a run: a step on a window reaches whichever loop pumps messages once
// its window shows, strictly in the script's order, never inside another step; what the loop
// could not be given is played after Activate; past the wait limit, or when the run is asked to
// stop, the user gives up on the windows that show.
#include "tools/gmhost/workspace/ScriptInput.h"
#include "platform/rtl/StopRequest.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/support/FreshUserInterface.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace qz::gmhost {
namespace {

class Window : public vcl::TForm {
public:
    explicit Window(const std::string& caption) { Caption = caption; }
};

Step On(const std::string& caption, const std::string& control, int line) {
    Step s;
    s.kind = Step::Kind::On;
    s.dialog = caption;
    s.line = line;
    s.formStep = MakeFormStep(line, "click", control, "", "script.txt:" + std::to_string(line));
    return s;
}

Step Other(Step::Kind kind, int line) {
    Step s;
    s.kind = kind;
    s.line = line;
    return s;
}

class ScriptInputTest : public test::FreshUserInterfaceTest {
protected:
    // The steps as played: "on <caption> <control>" or the kind's line number.
    std::vector<std::string> played;
    TScriptInput::Player Recorder(std::function<void(const Step&)> also = {}) {
        return [this, also](const Step& s) {
            played.push_back(s.kind == Step::Kind::On ? "on " + s.dialog + " " + s.formStep.control
                                                      : "line " + std::to_string(s.line));
            if (also) also(s);
        };
    }
    static void Pump() { vcl::Application().ProcessMessages(); }
};

TEST_F(ScriptInputTest, AWindowStepWaitsForItsWindowAndTheLoopMeetsItInOrder) {
    const std::vector<Step> steps{On("Suche", "btA", 1), On("Suche", "btB", 2), On("Andere", "btC", 3),
                                  On("Suche", "btD", 4)};
    TScriptInput input(steps, Recorder(), std::nullopt, {});
    input.Install();
    auto suche = vcl::CreateForm<Window>("Suche");
    Pump(); // not shown yet: nothing
    EXPECT_TRUE(played.empty());
    suche->Show();
    Pump();
    // "Andere" never shows: the step after it waits behind it.
    EXPECT_EQ(played, (std::vector<std::string>{"on Suche btA", "on Suche btB"}));
    auto andere = vcl::CreateForm<Window>("Andere");
    andere->Show();
    Pump();
    EXPECT_EQ(played.size(), 4u);
    EXPECT_EQ(played[2], "on Andere btC");
    EXPECT_EQ(played[3], "on Suche btD");
    input.PlayRest(); // nothing left
    EXPECT_EQ(played.size(), 4u);
}

TEST_F(ScriptInputTest, StepsOtherThanWindowStepsWaitForTheHost) {
    const std::vector<Step> steps{On("Suche", "btA", 1), Other(Step::Kind::Event, 2), On("Suche", "btB", 3)};
    TScriptInput input(steps, Recorder(), std::nullopt, {});
    input.Install();
    auto suche = vcl::CreateForm<Window>("Suche");
    suche->Show();
    Pump();
    Pump();
    EXPECT_EQ(played, (std::vector<std::string>{"on Suche btA"}));
    // After Activate: the rest in order, the window step too.
    input.PlayRest();
    EXPECT_EQ(played, (std::vector<std::string>{"on Suche btA", "line 2", "on Suche btB"}));
}

TEST_F(ScriptInputTest, AnswersAndFilesQueuedBeforeTheRunArePassedOver) {
    const std::vector<Step> steps{Other(Step::Kind::Answer, 1), Other(Step::Kind::File, 2),
                                  On("Suche", "btA", 3), Other(Step::Kind::Answer, 4)};
    TScriptInput input(steps, Recorder(), std::nullopt, {});
    input.Install();
    auto suche = vcl::CreateForm<Window>("Suche");
    suche->Show();
    Pump();
    input.PlayRest();
    EXPECT_EQ(played, (std::vector<std::string>{"on Suche btA"}));
}

TEST_F(ScriptInputTest, NoStepIsDeliveredWhileAnotherPlaysButInsideAnActivation) {
    auto suche = vcl::CreateForm<Window>("Suche");
    suche->Show();
    // A step whose handling pumps messages (a command waiting for an outside application) does
    // not meet the next step; an activation's loop does.
    const std::vector<Step> steps{On("Suche", "btA", 1), On("Suche", "btB", 2),
                                  Other(Step::Kind::Activate, 3), On("Suche", "btC", 4)};
    std::vector<std::string> inside;
    TScriptInput input(steps, Recorder([&](const Step& s) {
                           const std::size_t before = played.size();
                           Pump();
                           inside.push_back(std::to_string(s.line) + ":" +
                                            std::to_string(played.size() - before));
                       }),
                       std::nullopt, {});
    input.Install();
    vcl::Application().HandleMessage(); // the user's first click; it pumps, meeting nothing
    EXPECT_EQ(inside, (std::vector<std::string>{"1:0"}));
    input.PlayRest();
    EXPECT_EQ(played, (std::vector<std::string>{"on Suche btA", "on Suche btB", "line 3", "on Suche btC"}));
    EXPECT_EQ(inside, (std::vector<std::string>{"1:0", "2:0", "4:0", "3:1"}));
}

TEST_F(ScriptInputTest, PastTheWaitLimitTheUserClosesTheWindowsThatShowOnce) {
    const std::vector<Step> steps{On("Fehlt", "btA", 1)};
    std::vector<std::string> closed;
    int gaveUp = 0;
    TScriptInput input(steps, Recorder(), std::chrono::milliseconds(0),
                       [&](const std::vector<std::string>& c) {
                           closed = c;
                           ++gaveUp;
                       });
    input.Install();
    Pump(); // no window shows: the loop waits for something else (an outside application)
    EXPECT_EQ(gaveUp, 0);
    auto hinten = vcl::CreateForm<Window>("Hinten");
    hinten->Show();
    auto vorne = vcl::CreateForm<Window>("Vorne");
    vorne->Show();
    Pump();
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(closed, (std::vector<std::string>{"Vorne", "Hinten"}));
    EXPECT_FALSE(vorne->Visible());
    EXPECT_FALSE(hinten->Visible());
    hinten->Show();
    Pump();
    EXPECT_EQ(gaveUp, 1);
    EXPECT_TRUE(hinten->Visible());
    EXPECT_TRUE(played.empty()); // the step is left for the host, which reports its window missing
    input.PlayRest();
    EXPECT_EQ(played, (std::vector<std::string>{"on Fehlt btA"}));
}

TEST_F(ScriptInputTest, WithoutAWaitLimitTheUserNeverGivesUpAndUninstallEndsTheInput) {
    const std::vector<Step> steps{On("Fehlt", "btA", 1), On("Suche", "btB", 2)};
    int gaveUp = 0;
    TScriptInput input(steps, Recorder(), std::nullopt, [&](const std::vector<std::string>&) { ++gaveUp; });
    input.Install();
    auto suche = vcl::CreateForm<Window>("Suche");
    suche->Show();
    for (int i = 0; i < 3; ++i) Pump();
    EXPECT_EQ(gaveUp, 0);
    input.Uninstall();
    EXPECT_FALSE(vcl::Application().ProcessMessage());
    EXPECT_TRUE(played.empty());
}

TEST_F(ScriptInputTest, ARunAskedToStopGivesUpAtOnceAlsoWithoutAWaitLimit) {
    const std::vector<Step> steps{On("Fehlt", "btA", 1)};
    int gaveUp = 0;
    TScriptInput input(steps, Recorder(), std::nullopt, [&](const std::vector<std::string>&) { ++gaveUp; });
    input.Install();
    auto suche = vcl::CreateForm<Window>("Suche");
    suche->Show();
    Pump();
    EXPECT_EQ(gaveUp, 0);
    rtl::RequestStop(rtl::StopReason::Signal, SIGINT);
    Pump();
    rtl::ClearStopRequest();
    EXPECT_EQ(gaveUp, 1);
    EXPECT_FALSE(suche->Visible());
}

} // namespace
} // namespace qz::gmhost
