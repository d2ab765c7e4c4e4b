/*
 * Turns an item's check mark when the user clicks it.
 */
#include "platform/vcl/controls/CheckLst.h"

namespace qz::vcl {

void TCheckListBox::UserCheck(std::string_view item, bool checked) {
    if (item.empty()) Refuse("check without an item");
    const std::size_t index = UserSelect(ItemOf(item), false);
    // A mark already in that state fires no OnClickCheck, though UserSelect has already run.
    if (Items.State(index) == checked) return;
    Items.SetState(index, checked);
    Fire(OnClickCheck);
}

} // namespace qz::vcl
