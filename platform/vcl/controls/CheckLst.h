#pragma once
// The check-list box: a list box with a check mark per item.
#include "platform/vcl/controls/StdCtrls.h"

namespace qz::vcl {

// Check marks set in code fire nothing. The user's click on an item's mark selects the
// item, turns the mark and fires OnClickCheck (a click on the text is the list box's).
class TCheckListBox : public TListBox {
public:
    using TListBox::TListBox;

    bool Checked(std::size_t i) const { return Items.State(i); }
    void SetChecked(std::size_t i, bool on) { Items.SetState(i, on); }

    TNotifyEvent OnClickCheck;

protected:
    void UserCheck(std::string_view item, bool checked) override;
};

} // namespace qz::vcl
