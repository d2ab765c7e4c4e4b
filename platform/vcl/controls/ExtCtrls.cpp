/*
 * Keeps the radio group's chosen index within its items, and turns a user's click or pick on an
 * item's caption into a change of that index, which fires OnClick.
 */
#include "platform/vcl/controls/ExtCtrls.h"

namespace qz::vcl {

TRadioGroup::TRadioGroup(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {
    Items.OnChange = [this] {
        // If the items shrink below the chosen index, nothing is chosen, and OnClick does not
        // fire.
        if (itemIndex_ >= static_cast<int>(Items.Count())) itemIndex_ = -1;
    };
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(Items.Count())) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    Fire(OnClick);
}

void TRadioGroup::UserClick(std::string_view item) {
    const int index = Items.IndexOf(item);
    if (index < 0) throw EUserActionRefused("'" + std::string(item) + "' is no item of '" + Name() + "'");
    SetItemIndex(index);
}

void TRadioGroup::UserPick(std::string_view item) {
    UserClick(item);
}

} // namespace qz::vcl
