#pragma once
// The close and start buttons the build-lines and reduce-points forms end with, and what the
// start button does around the form's command: the form locked while it runs, closed with OK
// after it, and kept open behind the error box when it fails, so the user can correct the
// input and start again.
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <functional>
#include <string>

namespace qz {

// The warning box the forms and their runs (as their TWarnung) show.
void ZeigeWarnung(const std::string& text);

// Close cancels the form; start stays off until the form's input is complete.
void BeschrifteLaufKnoepfe(vcl::TButton& btClose, vcl::TButton& btStart);

// btStart: Lauf run with the form disabled.
void StarteLauf(vcl::TForm& form, const std::function<void()>& Lauf);

} // namespace qz
