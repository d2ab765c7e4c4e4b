#pragma once
// TfrmCaptureDifferencesAttribute: the dialog "wähle Attributpaar", in which the user picks
// one source field and one target field of an attribute pair. OK is enabled only while both
// names are given.
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/Forms.h"

#include <string>

namespace qz {

class TfrmCaptureDifferencesAttribute : public vcl::TForm {
public:
    TfrmCaptureDifferencesAttribute();

    std::string Quelle() const { return cbQuelle.Text(); }
    void SetQuelle(const std::string& text) { cbQuelle.SetText(text); }
    std::string Ziel() const { return cbZiel.Text(); }
    void SetZiel(const std::string& text) { cbZiel.SetText(text); }
    vcl::TStrings& QuellItems() { return cbQuelle.Items; }
    vcl::TStrings& ZielItems() { return cbZiel.Items; }

    vcl::TLabel lbQuelle{*this, "lbQuelle"};
    vcl::TComboBox cbQuelle{*this, "cbQuelle"};
    vcl::TLabel lbZiel{*this, "lbZiel"};
    vcl::TComboBox cbZiel{*this, "cbZiel"};
    vcl::TButton btOK{*this, "btOK"};
    vcl::TButton btAbbrechen{*this, "btAbbrechen"};

    // Handlers bound in the form.
    void FormShow();
    void cbChange();
};

} // namespace qz
