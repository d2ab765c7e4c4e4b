/*
 * Carries a form through its life: AfterConstruction ends the building, Show and Hide fire their
 * events and keep the responder's active form current, ShowModal hands the form to the responder's
 * next modal handler, and FormDeleter runs BeforeDestruction before delete. UserFocus and UserKey
 * are the user's paths for FormDriver: an exit that may stop a focus move, and a key chain any
 * stage of which can cancel the key.
 */
#include "platform/vcl/forms/Forms.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz::vcl {

TCustomForm::TCustomForm(std::string name) : TWinControl(this, std::move(name)) {
    // The qualified call skips TCustomForm::Hide, so no OnHide fires and the responder is not told
    // while the form is being built.
    TWinControl::SetVisible(false);
}

TCustomForm::~TCustomForm() {
    // A form deleted while still visible leaves the responder's shown list, so that list keeps no
    // pointer to it.
    if (Visible()) UIResponder::Instance().FormHidden(*this);
}

void TCustomForm::AfterConstruction() {
    loading_ = false;
    Fire(OnCreate);
}

void TCustomForm::BeforeDestruction() {
    destroying_ = true;
    if (Visible()) Hide();
    Fire(OnDestroy);
}

void FormDeleter::operator()(TCustomForm* form) const noexcept {
    if (!form) return;
    try {
        form->BeforeDestruction();
    } catch (const std::exception& e) {
        // Nothing may leave a destructor: shown as the application shows what no one caught.
        UIResponder::Instance().ShowException(e);
    }
    delete form;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (!control || control == this) {
        active_ = nullptr;
        return;
    }
    if (&control->Form() != this) throw EInvalidOperation("The control is not on this form");
    if (Visible())
        control->SetFocus();
    else
        active_ = control;
}

TControl* TCustomForm::FindControl(std::string_view name) const {
    for (TControl* c : all_)
        if (rtl::SameText(c->Name(), name)) return c;
    return nullptr;
}

void TCustomForm::SetVisible(bool on) {
    if (on == Visible()) return;
    on ? Show() : Hide();
}

void TCustomForm::Show() {
    // loading_ stays true until AfterConstruction, so Show called from a constructor throws.
    if (loading_) throw EInvalidOperation("A form is shown only once it is built (CreateForm)");
    if (Visible()) return;
    TWinControl::SetVisible(true);
    Fire(OnShow);
    UIResponder::Instance().FormShown(*this);
    Repaint();
}

void TCustomForm::Hide() {
    if (!Visible()) return;
    TWinControl::SetVisible(false);
    UIResponder::Instance().FormHidden(*this);
    Fire(OnHide);
}

void TCustomForm::Repaint() {
    if (Visible()) Fire(OnPaint);
}

TModalResult TCustomForm::ShowModal() {
    if (Visible()) throw EInvalidOperation("Cannot make a visible window modal");
    if (loading_) throw EInvalidOperation("A form is shown only once it is built (CreateForm)");
    UIResponder& responder = UIResponder::Instance();
    modal_ = true;
    modalResult_ = mrNone;
    // Closing runs on return and when Show or the handler throws: modal_ is cleared and the form
    // hidden on every path. A handler that sets no result gives mrCancel.
    struct Closing {
        TCustomForm& form;
        ~Closing() {
            form.modal_ = false;
            if (form.Visible()) form.Hide();
        }
    } closing{*this};
    Show();
    if (ModalHandler handler = responder.NextModalHandler()) handler(*this);
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    responder.RecordModalForm(Caption, modalResult_);
    return modalResult_;
}

void TCustomForm::Close() {
    // A result already set is kept; hiding is left to ShowModal's guard.
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return;
    }
    Hide();
}

bool TCustomForm::UserFocus(TWinControl& target) {
    TWinControl* old = active_;
    if (old == &target) return true;
    if (old) {
        exiting_ = old;
        // The flag starts false for each move and is read once the exit has run; Reset clears
        // exiting_ even when DoExit throws.
        focusTakenInExit_ = false;
        struct Reset {
            TCustomForm& form;
            ~Reset() { form.exiting_ = nullptr; }
        } reset{*this};
        old->DoExit();
        if (focusTakenInExit_) return false;
    }
    // Focusing the form itself runs only the old control's exit; active_ keeps the old control and
    // no enter fires.
    if (&target == this) return true;
    active_ = &target;
    target.DoEnter();
    return true;
}

char32_t TCustomForm::UserKey(TWinControl& target, char32_t key) {
    // After each stage a key left at 0 ends the chain, and 0 is returned.
    if (KeyPreview && &target != this && OnKeyPress && !Loading()) OnKeyPress(*this, key);
    if (key == 0) return 0;
    target.KeyPress(key);
    if (key == 0) return 0;
    target.DefaultKeyHandling(key);
    return key;
}

} // namespace qz::vcl
