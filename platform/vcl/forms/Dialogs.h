#pragma once
// The message boxes and the beep the system calls, each going to the UI responder.
#include "platform/vcl/forms/UIResponder.h"

namespace qz::vcl {

// A box with an icon (its caption after the kind: "Error", "Warning", "Information",
// "Confirm", the application title for mtCustom) and buttons; the default button is OK,
// else Yes, else the first. The help context is not used.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                        int helpContext = 0);
// The same, centred on the screen (no screen here: the same box).
TModalResult MessageDlgPos(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                           int helpContext, int x, int y);
// A plain box with the application title and OK.
void ShowMessage(const std::string& text);

// The Windows message box of the application (MB_ flags: buttons, icon, default button).
constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
                   MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
TModalResult MessageBox(const std::string& text, const std::string& caption, unsigned flags);

// The standard colour dialog, answered by the UI responder. Execute shows it preset with
// Color; when the user confirms, Color is the colour chosen and Execute returns true.
enum class TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = std::vector<TColorDialogOption>;

class TColorDialog {
public:
    TColor Color = clBlack;
    TColorDialogOptions Options;
    bool Execute();
};

// The standard file dialogs, answered by the UI responder. Execute shows the dialog with
// FileName preset; when the user confirms, FileName is the file chosen and Execute returns
// true; a cancelled dialog leaves FileName as it was. Filter holds "description|patterns"
// pairs joined by '|'; FilterIndex (from 1) names the pair shown first; InitialDir is the
// folder it opens in; an empty Title leaves the system's own. A save dialog adds DefaultExt to
// a name chosen without an extension, as Windows does.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    std::string FileName, Filter, InitialDir, DefaultExt, Title;
    int FilterIndex = 1;
    bool Execute();

protected:
    virtual bool Saving() const { return false; }
};

class TSaveDialog : public TOpenDialog {
protected:
    bool Saving() const override { return true; }
};

// The system's sound of a kind (0 the default beep, or an MB_ICON value).
void MessageBeep(unsigned type);

} // namespace qz::vcl
