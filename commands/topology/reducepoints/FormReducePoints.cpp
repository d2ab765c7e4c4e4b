/*
 * Collects the fixed-point layers and the class to reduce, and hands them to ReduzierePunkteLauf
 * when Start is clicked. FLayerListe keeps FLayerTab in step with lbAusgang and its buttons; a new
 * or edited entry goes through ZeigeDialog. FormShow empties that list, refills the connections
 * and then the classes of the chosen connection. Start stays disabled until both a connection and
 * a class are chosen. SetGeoMedia must come before the form is shown, because FormShow and the run
 * both use FGeoMedia.
 */
#include "commands/topology/reducepoints/FormReducePoints.h"

#include "commands/support/FormNumber.h"
#include "commands/support/GMUtilities.h"
#include "commands/topology/base/TopologyCombo.h"
#include "commands/topology/buildlines/BuildLinesRun.h"
#include "commands/topology/buildlines/LaufKnoepfe.h"
#include "commands/topology/buildlines/LayerDialog.h"

namespace qz {

TfrmReducePoints::TfrmReducePoints()
    : vcl::TForm("frmReducePoints"), FfrmSelectFeature(vcl::CreateForm<TfrmSelectFeatureRP>()) {
    Caption = "Reduce Points V 8.0.22";
    Position = vcl::TPosition::poScreenCenter;
    lbFixpunkte.Caption = "Feature Klassen mit Fixpunkten:";
    // A new entry starts with an empty connection and class and a tolerance of 0.01. Editing goes
    // through the layer dialog, and UpdateStart is passed as the list's last callback.
    FLayerListe.Verbinde(
        btNeu, {"", "", 0.01}, [this](const TFixpunktLayer& e) { return ZeigeDialog(e); },
        [this] { UpdateStart(); });
    lbZuBearbeiten.Caption = "zu bearbeitende Objektklasse:";
    lbConnection.Caption = "Verbindung:";
    lbFeature.Caption = "Objektklasse:";
    cbFeature.SetSorted(true);
    lbToleranz.Caption = "Snaptoleranz:";
    edToleranz.Kind = TEditKind::edkReal;
    edToleranz.SetText(FormNumber(0.01, 2));
    lbMaxKnick.Caption = "erhalte Knick größer:";
    edMaxKnick.Kind = TEditKind::edkReal;
    edMaxKnick.SetText(FormNumber(0.02, 2));
    cbPunkteZuLinien.Caption = "Punkte zu Linien snapen";
    lbGrenzeGleich.Caption = "Grenze Punkte ident::";
    edGrenzeGleich.Kind = TEditKind::edkReal;
    // The value is formatted with six places so that the default does not read as zero, as it
    // would with the two places used above.
    edGrenzeGleich.SetText(FormNumber(0.000001, 6));
    BeschrifteLaufKnoepfe(btClose, btStart);

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { RefillFeatures(); };
    cbFeature.OnChange = [this](vcl::TComponent&) { UpdateStart(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

void TfrmReducePoints::FormShow() {
    FLayerListe.Leeren();
    cbConnection.Items.Clear();
    cbConnection.SetSorted(true);
    cbConnection.SetText("");
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(FGeoMedia.get(), false, false, true, connections);
    RefillFeatures();
    // The layer dialog only gets the application here, so it has none until the form has been
    // shown.
    FfrmSelectFeature->GeoMedia = FGeoMedia;
}

void TfrmReducePoints::RefillFeatures() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    FillFeatureClassCombo(FGeoMedia.get(), 0x0006, connection, features, ZeigeFehler);
    UpdateStart();
}

// Only the two texts are checked. The number fields are not, but the run rejects any value that is
// not finite before it loads a layer.
void TfrmReducePoints::UpdateStart() {
    btStart.SetEnabled(!cbConnection.Text().empty() && !cbFeature.Text().empty());
}

std::optional<TFixpunktLayer> TfrmReducePoints::ZeigeDialog(const TFixpunktLayer& entry) {
    TfrmSelectFeatureRP& d = *FfrmSelectFeature;
    d.SetConnection(entry.Connection);
    d.SetFeature(entry.FeatureClass);
    d.SetToleranz(entry.Toleranz);
    if (d.ShowModal() != vcl::mrOk) return std::nullopt;
    // The dialog's connection and class pass through KuerzeLayerName before they become the entry.
    return TFixpunktLayer{KuerzeLayerName(d.Connection()), KuerzeLayerName(d.Feature()), d.Toleranz()};
}

void TfrmReducePoints::btStartClick() {
    // The settings are read from the controls only when Start is clicked. FLayerTab, the list
    // behind lbAusgang, supplies the fixed points. The count of removed points is shown only after
    // the run returns.
    StarteLauf(*this, [this] {
        TReduktion r;
        r.Connection = cbConnection.Text();
        r.FeatureClass = cbFeature.Text();
        r.Toleranz = EndlicheZahl(edToleranz.Text());
        r.MaxKnick = EndlicheZahl(edMaxKnick.Text());
        r.PunkteZuLinien = cbPunkteZuLinien.Checked();
        r.GrenzeGleich = EndlicheZahl(edGrenzeGleich.Text());
        const int32_t entfernt = ReduzierePunkteLauf(FGeoMedia.get(), FLayerTab, r, ZeigeWarnung);
        ZeigeWarnung(EntferntText(entfernt));
    });
}

} // namespace qz
