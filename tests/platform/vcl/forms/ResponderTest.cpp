// What the UI responder records and answers: message boxes, beeps, the default exception
// display, modal forms and their handlers, and the active form.
#include "tests/platform/vcl/TestForms.h"

#include "platform/vcl/forms/Dialogs.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace qz::vcl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using B = TMsgDlgBtn;

// In each case, show opens one box and returns its answer, and the queued answers are given to the
// responder first. The answer is expected both as that return value and in the box's record.
struct BoxCase {
    const char* name;
    std::function<TModalResult()> show;
    std::vector<TModalResult> queued;
    TModalResult answer;
    std::string caption;
    TMsgDlgType icon;
    TMsgDlgButtons buttons;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class Boxes : public ResponderTest, public ::testing::WithParamInterface<BoxCase> {};

// The title gives a plain message its caption. The last check shows that the one box used up every
// queued answer.
TEST_P(Boxes, RecordAndAnswer) {
    const BoxCase& c = GetParam();
    responder.SetTitle("GeoMedia");
    for (TModalResult r : c.queued) responder.QueueAnswer(r);
    EXPECT_EQ(c.show(), c.answer);
    ASSERT_EQ(responder.Records().size(), 1u);
    const UIRecord& rec = responder.Records()[0];
    EXPECT_EQ(rec.text, "text");
    EXPECT_EQ(rec.caption, c.caption);
    EXPECT_EQ(rec.icon, c.icon);
    EXPECT_EQ(rec.buttons, c.buttons);
    EXPECT_EQ(rec.answer, c.answer);
    EXPECT_FALSE(rec.fromException);
    EXPECT_EQ(responder.PendingAnswers(), 0u);
}

// When no caption is given, it follows the box type: mtError gives "Error", mtConfirmation
// "Confirm" and mtWarning "Warning", while ShowMessage takes the title. With nothing queued, the
// confirmation answers mrOk although mbCancel is listed first, and MB_DEFBUTTON2 on Yes, No,
// Cancel picks the second button, mrNo.
INSTANTIATE_TEST_SUITE_P(
    Responder, Boxes,
    ::testing::Values(
        BoxCase{"errorWithOkAnswersOk",
                [] { return MessageDlg("text", TMsgDlgType::mtError, {B::mbOK}); },
                {},
                mrOk,
                "Error",
                TMsgDlgType::mtError,
                {B::mbOK}},
        BoxCase{"confirmationDefaultsToOk",
                [] {
                    return MessageDlg("text", TMsgDlgType::mtConfirmation, {B::mbCancel, B::mbOK});
                },
                {},
                mrOk,
                "Confirm",
                TMsgDlgType::mtConfirmation,
                {B::mbCancel, B::mbOK}},
        BoxCase{"queuedAnswerWins",
                [] {
                    return MessageDlg("text", TMsgDlgType::mtWarning, {B::mbYes, B::mbNo});
                },
                {mrNo},
                mrNo,
                "Warning",
                TMsgDlgType::mtWarning,
                {B::mbYes, B::mbNo}},
        BoxCase{"plainMessageHasTheTitle",
                [] {
                    ShowMessage("text");
                    return mrOk;
                },
                {},
                mrOk,
                "GeoMedia",
                TMsgDlgType::mtCustom,
                {B::mbOK}},
        BoxCase{"messageBoxSecondDefault",
                [] { return MessageBox("text", "Frage", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2); },
                {},
                mrNo,
                "Frage",
                TMsgDlgType::mtConfirmation,
                {B::mbYes, B::mbNo, B::mbCancel}}),
    [](const auto& c) { return std::string(c.param.name); });

// The queued mrYes is neither OK nor Cancel, so the box throws instead of answering. Each beep is
// counted, type 0 included.
TEST_F(ResponderTest, AQueuedAnswerTheBoxDoesNotOfferIsRefused) {
    responder.QueueAnswer(mrYes);
    EXPECT_THROW(MessageDlg("Delete record?", TMsgDlgType::mtConfirmation, {B::mbOK, B::mbCancel}),
                 EUserActionRefused);
    MessageBeep(0);
    MessageBeep(MB_ICONSTOP);
    EXPECT_EQ(responder.BeepCount(), 2u);
    EXPECT_EQ(responder.Records().back().beepType, MB_ICONSTOP);
}

class FailingForm : public EventForm {
public:
    FailingForm() {
        button.OnClick = [this](TComponent&) {
            events.push_back("button.OnClick");
            throw Exception("Cannot open dbo.GEOMETRY_COLUMNS");
        };
        edit.OnChange = [](TComponent&) { throw EConvertError("'x' ist kein gültiger Integerwert."); };
    }
};

// An exception escaping a click or a key becomes an error box with the title as its caption, OK
// only, marked fromException. Typing "xy" inserts "x", and its OnChange throws, so "y" is never
// typed.
TEST_F(ResponderTest, AnExceptionEscapingAUserActionBecomesAnErrorBox) {
    responder.SetTitle("GeoMedia");
    auto form = CreateForm<FailingForm>();
    form->Show();
    FormDriver user(form->Handle());
    EXPECT_FALSE(user.Click("button"));
    EXPECT_FALSE(user.Type("edit", "xy")) << "the first failing key ends the action";
    EXPECT_EQ(form->edit.Text(), "x");
    ASSERT_EQ(responder.Messages().size(), 2u);
    const UIRecord box = responder.Messages()[0];
    EXPECT_EQ(box.text, "Cannot open dbo.GEOMETRY_COLUMNS.");
    EXPECT_EQ(box.caption, "GeoMedia");
    EXPECT_EQ(box.icon, TMsgDlgType::mtError);
    EXPECT_EQ(box.buttons, TMsgDlgButtons{B::mbOK});
    EXPECT_TRUE(box.fromException);
    EXPECT_EQ(responder.Messages()[1].text, "'x' ist kein gültiger Integerwert.") << "no second dot";

    // SetText from code reaches the same OnChange, but the exception goes on to the caller.
    EXPECT_THROW(form->edit.SetText("y"), EConvertError) << "a change made in code passes the exception on";
}

// A full stop is added after "t", "?" and "ß" but not after "!", "." or ")": "?" sorts above the
// full stop, while "!" and ")" sort below it.
TEST_F(ResponderTest, AnExceptionMessageGetsAFullStopOnlyAfterACharacterAboveIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Kein Objekt", "Kein Objekt."},
        {"Kein gültiges Objekt ausgewählt!", "Kein gültiges Objekt ausgewählt!"},
        {"Wirklich?", "Wirklich?."},
        {"Fertig.", "Fertig."},
        {"Zeile (3)", "Zeile (3)"},
        {"Maß", "Maß."}};
    for (const auto& [message, shown] : cases) {
        responder.ShowException(std::runtime_error(message));
        EXPECT_EQ(responder.Messages().back().text, shown) << message;
    }
}

