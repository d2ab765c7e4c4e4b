#include "commands/topology/FormBuildLines.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/TopologyCombo.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"

namespace qz {

namespace {

void Warnung(const std::string& text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
}

} // namespace

TfrmBuildLines::TfrmBuildLines()
    : vcl::TForm("frmBuildLines"), FfrmSelectFeature(vcl::CreateForm<TfrmSelectFeature>()) {
    Caption = "Linien erzeugen V 5.2";
    Position = vcl::TPosition::poMainFormCenter;
    AutoSize = true;
    lbAusgangsdaten.Caption = "Ausgangsdaten:";
    btLoeschen.Caption = "Löschen...";
    btBearbeiten.Caption = "Bearbeiten...";
    btNeu.Caption = "Hinzufügen...";
    btLoeschen.SetEnabled(false);
    btBearbeiten.SetEnabled(false);
    lbErgebnisdaten.Caption = "Ergebnisdaten:";
    lbOutConnection.Caption = "Verbindung:";
    lbOutFeature.Caption = "Objektklasse:";
    edOutFeature.Kind = TEditKind::edkTableAccess;
    lbOptionen.Caption = "Optionen:";
    btConnection.Caption = "Attribut für Verbindungsnamen erzeugen";
    btFeature.Caption = "Attribut für Namen der Objektklasse erzeugen";
    btFeature.SetChecked(true);
    btClose.Caption = "Schließen";
    btClose.ModalResult = vcl::mrCancel;
    btStart.Caption = "Start";
    btStart.SetEnabled(false);

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    btNeu.OnClick = [this](vcl::TComponent&) { btNeuClick(); };
    btBearbeiten.OnClick = [this](vcl::TComponent&) { btBearbeitenClick(); };
    btLoeschen.OnClick = [this](vcl::TComponent&) { btLoeschenClick(); };
    lbAusgang.OnClick = [this](vcl::TComponent&) { lbAusgangClick(); };
    cbOutConnection.OnChange = [this](vcl::TComponent&) { cbOutConnectionChange(); };
    edOutFeature.OnExit = [this](vcl::TComponent&) { edOutFeatureExit(); };
    edOutFeature.OnChange = [this](vcl::TComponent&) { UpdateStart(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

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

void TfrmBuildLines::btNeuClick() {
    FLayerListe.Neu({"", "", 0.01, false, 1, 0.0}, [this](const TLinienLayer& e) { return ZeigeDialog(e); });
    UpdateStart();
}

void TfrmBuildLines::btBearbeitenClick() {
    FLayerListe.Bearbeiten([this](const TLinienLayer& e) { return ZeigeDialog(e); });
    UpdateStart();
}

void TfrmBuildLines::btLoeschenClick() {
    FLayerListe.Loeschen();
    UpdateStart();
}

void TfrmBuildLines::lbAusgangClick() {
    FLayerListe.AuswahlFolgen();
}

void TfrmBuildLines::cbOutConnectionChange() {
    bool known = false;
    for (std::size_t i = 0; i < cbOutConnection.Items.Count(); ++i)
        known = known || cbOutConnection.Items[i] == cbOutConnection.Text();
    if (!known) {
        Warnung("Ungültige Connection!");
        edOutFeature.SetText("");
    } else {
        edOutFeature.SetEnabled(true);
    }
    edOutFeatureExit();
}

void TfrmBuildLines::edOutFeatureExit() {
    const std::string connection = cbOutConnection.Text(), name = edOutFeature.Text();
    if (!connection.empty() && !name.empty()) {
        ole::ComPtr<gmapi::DGMConnection> c;
        if (FGeoMedia && OpenConnectionByName(FGeoMedia.get(), connection, c) && c) {
            // Letter case ignored, as every back end's table names: refused here, not by the
            // database after everything was loaded.
            if (TabelleVorhanden(*DatenbankVon(FGeoMedia.get(), connection), name)) {
                Warnung(cFeatureClassVorhanden);
                edOutFeature.SetText("");
            }
        }
    }
    UpdateStart();
}

void TfrmBuildLines::btStartClick() {
    SetEnabled(false);
    try {
        TLinienZiel ziel{cbOutConnection.Text(), edOutFeature.Text(), btConnection.Checked(),
                         btFeature.Checked()};
        FFCName = BildeLinien(FGeoMedia.get(), FLayerTab, ziel, Warnung);
        SetEnabled(true);
        SetModalResult(vcl::mrOk);
    } catch (const std::exception& e) {
        SetEnabled(true);
        ZeigeFehler(e);
    }
}

} // namespace qz
