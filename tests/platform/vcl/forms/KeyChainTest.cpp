// The key chain (the form's preview, the control's handler, the control itself), paste,
// and the focus: exits run on the user's moves only, and a control that takes the focus
// back in its exit keeps it.
#include "tests/platform/vcl/TestForms.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/forms/Dialogs.h"

#include <gmock/gmock.h>

namespace qz::vcl {
namespace {

using ::testing::ElementsAre;

// A preview that rewrites keys: "a" becomes "b", "#" is cancelled, and it notes every key.
class PreviewForm : public EventForm {
public:
    PreviewForm() {
        KeyPreview = true;
        OnKeyPress = [this](TComponent&, char32_t& key) {
            seen.push_back(key);
            if (key == U'a') key = U'b';
            if (key == U'#') key = 0;
            if (key == 22 && blockPaste) key = 0;
        };
        // The edit's own handler sees what the preview left and upper-cases "b".
        edit.OnKeyPress = [this](TComponent&, char32_t& key) {
            editSaw.push_back(key);
            if (key == U'b') key = U'B';
        };
    }
    std::u32string seen, editSaw;
    bool blockPaste = false;
};

struct KeyCase {
    const char* name;
    bool preview;
    std::string typed;
    std::string text;
    std::u32string editSaw;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyChain : public ResponderTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyChain, PreviewThenControlThenText) {
    const KeyCase& c = GetParam();
    auto form = CreateForm<PreviewForm>();
    form->KeyPreview = c.preview;
    form->Show();
    FormDriver(form->Handle()).Type("edit", c.typed);
    EXPECT_EQ(form->edit.Text(), c.text);
    EXPECT_EQ(form->editSaw, c.editSaw);
    EXPECT_EQ(form->seen.size(), c.preview ? rtl::Utf8Length(c.typed) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyChain,
                         ::testing::Values(KeyCase{"previewRewrites", true, "xa", "xB", U"xb"},
                                           KeyCase{"previewCancels", true, "a#c", "Bc", U"bc"},
                                           KeyCase{"withoutPreview", false, "a#", "a#", U"a#"},
                                           KeyCase{"umlautsAndBackspace", true, "äö\bü", "äü", U"äö\bü"},
                                           KeyCase{"controlKeysInsertNothing", false, "x\r\x1b", "x",
                                                   U"x\r\x1b"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(ResponderTest, PastePassesTheKeyChainFirst) {
    auto form = CreateForm<PreviewForm>();
    form->Show();
    FormDriver user(form->Handle());
    user.Type("edit", "x");
    user.Paste("edit", "pasted#a");
    EXPECT_EQ(form->edit.Text(), "xpasted#a") << "the pasted text itself passes no key handler";
    EXPECT_EQ(form->seen.back(), 22u);
    EXPECT_EQ(form->editSaw.back(), 22u);

    form->blockPaste = true;
    user.Paste("edit", "more");
    EXPECT_EQ(form->edit.Text(), "xpasted#a") << "a key handler that cancels Ctrl+V cancels the paste";

    form->edit.PasswordChar = U'*';
    EXPECT_EQ(form->edit.DisplayText(), "*********");
}

// An edit that refuses to be left while it holds "bad": it shows a box and takes the focus back.
class GuardForm : public EventForm {
public:
    GuardForm() {
        edit.OnExit = [this](TComponent&) {
            events.push_back("edit.OnExit");
            if (edit.Text() != "bad") return;
            MessageDlg("no", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            edit.SetFocus();
        };
    }
};

TEST_F(ResponderTest, AControlThatTakesTheFocusBackKeepsIt) {
    auto form = CreateForm<GuardForm>();
    form->Show();
    FormDriver user(form->Handle());
    EXPECT_TRUE(user.Type("edit", "bad"));
    form->events.clear();

    EXPECT_FALSE(user.Click("button")) << "the click ends where the exit took the focus back";
    EXPECT_FALSE(user.Focus("edit2"));
    EXPECT_EQ(form->ActiveControl(), &form->edit);
    EXPECT_THAT(form->events, ElementsAre("edit.OnExit", "edit.OnExit"))
        << "and the button's OnClick never ran";
    EXPECT_EQ(responder.Messages().size(), 2u);

    form->edit2.SetFocus();
    EXPECT_EQ(form->ActiveControl(), &form->edit2);
    EXPECT_EQ(form->events.size(), 2u) << "SetFocus in code runs no exit";

    form->edit.SetFocus();
    user.Key("edit", 8);
    EXPECT_EQ(form->edit.Text(), "ba");
    EXPECT_TRUE(user.Click("button"));
    EXPECT_EQ(form->ActiveControl(), &form->button);
    EXPECT_EQ(form->events.back(), "button.OnClick");

    form->Hide();
    EXPECT_THROW(form->edit.SetFocus(), EInvalidOperation) << "no focus on a hidden form";
}

} // namespace
} // namespace qz::vcl
