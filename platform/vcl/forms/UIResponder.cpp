/*
 * Answers the program's boxes, dialogs and modal forms from queues the test fills, each oldest
 * first, and appends what was shown to records_. Without a queued entry, a box gives its default
 * button's result, and a colour or file dialog is cancelled. Alongside, it hands out window
 * handles, maps them to controls, and keeps shown_, whose last entry is the active form; FormShown
 * and FormHidden fire the activation events when that entry changes.
 */
#include "platform/vcl/forms/UIResponder.h"

#include "platform/vcl/forms/Forms.h"

#include <algorithm>

namespace qz::vcl {

TModalResult ButtonResult(TMsgDlgBtn button) {
    switch (button) {
    case TMsgDlgBtn::mbYes: return mrYes;
    case TMsgDlgBtn::mbNo: return mrNo;
    case TMsgDlgBtn::mbOK: return mrOk;
    case TMsgDlgBtn::mbCancel: return mrCancel;
    case TMsgDlgBtn::mbAbort: return mrAbort;
    case TMsgDlgBtn::mbRetry: return mrRetry;
    case TMsgDlgBtn::mbIgnore: return mrIgnore;
    case TMsgDlgBtn::mbAll: return mrAll;
    case TMsgDlgBtn::mbNoToAll: return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll: return mrYesToAll;
    // mbHelp gives no result, the same mrNone as a value outside the enum.
    case TMsgDlgBtn::mbHelp: return mrNone;
    case TMsgDlgBtn::mbClose: return mrClose;
    }
    return mrNone;
}

UIResponder& UIResponder::Instance() {
    // One instance for the whole process, built on first use.
    static UIResponder responder;
    return responder;
}

void UIResponder::QueueAnswer(TModalResult answer) {
    answers_.push_back(answer);
}

void UIResponder::QueueModalHandler(ModalHandler handler) {
    handlers_.push_back(std::move(handler));
}

void UIResponder::SetModalHandler(ModalHandler handler) {
    standing_ = std::move(handler);
}

std::vector<UIRecord> UIResponder::Messages() const {
    std::vector<UIRecord> r;
    for (const UIRecord& rec : records_)
        if (rec.kind == UIRecord::Kind::Message) r.push_back(rec);
    return r;
}

std::size_t UIResponder::BeepCount() const {
    return static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const UIRecord& r) { return r.kind == UIRecord::Kind::Beep; }));
}

// windows_, nextHandle_ and shown_ are kept, so registered controls and the active form survive a
// reset.
void UIResponder::Reset() {
    records_.clear();
    answers_.clear();
    handlers_.clear();
    colors_.clear();
    files_.clear();
    standing_ = nullptr;
    title_.clear();
}

TModalResult UIResponder::ShowBox(std::string text, std::string caption, TMsgDlgType icon,
                                  TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
    UIRecord rec;
    rec.kind = UIRecord::Kind::Message;
    rec.text = std::move(text);
    rec.caption = std::move(caption);
    rec.icon = icon;
    rec.buttons = std::move(buttons);
    rec.answer = ButtonResult(defaultButton);
    // The queued answer must match an offered button before it is taken: for buttons {mbYes, mbNo}
    // a queued mrOk throws, stays queued, and the box is not recorded.
    if (!answers_.empty()) {
        const TModalResult answer = answers_.front();
        const bool offered = std::any_of(rec.buttons.begin(), rec.buttons.end(),
                                         [&](TMsgDlgBtn b) { return ButtonResult(b) == answer; });
        if (!offered)
            throw EUserActionRefused("The queued answer " + std::to_string(answer) +
                                     " is no button of the box \"" + rec.text + "\"");
        answers_.pop_front();
        rec.answer = answer;
    }
    records_.push_back(rec);
    return rec.answer;
}

void UIResponder::Beep(unsigned type) {
    UIRecord rec;
    rec.kind = UIRecord::Kind::Beep;
    rec.beepType = type;
    records_.push_back(std::move(rec));
}

