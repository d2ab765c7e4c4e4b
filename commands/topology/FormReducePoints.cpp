#include "commands/topology/FormReducePoints.h"

#include "commands/support/GMUtilities.h"
#include "commands/topology/BuildLinesRun.h"
#include "commands/topology/FormSelectFeature.h"
#include "commands/topology/TopologyCombo.h"
#include "platform/vcl/Dialogs.h"

namespace qz {

namespace {

void Warnung(const std::string& text) {
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
}

} // namespace

TfrmReducePoints::TfrmReducePoints()
    : vcl::TForm("frmReducePoints"), FfrmSelectFeature(vcl::CreateForm<TfrmSelectFeatureRP>()) {
    Caption = "Reduce Points V 8.0.22";
    Position = vcl::TPosition::poScreenCenter;
    lbFixpunkte.Caption = "Feature Klassen mit Fixpunkten:";
    btLoeschen.Caption = "Löschen...";
    btBearbeiten.Caption = "Bearbeiten...";
    btNeu.Caption = "Hinzufügen...";
    btLoeschen.SetEnabled(false);
    btBearbeiten.SetEnabled(false);
    lbZuBearbeiten.Caption = "zu bearbeitende Objektklasse:";
    lbConnection.Caption = "Verbindung:";
    lbFeature.Caption = "Objektklasse:";
    cbFeature.SetSorted(true);
    lbToleranz.Caption = "Snaptoleranz:";
    edToleranz.Kind = TEditKind::edkReal;
    edToleranz.SetText("0,01");
    lbMaxKnick.Caption = "erhalte Knick größer:";
    edMaxKnick.Kind = TEditKind::edkReal;
    edMaxKnick.SetText("0,02");
    cbPunkteZuLinien.Caption = "Punkte zu Linien snapen";
    lbGrenzeGleich.Caption = "Grenze Punkte ident::";
    edGrenzeGleich.Kind = TEditKind::edkReal;
    edGrenzeGleich.SetText("0,000001");
    btClose.Caption = "Schließen";
    btClose.ModalResult = vcl::mrCancel;
    btStart.Caption = "Start";
    btStart.SetEnabled(false);

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    btNeu.OnClick = [this](vcl::TComponent&) { btNeuClick(); };
    btBearbeiten.OnClick = [this](vcl::TComponent&) { btBearbeitenClick(); };
    btLoeschen.OnClick = [this](vcl::TComponent&) { btLoeschenClick(); };
    lbAusgang.OnClick = [this](vcl::TComponent&) { lbAusgangClick(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { RefillFeatures(); };
    cbFeature.OnChange = [this](vcl::TComponent&) { UpdateStart(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
}

void TfrmReducePoints::FormShow() {
    lbAusgang.Items.Clear();
    FLayerTab.clear();
    btLoeschen.SetEnabled(false);
    btBearbeiten.SetEnabled(false);
    cbConnection.Items.Clear();
    cbConnection.SetSorted(true);
    cbConnection.SetText("");
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(FGeoMedia.get(), false, false, true, connections);
    RefillFeatures();
    FfrmSelectFeature->GeoMedia = FGeoMedia;
}

void TfrmReducePoints::RefillFeatures() {
    TVclGMComboBox connection(cbConnection), features(cbFeature);
    FillFeatureClassCombo(FGeoMedia.get(), 0x0006, connection, features, ZeigeFehler);
    UpdateStart();
}

void TfrmReducePoints::UpdateStart() {
    btStart.SetEnabled(!cbConnection.Text().empty() && !cbFeature.Text().empty());
}

int TfrmReducePoints::IndexOfText(const std::string& text) const {
    for (std::size_t i = 0; i < lbAusgang.Items.Count(); ++i)
        if (lbAusgang.Items[i] == text) return int(i);
    return -1;
}

void TfrmReducePoints::AfterListChange() {
    lbAusgang.SetItemIndex(-1);
    lbAusgangClick();
    UpdateStart();
}

void TfrmReducePoints::btNeuClick() {
    TfrmSelectFeatureRP& d = *FfrmSelectFeature;
    d.SetConnection("");
    d.SetFeature("");
    d.SetToleranz(0.01);
    if (d.ShowModal() == vcl::mrOk) {
        const TFixpunktLayer entry{KuerzeLayerName(d.Connection()), KuerzeLayerName(d.Feature()),
                                   d.Toleranz()};
        const std::string text = LayerText(entry.Connection, entry.FeatureClass);
        if (IndexOfText(text) < 0) {
            lbAusgang.Items.Add(text);
            FLayerTab.push_back(entry);
        }
    }
    AfterListChange();
}

void TfrmReducePoints::btBearbeitenClick() {
    const int selected = lbAusgang.ItemIndex();
    if (selected < 0 || std::size_t(selected) >= FLayerTab.size()) return AfterListChange();
    TfrmSelectFeatureRP& d = *FfrmSelectFeature;
    const TFixpunktLayer& old = FLayerTab[std::size_t(selected)];
    d.SetConnection(old.Connection);
    d.SetFeature(old.FeatureClass);
    d.SetToleranz(old.Toleranz);
    if (d.ShowModal() == vcl::mrOk) {
        const TFixpunktLayer entry{KuerzeLayerName(d.Connection()), KuerzeLayerName(d.Feature()),
                                   d.Toleranz()};
        const std::string text = LayerText(entry.Connection, entry.FeatureClass);
        const int found = IndexOfText(text);
        if (found < 0 || found == selected) {
            lbAusgang.Items.Delete(std::size_t(selected));
            lbAusgang.Items.Insert(std::size_t(selected), text);
            FLayerTab[std::size_t(selected)] = entry;
        }
    }
    AfterListChange();
}

void TfrmReducePoints::btLoeschenClick() {
    const int selected = lbAusgang.ItemIndex();
    if (selected >= 0 && std::size_t(selected) < FLayerTab.size()) {
        lbAusgang.Items.Delete(std::size_t(selected));
        FLayerTab.erase(FLayerTab.begin() + selected);
    }
    AfterListChange();
}

void TfrmReducePoints::lbAusgangClick() {
    const bool selected = lbAusgang.ItemIndex() >= 0;
    btLoeschen.SetEnabled(selected);
    btBearbeiten.SetEnabled(selected);
}

void TfrmReducePoints::btStartClick() {
    SetEnabled(false);
    try {
        TReduktion r;
        r.Connection = cbConnection.Text();
        r.FeatureClass = cbFeature.Text();
        r.Toleranz = EndlicheZahl(edToleranz.Text());
        r.MaxKnick = EndlicheZahl(edMaxKnick.Text());
        r.PunkteZuLinien = cbPunkteZuLinien.Checked();
        r.GrenzeGleich = EndlicheZahl(edGrenzeGleich.Text());
        const int32_t entfernt = ReduzierePunkteLauf(FGeoMedia.get(), FLayerTab, r, Warnung);
        Warnung(EntferntText(entfernt));
        SetEnabled(true);
        SetModalResult(vcl::mrOk);
    } catch (const std::exception& e) {
        SetEnabled(true);
        ZeigeFehler(e);
    }
}

} // namespace qz
