/*
 * The warning box, the two run buttons and the wrapper that runs a form's command while the form
 * is disabled.
 */
#include "commands/topology/buildlines/LaufKnoepfe.h"

#include "commands/topology/base/TopologyCombo.h"
#include "platform/vcl/forms/Dialogs.h"

#include <exception>

namespace qz {

void ZeigeWarnung(const std::string& text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
}

void BeschrifteLaufKnoepfe(vcl::TButton& btClose, vcl::TButton& btStart) {
    btClose.Caption = "Schließen";
    btClose.ModalResult = vcl::mrCancel;
    btStart.Caption = "Start";
    btStart.SetEnabled(false);
}

// On success the form is enabled again before it receives mrOk, which ends its modal loop. On a
// std::exception it is enabled again and the error is shown, with the form left open.
void StarteLauf(vcl::TForm& form, const std::function<void()>& Lauf) {
    form.SetEnabled(false);
    try {
        Lauf();
        form.SetEnabled(true);
        form.SetModalResult(vcl::mrOk);
    } catch (const std::exception& e) {
        form.SetEnabled(true);
        ZeigeFehler(e);
    }
}

} // namespace qz
