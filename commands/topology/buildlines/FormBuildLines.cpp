/*
 * A form that gathers the build-lines input and starts the run. Input layers are added, edited and
 * deleted through TLayerListe, which keeps the list box and FLayerTab in step and shows
 * TfrmSelectFeature for each entry. The output name is checked against the chosen connection's
 * tables whenever the name edit is left or the connection changes, and a taken name is cleared.
 * Start is enabled only with at least one layer, a connection text and a name. It runs BildeLinien
 * through StarteLauf and keeps the class name it returns in FFCName.
 */
#include "commands/topology/buildlines/FormBuildLines.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/base/TopologyCombo.h"
#include "commands/topology/buildlines/LaufKnoepfe.h"
#include "platform/rtl/Exception.h"

namespace qz {

TfrmBuildLines::TfrmBuildLines()
    : vcl::TForm("frmBuildLines"), FfrmSelectFeature(vcl::CreateForm<TfrmSelectFeature>()) {
    Caption = "Linien erzeugen V 5.2";
    Position = vcl::TPosition::poMainFormCenter;
    AutoSize = true;
    lbAusgangsdaten.Caption = "Ausgangsdaten:";
    // The preset for a new layer matches TLinienLayer's defaults: no names, tolerance 0.01, no
    // copies, count 1, offset 0. After every add, edit or delete, UpdateStart re-evaluates the
    // start button.
    FLayerListe.Verbinde(
        btNeu, {"", "", 0.01, false, 1, 0.0}, [this](const TLinienLayer& e) { return ZeigeDialog(e); },
        [this] { UpdateStart(); });
    lbErgebnisdaten.Caption = "Ergebnisdaten:";
    lbOutConnection.Caption = "Verbindung:";
    lbOutFeature.Caption = "Objektklasse:";
    edOutFeature.Kind = TEditKind::edkTableAccess;
    lbOptionen.Caption = "Optionen:";
    btConnection.Caption = "Attribut für Verbindungsnamen erzeugen";
    btFeature.Caption = "Attribut für Namen der Objektklasse erzeugen";
    // Checked to match TLinienZiel, whose MitObjektklasse also defaults to true.
    btFeature.SetChecked(true);
    BeschrifteLaufKnoepfe(btClose, btStart);

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    cbOutConnection.OnChange = [this](vcl::TComponent&) { cbOutConnectionChange(); };
    edOutFeature.OnExit = [this](vcl::TComponent&) { edOutFeatureExit(); };
    edOutFeature.OnChange = [this](vcl::TComponent&) { UpdateStart(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

// Each showing starts from an empty layer list and an empty name. GeoMedia reaches the layer
// dialog here, before any add or edit click can open it.
void TfrmBuildLines::FormShow() {
    FLayerListe.Leeren();
    edOutFeature.SetText("");
    cbOutConnection.SetSorted(true);
    TVclGMComboBox connections(cbOutConnection);
    FillConnectionCombo(FGeoMedia.get(), false, false, true, connections);
    UpdateStart();
    FfrmSelectFeature->GeoMedia = FGeoMedia;
}

void TfrmBuildLines::UpdateStart() {
    btStart.SetEnabled(lbAusgang.Items.Count() > 0 && !cbOutConnection.Text().empty() &&
                       !edOutFeature.Text().empty());
}

// The names are cut by KuerzeLayerName before they form the list text, so two layers whose names
// agree in their first 100 characters count as one entry and the second is not added.
std::optional<TLinienLayer> TfrmBuildLines::ZeigeDialog(const TLinienLayer& entry) {
    TfrmSelectFeature& d = *FfrmSelectFeature;
    d.SetConnection(entry.Connection);
    d.SetFeature(entry.FeatureClass);
    d.SetToleranz(entry.Toleranz);
    d.SetDuplizieren(entry.Duplizieren);
    d.SetAnzahl(entry.Anzahl);
    d.SetOffset(entry.Offset);
    if (d.ShowModal() != vcl::mrOk) return std::nullopt;
    TLinienLayer e;
    e.Connection = KuerzeLayerName(d.Connection());
    e.FeatureClass = KuerzeLayerName(d.Feature());
    e.Toleranz = d.Toleranz();
    e.Duplizieren = d.Duplizieren();
    e.Anzahl = d.Anzahl();
    e.Offset = d.Offset();
    return e;
}

void TfrmBuildLines::cbOutConnectionChange() {
    bool known = false;
    // The text counts as known only when it equals an item exactly, letter case included.
    for (std::size_t i = 0; i < cbOutConnection.Items.Count(); ++i)
        known = known || cbOutConnection.Items[i] == cbOutConnection.Text();
    if (!known) {
        ZeigeWarnung("Ungültige Connection!");
        edOutFeature.SetText("");
    } else {
        edOutFeature.SetEnabled(true);
    }
    // Runs in either case, so the name is checked against the new connection and the start button
    // follows.
    edOutFeatureExit();
}

void TfrmBuildLines::edOutFeatureExit() {
    const std::string connection = cbOutConnection.Text(), name = edOutFeature.Text();
    if (!connection.empty() && !name.empty()) {
        ole::ComPtr<gmapi::DGMConnection> c;
        // When the connection cannot be opened, no check is made and the name stays.
        if (FGeoMedia && OpenConnectionByName(FGeoMedia.get(), connection, c) && c) {
            // Letter case ignored, as every back end's table names: refused here, not by the
            // database after everything was loaded.
            if (TabelleVorhanden(*DatenbankVon(FGeoMedia.get(), connection), name)) {
                ZeigeWarnung(cFeatureClassVorhanden);
                edOutFeature.SetText("");
            }
        }
    }
    UpdateStart();
}

void TfrmBuildLines::btStartClick() {
    StarteLauf(*this, [this] {
        TLinienZiel ziel{cbOutConnection.Text(), edOutFeature.Text(), btConnection.Checked(),
                         btFeature.Checked()};
        // ZeigeWarnung serves as the run's TWarnung. StarteLauf closes the form with OK only when
        // BildeLinien returns without raising.
        FFCName = BildeLinien(FGeoMedia.get(), FLayerTab, ziel, ZeigeWarnung);
    });
}

} // namespace qz