void UIResponder::ShowException(const std::exception& e) {
    std::string text = e.what();
    // As the desktop library does: a full stop only after a character that sorts above it,
    // so "!" or ")" at the end stays alone.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    ShowBox(std::move(text), title_, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
    // back() is the box ShowBox just appended. A queued answer other than mrOk makes that ShowBox
    // throw, since only OK is offered.
    records_.back().fromException = true;
}

ModalHandler UIResponder::NextModalHandler() {
    // Queued handlers are used once each; the standing one serves every later modal form and may
    // be empty, in which case ShowModal runs no handler.
    if (!handlers_.empty()) {
        ModalHandler h = std::move(handlers_.front());
        handlers_.pop_front();
        return h;
    }
    return standing_;
}

void UIResponder::RecordModalForm(const std::string& caption, TModalResult result) {
    UIRecord rec;
    rec.kind = UIRecord::Kind::ModalForm;
    rec.text = caption;
    rec.answer = result;
    records_.push_back(std::move(rec));
}

void UIResponder::QueueColorAnswer(std::optional<TColor> color) {
    colors_.push_back(color);
}

std::optional<TColor> UIResponder::ShowColorDialog(TColor preset) {
    std::optional<TColor> chosen;
    if (!colors_.empty()) {
        chosen = colors_.front();
        colors_.pop_front();
    }
    UIRecord rec;
    rec.kind = UIRecord::Kind::ColorDialog;
    rec.answer = chosen ? mrOk : mrCancel;
    rec.presetColor = preset;
    // A cancelled dialog records the preset as the colour chosen.
    rec.chosenColor = chosen.value_or(preset);
    records_.push_back(std::move(rec));
    return chosen;
}

void UIResponder::QueueFileAnswer(std::optional<std::string> path) {
    files_.push_back(std::move(path));
}

std::optional<std::string> UIResponder::ShowFileDialog(const FileDialogRequest& request) {
    std::optional<std::string> chosen;
    if (!files_.empty()) {
        chosen = std::move(files_.front());
        files_.pop_front();
    }
    UIRecord rec;
    rec.kind = UIRecord::Kind::FileDialog;
    // The title and filter go into text and caption, as UIRecord documents for file dialogs.
    rec.text = request.title;
    rec.caption = request.filter;
    rec.save = request.save;
    rec.presetFile = request.fileName;
    rec.initialDir = request.initialDir;
    rec.filterIndex = request.filterIndex;
    rec.answer = chosen ? mrOk : mrCancel;
    rec.chosenFile = chosen.value_or(std::string());
    records_.push_back(std::move(rec));
    return chosen;
}

HWND UIResponder::RegisterWindow(TWinControl& control) {
    // Handles count upwards from nextHandle_, one per registration; unregistering frees no number
    // for reuse.
    const HWND handle = nextHandle_++;
    windows_[handle] = &control;
    return handle;
}

void UIResponder::UnregisterWindow(HWND handle) {
    windows_.erase(handle);
}

TWinControl* UIResponder::FindWindow(HWND handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

TCustomForm* UIResponder::FindForm(HWND handle) const {
    // nullptr both for an unknown handle and for a control that is no form.
    return dynamic_cast<TCustomForm*>(FindWindow(handle));
}

void UIResponder::FormShown(TCustomForm& form) {
    TCustomForm* previous = ActiveForm();
    // Showing the form already active does nothing; another form moves to the end of shown_, and
    // the previous form deactivates before the new one activates, neither while loading.
    if (previous == &form) return;
    std::erase(shown_, &form);
    shown_.push_back(&form);
    if (previous && previous->OnDeactivate && !previous->Loading()) previous->OnDeactivate(*previous);
    if (form.OnActivate && !form.Loading()) form.OnActivate(form);
}

void UIResponder::FormHidden(TCustomForm& form) {
    const bool wasActive = ActiveForm() == &form;
    std::erase(shown_, &form);
    // Hiding a form that is not active only drops it from the list; hiding the active one
    // deactivates it and activates the form now last in shown_.
    if (!wasActive) return;
    if (form.OnDeactivate && !form.Loading()) form.OnDeactivate(form);
    if (TCustomForm* next = ActiveForm(); next && next->OnActivate) next->OnActivate(*next);
}

} // namespace qz::vcl
