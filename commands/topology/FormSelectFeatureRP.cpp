#include "commands/topology/FormSelectFeatureRP.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/FormSelectFeature.h"
#include "commands/topology/TopologyCombo.h"
#include "platform/rtl/Numbers.h"

namespace qz {

TfrmSelectFeatureRP::TfrmSelectFeatureRP() : vcl::TForm("frmSelectFeatureRP") {
    Caption = "wähle...";
    Position = vcl::TPosition::poOwnerFormCenter;
    lbConnection.Caption = "Verbindung:";
    lbFeature.Caption = "Objektklasse:";
    cbFeature.SetSorted(true);
    lbToleranz.Caption = "Toleranz";
    edToleranz.Kind = TEditKind::edkReal;
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.SetEnabled(false);
    btAbbruch.Caption = "Abbrechen";
    btAbbruch.ModalResult = vcl::mrCancel;

    OnActivate = [this](vcl::TComponent&) { FormActivate(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { RefillFeatures(); };
    cbFeature.OnChange = [this](vcl::TComponent&) { UpdateOK(); };
}

double TfrmSelectFeatureRP::Toleranz() const {
    return EndlicheZahl(edToleranz.Text());
}
void TfrmSelectFeatureRP::SetToleranz(double v) {
    edToleranz.SetText(rtl::FloatToStr(v));
}

void TfrmSelectFeatureRP::FormActivate() {
    if (!Connection().empty() && !Feature().empty()) {
        const std::string feature = Feature();
        RefillFeatures();
        SetFeature(feature);
        UpdateOK();
        return;
    }
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(GeoMedia.get(), true, false, false, connections);
    RefillFeatures();
}

void TfrmSelectFeatureRP::RefillFeatures() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    FillFeatureClassCombo(GeoMedia.get(), 0x000F, connection, features, ZeigeFehler);
    UpdateOK();
}

void TfrmSelectFeatureRP::UpdateOK() {
    btOK.SetEnabled(!Connection().empty() && !Feature().empty());
}

} // namespace qz
