/*
 * Turns the dialog calls into requests to the UI responder. A message box becomes a text, a
 * caption, an icon kind, a button list and a default button. The colour and file dialogs pass
 * their settings and take back the user's choice only when one is given.
 */
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>

namespace qz::vcl {

namespace {

std::string CaptionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: break;
    }
    // mtCustom, and any value outside the named ones, takes the application title as its caption.
    return UIResponder::Instance().Title();
}

bool Has(const TMsgDlgButtons& buttons, TMsgDlgBtn b) {
    return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

} // namespace

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons, int) {
    // For example, {mbYes, mbNo} gives Yes, {mbCancel, mbRetry} gives Cancel, and an empty set
    // gives OK.
    const TMsgDlgBtn defaultButton = Has(buttons, TMsgDlgBtn::mbOK)    ? TMsgDlgBtn::mbOK
                                     : Has(buttons, TMsgDlgBtn::mbYes) ? TMsgDlgBtn::mbYes
                                     : buttons.empty()                 ? TMsgDlgBtn::mbOK
                                                                       : buttons.front();
    // An empty button set is shown as a lone OK, matching the default chosen above.
    return UIResponder::Instance().ShowBox(text, CaptionOf(type), type,
                                           buttons.empty() ? TMsgDlgButtons{TMsgDlgBtn::mbOK} : buttons,
                                           defaultButton);
}

TModalResult MessageDlgPos(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                           int helpContext, int, int) {
    return MessageDlg(text, type, buttons, helpContext);
}

void ShowMessage(const std::string& text) {
    UIResponder& r = UIResponder::Instance();
    r.ShowBox(text, r.Title(), TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
}

TModalResult MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    using B = TMsgDlgBtn;
    TMsgDlgButtons buttons;
    // The low nibble picks the buttons; 0 (MB_OK) and any unknown value give OK alone.
    switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {B::mbOK, B::mbCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {B::mbAbort, B::mbRetry, B::mbIgnore}; break;
    case MB_YESNOCANCEL: buttons = {B::mbYes, B::mbNo, B::mbCancel}; break;
    case MB_YESNO: buttons = {B::mbYes, B::mbNo}; break;
    case MB_RETRYCANCEL: buttons = {B::mbRetry, B::mbCancel}; break;
    default: buttons = {B::mbOK}; break;
    }
    TMsgDlgType icon = TMsgDlgType::mtCustom;
    // The second nibble picks the icon kind; MB_ICONERROR equals MB_ICONSTOP, and no icon gives
    // mtCustom.
    switch (flags & 0xF0) {
    case MB_ICONSTOP: icon = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: icon = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: icon = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: icon = TMsgDlgType::mtInformation; break;
    default: break;
    }
    // The third nibble picks the default button by position, clamped to the last button.
    // MB_YESNO|MB_DEFBUTTON3 asks for index 2, which is clamped to 1, giving No.
    const std::size_t def = (flags & 0xF00) == MB_DEFBUTTON3 ? 2 : (flags & 0xF00) == MB_DEFBUTTON2 ? 1 : 0;
    const TMsgDlgBtn defaultButton = buttons[std::min(def, buttons.size() - 1)];
    return UIResponder::Instance().ShowBox(text, caption, icon, buttons, defaultButton);
}

bool TColorDialog::Execute() {
    const std::optional<TColor> chosen = UIResponder::Instance().ShowColorDialog(Color);
    if (!chosen) return false;
    Color = *chosen;
    return true;
}

bool TOpenDialog::Execute() {
    const std::optional<std::string> chosen = UIResponder::Instance().ShowFileDialog(
        {Saving(), Title, Filter, FileName, InitialDir, DefaultExt, FilterIndex});
    if (!chosen) return false;
    FileName = *chosen;
    // A name has an extension only if its last '.' comes after its last slash. With DefaultExt
    // "txt", "dir.v2/report" becomes "dir.v2/report.txt".
    if (Saving() && !DefaultExt.empty()) {
        const std::size_t slash = FileName.find_last_of("/\\");
        const std::size_t dot = FileName.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            FileName += "." + DefaultExt;
    }
    return true;
}

void MessageBeep(unsigned type) {
    UIResponder::Instance().Beep(type);
}

} // namespace qz::vcl
