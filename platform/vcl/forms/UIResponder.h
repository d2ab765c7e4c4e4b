#pragma once
// The process-wide user-interface responder: where message boxes, beeps, the default
// exception display and modal forms go instead of a screen. A test (or gmhost) queues the
// answers and modal handlers and reads what was shown. It also keeps the one window table
// (handle to control) and the one focus (the active form) of the process.
#include "platform/vcl/forms/Controls.h"

#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <vector>

namespace qz::vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

// The modal result a button gives.
TModalResult ButtonResult(TMsgDlgBtn button);

// What the user saw: a message box (with its answer), a beep, a modal form (with the
// result it closed with), the colour dialog (preset colour, result, colour chosen), or a
// file dialog (title, filter and filter index, initial folder, the name it opened with and
// the one chosen).
struct UIRecord {
    enum class Kind { Message, Beep, ModalForm, ColorDialog, FileDialog };
    Kind kind = Kind::Message;
    std::string text;    // the message; the form's caption for a modal form; a file dialog's title
    std::string caption; // of the box; a file dialog's filter
    TMsgDlgType icon = TMsgDlgType::mtCustom;
    TMsgDlgButtons buttons;
    TModalResult answer = mrNone;
    bool fromException = false; // shown by the default exception display
    unsigned beepType = 0;
    TColor presetColor = 0; // colour dialog: the colour it opened with
    TColor chosenColor = 0; // colour dialog: the colour confirmed (the preset when cancelled)
    bool save = false;      // file dialog: a save dialog
    std::string presetFile; // file dialog: the file name it opened with
    std::string chosenFile; // file dialog: the file confirmed (empty when cancelled)
    std::string initialDir; // file dialog: the folder it opened in
    int filterIndex = 0;    // file dialog: the filter shown first (from 1)
};

// A file dialog as the program sets it up.
struct FileDialogRequest {
    bool save = false;
    std::string title, filter, fileName, initialDir, defaultExt;
    int filterIndex = 1;
};

using ModalHandler = std::function<void(TCustomForm& form)>;

class UIResponder {
public:
    static UIResponder& Instance();

    // Answers and handlers. A box takes the oldest queued answer, else its default button.
    void QueueAnswer(TModalResult answer);
    // A modal form takes the oldest queued handler, else the standing one, else none.
    void QueueModalHandler(ModalHandler handler);
    void SetModalHandler(ModalHandler handler);
    std::size_t PendingAnswers() const { return answers_.size(); }
    std::size_t PendingModalHandlers() const { return handlers_.size(); }
    // The colour dialog takes the oldest queued answer: a colour confirms it, none (nullopt)
    // cancels it; without a queued answer the user cancels.
    void QueueColorAnswer(std::optional<TColor> color);
    std::size_t PendingColorAnswers() const { return colors_.size(); }
    // A file dialog takes the oldest queued answer: a path confirms it, none cancels it;
    // without a queued answer the user cancels.
    void QueueFileAnswer(std::optional<std::string> path);
    std::size_t PendingFileAnswers() const { return files_.size(); }

    const std::vector<UIRecord>& Records() const { return records_; }
    // The message boxes only.
    std::vector<UIRecord> Messages() const;
    std::size_t BeepCount() const;
    // Records, answers, handlers and the title back to the start (the window table stays).
    void Reset();

    // The caption of boxes without their own (Application.Title).
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // What the system calls (Dialogs.h wraps these).
    TModalResult ShowBox(std::string text, std::string caption, TMsgDlgType icon, TMsgDlgButtons buttons,
                         TMsgDlgBtn defaultButton);
    void Beep(unsigned type);
    // The default exception display: an error box with the message (a "." added when it
    // does not end in one), as the application shows an exception no handler caught.
    void ShowException(const std::exception& e);
    ModalHandler NextModalHandler();
    void RecordModalForm(const std::string& caption, TModalResult result);
    // The colour dialog opened with `preset`: the colour confirmed, or nullopt when cancelled.
    std::optional<TColor> ShowColorDialog(TColor preset);
    // A file dialog: the path confirmed, or nullopt when cancelled.
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);

    // The window table.
    HWND RegisterWindow(TWinControl& control);
    void UnregisterWindow(HWND handle);
    TWinControl* FindWindow(HWND handle) const;
    TCustomForm* FindForm(HWND handle) const;

    // The focus of the process: the active form (the one shown last and still visible).
    TCustomForm* ActiveForm() const { return shown_.empty() ? nullptr : shown_.back(); }
    void FormShown(TCustomForm& form);
    void FormHidden(TCustomForm& form);

private:
    UIResponder() = default;
    std::vector<UIRecord> records_;
    std::deque<TModalResult> answers_;
    std::deque<ModalHandler> handlers_;
    std::deque<std::optional<TColor>> colors_;
    std::deque<std::optional<std::string>> files_;
    ModalHandler standing_;
    std::string title_;
    std::map<HWND, TWinControl*> windows_;
    HWND nextHandle_ = 0x10000;
    std::vector<TCustomForm*> shown_;
};

} // namespace qz::vcl
