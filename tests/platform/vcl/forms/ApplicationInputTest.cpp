// The application's loop meets the user's input: posted messages go first, the source is asked
// only on an empty queue, one input per HandleMessage, every input and what it posts per
// ProcessMessages, a failing input ends in the exception display and the loop goes on.
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qz::vcl {
namespace {

class ApplicationInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application().Reset();
        UIResponder::Instance().Reset();
        Application().SetUserInput([this]() -> std::optional<TMessage> {
            ++asked;
            if (inputs.empty()) return std::nullopt;
            TMessage m = std::move(inputs.front());
            inputs.pop_front();
            return m;
        });
    }
    void TearDown() override {
        Application().Reset();
        UIResponder::Instance().Reset();
    }
    void Input(const std::string& name, std::function<void()> action = {}) {
        inputs.push_back({0, name, [this, name, action] {
                              log.push_back(name);
                              if (action) action();
                          }});
    }
    void Post(const std::string& name) {
        Application().PostMessage({0, name, [this, name] { log.push_back(name); }});
    }

    std::deque<TMessage> inputs;
    std::vector<std::string> log;
    int asked = 0;
};

TEST_F(ApplicationInputTest, PostedMessagesGoBeforeTheUsersInput) {
    Input("click");
    Post("posted 1");
    Post("posted 2");
    Application().HandleMessage();
    Application().HandleMessage();
    EXPECT_EQ(asked, 0); // the queue was not empty yet
    Application().HandleMessage();
    EXPECT_EQ(log, (std::vector<std::string>{"posted 1", "posted 2", "click"}));
    EXPECT_EQ(asked, 1);
}

TEST_F(ApplicationInputTest, HandleMessageTakesOneInputProcessMessagesAllAndWhatTheyPost) {
    Input("type");
    Input("click", [this] { Post("posted by click"); });
    Input("close");
    Application().HandleMessage();
    EXPECT_EQ(log, (std::vector<std::string>{"type"}));
    Application().ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"type", "click", "posted by click", "close"}));
    // Nothing left: a pass returns at once.
    EXPECT_FALSE(Application().ProcessMessage());
}

TEST_F(ApplicationInputTest, AFailingInputIsShownAndTheLoopGoesOn) {
    Input("refused", [] { throw Exception("Kein Fenster"); });
    Input("next");
    Application().ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"refused", "next"}));
    ASSERT_EQ(UIResponder::Instance().Messages().size(), 1u);
    EXPECT_EQ(UIResponder::Instance().Messages()[0].text, "Kein Fenster.");
}

TEST_F(ApplicationInputTest, AnInputMayReplaceTheSourceAndResetRemovesIt) {
    Input("hand over",
          [] { Application().SetUserInput([]() -> std::optional<TMessage> { return std::nullopt; }); });
    Input("never");
    Application().ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"hand over"}));
    Application().Reset();
    Application().SetUserInput({});
    EXPECT_FALSE(Application().ProcessMessage());
}

} // namespace
} // namespace qz::vcl
