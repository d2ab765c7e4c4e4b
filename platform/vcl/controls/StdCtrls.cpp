/*
 * Answers code and simulated user input for the standard controls. The edit and the combo box
 * build their text from keys as UTF-8 and fire OnChange only when the text changes. The combo box
 * keeps its item index in step with its text and items. Check box and list box clicks go through
 * the same setters code uses, and a button hands its modal result to its form before OnClick.
 */
#include "platform/vcl/controls/StdCtrls.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/forms/Forms.h"

namespace qz::vcl {

namespace {

constexpr char32_t kBackspace = 8;

// The text without its last character (UTF-8).
std::string WithoutLast(const std::string& text) {
    // Steps back over UTF-8 continuation bytes to the last character's lead byte and cuts there.
    // "aé" (61 C3 A9) stops at end 2 and gives "a"; empty text stays empty.
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) --end;
    return text.substr(0, end > 0 ? end - 1 : 0);
}

} // namespace

void TEdit::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Change();
}

std::string TEdit::DisplayText() const {
    if (PasswordChar == 0) return text_;
    std::string shown;
    // Shows one password character per UTF-8 character, not per byte, so "aé" shows two.
    for (std::size_t i = 0, n = rtl::Utf8Length(text_); i < n; ++i) rtl::AppendUtf8(shown, PasswordChar);
    return shown;
}

void TEdit::Change() {
    Fire(OnChange);
}

void TEdit::DefaultKeyHandling(char32_t key) {
    if (ReadOnly) return;
    if (key == kBackspace) {
        if (!text_.empty()) SetText(WithoutLast(text_));
        return;
    }
    // Other control keys below a space add nothing.
    if (key < 32) return;
    // MaxLength counts characters; once it is reached, further keys are dropped.
    if (MaxLength && rtl::Utf8Length(text_) >= MaxLength) return;
    std::string next = text_;
    rtl::AppendUtf8(next, key);
    SetText(std::move(next));
}

void TEdit::PasteText(std::string_view text) {
    if (ReadOnly) return;
    SetText(text_ + std::string(text));
}

void TEdit::UserText(std::string_view text) {
    if (ReadOnly) Refuse("text (read-only)");
    SetText(std::string(text));
}

TComboBox::TComboBox(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {
    Items.OnChange = [this] {
        // Emptying the items clears the text. If IndexOf finds an item whose text differs from the
        // text, still no item is chosen.
        if (Items.Count() == 0) text_.clear();
        itemIndex_ = Items.IndexOf(text_);
        if (itemIndex_ >= 0 && Items[static_cast<std::size_t>(itemIndex_)] != text_) itemIndex_ = -1;
    };
}

void TComboBox::SetText(std::string text) {
    text_ = std::move(text);
    itemIndex_ = Items.IndexOf(text_);
}

void TComboBox::SetItemIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Items.Count()) {
        itemIndex_ = -1;
        // An out-of-range index chooses no item. A drop-down list also loses its text; a drop-down
        // keeps it.
        if (Style == TComboBoxStyle::csDropDownList) text_.clear();
        return;
    }
    itemIndex_ = index;
    text_ = Items[static_cast<std::size_t>(index)];
}

void TComboBox::UserEdit(std::string text) {
    // Unchanged text fires nothing, so a backspace on empty text is silent. Any typed change drops
    // the item index, even when the new text spells an item.
    if (text == text_) return;
    text_ = std::move(text);
    itemIndex_ = -1;
    Fire(OnChange);
}

void TComboBox::DefaultKeyHandling(char32_t key) {
    if (Style == TComboBoxStyle::csDropDownList) return;
    if (key == kBackspace) {
        UserEdit(WithoutLast(text_));
        return;
    }
    if (key < 32) return;
    std::string next = text_;
    rtl::AppendUtf8(next, key);
    UserEdit(std::move(next));
}

void TComboBox::PasteText(std::string_view text) {
    if (Style == TComboBoxStyle::csDropDownList) return;
    UserEdit(text_ + std::string(text));
}

void TComboBox::UserText(std::string_view text) {
    if (Style == TComboBoxStyle::csDropDownList) Refuse("text (a drop-down list)");
    UserEdit(std::string(text));
}

void TComboBox::UserPick(std::string_view item) {
    const int index = Items.IndexOf(item);
    if (index < 0) throw EUserActionRefused("'" + std::string(item) + "' is no item of '" + Name() + "'");
    // OnChange fires even when the picked item was already chosen.
    SetItemIndex(index);
    Fire(OnChange);
}

void TComboBox::UserDropDown() {
    Fire(OnDropDown);
}

void TButton::UserClick(std::string_view) {
    // The form gets the modal result before OnClick runs.
    if (ModalResult != mrNone) Form().SetModalResult(ModalResult);
    Fire(OnClick);
}

void TCheckBox::SetChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    Fire(OnClick);
}

void TCheckBox::UserClick(std::string_view) {
    // Going through SetChecked makes the click fire OnClick.
    SetChecked(!checked_);
}

void TCheckBox::UserCheck(std::string_view item, bool checked) {
    if (!item.empty()) Refuse("check of an item");
    // Only the box itself can be checked. Asking for the state it already has clicks nothing.
    if (checked != checked_) UserClick({});
}

int TListBox::ItemIndex() const {
    for (std::size_t i = 0; i < Items.Count(); ++i)
        if (Items.Selected(i)) return static_cast<int>(i);
    return -1;
}

void TListBox::SetItemIndex(int index) {
    // Any index outside the items, -1 included, leaves none selected.
    for (std::size_t i = 0; i < Items.Count(); ++i) Items.SetSelected(i, static_cast<int>(i) == index);
}

void TListBox::SetSelected(std::size_t i, bool on) {
    // Without MultiSelect, turning one item on turns the others off; turning one off touches only
    // that item.
    if (!MultiSelect && on)
        SetItemIndex(static_cast<int>(i));
    else
        Items.SetSelected(i, on);
}

int TListBox::SelCount() const {
    int n = 0;
    for (std::size_t i = 0; i < Items.Count(); ++i) n += Items.Selected(i) ? 1 : 0;
    return n;
}

std::size_t TListBox::ItemOf(std::string_view item) const {
    const int index = Items.IndexOf(item);
    if (index < 0) throw EUserActionRefused("'" + std::string(item) + "' is no item of '" + Name() + "'");
    return static_cast<std::size_t>(index);
}

std::size_t TListBox::UserSelect(std::size_t index, bool extend) {
    // Under MultiSelect, extend toggles just this item; otherwise the click selects this item
    // alone. ItemOf and UserSelectRow check the index before it gets here.
    if (MultiSelect && extend)
        Items.SetSelected(index, !Items.Selected(index));
    else
        SetItemIndex(static_cast<int>(index));
    return index;
}

void TListBox::UserClick(std::string_view item) {
    // A click below the last item changes nothing but still reaches OnClick.
    if (!item.empty()) UserSelect(ItemOf(item), false);
    Fire(OnClick);
}

void TListBox::UserPick(std::string_view item) {
    UserClick(item);
}

void TListBox::UserDblClick() {
    Fire(OnDblClick);
}

void TListBox::UserSelectRow(int row, bool extend) {
    if (row < 1 || static_cast<std::size_t>(row) > Items.Count())
        throw EUserActionRefused("'" + Name() + "' has no row " + std::to_string(row));
    // Row 1 is item 0.
    UserSelect(static_cast<std::size_t>(row - 1), extend);
    Fire(OnClick);
}

} // namespace qz::vcl
