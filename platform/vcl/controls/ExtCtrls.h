#pragma once
// The radio group: one choice among its items, in columns.
#include "platform/vcl/forms/Classes.h"
#include "platform/vcl/forms/Controls.h"

namespace qz::vcl {

// ItemIndex set in code fires OnClick when it differs, as the user's choice of another item
// does; choosing the item already chosen fires nothing.
class TRadioGroup : public TWinControl {
public:
    TRadioGroup(TWinControl& parent, std::string name);
    std::string Caption;
    TStrings Items;
    int Columns = 1;
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    TNotifyEvent OnClick;

protected:
    void UserClick(std::string_view item) override; // the item's caption
    void UserPick(std::string_view item) override;

private:
    int itemIndex_ = -1;
};

} // namespace qz::vcl
