// The colour button on the recording canvas: what one paint draws where in each state, when
// it repaints, and the colour dialog it opens; the message pump over the thread's queue.
#include "commands/support/ColorButton.h"
#include "commands/support/PumpMessages.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/support/FreshUserInterface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using vcl::TCanvasOp;

// Eight upper-case hex digits of the value, so expected lines compare exactly; frame flags are
// formatted through it as well.
std::string Hex(vcl::TColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(c));
    return buf;
}

// Writes a rectangle as "left,top-right,bottom".
std::string Box(const vcl::TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

// One line per operation, with the pen or brush that mattered for it.
std::string Describe(const TCanvasOp& op) {
    // A rectangle whose brush is bsClear prints as hollow, otherwise with its brush colour; text
    // prints as grey when drawn disabled and gains "opaque" unless drawn transparent.
    switch (op.kind) {
    case TCanvasOp::Kind::Rectangle:
        return "rect " + Box(op.rect) + " pen " + Hex(op.pen.Color) + "/" + std::to_string(op.pen.Width) +
               (op.brush.Style == vcl::TBrushStyle::bsClear ? " hollow" : " brush " + Hex(op.brush.Color));
    case TCanvasOp::Kind::FillRect: return "fill " + Box(op.rect) + " " + Hex(op.brush.Color);
    case TCanvasOp::Kind::FrameControl:
        // The flags go through the colour cast only to reuse Hex's formatting.
        return "frame " + Box(op.rect) + " flags " + Hex(static_cast<vcl::TColor>(op.flags));
    case TCanvasOp::Kind::FocusRect: return "focus " + Box(op.rect);
    case TCanvasOp::Kind::Text:
        return std::string(op.disabled ? "grey " : "text ") + Box(op.rect) + " '" + op.text + "'" +
               (op.transparent ? "" : " opaque");
    }
    // Reached only for a kind value outside the listed ones.
    return "?";
}

// Every recorded operation, in drawing order.
std::vector<std::string> Drawn(const vcl::TCanvas& canvas) {
    std::vector<std::string> lines;
    for (const TCanvasOp& op : canvas.Operations()) lines.push_back(Describe(op));
    return lines;
}

// Only the swatch fills, for tests that care about the colour and not the frame or caption.
std::vector<std::string> Fills(const vcl::TCanvas& canvas) {
    std::vector<std::string> lines;
    for (const TCanvasOp& op : canvas.Operations())
        if (op.kind == TCanvasOp::Kind::FillRect) lines.push_back(Describe(op));
    return lines;
}

// The first button is sized 23 by 22, the size the swatch rectangles in the cases below are worked
// out from; the second button shows that dialogs and options are not shared.
class ColorForm : public vcl::TForm {
public:
    ColorForm() : TForm("frmFarbe") {
        button.Width = 23;
        button.Height = 22;
        // Counts click events so a test can see whether the click reached OnClick.
        button.OnClick = [this](vcl::TComponent&) { ++clicks; };
    }
    TColorButton button{*this, "btnFarbe"};
    TColorButton other{*this, "btnAndere"};
    int clicks = 0;
};

class ColorButtonTest : public ::testing::Test {
protected:
    // Recorded dialogs and messages are cleared before the form is shown, so each test sees only
    // its own.
    void SetUp() override {
        ui.Reset();
        form->Show();
    }
    void TearDown() override { ui.Reset(); }

    vcl::UIResponder& ui = vcl::UIResponder::Instance();
    // A fresh form per test, so colour and style changes do not carry over; button refers into it.
    vcl::FormPtr<ColorForm> form = vcl::CreateForm<ColorForm>();
    TColorButton& button = form->button;
};

// The frame flags of a plain, unpushed button.
constexpr unsigned kPush = vcl::DFCS_BUTTONPUSH | vcl::DFCS_ADJUSTRECT;

struct PaintCase {
    const char* name;
    int width, height;
    bool fullSize, isDefault;
    unsigned state;
    std::vector<std::string> drawn;
};
void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.name;
}

