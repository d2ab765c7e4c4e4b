/*
 * Settings form of the parcel search. Each of three connection combos feeds feature-class combos,
 * and those feed field combos; the remembered names are selected wherever they are found. Every
 * change passes down from connection to class to fields and ends by calling the owning search. The
 * search then re-checks its buttons and refreshes its KG or street lists. One table links each
 * registry value, its default, its remembered field and its combo; reading, writing and resetting
 * all go through it.
 */
#include "commands/map/verodove/FormVEROdoveEinst.h"

#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz {

namespace {

using E = TfrmVEROdoveEinst;

// Kind filters of the feature-class combos: areas (code 2), points (code 0, subtype 10 mod 10).
constexpr TGeometrieTypSet cFlaechen = 4, cPunkte = 1;

void Beschrifte(vcl::TLabel& label, const char* text) {
    label.Caption = text;
}

} // namespace

// Built once and shared by LeseEinstellungen, SchreibeEinstellungen and Button1Click. Each entry
// holds the registry value name, its default, the remembered field and the combo.
const std::array<TEinstellung, 17>& TfrmVEROdoveEinst::Einstellungen() {
    static const std::array<TEinstellung, 17> table{{
        {"DEFAULT_KG", "DKM_KAT_GEM", &E::FKG, &E::cbKG},
        {"DEFAULT_KG_NUMMER", "KG", &E::FKG_Nummer, &E::cbKG_Nummer},
        {"DEFAULT_KG_NAME", "NAME", &E::FKG_Name, &E::cbKG_Name},
        {"DEFAULT_GST", "DKM_GST", &E::FGST, &E::cbGST},
        {"DEFAULT_GST_KG", "KG", &E::FGST_KG, &E::cbGST_KG},
        {"DEFAULT_GST_NUMMER", "NUMMER", &E::FGST_Nummer, &E::cbGST_Nummer},
        {"DEFAULT_GST_GB", "GB", &E::FGST_GB, &E::cbGST_GB},
        {"DEFAULT_GST_EZ", "EZ", &E::FGST_EZ, &E::cbGST_EZ},
        {"DEFAULT_WI", "WIDMUNG", &E::FWi, &E::cbWi},
        {"DEFAULT_WI_KG", "KG", &E::FWi_KG, &E::cbWi_KG},
        {"DEFAULT_WI_NUMMER", "NUMMER", &E::FWi_Nummer, &E::cbWi_Nummer},
        {"DEFAULT_WI_BEZ_LANG", "BEZ_LANG", &E::FWi_Bez_Lang, &E::cbWi_Bez_Lang},
        {"DEFAULT_WI_FLAECHE", "FLAECHE", &E::FWi_Flaeche, &E::cbWi_Flaeche},
        {"DEFAULT_WI_VON_DATUM", "WI_VON_DATUM", &E::FWi_Von_Datum, &E::cbWi_Von_Datum},
        {"DEFAULT_ADR", "GWR_ADRESSEN", &E::FADR, &E::cbAdr},
        {"DEFAULT_STRASSE", "SNAME", &E::FStrasse, &E::cbStrasse},
        {"DEFAULT_HAUSNUMMER", "HNR", &E::FHausnummer, &E::cbHausnummer},
    }};
    return table;
}

