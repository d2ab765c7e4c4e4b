#pragma once
// The standard controls: label, edit, combo box, button, check box, group box.
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"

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

private:
    bool checked_ = false;
};

} // namespace qz::vcl
