/*
 * Records every drawing call in ops_ with the pen, brush and text transparency the canvas had at
 * that moment, and refuses drawing while no handle is bound.
 */
#include "platform/vcl/forms/Graphics.h"

namespace qz::vcl {

void TCanvas::Record(TCanvasOp op) {
    if (handle_ == 0) throw EInvalidOperation("Canvas does not allow drawing");
    // Copies taken now, so later changes to Pen or Brush leave recorded operations as drawn.
    op.pen = Pen;
    op.brush = Brush;
    op.transparent = TransparentText;
    ops_.push_back(std::move(op));
}

namespace {

TCanvasOp Op(TCanvasOp::Kind kind, const TRect& r) {
    TCanvasOp op;
    op.kind = kind;
    op.rect = r;
    return op;
}

} // namespace

void TCanvas::Rectangle(const TRect& r) {
    Record(Op(TCanvasOp::Kind::Rectangle, r));
}

void TCanvas::FillRect(const TRect& r) {
    Record(Op(TCanvasOp::Kind::FillRect, r));
}

void TCanvas::DrawFrameControl(TRect& r, unsigned flags) {
    TCanvasOp op = Op(TCanvasOp::Kind::FrameControl, r);
    op.flags = flags;
    Record(std::move(op));
    // The operation keeps the outer rectangle; only the caller's r shrinks, e.g. {0,0,75,25}
    // becomes {2,2,73,23}.
    if (flags & DFCS_ADJUSTRECT) r = r.Inflated(kButtonFrameWidth);
}

void TCanvas::DrawFocusRect(const TRect& r) {
    Record(Op(TCanvasOp::Kind::FocusRect, r));
}

void TCanvas::DrawCenteredText(const TRect& r, const std::string& text, bool disabled) {
    TCanvasOp op = Op(TCanvasOp::Kind::Text, r);
    op.text = text;
    op.disabled = disabled;
    Record(std::move(op));
}

int TCanvas::TextWidth(const std::string& text) const {
    int chars = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars; // code points, not bytes
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes but
    // one cell, 6 pixels.
    return 6 * chars;
}

int TCanvas::TextHeight(const std::string&) const {
    return 13;
}

} // namespace qz::vcl
