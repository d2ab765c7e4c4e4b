/*
 * Implements the base controls. Construction links each child control into its parent's children
 * and its form's list of all controls, and destruction unlinks it. Windowed controls hold a handle
 * registered with the UI responder for their lifetime. Visibility and usability are judged up the
 * parent chain, every user action is refused unless overridden, and focus set in code only records
 * the form's active control.
 */
#include "platform/vcl/forms/Controls.h"

#include "platform/vcl/forms/Forms.h"
#include "platform/vcl/forms/UIResponder.h"

#include <algorithm>

namespace qz::vcl {

bool TComponent::Loading() const {
    return form_->loading_;
}

void TComponent::Fire(const TNotifyEvent& event) {
    if (event && !Loading()) event(*this);
}

TControl::TControl(TWinControl& parent, std::string name)
    : TComponent(&parent.Form(), std::move(name)), parent_(&parent) {
    parent.children_.push_back(this);
    Form().all_.push_back(this);
}

// A form has no parent and joins no list; isForm_ marks it for the windowed destructor.
TControl::TControl(TCustomForm* form, std::string name) : TComponent(form, std::move(name)), isForm_(true) {}

TControl::~TControl() {
    if (parent_) std::erase(parent_->children_, this);
    // Only child controls were added to all_, so only they are removed.
    if (parent_) std::erase(Form().all_, this);
}

bool TControl::Showing() const {
    // The walk ends at the form, which has no parent; one hidden ancestor is enough to make the
    // control not showing.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

bool TControl::Usable() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->enabled_) return false;
    return true;
}

void TControl::Refuse(std::string_view action) const {
    throw EUserActionRefused("'" + Name() + "' takes no " + std::string(action));
}

void TControl::UserClick(std::string_view) {
    Refuse("click");
}
void TControl::UserDblClick() {
    Refuse("double click");
}
void TControl::UserText(std::string_view) {
    Refuse("text");
}
void TControl::UserPick(std::string_view) {
    Refuse("pick");
}
void TControl::UserDropDown() {
    Refuse("drop-down");
}
void TControl::UserSelectRow(int, bool) {
    Refuse("row selection");
}
void TControl::UserCellClick(int, std::string_view) {
    Refuse("cell click");
}
void TControl::UserTitleClick(std::string_view, bool) {
    Refuse("title click");
}
void TControl::UserDelete() {
    Refuse("delete");
}
void TControl::UserCheck(std::string_view, bool) {
    Refuse("check");
}

TWinControl::TWinControl(TWinControl& parent, std::string name) : TControl(parent, std::move(name)) {
    handle_ = UIResponder::Instance().RegisterWindow(*this);
}

TWinControl::TWinControl(TCustomForm* form, std::string name) : TControl(form, std::move(name)) {
    handle_ = UIResponder::Instance().RegisterWindow(*this);
}

TWinControl::~TWinControl() {
    UIResponder::Instance().UnregisterWindow(handle_);
    // A destroyed active control is cleared so the form keeps no pointer to it.
    if (!isForm_ && Form().active_ == this) Form().active_ = nullptr;
}

bool TWinControl::CanFocus() const {
    return Usable() && Form().Visible() && Form().Enabled();
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    TCustomForm& form = Form();
    // Records that the focus was set in code while the form's exiting_ flag was up.
    if (form.exiting_) form.focusTakenInExit_ = true;
    // The form itself is never made its own active control.
    if (this != &form) form.active_ = this;
}

bool TWinControl::Focused() const {
    // Both are needed: the control is active on its form, and that form is the responder's active
    // form.
    return Form().active_ == this && UIResponder::Instance().ActiveForm() == &Form();
}

void TWinControl::KeyPress(char32_t& key) {
    if (OnKeyPress && !Loading()) OnKeyPress(*this, key);
}

void TWinControl::DefaultKeyHandling(char32_t) {}

void TWinControl::PasteText(std::string_view) {}

void TWinControl::DoEnter() {
    Fire(OnEnter);
}

void TWinControl::DoExit() {
    Fire(OnExit);
}

} // namespace qz::vcl