class ColorButtonPaint : public ColorButtonTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(ColorButtonPaint, DrawsFrameSwatchAndCaptionWhereTheStateSays) {
    const PaintCase& c = GetParam();
    button.Width = c.width;
    button.Height = c.height;
    button.Caption = "Farbe";
    button.SetFullSize(c.fullSize);
    button.SetButtonStyle(c.isDefault);
    // The setters above may already have painted; clearing keeps only this DrawItem's operations.
    button.Canvas().ClearOperations();

    button.DrawItem({0, 0, c.width, c.height}, c.state);
    EXPECT_THAT(Drawn(button.Canvas()), ElementsAreArray(c.drawn));
    // The canvas is bound to the device only while it paints.
    EXPECT_EQ(button.Canvas().Handle(), 0u);
    EXPECT_FALSE(button.Canvas().Locked());
}

// Swatch maths traced from the cases: its left and top are half the width and height, rounded
// down, and its right and bottom sit 4 and 3 inside the edge, so 23 by 22 gives 11,11-19,19 and 75
// by 25 gives 37,12-71,22; full size starts at 3,3 and ends 5 and 4 inside, giving 18,18.
INSTANTIATE_TEST_SUITE_P(
    States, ColorButtonPaint,
    ::testing::Values(
        PaintCase{"SwatchInTheLowerRightQuarter",
                  23,
                  22,
                  false,
                  false,
                  0,
                  {"frame 0,0-23,22 flags " + Hex(static_cast<vcl::TColor>(kPush)),
                   "fill 11,11-19,19 000000FF", "text 2,2-21,20 'Farbe'"}},
        PaintCase{"FullSizeSwatchFillsTheFace",
                  23,
                  22,
                  true,
                  false,
                  0,
                  {"frame 0,0-23,22 flags " + Hex(static_cast<vcl::TColor>(kPush)), "fill 3,3-18,18 000000FF",
                   "text 2,2-21,20 'Farbe'"}},
        PaintCase{"OddSizeHalvesDownwards",
                  75,
                  25,
                  false,
                  false,
                  0,
                  {"frame 0,0-75,25 flags " + Hex(static_cast<vcl::TColor>(kPush)),
                   "fill 37,12-71,22 000000FF", "text 2,2-73,23 'Farbe'"}},
        PaintCase{"DisabledStillShowsItsSwatch",
                  23,
                  22,
                  false,
                  false,
                  ODS_DISABLED,
                  {"frame 0,0-23,22 flags " + Hex(static_cast<vcl::TColor>(kPush | vcl::DFCS_INACTIVE)),
                   "fill 11,11-19,19 000000FF", "grey -3,4-27,17 'Farbe'"}},
        PaintCase{"PushedDrawsAShadowFrameAndShiftsTheCaption",
                  23,
                  22,
                  false,
                  false,
                  ODS_SELECTED,
                  {"rect 0,0-23,22 pen " + Hex(vcl::clBtnShadow) + "/1 brush " + Hex(vcl::clBtnFace),
                   "fill 11,11-19,19 000000FF", "text 2,2-23,22 'Farbe'"}},
        PaintCase{"DefaultAndFocusedGetsOuterFrameAndFocusRectangle",
                  23,
                  22,
                  false,
                  true,
                  ODS_FOCUS,
                  {"rect 0,0-23,22 pen " + Hex(vcl::clWindowFrame) + "/1 hollow",
                   "frame 1,1-22,21 flags " + Hex(static_cast<vcl::TColor>(kPush)),
                   "fill 11,11-19,19 000000FF", "text 3,3-20,19 'Farbe'", "focus 4,4-19,18"}},
        PaintCase{"FocusedButNotDefaultHasNoFocusRectangle",
                  23,
                  22,
                  false,
                  false,
                  ODS_FOCUS,
                  {"rect 0,0-23,22 pen " + Hex(vcl::clWindowFrame) + "/1 hollow",
                   "frame 1,1-22,21 flags " + Hex(static_cast<vcl::TColor>(kPush)),
                   "fill 11,11-19,19 000000FF", "text 3,3-20,19 'Farbe'"}}),
    [](const auto& p) { return std::string(p.param.name); });

