#pragma once
// A form's combo box as the utility routines' combo fillers see it, and the error box they
// show a table in when its metadata cannot be read.
#include "commands/support/GMUtilities.h"
#include "platform/vcl/StdCtrls.h"

namespace qz {

class TTopologyCombo final : public TGMComboBox {
public:
    explicit TTopologyCombo(vcl::TComboBox& combo) : combo_(combo) {}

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

// The application's standard error box.
void ZeigeFehler(const std::exception& e);

} // namespace qz