// A dialog with OK and Cancel buttons, as the forms of the system are.
class DialogForm : public TForm {
public:
    // Each handler appends its name to the shared log. btOK carries mrOk, so a click on it ends a
    // modal show, while btClose has no result.
    DialogForm() : TForm("frmDialog") {
        Caption = "Edit/Check";
        btOK.ModalResult = mrOk;
        auto note = [](const char* what) { return [what](TComponent&) { log.push_back(what); }; };
        OnShow = note("OnShow");
        OnHide = note("OnHide");
        OnActivate = note("OnActivate");
        OnDeactivate = note("OnDeactivate");
        OnPaint = note("OnPaint");
        OnDestroy = note("OnDestroy");
        btOK.OnClick = note("btOK.OnClick");
    }
    TEdit edName{*this, "edName"};
    TButton btOK{*this, "btOK"};
    TButton btClose{*this, "btClose"};
    static inline std::vector<std::string> log; // outlives the form, for OnDestroy
};

// With no handler queued, the show runs from OnShow to OnHide and ends with mrCancel, leaving one
// ModalForm record whose text is the caption. OnDestroy runs only once reset destroys the form.
TEST_F(ResponderTest, ModalFormWithoutHandlerClosesWithCancel) {
    DialogForm::log.clear();
    auto form = CreateForm<DialogForm>();
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_FALSE(form->Visible());
    EXPECT_THAT(DialogForm::log, ElementsAre("OnShow", "OnActivate", "OnPaint", "OnDeactivate", "OnHide"));
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].kind, UIRecord::Kind::ModalForm);
    EXPECT_EQ(responder.Records()[0].text, "Edit/Check");
    EXPECT_EQ(responder.Records()[0].answer, mrCancel);
    form.reset();
    EXPECT_EQ(DialogForm::log.back(), "OnDestroy");
}

