#pragma once
// Headless forms: properties, events, the focus inside a form, the key chain with the
// form's key preview, showing, modal showing through the UI responder, and closing.
// Forms are made by CreateForm, which ends the building (no control event fires before)
// and fires OnCreate; the pointer it gives fires OnDestroy before the form goes.
#include "platform/vcl/forms/Controls.h"

#include <memory>
#include <utility>

namespace qz::vcl {

enum class TPosition {
    poDesigned,
    poDefault,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

class TCustomForm : public TWinControl {
public:
    ~TCustomForm() override;

    std::string Caption;
    TColor Color = clBtnFace;
    TFont Font;
    TPosition Position = TPosition::poDesigned;
    bool KeyPreview = false; // the form's OnKeyPress sees every key first
    bool AutoSize = false;
    bool AutoScroll = false;
    bool Scaled = true;
    int PixelsPerInch = 96;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnPaint;
    TNotifyEvent OnDestroy;

    // The control with the focus; set in code it moves the focus without exit events.
    TWinControl* ActiveControl() const { return active_; }
    void SetActiveControl(TWinControl* control);

    // The control of that name (letter case ignored); nullptr when there is none.
    TControl* FindControl(std::string_view name) const;
    const std::vector<TControl*>& AllControls() const { return all_; }

    bool CanFocus() const override { return Visible() && Enabled(); }
    void SetVisible(bool on) override;
    void Show();
    void Hide();
    void Repaint(); // fires OnPaint when shown
    // Shows the form modally: OnShow, then the responder's modal handler acts as the user
    // until the form has a modal result (a button with one, or Close); without a handler
    // the form closes at once with mrCancel. The form is hidden again in every case.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    // A modal form gets mrCancel as its result; a form shown without modality is hidden.
    void Close();

    // Called by CreateForm once the form is built: ends the building, fires OnCreate.
    void AfterConstruction();
    // Called before the form goes (FormPtr): hides it and fires OnDestroy.
    void BeforeDestruction();

protected:
    explicit TCustomForm(std::string name = {});

private:
    friend class TComponent;
    friend class TControl;
    friend class TWinControl;
    friend class FormDriver;
    // The focus moved by the user: the old control's exit runs first; when it takes the
    // focus (back or elsewhere), that stands and the move ends (false).
    bool UserFocus(TWinControl& target);
    // One key typed by the user into `target`: the form's preview, then the control's chain.
    // The key as it came out of the chain; 0 when it was cancelled.
    char32_t UserKey(TWinControl& target, char32_t key);

    bool loading_ = true;
    bool modal_ = false;
    bool destroying_ = false;
    TModalResult modalResult_ = mrNone;
    std::vector<TControl*> all_;
    TWinControl* active_ = nullptr;
    TWinControl* exiting_ = nullptr; // while its exit runs
    bool focusTakenInExit_ = false;
};

class TForm : public TCustomForm {
protected:
    explicit TForm(std::string name = {}) : TCustomForm(std::move(name)) {}
};

struct FormDeleter {
    void operator()(TCustomForm* form) const noexcept;
};
template <class T> using FormPtr = std::unique_ptr<T, FormDeleter>;

template <class T, class... Args> FormPtr<T> CreateForm(Args&&... args) {
    FormPtr<T> form(new T(std::forward<Args>(args)...));
    form->AfterConstruction();
    return form;
}

} // namespace qz::vcl
