// The validating edit: what each kind does with a typed character under German settings and
// under settings with "." as decimal separator; the exit check's message and the focus kept;
// paste; and the empty edit that never complains.
#include "dialogs/EditVant.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

using ::testing::IsEmpty;
using vcl::TMsgDlgBtn;
using vcl::TMsgDlgType;
using vcl::UIResponder;
using K = TEditKind;

// A form holding the edit under test, a second edit to move the focus to, and an OK button to
// click. The kind is set in the constructor, before Show.
class EditForm : public vcl::TForm {
public:
    explicit EditForm(TEditKind kind) : vcl::TForm("frmEdit") { edValue.Kind = kind; }
    TEditVant edValue{*this, "edValue"};
    vcl::TEdit edNext{*this, "edNext"};
    vcl::TButton btOK{*this, "btOK"};
};

// Every test starts with an empty record of messages and beeps. It ends by restoring the saved
// format settings, since Shown replaces the shared ones.
class EditVantTest : public ::testing::Test {
protected:
    void SetUp() override { UIResponder::Instance().Reset(); }
    void TearDown() override {
        rtl::FormatSettings() = saved_;
        UIResponder::Instance().Reset();
    }
    vcl::FormPtr<EditForm> Shown(TEditKind kind, const char* locale) {
        // The locale's settings are installed before the form exists, so the separators the edit
        // accepts follow them.
        rtl::FormatSettings() = rtl::FormatSettingsForLocale(locale);
        auto form = vcl::CreateForm<EditForm>(kind);
        form->Show();
        return form;
    }
    UIResponder& responder = UIResponder::Instance();

private:
    // Copied when the fixture is constructed, before SetUp, so it holds the settings the test
    // started with.
    rtl::TFormatSettings saved_ = rtl::FormatSettings();
};