// Each ShowModal takes the next queued handler: a button with a modal result ends the show with
// that result, while Close or a handler that returns without a result gives mrCancel. The edit
// keeps its text between shows.
TEST_F(ResponderTest, ModalHandlerActsBetweenShowAndClose) {
    DialogForm::log.clear();
    auto form = CreateForm<DialogForm>();
    form->btClose.OnClick = [](TComponent& sender) { sender.Form().Close(); };
    const struct {
        const char* what;
        ModalHandler handler;
        TModalResult result;
    } cases[] = {
        {"a button with a modal result", [](TCustomForm& f) { FormDriver(f.Handle()).Click("btOK"); }, mrOk},
        {"Close", [](TCustomForm& f) { FormDriver(f.Handle()).Click("btClose"); }, mrCancel},
        {"a handler that ends without a result",
         [](TCustomForm& f) { FormDriver(f.Handle()).Type("edName", "x"); }, mrCancel},
    };
    for (const auto& c : cases) {
        responder.QueueModalHandler(c.handler);
        EXPECT_EQ(form->ShowModal(), c.result) << c.what;
        EXPECT_FALSE(form->Visible()) << c.what;
    }
    EXPECT_EQ(form->edName.Text(), "x");

    // Once btOK has set a result, the form is closing, so typing into it is refused.
    responder.QueueModalHandler([](TCustomForm& f) {
        FormDriver user(f.Handle());
        user.Click("btOK");
        EXPECT_THROW(user.Type("edName", "y"), EUserActionRefused) << "the form is closing";
    });
    EXPECT_EQ(form->ShowModal(), mrOk);

    // The standing handler serves when none is queued.
    int standing = 0;
    // The standing handler runs only once the queue is empty.
    responder.SetModalHandler([&](TCustomForm& f) {
        ++standing;
        f.SetModalResult(mrYes);
    });
    EXPECT_EQ(form->ShowModal(), mrYes);
    EXPECT_EQ(standing, 1);
}

class ShowFailsForm : public DialogForm {
public:
    ShowFailsForm() {
        OnShow = [](TComponent&) { throw Exception("Login failed for user 'gis'."); };
    }
};

// The exception from OnShow leaves ShowModal, and the form is left hidden, not modal and not
// active.
TEST_F(ResponderTest, AFailingShowHidesTheModalFormAgain) {
    auto form = CreateForm<ShowFailsForm>();
    EXPECT_THROW(form->ShowModal(), Exception);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Modal());
    EXPECT_EQ(responder.ActiveForm(), nullptr);
}

// The inner ShowModal runs inside the outer button's click. The inner form is shown before the
// outer one is deactivated, and the outer one is activated again before the inner one hides.
TEST_F(ResponderTest, ANestedModalFormTakesTheFocusAndGivesItBack) {
    DialogForm::log.clear();
    auto outer = CreateForm<EventForm>();
    outer->OnActivate = [&](TComponent&) { DialogForm::log.push_back("outer.OnActivate"); };
    outer->OnDeactivate = [&](TComponent&) { DialogForm::log.push_back("outer.OnDeactivate"); };
    auto inner = CreateForm<DialogForm>();
    outer->button.OnClick = [&](TComponent&) { inner->ShowModal(); };
    outer->Show();
    EXPECT_EQ(responder.ActiveForm(), outer.get());
    responder.QueueModalHandler([&](TCustomForm& f) {
        EXPECT_EQ(responder.ActiveForm(), &f);
        EXPECT_EQ(responder.FindForm(f.Handle()), &f);
        FormDriver(f.Handle()).Click("btOK");
    });
    DialogForm::log.clear();
    FormDriver(outer->Handle()).Click("button");
    EXPECT_EQ(responder.ActiveForm(), outer.get());
    EXPECT_THAT(DialogForm::log, ElementsAre("OnShow", "outer.OnDeactivate", "OnActivate", "OnPaint",
                                             "btOK.OnClick", "OnDeactivate", "outer.OnActivate", "OnHide"));
    EXPECT_THAT(responder.Messages(), IsEmpty());
}

} // namespace
} // namespace qz::vcl
