#pragma once
// A form's combo box as the utility routines' combo fillers see it.
#include "commands/support/GMUtilities.h"
#include "platform/vcl/controls/StdCtrls.h"

namespace qz {

class TVclGMComboBox final : public TGMComboBox {
public:
    explicit TVclGMComboBox(vcl::TComboBox& combo) : FCombo(combo) {}

    std::size_t ItemCount() const override { return FCombo.Items.Count(); }
    std::string Item(std::size_t index) const override { return FCombo.Items[index]; }
    void ClearItems() override { FCombo.Items.Clear(); }
    void AddItem(const std::string& item) override { FCombo.Items.Add(item); }
    std::string Text() const override { return FCombo.Text(); }
    void SetText(const std::string& text) override { FCombo.SetText(text); }
    void SetEnabled(bool enabled) override { FCombo.SetEnabled(enabled); }

private:
    vcl::TComboBox& FCombo;
};

} // namespace qz
