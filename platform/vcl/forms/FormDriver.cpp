/*
 * Acts on a form as the user would, finding the form by window handle and its controls by name.
 * Usable first checks that the form is shown and not closing and that the control is shown and
 * enabled. Act then moves the focus to the control when asked and runs the action. Refusals reach
 * the caller as EUserActionRefused; any other exception goes to the responder's exception display,
 * and the action returns false.
 */
#include "platform/vcl/forms/FormDriver.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz::vcl {

namespace {
constexpr char32_t kPasteKey = 22; // Ctrl+V
}

FormDriver::FormDriver(HWND form) : form_(form) {
    // This is only a check: the form is looked up again on every call, so one that closes later is
    // reported as gone.
    if (!UIResponder::Instance().FindForm(form))
        throw EUserActionRefused("No form has the window handle " + std::to_string(form));
}

TCustomForm& FormDriver::Form() const {
    TCustomForm* form = UIResponder::Instance().FindForm(form_);
    if (!form) throw EUserActionRefused("The form of window handle " + std::to_string(form_) + " is gone");
    return *form;
}

TControl& FormDriver::Usable(std::string_view name) const {
    TCustomForm& form = Form();
    if (!form.Visible()) throw EUserActionRefused("The form '" + form.Name() + "' is not shown");
    // A modal form whose result is already set is closing, so further input is refused.
    if (form.Modal() && form.ModalResult() != mrNone)
        throw EUserActionRefused("The form '" + form.Name() + "' is closing");
    // An empty name, or the form's own name as SameText matches it, addresses the form itself.
    if (name.empty() || rtl::SameText(name, form.Name())) return form;
    TControl* control = form.FindControl(name);
    if (!control)
        throw EUserActionRefused("The form '" + form.Name() + "' has no control '" + std::string(name) + "'");
    if (!control->Showing()) throw EUserActionRefused("'" + control->Name() + "' is not shown");
    if (!control->Usable()) throw EUserActionRefused("'" + control->Name() + "' is not enabled");
    return *control;
}

template <class F> bool FormDriver::Act(std::string_view name, bool focusFirst, F&& action) {
    TControl& control = Usable(name);
    TCustomForm& form = Form();
    try {
        if (focusFirst)
            if (auto* win = dynamic_cast<TWinControl*>(&control);
                win && win != &form && !form.UserFocus(*win))
                return false;
        action(control);
        return true;
    } catch (const EUserActionRefused&) {
        throw;
    } catch (const std::exception& e) {
        UIResponder::Instance().ShowException(e);
        return false;
    }
}

namespace {
TWinControl& Windowed(TControl& c) {
    auto* win = dynamic_cast<TWinControl*>(&c);
    if (!win) throw EUserActionRefused("'" + c.Name() + "' takes no keys");
    return *win;
}
} // namespace

bool FormDriver::Type(std::string_view name, std::string_view text) {
    return Act(name, true, [&](TControl& c) {
        TWinControl& target = Windowed(c);
        // The text is decoded from UTF-8, and each code point goes through the form's key chain as
        // a separate key.
        for (std::size_t i = 0; i < text.size();) {
            const rtl::Utf8Char ch = rtl::DecodeUtf8(text, i);
            target.Form().UserKey(target, ch.code);
            i += ch.length;
        }
    });
}

bool FormDriver::Key(std::string_view name, char32_t key) {
    return Act(name, true, [&](TControl& c) {
        TWinControl& target = Windowed(c);
        target.Form().UserKey(target, key);
    });
}

bool FormDriver::Paste(std::string_view name, std::string_view text) {
    return Act(name, true, [&](TControl& c) {
        TWinControl& target = Windowed(c);
        // The text is pasted only when UserKey returns the paste key itself; any other result
        // drops it.
        if (target.Form().UserKey(target, kPasteKey) == kPasteKey) target.PasteText(text);
    });
}

bool FormDriver::Text(std::string_view name, std::string_view text) {
    return Act(name, true, [&](TControl& c) { c.UserText(text); });
}

bool FormDriver::Pick(std::string_view name, std::string_view item) {
    return Act(name, true, [&](TControl& c) { c.UserPick(item); });
}

bool FormDriver::Check(std::string_view name, bool checked, std::string_view item) {
    return Act(name, true, [&](TControl& c) { c.UserCheck(item, checked); });
}

bool FormDriver::DropDown(std::string_view name) {
    return Act(name, true, [&](TControl& c) { c.UserDropDown(); });
}

bool FormDriver::Click(std::string_view name, std::string_view part) {
    TControl& control = Usable(name);
    // A click on the form runs its OnClick directly without moving the focus. A control is focused
    // first only when it takes the focus on click, as windowed controls do.
    if (&control == &Form()) {
        return Act(name, false, [&](TControl&) {
            if (Form().OnClick) Form().OnClick(Form());
        });
    }
    return Act(name, control.TakesFocusOnClick(), [&](TControl& c) { c.UserClick(part); });
}

bool FormDriver::DblClick(std::string_view name) {
    TControl& control = Usable(name);
    if (&control == &Form()) {
        return Act(name, false, [&](TControl&) {
            if (Form().OnDblClick) Form().OnDblClick(Form());
        });
    }
    return Act(name, control.TakesFocusOnClick(), [&](TControl& c) { c.UserDblClick(); });
}

bool FormDriver::Focus(std::string_view name) {
    TControl& control = Usable(name);
    // Only windowed controls can be focused; with the empty action, only Act's focus move takes
    // place.
    if (!dynamic_cast<TWinControl*>(&control)) control.Refuse("focus");
    return Act(name, true, [](TControl&) {});
}

bool FormDriver::GridSelect(std::string_view name, int row, bool extend) {
    return Act(name, true, [&](TControl& c) { c.UserSelectRow(row, extend); });
}

bool FormDriver::CellClick(std::string_view name, int row, std::string_view field) {
    return Act(name, true, [&](TControl& c) { c.UserCellClick(row, field); });
}

bool FormDriver::TitleClick(std::string_view name, std::string_view field, bool extend) {
    return Act(name, true, [&](TControl& c) { c.UserTitleClick(field, extend); });
}

bool FormDriver::Delete(std::string_view name) {
    return Act(name, true, [&](TControl& c) { c.UserDelete(); });
}

} // namespace qz::vcl
