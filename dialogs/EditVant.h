#pragma once
// TEditVant: the validating edit. Its kind decides which characters the user may type (a
// keystroke filter after the edit's own key handling) and which check runs when the focus
// leaves it (an error box with a German message, and the focus back on the edit).
#include "platform/vcl/controls/StdCtrls.h"

namespace qz {

enum class TEditKind {
    edkDefault,
    edkInteger,
    edkReal,
    edkTableOracle,
    edkTableAccess,
    edkDate,
    edkTime,
    edkNoEdit,
    edkHostOracle,
    edkUserOracle
};

class TEditVant : public vcl::TEdit {
public:
    TEditVant(vcl::TWinControl& parent, std::string name) : vcl::TEdit(parent, std::move(name)) {}

    TEditKind Kind = TEditKind::edkDefault;

protected:
    // The edit's key handling (its OnKeyPress sees the key first), then the kind's filter:
    // control characters pass; a character the kind turns into another is replaced; one it
    // does not allow is cancelled with the default beep.
    void KeyPress(char32_t& key) override;
    // The edit's exit handling, then the kind's check of a text that is not empty.
    void DoExit() override;
};

} // namespace qz
