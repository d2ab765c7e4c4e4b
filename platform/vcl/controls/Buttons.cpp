/*
 * Any click on a speed button, whatever part, fires OnClick.
 */
#include "platform/vcl/controls/Buttons.h"

namespace qz::vcl {

void TSpeedButton::UserClick(std::string_view) {
    Fire(OnClick);
}

} // namespace qz::vcl
