#pragma once
// The push button with a colour swatch that the command forms use to pick a display colour:
// a click opens the colour dialog preset with the current colour, and the button then shows
// the colour chosen. The button is owner-drawn; its canvas is bound to a device only while a
// paint runs.
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/Graphics.h"

#include <memory>

namespace qz {

// The owner-drawn button style.
inline constexpr unsigned BS_OWNERDRAW = 0x0B;

// The item state bits of a draw request.
inline constexpr unsigned ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10;

class TColorButton : public vcl::TButton {
public:
    TColorButton(vcl::TWinControl& parent, std::string name);
    ~TColorButton() override;

    vcl::TColor Color() const { return FColor; }
    // Repaints only when the colour changes.
    void SetColor(vcl::TColor color);
    // The dialog, created on first use.
    vcl::TColorDialog& ColorDialog();
    bool FullSize() const { return FFullSize; }
    void SetFullSize(bool on) { FFullSize = on; }
    vcl::TColorDialogOptions DialogOptions();
    void SetDialogOptions(vcl::TColorDialogOptions options);

    // The window style the button is created with.
    unsigned ButtonStyle() const { return BS_OWNERDRAW; }
    // The default-button notification: repaints when the default state changes.
    void SetButtonStyle(bool isDefault);
    // The measure request: the item's width and height.
    vcl::TRect MeasureItem() const { return {0, 0, Width, Height}; }
    // The draw request: paints the item rectangle in the given state (ODS_ bits).
    void DrawItem(const vcl::TRect& itemRect, unsigned itemState);
    // Paints the whole face in the button's present state.
    void Repaint();

    vcl::TCanvas& Canvas() { return *FCanvas; }

protected:
    // The colour dialog instead of the click event.
    void UserClick(std::string_view part) override;

private:
    void DrawButton(vcl::TRect r, const vcl::TRect& itemRect, unsigned itemState);

    std::unique_ptr<vcl::TCanvas> FCanvas;
    bool IsFocused = false;
    vcl::TColor FColor = vcl::clRed;
    std::unique_ptr<vcl::TColorDialog> FColorDialog;
    bool FFullSize = false;
};

} // namespace qz