// This starting colour is the one the swatches in the paint cases are filled with.
TEST_F(ColorButtonTest, ANewButtonIsRedWithTheSwatchInAQuarter) {
    EXPECT_EQ(button.Color(), vcl::clRed);
    EXPECT_FALSE(button.FullSize());
    EXPECT_EQ(button.ButtonStyle(), 0x0Bu);
}

TEST_F(ColorButtonTest, SettingTheColourRepaintsOnlyWhenItChanges) {
    // Setting the colour the button already has records nothing.
    button.SetColor(vcl::clRed);
    EXPECT_THAT(button.Canvas().Operations(), IsEmpty());

    // A change repaints at once; the fill shows the new value in the default quarter.
    button.SetColor(vcl::clBlue);
    EXPECT_THAT(Fills(button.Canvas()), ElementsAre("fill 11,11-19,19 00FF0000"));

    // Repeating the new colour is again a no-op, so only a real change repaints.
    button.Canvas().ClearOperations();
    button.SetColor(vcl::clBlue);
    EXPECT_THAT(button.Canvas().Operations(), IsEmpty());
}

TEST_F(ColorButtonTest, TheDefaultStateRepaintsOnlyWhenItChanges) {
    // The new button is not the default one, so this changes nothing and draws nothing.
    button.SetButtonStyle(false);
    EXPECT_THAT(button.Canvas().Operations(), IsEmpty());
    button.SetButtonStyle(true);
    // Becoming the default repaints, starting with the outer window-frame rectangle.
    EXPECT_THAT(Drawn(button.Canvas()).front(),
                "rect 0,0-23,22 pen " + Hex(vcl::clWindowFrame) + "/1 hollow");
}

TEST_F(ColorButtonTest, AConfirmedDialogTakesTheColourAndRepaintsWithoutTheClickEvent) {
    ui.QueueColorAnswer(vcl::clLime);
    // The click opens the colour dialog, which answers with the queued lime; Click returns true as
    // nothing raised.
    ASSERT_TRUE(vcl::FormDriver(*form).Click("btnFarbe"));

    EXPECT_EQ(button.Color(), vcl::clLime);
    // OnClick never ran: the dialog takes the click instead.
    EXPECT_EQ(form->clicks, 0);
    // The click focused the button, so the repaint shows the focus frame.
    EXPECT_THAT(Drawn(button.Canvas()),
                ElementsAre("rect 0,0-23,22 pen " + Hex(vcl::clWindowFrame) + "/1 hollow",
                            "frame 1,1-22,21 flags " + Hex(static_cast<vcl::TColor>(kPush)),
                            "fill 11,11-19,19 0000FF00", "text 3,3-20,19 ''"));
    // The caption in the repaint is empty because this test sets none; exactly one dialog was
    // shown, preset with the old colour and returning the chosen one.
    ASSERT_EQ(ui.Records().size(), 1u);
    const vcl::UIRecord& shown = ui.Records()[0];
    EXPECT_EQ(shown.kind, vcl::UIRecord::Kind::ColorDialog);
    EXPECT_EQ(shown.presetColor, vcl::clRed);
    EXPECT_EQ(shown.chosenColor, vcl::clLime);
    EXPECT_EQ(shown.answer, vcl::mrOk);

    // The next click presets the dialog with the colour now shown.
    ui.QueueColorAnswer(vcl::clLime);
    // Cleared so the second click's repaint is not mixed with the first; only the preset is
    // checked after it.
    button.Canvas().ClearOperations();
    ASSERT_TRUE(vcl::FormDriver(*form).Click("btnFarbe"));
    EXPECT_EQ(ui.Records()[1].presetColor, vcl::clLime);
}

