#pragma once
// The base of every headless control: a component with a name on a form, a control that
// can be shown and enabled inside a parent, a windowed control with a handle, the focus,
// the key chain and the exit notification. Nothing is drawn.
//
// Events follow one rule (README): a change made in code fires only where the desktop form
// library fires it, key presses, exits, drop-downs and clicks come from the user (through
// FormDriver), and no control event fires while its form is being built.
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::vcl {

using HWND = std::uint32_t; // 0 is no window

class TComponent;
class TCustomForm;
class TWinControl;
class FormDriver;

using TNotifyEvent = std::function<void(TComponent& sender)>;
// The typed character by reference: a handler may change it, or cancel it with 0.
using TKeyPressEvent = std::function<void(TComponent& sender, char32_t& key)>;

// Results of modal forms and message boxes.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

using TColor = std::int32_t;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F), clWindow = static_cast<TColor>(0xFF000005),
                 clWindowText = static_cast<TColor>(0xFF000008), clBlack = 0, clWhite = 0xFFFFFF;

struct TFont {
    std::string Name = "Tahoma";
    int Size = 8; // points
    TColor Color = clWindowText;
    bool Bold = false, Italic = false, Underline = false;
};

// Which sides of its parent a control keeps its distance to.
struct TAnchors {
    bool Left = true, Top = true, Right = false, Bottom = false;
    friend bool operator==(const TAnchors&, const TAnchors&) = default;
};

// Raised by a control or its form when asked for what the desktop library refuses
// ("Cannot focus a disabled or invisible window").
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A user action the control or its state does not allow (a click on a disabled button, an
// item that is not in the list): a fault of the script acting as the user, so it is never
// shown as an error box but thrown to the caller of the driver.
class EUserActionRefused : public Exception {
public:
    using Exception::Exception;
};

class TComponent {
public:
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    // The form the component belongs to (a form is its own).
    TCustomForm& Form() const { return *form_; }
    // True while the form is being built: no control event fires.
    bool Loading() const;

protected:
    TComponent(TCustomForm* form, std::string name) : form_(form), name_(std::move(name)) {}
    // Runs a notify event unless the form is being built.
    void Fire(const TNotifyEvent& event);

private:
    friend class TCustomForm;
    TCustomForm* form_;
    std::string name_;
};

class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool on) { visible_ = on; }
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool on) { enabled_ = on; }
    // Visible and enabled, and so is every parent up to the form.
    bool Showing() const;
    bool Usable() const;

    TAnchors Anchors;
    int Left = 0, Top = 0, Width = 75, Height = 25;
    std::string Hint;
    int Tag = 0;

protected:
    // A control on `parent` (the form or a container), owned by the parent's form.
    TControl(TWinControl& parent, std::string name);
    TControl(TCustomForm* form, std::string name); // the form itself

    // What the driver asks of a control as the user; a control that takes no such action
    // refuses it (EUserActionRefused). `part` names a part of the control: a button of a
    // navigator, an item of a radio group, a tab of a page control.
    virtual void UserClick(std::string_view part);
    virtual void UserDblClick();
    virtual void UserText(std::string_view text);
    virtual void UserPick(std::string_view item);
    virtual void UserDropDown();
    virtual void UserSelectRow(int row, bool extend);
    virtual void UserCellClick(int row, std::string_view field);
    virtual void UserTitleClick(std::string_view field, bool extend);
    virtual void UserDelete();
    // A check box, or with `item` an item's check mark in a list, set to `checked`.
    virtual void UserCheck(std::string_view item, bool checked);
    // Whether a click moves the focus here first (windowed controls do).
    virtual bool TakesFocusOnClick() const { return false; }
    [[noreturn]] void Refuse(std::string_view action) const;

private:
    friend class FormDriver;
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    bool isForm_ = false;
    bool visible_ = true;
    bool enabled_ = true;
};

// A control with a window: a handle, children, the focus, key presses and exits.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    const std::vector<TControl*>& Controls() const { return children_; }

    bool TabStop = true;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Showing, enabled and on a visible form.
    virtual bool CanFocus() const;
    // Moves the focus here, in code: no exit or enter event fires (those come from the
    // user). Raises EInvalidOperation when the control cannot take the focus.
    void SetFocus();
    bool Focused() const;

protected:
    TWinControl(TWinControl& parent, std::string name);
    TWinControl(TCustomForm* form, std::string name);

    // The key chain, after the form's preview: the control's key handling, which fires
    // OnKeyPress (derived controls filter after it), then, when the key is still there,
    // what the control does with it (an edit inserts it).
    virtual void KeyPress(char32_t& key);
    virtual void DefaultKeyHandling(char32_t key);
    // Text pasted after the paste key passed the chain; refused by controls without text.
    virtual void PasteText(std::string_view text);
    // The focus arrives or leaves by the user's doing.
    virtual void DoEnter();
    virtual void DoExit();
    bool TakesFocusOnClick() const override { return true; }

private:
    friend class TControl;
    friend class TCustomForm;
    friend class FormDriver;
    HWND handle_ = 0;
    std::vector<TControl*> children_;
};

} // namespace qz::vcl
