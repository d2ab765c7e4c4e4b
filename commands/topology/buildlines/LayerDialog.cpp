/*
 * The shared layer dialog. Activation fills the connection list, or keeps a preset one. A
 * connection change refills the class list with the kinds in FArten, and OK stays off until both
 * combo texts are non-empty. The tolerance is read back through EndlicheZahl.
 */
#include "commands/topology/buildlines/LayerDialog.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/TopologyCombo.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"

#include <cmath>

namespace qz {

double EndlicheZahl(const std::string& text) {
    const double value = rtl::StrToFloat(text);
    // The finiteness check follows the parse, so a text that parses to NaN or infinity is refused
    // with the same exception type as one that is no number.
    if (!std::isfinite(value)) throw EConvertError("'" + text + "' ist kein gültiger Gleitkommawert.");
    return value;
}

TLayerDialog::TLayerDialog(const std::string& Name, const std::string& Titel, TGeometrieTypSet Arten)
    : vcl::TForm(Name), FArten(Arten) {
    Caption = Titel;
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

double TLayerDialog::Toleranz() const {
    return EndlicheZahl(edToleranz.Text());
}
void TLayerDialog::SetToleranz(double v) {
    edToleranz.SetText(rtl::FloatToStr(v));
}

// With both names preset, as when an entry is edited, the connection list is left alone. Only the
// classes are refilled, and the preset class is written back because the refill can replace the
// combo's text.
void TLayerDialog::FormActivate() {
    if (!Connection().empty() && !Feature().empty()) {
        const std::string feature = Feature();
        RefillFeatures();
        SetFeature(feature);
        UpdateOK();
        return;
    }
    // With no preset, as for a new entry, the connection list is filled first and then the class
    // list follows whatever connection it shows.
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(GeoMedia.get(), true, false, false, connections);
    RefillFeatures();
}

void TLayerDialog::RefillFeatures() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    // Errors while listing classes are shown through ZeigeFehler instead of propagating out of the
    // change handler.
    FillFeatureClassCombo(GeoMedia.get(), FArten, connection, features, ZeigeFehler);
    UpdateOK();
}

void TLayerDialog::UpdateOK() {
    btOK.SetEnabled(!Connection().empty() && !Feature().empty());
}

} // namespace qz
