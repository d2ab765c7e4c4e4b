#pragma once
// A form's combo box as the utility routines' combo fillers see it.
#include "commands/support/GMUtilities.h"
#include "platform/vcl/StdCtrls.h"

namespace qz {

class TVclGMComboBox final : public TGMComboBox {
public:
    explicit TVclGMComboBox(vcl::TComboBox& combo) : combo_(combo) {}

    std::size_t ItemCount() const override { return combo_.Items.Count(); }
    std::string Item(std::size_t index) const override { return combo_.Items[index]; }
    void ClearItems() override { combo_.Items.Clear(); }
    void AddItem(const std::string& item) override { combo_.Items.Add(item); }
    std::string Text() const override { return combo_.Text(); }
    void SetText(const std::string& text) override { combo_.SetText(text); }
    void SetEnabled(bool enabled) override { combo_.SetEnabled(enabled); }

private:
    vcl::TComboBox& combo_;
};

} // namespace qz
