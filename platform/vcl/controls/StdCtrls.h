#pragma once
// The standard controls: label, edit, combo box, button, check box, group box, list box.
#include "platform/vcl/forms/Classes.h"
#include "platform/vcl/forms/Controls.h"

namespace qz::vcl {

class TLabel : public TControl {
public:
    TLabel(TWinControl& parent, std::string name) : TControl(parent, std::move(name)) {}
    std::string Caption;
    TWinControl* FocusControl = nullptr;
};

class TGroupBox : public TWinControl {
public:
    TGroupBox(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}
    std::string Caption;
};

// A single-line edit. Typed keys go to the end of the text; backspace takes the last
// character back. Setting the text in code fires OnChange when it differs.
class TEdit : public TWinControl {
public:
    TEdit(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    // What the screen shows: the text, or the password character once per character.
    std::string DisplayText() const;

    char32_t PasswordChar = 0;
    std::size_t MaxLength = 0; // characters; 0 for no limit
    bool ReadOnly = false;
    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void DefaultKeyHandling(char32_t key) override;
    void PasteText(std::string_view text) override;
    void UserText(std::string_view text) override;

private:
    std::string text_;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

// A combo box. Changes in code (Text, ItemIndex, Items) fire nothing; the user's pick,
// typing and drop-down fire OnChange and OnDropDown. Clearing the items clears the text,
// as the window does.
class TComboBox : public TWinControl {
public:
    TComboBox(TWinControl& parent, std::string name);

    TStrings Items;
    TComboBoxStyle Style = TComboBoxStyle::csDropDown;
    bool Sorted() const { return Items.Sorted(); }
    void SetSorted(bool on) { Items.SetSorted(on); }

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;

protected:
    void DefaultKeyHandling(char32_t key) override;
    void PasteText(std::string_view text) override;
    void UserText(std::string_view text) override;
    void UserPick(std::string_view item) override;
    void UserDropDown() override;

private:
    void UserEdit(std::string text);
    std::string text_;
    int itemIndex_ = -1;
};

class TButton : public TWinControl {
public:
    TButton(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}
    std::string Caption;
    TModalResult ModalResult = mrNone; // given to the form when the user clicks
    bool Default = false;
    bool Cancel = false;
    TNotifyEvent OnClick;

protected:
    void UserClick(std::string_view part) override;
};

// A check box. Checked set in code fires OnClick when it differs, as a click does.
class TCheckBox : public TWinControl {
public:
    TCheckBox(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}
    std::string Caption;
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    TNotifyEvent OnClick;

protected:
    void UserClick(std::string_view part) override;
    void UserCheck(std::string_view item, bool checked) override;

private:
    bool checked_ = false;
};

// A list box. The selection set in code (ItemIndex, Selected) fires nothing; the user's
// click on an item selects it — with MultiSelect and Ctrl held it toggles the item and
// keeps the others — and fires OnClick. The selection is a mark on the items, so it stays
// with its item when others are added or deleted.
class TListBox : public TWinControl {
public:
    TListBox(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}

    TStrings Items;
    bool Sorted() const { return Items.Sorted(); }
    void SetSorted(bool on) { Items.SetSorted(on); }
    bool MultiSelect = false;

    // The first selected item; -1 when none is.
    int ItemIndex() const;
    // Selects only that item (-1: none).
    void SetItemIndex(int index);
    bool Selected(std::size_t i) const { return Items.Selected(i); }
    void SetSelected(std::size_t i, bool on);
    int SelCount() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    // `item` is the item's text; rows count from 1 in the order shown.
    void UserClick(std::string_view item) override;
    void UserPick(std::string_view item) override;
    void UserDblClick() override;
    void UserSelectRow(int row, bool extend) override;
    // The item clicked, selected as the user's click selects it (OnClick not yet fired).
    std::size_t UserSelect(std::size_t index, bool extend);
    std::size_t ItemOf(std::string_view item) const;
};

} // namespace qz::vcl