TEST_F(ColorButtonTest, ACancelledDialogKeepsTheColourAndDoesNotRepaint) {
    // Runs twice, once with an explicit cancel queued and once with no answer queued at all; both
    // end as mrCancel.
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "cancel queued" : "no answer queued");
        // Reset each round so Records holds only this round's dialog.
        ui.Reset();
        if (queued) ui.QueueColorAnswer(std::nullopt);
        button.Canvas().ClearOperations();
        ASSERT_TRUE(vcl::FormDriver(*form).Click("btnFarbe"));
        EXPECT_EQ(button.Color(), vcl::clRed);
        EXPECT_THAT(button.Canvas().Operations(), IsEmpty());
        ASSERT_EQ(ui.Records().size(), 1u);
        EXPECT_EQ(ui.Records()[0].answer, vcl::mrCancel);
        // A cancelled dialog still reports a chosen colour, the unchanged red.
        EXPECT_EQ(ui.Records()[0].chosenColor, vcl::clRed);
    }
}

TEST_F(ColorButtonTest, EachButtonKeepsItsOwnDialogAndOptions) {
    // Options are set on one button only.
    button.SetDialogOptions({vcl::TColorDialogOption::cdFullOpen});
    EXPECT_THAT(button.DialogOptions(), ElementsAre(vcl::TColorDialogOption::cdFullOpen));
    EXPECT_THAT(form->other.DialogOptions(), IsEmpty());
    // Each button owns its dialog, and the same object is returned on every call.
    EXPECT_NE(&button.ColorDialog(), &form->other.ColorDialog());
    EXPECT_EQ(&button.ColorDialog(), &button.ColorDialog());
}

class PumpMessagesTest : public test::FreshUserInterfaceTest {};

// Neither the pump nor a single HandleMessage waits on an empty queue.
TEST_F(PumpMessagesTest, OnAnEmptyQueueItReturns) {
    PumpMessages();
    vcl::Application().HandleMessage();
    EXPECT_EQ(vcl::Application().PendingMessages(), 0u);
}

TEST_F(PumpMessagesTest, DispatchesEveryWaitingMessageInOrderAndThoseTheyPost) {
    std::vector<std::string> dispatched;
    vcl::TApplication& app = vcl::Application();
    // Three messages are posted before pumping; the first posts a fourth while it runs.
    app.PostMessage(
        {0, "paint", [&] {
             dispatched.push_back("paint");
             app.PostMessage({0, "posted while dispatching", [&] { dispatched.push_back("late"); }});
         }});
    // This one throws from inside the pump.
    app.PostMessage({0, "failing", [] { throw vcl::EInvalidOperation("Fenster fehlt"); }});
    app.PostMessage({0, "click", [&] { dispatched.push_back("click"); }});

    PumpMessages();
    // The message posted during paint joins the back of the queue and runs after click; the
    // failing one runs between them and stops nothing.
    EXPECT_THAT(dispatched, ElementsAre("paint", "click", "late"));
    EXPECT_EQ(app.PendingMessages(), 0u);
    // A failing message is shown as the application shows an uncaught exception; the pump goes on.
    ASSERT_EQ(vcl::UIResponder::Instance().Messages().size(), 1u);
    // The exception text is shown with a full stop added.
    EXPECT_EQ(vcl::UIResponder::Instance().Messages()[0].text, "Fenster fehlt.");
    EXPECT_TRUE(vcl::UIResponder::Instance().Messages()[0].fromException);
}

TEST_F(PumpMessagesTest, HandleMessageTakesOneMessageAtATime) {
    int n = 0;
    vcl::Application().PostMessage({0, "a", [&] { ++n; }});
    vcl::Application().PostMessage({0, "b", [&] { ++n; }});
    // Dispatches only "a"; "b" stays queued.
    vcl::Application().HandleMessage();
    EXPECT_EQ(n, 1);
    EXPECT_EQ(vcl::Application().PendingMessages(), 1u);
}

} // namespace
} // namespace qz
