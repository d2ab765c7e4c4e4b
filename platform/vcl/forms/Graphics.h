#pragma once
// The drawing surface of owner-drawn controls. Nothing reaches a screen: the canvas records
// every operation with the pen and brush it was drawn with, so a test reads what a paint put
// where. Text is measured by a fixed cell (no fonts are measured here).
#include "platform/vcl/forms/Controls.h"

#include <string>
#include <vector>

namespace qz::vcl {

// System colours as the desktop library names them (high byte 0xFF: an index into the
// system's colour table), and the plain colours the forms use.
constexpr TColor clRed = 0x0000FF, clLime = 0x00FF00, clBlue = 0xFF0000, clYellow = 0x00FFFF,
                 clBtnShadow = static_cast<TColor>(0xFF000010),
                 clWindowFrame = static_cast<TColor>(0xFF000006), clBtnText = static_cast<TColor>(0xFF000012),
                 clGrayText = static_cast<TColor>(0xFF000011);

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    // Every side moves inwards by d (outwards for a negative d).
    TRect Inflated(int d) const { return {Left + d, Top + d, Right - d, Bottom - d}; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

// The frame-control flags of a push button (DrawFrameControl's state bits).
constexpr unsigned DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200,
                   DFCS_ADJUSTRECT = 0x2000;
// How much the standard push-button frame takes from each side of its rectangle.
constexpr int kButtonFrameWidth = 2;

struct TCanvasOp {
    enum class Kind {
        Rectangle,    // outline in the pen, inside filled with the brush unless hollow
        FillRect,     // filled with the brush, no outline
        FrameControl, // the standard button frame with `flags`
        FocusRect,    // the dotted focus frame
        Text,         // `text` centred in `rect`, in the disabled look when `disabled`
    };
    Kind kind = Kind::Rectangle;
    TRect rect;
    TPen pen;
    TBrush brush;
    unsigned flags = 0;
    std::string text;
    bool disabled = false;
    bool transparent = false;
};

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;
    bool TransparentText = false;

    // The device the canvas draws on; 0 while it is not bound (drawing then is a fault).
    unsigned Handle() const { return handle_; }
    void SetHandle(unsigned handle) { handle_ = handle; }
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    bool Locked() const { return locks_ > 0; }

    void Rectangle(const TRect& r);
    void FillRect(const TRect& r);
    // Draws the standard push-button frame; with DFCS_ADJUSTRECT it shrinks `r` to its inside.
    void DrawFrameControl(TRect& r, unsigned flags);
    void DrawFocusRect(const TRect& r);
    // Text centred in `r`, single line.
    void DrawCenteredText(const TRect& r, const std::string& text, bool disabled);

    // A fixed cell per character: 6 pixels wide, 13 high.
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;

    const std::vector<TCanvasOp>& Operations() const { return ops_; }
    void ClearOperations() { ops_.clear(); }

private:
    void Record(TCanvasOp op);
    unsigned handle_ = 0;
    int locks_ = 0;
    std::vector<TCanvasOp> ops_;
};

} // namespace qz::vcl
