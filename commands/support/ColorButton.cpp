/*
 * Paints an owner-drawn button whose face carries a colour swatch, and opens a colour dialog when
 * clicked. Colour and default-state changes go through Repaint, which builds the ODS_ state from
 * the enabled and focused flags and passes the full client rectangle to DrawItem. DrawItem binds
 * the canvas to a device only while DrawButton runs, and unbinds it whether drawing succeeds or
 * throws. The colour dialog is created on first use and is shared by the click handler and the
 * option accessors.
 */
#include "commands/support/ColorButton.h"

namespace qz {

using vcl::TRect;

namespace {

// Any non-zero value: the canvas draws only while bound.
constexpr unsigned kPaintDevice = 1;

} // namespace

TColorButton::TColorButton(vcl::TWinControl& parent, std::string name)
    : TButton(parent, std::move(name)), FCanvas(std::make_unique<vcl::TCanvas>()) {}

TColorButton::~TColorButton() = default;

void TColorButton::SetColor(vcl::TColor color) {
    if (color == FColor) return;
    FColor = color;
    Repaint();
}

vcl::TColorDialog& TColorButton::ColorDialog() {
    if (!FColorDialog) FColorDialog = std::make_unique<vcl::TColorDialog>();
    return *FColorDialog;
}

vcl::TColorDialogOptions TColorButton::DialogOptions() {
    return ColorDialog().Options;
}

void TColorButton::SetDialogOptions(vcl::TColorDialogOptions options) {
    ColorDialog().Options = std::move(options);
}

void TColorButton::SetButtonStyle(bool isDefault) {
    // IsFocused holds the default-button state; setting the same state again does not repaint.
    if (isDefault == IsFocused) return;
    IsFocused = isDefault;
    Repaint();
}

void TColorButton::Repaint() {
    unsigned state = 0;
    // Repaint never sets ODS_SELECTED, so the pressed face appears only when a draw request
    // carries that bit.
    if (!Enabled()) state |= ODS_DISABLED;
    if (Focused()) state |= ODS_FOCUS;
    DrawItem(MeasureItem(), state);
}

void TColorButton::DrawItem(const TRect& itemRect, unsigned itemState) {
    vcl::TCanvas& canvas = *FCanvas;
    // The catch mirrors the normal exit, so a throwing paint still leaves the canvas unbound and
    // unlocked before the exception goes on.
    canvas.Lock();
    canvas.SetHandle(kPaintDevice);
    try {
        DrawButton(itemRect, itemRect, itemState);
    } catch (...) {
        canvas.SetHandle(0);
        canvas.Unlock();
        throw;
    }
    canvas.SetHandle(0);
    canvas.Unlock();
}

void TColorButton::DrawButton(TRect r, const TRect& itemRect, unsigned itemState) {
    vcl::TCanvas& canvas = *FCanvas;
    const bool down = (itemState & ODS_SELECTED) != 0;
    const bool disabled = (itemState & ODS_DISABLED) != 0;
    const bool focus = (itemState & ODS_FOCUS) != 0;

    unsigned flags = vcl::DFCS_BUTTONPUSH | vcl::DFCS_ADJUSTRECT;
    if (down) flags |= vcl::DFCS_PUSHED;
    if (disabled) flags |= vcl::DFCS_INACTIVE;

    // The default button and the focused button both get a window-frame outline. Each drawn frame
    // adjusts r by Inflated(1) before the next step draws into it.
    if (IsFocused || focus) {
        canvas.Pen = {vcl::clWindowFrame, 1};
        canvas.Brush.Style = vcl::TBrushStyle::bsClear;
        canvas.Rectangle(r);
        r = r.Inflated(1);
    }
    if (down) {
        canvas.Pen = {vcl::clBtnShadow, 1};
        canvas.Brush = {vcl::clBtnFace, vcl::TBrushStyle::bsSolid};
        canvas.Rectangle(r);
        r = r.Inflated(1);
    } else {
        canvas.DrawFrameControl(r, flags);
    }
    // A pressed face moves its caption one pixel right and down.
    if (down) r = r.Offset(1, 1);

    // The swatch is placed in the button's own coordinates, whatever the frame left of r.
    const vcl::TBrush brush = canvas.Brush;
    canvas.Brush = {FColor, vcl::TBrushStyle::bsSolid};
    // For a 75 by 25 button, the full swatch is {3,3,70,21}. The small one sits in the lower right
    // at {37,12,71,22}.
    if (FFullSize)
        canvas.FillRect({3, 3, Width - 5, Height - 4});
    else
        canvas.FillRect({Width / 2, Height / 2, Width - 4, Height - 3});
    canvas.Brush = brush;

    canvas.TransparentText = true;
    if (disabled) {
        // Disabled text is centred by its measured size and drawn with the disabled flag. Enabled
        // text is centred in the whole of r.
        const int w = canvas.TextWidth(Caption), h = canvas.TextHeight(Caption);
        const int left = r.Left + (r.Width() - w) / 2, top = r.Top + (r.Height() - h) / 2;
        canvas.DrawCenteredText({left, top, left + w, top + h}, Caption, true);
    } else {
        canvas.DrawCenteredText(r, Caption, false);
    }
    canvas.TransparentText = false;

    // The focus rectangle needs both the default state and focus in the request, and it is drawn
    // around itemRect.Inflated(4), not around r.
    if (IsFocused && focus) canvas.DrawFocusRect(itemRect.Inflated(4));
}

void TColorButton::UserClick(std::string_view) {
    vcl::TColorDialog& dialog = ColorDialog();
    dialog.Color = FColor;
    // Cancelling the dialog keeps the old colour. Accepting it sets FColor directly and repaints
    // even when the colour is unchanged.
    if (!dialog.Execute()) return;
    FColor = dialog.Color;
    Repaint();
}

} // namespace qz
