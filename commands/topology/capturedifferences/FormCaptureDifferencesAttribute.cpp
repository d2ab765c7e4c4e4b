/*
 * Builds the attribute-pair dialog and ties its OK button to the two combo boxes. Showing the form
 * and editing either box all run cbChange, so OK follows the current text of both boxes.
 */
#include "commands/topology/capturedifferences/FormCaptureDifferencesAttribute.h"

namespace qz {

TfrmCaptureDifferencesAttribute::TfrmCaptureDifferencesAttribute()
    : vcl::TForm("frmCaptureDifferencesAttribute") {
    Caption = "wähle Attributpaar";
    Position = vcl::TPosition::poOwnerFormCenter;
    lbQuelle.Caption = "Quelle (Differenzdaten)";
    lbZiel.Caption = "Ziel:";
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    // OK starts disabled, and FormShow checks it again once the caller has filled the boxes, so a
    // dialog opened with a pair already set starts enabled.
    btOK.SetEnabled(false);
    btAbbrechen.Caption = "Abbrechen";
    btAbbrechen.ModalResult = vcl::mrCancel;
    btAbbrechen.Cancel = true;

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    cbQuelle.OnChange = [this](vcl::TComponent&) { cbChange(); };
    cbZiel.OnChange = [this](vcl::TComponent&) { cbChange(); };
}

void TfrmCaptureDifferencesAttribute::FormShow() {
    cbChange();
}

void TfrmCaptureDifferencesAttribute::cbChange() {
    btOK.SetEnabled(!cbQuelle.Text().empty() && !cbZiel.Text().empty());
}

} // namespace qz
