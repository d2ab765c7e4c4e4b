// The colour dialog through the UI responder, and the recording canvas's binding rule.
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/Graphics.h"
#include "tests/platform/vcl/TestForms.h"

#include <gmock/gmock.h>

#include <optional>
#include <ostream>

namespace qz::vcl {
namespace {

// One colour-dialog scenario: queued answers, where std::nullopt cancels, the expected result, and
// the Color the dialog must keep.
struct ColorCase {
    const char* name;
    std::vector<std::optional<TColor>> queued;
    bool confirmed;
    TColor after; // the dialog's Color after Execute
};
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

class ColorDialogs : public ResponderTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorDialogs, TakeTheOldestQueuedAnswer) {
    const ColorCase& c = GetParam();
    // Answers are queued in order, oldest first.
    for (const auto& answer : c.queued) responder.QueueColorAnswer(answer);
    TColorDialog dialog;
    // The preset is recorded, and a cancelled dialog keeps it.
    dialog.Color = clRed;
    EXPECT_EQ(dialog.Execute(), c.confirmed);
    EXPECT_EQ(dialog.Color, c.after);
    ASSERT_EQ(responder.Records().size(), 1u);
    const UIRecord& rec = responder.Records()[0];
    EXPECT_EQ(rec.kind, UIRecord::Kind::ColorDialog);
    EXPECT_EQ(rec.presetColor, clRed);
    EXPECT_EQ(rec.chosenColor, c.after);
    EXPECT_EQ(rec.answer, c.confirmed ? mrOk : mrCancel);
    // Each Execute takes exactly one answer: with two queued, one is left. The check for an empty
    // queue keeps the unsigned size()-1 from wrapping.
    EXPECT_EQ(responder.PendingColorAnswers(), c.queued.empty() ? 0u : c.queued.size() - 1);
    // A colour dialog is no message box.
    EXPECT_TRUE(responder.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Responder, ColorDialogs,
                         ::testing::Values(ColorCase{"ConfirmedColour", {clBlue}, true, clBlue},
                                           ColorCase{"ConfirmedBlack", {clBlack}, true, clBlack},
                                           ColorCase{"Cancelled", {std::nullopt}, false, clRed},
                                           ColorCase{"NoAnswerCancels", {}, false, clRed},
                                           ColorCase{"OldestFirst", {clLime, std::nullopt}, true, clLime}),
                         [](const auto& p) { return std::string(p.param.name); });

// Reset empties the colour queue, so Execute finds no answer and cancels.
TEST_F(ResponderTest, ResetDropsQueuedColours) {
    responder.QueueColorAnswer(clBlue);
    responder.Reset();
    TColorDialog dialog;
    EXPECT_FALSE(dialog.Execute());
}

TEST(CanvasTest, DrawsOnlyWhileBoundAndRecordsPenAndBrush) {
    TCanvas canvas;
    // A canvas without a handle refuses to draw.
    EXPECT_THROW(canvas.FillRect({0, 0, 1, 1}), EInvalidOperation);
    canvas.SetHandle(7);
    canvas.Brush = {clYellow, TBrushStyle::bsSolid};
    canvas.Pen = {clBlue, 2};
    TRect r{0, 0, 23, 22};
    // DFCS_ADJUSTRECT shrinks the rectangle by 2 on each side, {0,0,23,22} to {2,2,21,20}; without
    // the flag it is left as it was.
    canvas.DrawFrameControl(r, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(r, (TRect{2, 2, 21, 20}));
    TRect kept{0, 0, 23, 22};
    canvas.DrawFrameControl(kept, DFCS_BUTTONPUSH);
    EXPECT_EQ(kept, (TRect{0, 0, 23, 22}));
    canvas.Rectangle({1, 1, 5, 5});
    // Three operations: the two frame controls and the rectangle, each recorded with the pen and
    // brush in force at the time.
    ASSERT_EQ(canvas.Operations().size(), 3u);
    EXPECT_EQ(canvas.Operations()[2].brush.Color, clYellow);
    EXPECT_EQ(canvas.Operations()[2].pen.Width, 2);
    // "Fläche" is 6 characters at 6 each, 36.
    EXPECT_EQ(canvas.TextWidth("Fläche"), 36); // characters, not bytes
}

} // namespace
} // namespace qz::vcl
