#pragma once
// Acts as the user on a form found by its window handle, on controls found by name. Tests
// and gmhost share it.
//
// Every action needs a shown form that is not closing and a control that shows and is
// enabled; otherwise, and for what the control does not take, it throws EUserActionRefused
// (a fault of the script, not something the user sees). Acting on a control that takes
// the focus first moves the focus there as a click does: the old control's exit runs, and
// when that takes the focus back the action ends there (the action answers false). An
// exception escaping a handler that the action ran is shown by the default exception
// display (an error box) and ends the action, as on the desktop.
#include "platform/vcl/forms/Forms.h"

namespace qz::vcl {

class FormDriver {
public:
    explicit FormDriver(HWND form); // EUserActionRefused when no form has that handle
    explicit FormDriver(TCustomForm& form) : FormDriver(form.Handle()) {}

    TCustomForm& Form() const;

    // Each character through the key chain (the form's preview, the control's key
    // handling, then the control's own insertion).
    bool Type(std::string_view name, std::string_view text);
    // One key (a control character such as backspace 8 or Enter 13, or any character).
    bool Key(std::string_view name, char32_t key);
    // The paste shortcut (Ctrl+V, character 22) through the key chain; when it passes,
    // the text is inserted.
    bool Paste(std::string_view name, std::string_view text);
    // The whole text replaced at once (as by selecting all and typing over it), without
    // the key chain; in a grid, the current cell's value, posted.
    bool Text(std::string_view name, std::string_view text);
    // An item chosen from a combo box's list, a radio group, a list box, or a grid column's
    // pick list.
    bool Pick(std::string_view name, std::string_view item);
    // A check box clicked when its state differs from `checked`; with `item`, that item's
    // check mark in a check-list box.
    bool Check(std::string_view name, bool checked, std::string_view item = {});
    bool DropDown(std::string_view name);
    // A click on a control, or on a part of it (a radio item, a tab, a navigator button);
    // an empty name or the form's own name clicks the form.
    bool Click(std::string_view name, std::string_view part = {});
    bool DblClick(std::string_view name);
    // The focus moved to the control (a click into it, or the tab key).
    bool Focus(std::string_view name);
    // Grids and list boxes: rows count from 1 in the order shown (a string grid's cell
    // click names the column by its number from 0). A row selected (with `extend`, as with
    // Ctrl held: the row toggles and the others stay), a cell clicked, a title clicked
    // (with `extend`: the column joins the sort markers), the current row deleted
    // (Ctrl+Del, after the grid's question).
    bool GridSelect(std::string_view name, int row, bool extend = false);
    bool CellClick(std::string_view name, int row, std::string_view field);
    bool TitleClick(std::string_view name, std::string_view field, bool extend = false);
    bool Delete(std::string_view name);

private:
    TControl& Usable(std::string_view name) const;
    template <class F> bool Act(std::string_view name, bool focusFirst, F&& action);
    HWND form_;
};

} // namespace qz::vcl