// ---- the keystroke filter
struct KeyCase {
    const char* name;
    TEditKind kind;
    const char* locale;
    std::string typed;
    std::string text; // what the edit holds afterwards; empty when the key was refused
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyFilter : public EditVantTest, public ::testing::WithParamInterface<KeyCase> {};

// Multi-character entries are texts accepted whole, and each refused entry is a single key, so a
// refusal means exactly one beep.
TEST_P(KeyFilter, KeepsReplacesOrRefusesWithABeep) {
    const KeyCase& c = GetParam();
    auto form = Shown(c.kind, c.locale);
    vcl::FormDriver(*form).Type("edValue", c.typed);
    EXPECT_EQ(form->edValue.Text(), c.text);
    EXPECT_EQ(responder.BeepCount(), c.text.empty() ? 1u : 0u);
    if (c.text.empty()) {
        EXPECT_EQ(responder.Records().back().beepType, 0u) << "the default beep";
    }
}

// Under de_AT the comma is the decimal separator and the point is refused; under en_US it is the
// reverse. Date and time kinds turn the other separator into their own: de_AT comma becomes a
// point, en_US point becomes a slash. Some kinds upper-case letters, while edkHostOracle refuses
// lower case outright.
INSTANTIATE_TEST_SUITE_P(
    EditVant, KeyFilter,
    ::testing::Values(KeyCase{"integerDigit", K::edkInteger, "de_AT", "7", "7"},
                      KeyCase{"integerPlus", K::edkInteger, "de_AT", "+", "+"},
                      KeyCase{"integerMinus", K::edkInteger, "de_AT", "-", "-"},
                      KeyCase{"integerComma", K::edkInteger, "de_AT", ",", ""},
                      KeyCase{"integerLetter", K::edkInteger, "de_AT", "a", ""},
                      KeyCase{"realGermanComma", K::edkReal, "de_AT", ",", ","},
                      KeyCase{"realGermanPoint", K::edkReal, "de_AT", ".", ""},
                      KeyCase{"realExponent", K::edkReal, "de_AT", "E", ""},
                      KeyCase{"realPointLocalePoint", K::edkReal, "en_US", ".", "."},
                      KeyCase{"realPointLocaleComma", K::edkReal, "en_US", ",", ""},
                      KeyCase{"tableOracleLowerToUpper", K::edkTableOracle, "de_AT", "a", "A"},
                      KeyCase{"tableOracleUnderscore", K::edkTableOracle, "de_AT", "_", "_"},
                      KeyCase{"tableOraclePoint", K::edkTableOracle, "de_AT", ".", "."},
                      KeyCase{"tableOracleUmlaut", K::edkTableOracle, "de_AT", "ä", ""},
                      KeyCase{"tableOracleDollar", K::edkTableOracle, "de_AT", "$", ""},
                      KeyCase{"tableOracleHash", K::edkTableOracle, "de_AT", "#", ""},
                      KeyCase{"tableAccessAnything", K::edkTableAccess, "de_AT", "$ä", "$ä"},
                      KeyCase{"dateGermanCommaToPoint", K::edkDate, "de_AT", ",", "."},
                      KeyCase{"dateGermanPoint", K::edkDate, "de_AT", ".", "."},
                      KeyCase{"dateGermanSlash", K::edkDate, "de_AT", "/", ""},
                      KeyCase{"datePointLocalePointToSlash", K::edkDate, "en_US", ".", "/"},
                      KeyCase{"datePointLocaleComma", K::edkDate, "en_US", ",", ""},
                      KeyCase{"timeGermanCommaToColon", K::edkTime, "de_AT", ",", ":"},
                      KeyCase{"timeGermanPoint", K::edkTime, "de_AT", ".", ""},
                      KeyCase{"timePointLocalePointToColon", K::edkTime, "en_US", ".", ":"},
                      KeyCase{"noEditDigit", K::edkNoEdit, "de_AT", "1", ""},
                      KeyCase{"hostOracleLower", K::edkHostOracle, "de_AT", "a", ""},
                      KeyCase{"hostOracleUpper", K::edkHostOracle, "de_AT", "A", "A"},
                      KeyCase{"hostOracleSeparators", K::edkHostOracle, "de_AT", ":-./\\_", ":-./\\_"},
                      KeyCase{"userOracleLowerToUpper", K::edkUserOracle, "de_AT", "a", "A"},
                      KeyCase{"userOracleBackslash", K::edkUserOracle, "de_AT", "\\", "\\"},
                      KeyCase{"userOraclePoint", K::edkUserOracle, "de_AT", ".", ""},
                      KeyCase{"userOracleMinus", K::edkUserOracle, "de_AT", "-", ""},
                      KeyCase{"defaultAnything", K::edkDefault, "de_AT", "ä$", "ä$"}),
    [](const auto& c) { return std::string(c.param.name); });

// Starting from abc, key 8 removes the c, key 13 adds nothing and the paste appends x, giving abx.
// There is no beep, although this kind refused a typed digit in the table above.
TEST_F(EditVantTest, ControlKeysPassEveryKindWithoutABeep) {
    auto form = Shown(K::edkNoEdit, "de_AT");
    form->edValue.SetText("abc");
    vcl::FormDriver user(*form);
    user.Key("edValue", 8);
    user.Key("edValue", 13);
    user.Paste("edValue", "x");
    EXPECT_EQ(form->edValue.Text(), "abx") << "backspace and Ctrl+V pass even where nothing may be typed";
    EXPECT_EQ(responder.BeepCount(), 0u);
}

// The handler runs before the filter: x becomes the allowed 7, and q, set to 0, is dropped, so 71
// remains.
TEST_F(EditVantTest, TheEditsOwnHandlerSeesTheKeyFirst) {
    auto form = Shown(K::edkInteger, "de_AT");
    form->edValue.OnKeyPress = [](vcl::TComponent&, char32_t& key) {
        if (key == U'x') key = U'7';
        if (key == U'q') key = 0;
    };
    vcl::FormDriver(*form).Type("edValue", "x1q");
    EXPECT_EQ(form->edValue.Text(), "71");
    EXPECT_EQ(responder.BeepCount(), 0u) << "a key cancelled by the handler is no refusal";
}

// ---- the exit check
struct ExitCase {
    const char* name;
    TEditKind kind;
    const char* locale;
    std::string text;
    std::string message; // empty: no message
};
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitCheck : public EditVantTest, public ::testing::WithParamInterface<ExitCase> {};

// The text is set directly, bypassing the keystroke filter, so the exit check alone judges it;
// Focus reports whether the focus could leave.
TEST_P(ExitCheck, ShowsTheKindsMessageAndKeepsTheFocus) {
    const ExitCase& c = GetParam();
    auto form = Shown(c.kind, c.locale);
    vcl::FormDriver user(*form);
    user.Focus("edValue");
    form->edValue.SetText(c.text);
    const bool moved = user.Focus("edNext");
    EXPECT_EQ(form->edValue.Text(), c.text) << "the text stays as it is";
    if (c.message.empty()) {
        EXPECT_TRUE(moved);
        EXPECT_THAT(responder.Records(), IsEmpty());
        return;
    }
    // A failed check refuses the move and leaves the focus on the edit, with exactly one error box
    // offering only OK.
    EXPECT_FALSE(moved);
    EXPECT_EQ(form->ActiveControl(), &form->edValue);
    ASSERT_EQ(responder.Messages().size(), 1u);
    const vcl::UIRecord box = responder.Messages()[0];
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.icon, TMsgDlgType::mtError);
    EXPECT_EQ(box.buttons, vcl::TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_FALSE(box.fromException);
}

// 2147483648 is one past the largest 32-bit signed value, 31.02 names no day and 25:00 no hour.
// The edkTableOracle and default kinds have no check, so even a b-ä passes, though it holds keys
// the filter refuses.
INSTANTIATE_TEST_SUITE_P(
    EditVant, ExitCheck,
    ::testing::Values(
        ExitCase{"integerValid", K::edkInteger, "de_AT", "-42", ""},
        ExitCase{"integerSignInside", K::edkInteger, "de_AT", "1-2", "Ungültiger Integer-Wert!"},
        ExitCase{"integerBeyond32Bits", K::edkInteger, "de_AT", "2147483648", "Ungültiger Integer-Wert!"},
        ExitCase{"integerPastedLetters", K::edkInteger, "de_AT", "12a", "Ungültiger Integer-Wert!"},
        ExitCase{"realGerman", K::edkReal, "de_AT", "-1,5", ""},
        ExitCase{"realGermanWithPoint", K::edkReal, "de_AT", "1.5", "Ungültige Zahl!"},
        ExitCase{"realPointLocale", K::edkReal, "en_US", "1.5", ""},
        ExitCase{"realPointLocaleWithComma", K::edkReal, "en_US", "1,5", "Ungültige Zahl!"},
        ExitCase{"realSignOnly", K::edkReal, "de_AT", "+", "Ungültige Zahl!"},
        ExitCase{"dateGerman", K::edkDate, "de_AT", "24.12.2024", ""},
        ExitCase{"dateThatDoesNotExist", K::edkDate, "de_AT", "31.02.2024", "Ungültiger Datums-Wert!"},
        ExitCase{"dateOfThePointLocale", K::edkDate, "en_US", "12/24/2024", ""},
        ExitCase{"timeGerman", K::edkTime, "de_AT", "12:30", ""},
        ExitCase{"timeOutOfRange", K::edkTime, "de_AT", "25:00", "Ungültiger Zeit-Wert!"},
        ExitCase{"tableOracleHasNoCheck", K::edkTableOracle, "de_AT", "a b-ä", ""},
        ExitCase{"defaultHasNoCheck", K::edkDefault, "de_AT", "anything", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// Paste bypasses the keystroke filter, so letters reach an integer edit without a beep. The click
// on OK then runs the exit check first and is refused.
TEST_F(EditVantTest, PastedTextPassesTheFilterButNotTheExitCheck) {
    auto form = Shown(K::edkInteger, "de_AT");
    vcl::FormDriver user(*form);
    EXPECT_TRUE(user.Paste("edValue", "abc"));
    EXPECT_EQ(form->edValue.Text(), "abc");
    EXPECT_EQ(responder.BeepCount(), 0u);
    EXPECT_FALSE(user.Click("btOK")) << "the click on OK ends at the exit check";
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "Ungültiger Integer-Wert!");
    EXPECT_EQ(form->ActiveControl(), &form->edValue);
}

// For each kind, typing 1 and then a backspace leaves the edit empty, whether or not the 1 was
// accepted. Leaving the empty edit then raises no message.
TEST_F(EditVantTest, AnEmptyEditNeverComplains) {
    for (TEditKind kind : {K::edkDefault, K::edkInteger, K::edkReal, K::edkTableOracle, K::edkTableAccess,
                           K::edkDate, K::edkTime, K::edkNoEdit, K::edkHostOracle, K::edkUserOracle}) {
        auto form = Shown(kind, "de_AT");
        vcl::FormDriver user(*form);
        user.Type("edValue", "1");
        user.Key("edValue", 8);
        EXPECT_TRUE(user.Focus("edNext")) << static_cast<int>(kind);
    }
    // Only message boxes are checked here, since kinds that refuse the 1 still beep.
    EXPECT_THAT(responder.Messages(), IsEmpty());
}

} // namespace
} // namespace qz
