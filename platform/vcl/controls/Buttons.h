#pragma once
// The speed button: a flat tool button without a window of its own.
#include "platform/vcl/forms/Controls.h"

namespace qz::vcl {

// A click fires OnClick and leaves the focus where it was, so the control being edited
// sees no exit; the button gives the form no modal result.
class TSpeedButton : public TControl {
public:
    TSpeedButton(TWinControl& parent, std::string name) : TControl(parent, std::move(name)) {}
    std::string Caption;
    TNotifyEvent OnClick;

protected:
    void UserClick(std::string_view part) override;
};

} // namespace qz::vcl