// FSuche is the owning search form, which creates this form and so outlives it.
TfrmVEROdoveEinst::TfrmVEROdoveEinst(TVEROdoveSuche& owner) : vcl::TForm("frmVEROdoveEinst"), FSuche(owner) {
    Caption = "Einstellungen";
    tsKataster.Caption = "Kataster";
    tsAdresse.Caption = "Adresse";
    PgEinst.SetActivePage(&tsKataster);
    Beschrifte(lbConnectionDKM, "Verbindung DKM:");
    Beschrifte(lbKG, "Feature Klasse KG-Daten:");
    Beschrifte(lbKG_Nummer, "Datenfeld KG-Nummer:");
    Beschrifte(lbKG_Name, "Datenfeld KG-Name:");
    Beschrifte(lbGST, "Feature Klasse GST-Daten:");
    Beschrifte(lbGST_KG, "Datenfeld KG-Nummer:");
    Beschrifte(lbGST_Nummer, "Datenfeld GST-Nummer:");
    Beschrifte(lbGST_GB, "Datenfeld GB-Nummer::");
    Beschrifte(lbGST_EZ, "Datenfeld EZ-Nummer:");
    Beschrifte(lbConnectionWi, "Verbindung Widmung:");
    Beschrifte(lbWi, "Feature Klasse Wi-Daten:");
    Beschrifte(lbWi_KG, "Datenfeld KG-Nummer:");
    Beschrifte(lbWi_Nummer, "Datenfeld GST-Nummer:");
    Beschrifte(lbWi_Bez_Lang, "Datenfeld Bez_Lang:");
    Beschrifte(lbWi_Flaeche, "Datenfeld Flaeche:");
    Beschrifte(lbWi_Von_Datum, "Datenfeld Von_Datum:");
    Beschrifte(lbConnectionADR, "Verbindung Adresse:");
    Beschrifte(lbAdr, "Feature Klasse Adressdaten:");
    Beschrifte(lbStrasse, "Datenfeld: Strasse:");
    Beschrifte(lbHausnummer, "Datenfeld: Hausnummer:");
    btClose.Caption = "&Schließen";
    btClose.ModalResult = vcl::mrOk;
    Button1.Caption = "Default Werte";

    // Each combo's lambda captures its own member pointer, so one helper can bind every handler.
    auto bind = [this](vcl::TComboBox& combo, void (TfrmVEROdoveEinst::*handler)()) {
        combo.OnChange = [this, handler](vcl::TComponent&) { (this->*handler)(); };
    };
    bind(cbConnectionDKM, &E::cbConnectionDKMChange);
    bind(cbConnectionWi, &E::cbConnectionWiChange);
    bind(cbConnectionADR, &E::cbConnectionADRChange);
    bind(cbKG, &E::cbKGChange);
    bind(cbGST, &E::cbGSTChange);
    bind(cbWi, &E::cbWiChange);
    bind(cbAdr, &E::cbAdrChange);
    bind(cbStrasse, &E::cbStrasseChange);
    // The house number combo shares the street handler, so changing either one refreshes the
    // street values.
    bind(cbHausnummer, &E::cbStrasseChange);
    // Changing any KG or GST field combo rebuilds the search's KG list directly.
    for (vcl::TComboBox* c : {&cbKG_Nummer, &cbKG_Name, &cbGST_KG, &cbGST_Nummer, &cbGST_GB, &cbGST_EZ})
        c->OnChange = [this](vcl::TComponent&) { FSuche.PrepareKGValues(); };
    Button1.OnClick = [this](vcl::TComponent&) { Button1Click(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
}

// Lists the connection's feature classes of the given kinds, clears the typed text, then selects
// the remembered class by key part.
void TfrmVEROdoveEinst::FuelleFeatureClass(vcl::TComboBox& connection, vcl::TComboBox& feature,
                                           uint16_t kinds, const std::string& remembered) {
    TVclGMComboBox c(connection), f(feature);
    FillFeatureClassCombo(FGeoMedia.get(), kinds, c, f,
                          [](const std::exception& e) { vcl::UIResponder::Instance().ShowException(e); });
    feature.SetText("");
    feature.SetItemIndex(IndexOfKeyPart(feature.Items, remembered));
}

// The remembered field is selected only on an exact match; otherwise the selection stays as the
// fill helper left it.
void TfrmVEROdoveEinst::FuelleFeld(vcl::TComboBox& connection, vcl::TComboBox& feature, vcl::TComboBox& field,
                                   const std::string& remembered) {
    TVclGMComboBox c(connection), f(feature), d(field);
    FillFieldCombo(FGeoMedia.get(), c, f, false, d);
    const int i = field.Items.IndexOf(remembered);
    if (i >= 0) field.SetItemIndex(i);
}

// The KG class and its fields come first, then the GST class. Each change handler calls
// PrepareKGValues, so it runs twice, and only the second run sees the new connection's GST fields.
void TfrmVEROdoveEinst::cbConnectionDKMChange() {
    FuelleFeatureClass(cbConnectionDKM, cbKG, cFlaechen, FKG);
    cbKGChange();
    FuelleFeatureClass(cbConnectionDKM, cbGST, cFlaechen, FGST);
    cbGSTChange();
}

void TfrmVEROdoveEinst::cbConnectionWiChange() {
    FuelleFeatureClass(cbConnectionWi, cbWi, cFlaechen, FWi);
    cbWiChange();
}

void TfrmVEROdoveEinst::cbConnectionADRChange() {
    FuelleFeatureClass(cbConnectionADR, cbAdr, cPunkte, FADR);
    cbAdrChange();
}

void TfrmVEROdoveEinst::cbKGChange() {
    FuelleFeld(cbConnectionDKM, cbKG, cbKG_Nummer, FKG_Nummer);
    FuelleFeld(cbConnectionDKM, cbKG, cbKG_Name, FKG_Name);
    FSuche.PrepareKGValues();
}

// The GB and EZ fields are filled after the callback; they are not among the combos that decide
// the GST button's state.
void TfrmVEROdoveEinst::cbGSTChange() {
    FuelleFeld(cbConnectionDKM, cbGST, cbGST_KG, FGST_KG);
    FuelleFeld(cbConnectionDKM, cbGST, cbGST_Nummer, FGST_Nummer);
    FSuche.PrepareKGValues();
    FuelleFeld(cbConnectionDKM, cbGST, cbGST_GB, FGST_GB);
    FuelleFeld(cbConnectionDKM, cbGST, cbGST_EZ, FGST_EZ);
}

void TfrmVEROdoveEinst::cbWiChange() {
    FuelleFeld(cbConnectionWi, cbWi, cbWi_KG, FWi_KG);
    FuelleFeld(cbConnectionWi, cbWi, cbWi_Nummer, FWi_Nummer);
    FuelleFeld(cbConnectionWi, cbWi, cbWi_Bez_Lang, FWi_Bez_Lang);
    FuelleFeld(cbConnectionWi, cbWi, cbWi_Flaeche, FWi_Flaeche);
    FuelleFeld(cbConnectionWi, cbWi, cbWi_Von_Datum, FWi_Von_Datum);
    FSuche.SetzeBtSucheWi();
}

// The address fields are filled before the button check, and the streets are refreshed last so
// they use the new fields.
void TfrmVEROdoveEinst::cbAdrChange() {
    FuelleFeld(cbConnectionADR, cbAdr, cbStrasse, FStrasse);
    FuelleFeld(cbConnectionADR, cbAdr, cbHausnummer, FHausnummer);
    FSuche.SetzeBtSucheAdr();
    cbStrasseChange();
}

void TfrmVEROdoveEinst::cbStrasseChange() {
    FSuche.PrepareStrassenValues();
}

// Selects the first active connection in all three combos when one exists; a combo that lacks that
// name gets index -1. The remembered fields are then reset to their defaults. All three chains run
// again, so the defaults are selected wherever the data has them.
void TfrmVEROdoveEinst::Button1Click() {
    const std::string name = FirstActiveQZGDOConnection(FGeoMedia.get());
    if (!name.empty())
        for (vcl::TComboBox* c : {&cbConnectionDKM, &cbConnectionWi, &cbConnectionADR})
            c->SetItemIndex(c->Items.IndexOf(name));
    for (const TEinstellung& e : Einstellungen()) this->*e.feld = e.vorgabe;
    cbConnectionDKMChange();
    cbConnectionWiChange();
    cbConnectionADRChange();
}

// Releases the application reference held by this form.
void TfrmVEROdoveEinst::FormDestroy() {
    FGeoMedia.Reset();
}

} // namespace qz
