#include "commands/topology/FormSelectFeature.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/TopologyCombo.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

#include <cmath>

namespace qz {

double EndlicheZahl(const std::string& text) {
    const double value = rtl::StrToFloat(text);
    if (!std::isfinite(value)) throw EConvertError("'" + text + "' ist kein gültiger Gleitkommawert.");
    return value;
}

TfrmSelectFeature::TfrmSelectFeature() : vcl::TForm("frmSelectFeature") {
    Caption = "frmSelectFeature";
    Position = vcl::TPosition::poOwnerFormCenter;
    lbConnection.Caption = "Verbindung:";
    lbFeature.Caption = "Objektklasse:";
    cbFeature.SetSorted(true);
    lbToleranz.Caption = "Toleranz";
    edToleranz.Kind = TEditKind::edkReal;
    cbDuplizieren.Caption = "Linien vervielfachen";
    lbAnzahl.Caption = "Anzahl";
    edAnzahl.Kind = TEditKind::edkInteger;
    edAnzahl.SetText("1");
    lbOffset.Caption = "Beginn verkürzen um:";
    edOffset.Kind = TEditKind::edkDefault;
    edOffset.SetText("0");
    edAnzahl.SetEnabled(false);
    edOffset.SetEnabled(false);
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.SetEnabled(false);
    btAbbruch.Caption = "Abbrechen";
    btAbbruch.ModalResult = vcl::mrCancel;

    OnActivate = [this](vcl::TComponent&) { FormActivate(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { RefillFeatures(); };
    cbFeature.OnChange = [this](vcl::TComponent&) { UpdateOK(); };
    cbDuplizieren.OnClick = [this](vcl::TComponent&) { cbDuplizierenClick(); };
}

double TfrmSelectFeature::Toleranz() const {
    return EndlicheZahl(edToleranz.Text());
}
void TfrmSelectFeature::SetToleranz(double v) {
    edToleranz.SetText(rtl::FloatToStr(v));
}
void TfrmSelectFeature::SetDuplizieren(bool v) {
    cbDuplizieren.SetChecked(v);
    cbDuplizierenClick();
}
int32_t TfrmSelectFeature::Anzahl() const {
    return rtl::StrToInt(edAnzahl.Text());
}
void TfrmSelectFeature::SetAnzahl(int32_t v) {
    edAnzahl.SetText(std::to_string(v));
}
double TfrmSelectFeature::Offset() const {
    return EndlicheZahl(edOffset.Text());
}
void TfrmSelectFeature::SetOffset(double v) {
    edOffset.SetText(rtl::FloatToStr(v));
}

void TfrmSelectFeature::FormActivate() {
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

void TfrmSelectFeature::RefillFeatures() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    FillFeatureClassCombo(GeoMedia.get(), 0x000E, connection, features, ZeigeFehler);
    UpdateOK();
}

void TfrmSelectFeature::UpdateOK() {
    btOK.SetEnabled(!Connection().empty() && !Feature().empty());
}

void TfrmSelectFeature::cbDuplizierenClick() {
    edAnzahl.SetEnabled(cbDuplizieren.Checked());
    edOffset.SetEnabled(cbDuplizieren.Checked());
}

} // namespace qz
