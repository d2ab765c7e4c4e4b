/*
 * Drives the parcel search window. It creates and owns the settings form and the style dialog, and
 * passes itself to the settings form as the TVEROdoveSuche that form calls back into. Every
 * connection, feature class and field name it queries is read from the settings form's combos. The
 * GST, zoning and address search buttons are enabled only while all their settings combos have
 * text; the GST button also needs a non-empty KG list. On close, names are remembered only for
 * groups whose button is enabled, and the highlights are removed before the window hides.
 */
#include "commands/map/verodove/FormVEROdove.h"

#include "commands/map/verodove/FormStand.h"
#include "commands/map/verodove/SuchTexte.h"
#include "commands/map/verodove/VEROdoveHervorhebung.h"
#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

namespace qz {

using ole::ComPtr;
using ole::Variant;

TfrmVEROdove::TfrmVEROdove() : vcl::TForm("frmVEROdove") {
    Caption = "Grundstückssuche";
    btClose.Caption = "&Schließen";
    btOptionen.Caption = "Einstellungen";
    btStyle.Caption = "Style";
    btStand.Caption = "Stand";
    tsKataster.Caption = "Kataster";
    tsAdresse.Caption = "Adresse";
    tsEZ.Caption = "EZ";
    PgSuche.SetActivePage(&tsKataster);
    lbSuchwerteKataster.Caption = lbSuchwerteAdresse.Caption = "Suchwerte:";
    sgWi.SetColCount(5);
    sgWi.SetRowCount(2);
    sgWi.FixedCols = 0;
    sgWi.FixedRows = 1;
    const int breiten[] = {47, 134, 60, 63, 64};
    for (int c = 0; c < 5; ++c) sgWi.SetColWidth(c, breiten[c]);
    lbKG.Caption = "KG:";
    lbGST.Caption = "GST Nummer:";
    btSucheGST.Caption = "Suche";
    btSucheGST.Default = true;
    // All three search buttons start disabled; FormShow enables them through the settings form's
    // change handlers once a connection fills their combos.
    btSucheGST.SetEnabled(false);
    btSucheWi.Caption = "zeige Widmung";
    btSucheWi.Default = true;
    btSucheWi.SetEnabled(false);
    Button1.Caption = "copy Wi";
    lbStrasse.Caption = "Straße:";
    lbHausnummer.Caption = "Hausnummer:";
    btSucheAdr.Caption = "Suche";
    btSucheAdr.Default = true;
    btSucheAdr.SetEnabled(false);
    lbGrundbuch.Caption = "Grundbuch:";
    lbEZ.Caption = "EZ:";
    cbGrundbuch.SetEnabled(false);
    cbEZ.SetEnabled(false);
    btSucheEZ.Caption = "Suche";
    btSucheEZ.SetVisible(false);

    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    btClose.OnClick = [this](vcl::TComponent&) { FormClose(); };
    btOptionen.OnClick = [this](vcl::TComponent&) { btOptionenClick(); };
    btStyle.OnClick = [this](vcl::TComponent&) { btStyleClick(); };
    btStand.OnClick = [this](vcl::TComponent&) { btStandClick(); };
    PgSuche.OnChange = [this](vcl::TComponent&) { PgSucheChange(); };
    cbKGNummern.OnChange = [this](vcl::TComponent&) { cbKGNummernChange(); };
    cbKGNamen.OnChange = [this](vcl::TComponent&) { cbKGNamenChange(); };
    btSucheGST.OnClick = [this](vcl::TComponent&) { btSucheGSTClick(); };
    btSucheWi.OnClick = [this](vcl::TComponent&) { btSucheWiClick(); };
    Button1.OnClick = [this](vcl::TComponent&) { Button1Click(); };
    cbStrassen.OnChange = [this](vcl::TComponent&) { cbStrassenChange(); };
    cbStrassen.OnExit = [this](vcl::TComponent&) { cbStrassenExit(); };
    btSucheAdr.OnClick = [this](vcl::TComponent&) { btSucheAdrClick(); };
}

// Dereferences FEinst, so it may only be called after FormCreate.
void TfrmVEROdove::SetGeoMedia(ComPtr<gmapi::DGMApplication> app) {
    FEinst->FGeoMedia = std::move(app);
}

// Throws when the settings form doesn't exist yet or SetGeoMedia was never called.
gmapi::DGMApplication* TfrmVEROdove::GeoMedia() const {
    if (!FEinst || !FEinst->FGeoMedia) throw Exception("Das Fenster kennt die Anwendung nicht");
    return FEinst->FGeoMedia.get();
}

void TfrmVEROdove::FormCreate() {
    // The settings form gets this form as its TVEROdoveSuche, so its change handlers update this
    // form's buttons and KG list.
    FEinst = vcl::CreateForm<TfrmVEROdoveEinst>(static_cast<TVEROdoveSuche&>(*this));
    // Loads the remembered names before any combo is filled; the fill helpers select these names
    // later.
    LeseEinstellungen(*FEinst);
    FfrmGMStyle = vcl::CreateForm<TfrmGMStyle>();
    FfrmGMStyle->SetPattern(2);
    const char* kopf[] = {"GStNr", "Widmungsart", "Fläche", "seit", "KG"};
    for (int c = 0; c < 5; ++c) sgWi.SetCell(c, 0, kopf[c]);
}

// Does three rounds, one for the DKM, zoning and address groups. Each round fills the connection
// combo and selects the first entry. If the remembered connection is listed, it is selected and
// its change handler runs. If the group's button is still disabled after that, every connection
// from index 0 on is tried until one enables it. For example, if the remembered connection is
// missing, index 0 stays selected and the loop runs the handler for it.
void TfrmVEROdove::FormShow() {
    TfrmVEROdoveEinst& e = *FEinst;
    struct Gruppe {
        vcl::TComboBox& connection;
        vcl::TButton& button;
        void (TfrmVEROdoveEinst::*change)();
        const std::string& remembered;
    };
    const Gruppe gruppen[] = {
        {e.cbConnectionDKM, btSucheGST, &TfrmVEROdoveEinst::cbConnectionDKMChange, e.FConnectionDKM},
        {e.cbConnectionWi, btSucheWi, &TfrmVEROdoveEinst::cbConnectionWiChange, e.FConnectionWi},
        {e.cbConnectionADR, btSucheAdr, &TfrmVEROdoveEinst::cbConnectionADRChange, e.FConnectionADR}};
    for (const Gruppe& g : gruppen) {
        TVclGMComboBox combo(g.connection);
        FillConnectionCombo(GeoMedia(), false, false, false, combo);
        if (g.connection.Items.Count() > 0) g.connection.SetItemIndex(0);
        if (!g.remembered.empty()) {
            const int i = g.connection.Items.IndexOf(g.remembered);
            if (i >= 0) {
                g.connection.SetItemIndex(i);
                (e.*g.change)();
            }
        }
        // Stops at the first connection that enables the button; if none does, the last one tried
        // stays selected.
        for (std::size_t i = 0; !g.button.Enabled() && i < g.connection.Items.Count(); ++i) {
            g.connection.SetItemIndex(static_cast<int>(i));
            (e.*g.change)();
        }
    }
}

// Copies combo texts into the remembered fields only for groups whose button is enabled, so a
// group that isn't ready keeps its last usable names for FormShow.
void TfrmVEROdove::FormClose() {
    TfrmVEROdoveEinst& e = *FEinst;
    if (btSucheGST.Enabled()) {
        e.FKG = e.cbKG.Text();
        e.FKG_Nummer = e.cbKG_Nummer.Text();
        e.FKG_Name = e.cbKG_Name.Text();
        e.FGST = e.cbGST.Text();
        e.FGST_KG = e.cbGST_KG.Text();
        e.FGST_Nummer = e.cbGST_Nummer.Text();
        e.FConnectionDKM = e.cbConnectionDKM.Text();
    }
    if (btSucheWi.Enabled()) {
        e.FWi = e.cbWi.Text();
        e.FWi_KG = e.cbWi_KG.Text();
        e.FWi_Nummer = e.cbWi_Nummer.Text();
        e.FWi_Bez_Lang = e.cbWi_Bez_Lang.Text();
        e.FWi_Flaeche = e.cbWi_Flaeche.Text();
        e.FWi_Von_Datum = e.cbWi_Von_Datum.Text();
        e.FConnectionWi = e.cbConnectionWi.Text();
    }
    if (btSucheAdr.Enabled()) {
        e.FADR = e.cbAdr.Text();
        e.FStrasse = e.cbStrasse.Text();
        e.FHausnummer = e.cbHausnummer.Text();
        e.FConnectionADR = e.cbConnectionADR.Text();
    }
    // The window closes even when the highlights cannot be removed; the failure is reported
    // afterwards.
    ComPtr<gmapi::_DGMGeometryEditService> service = std::move(FEditService);
    HRESULT removed = S_OK;
    if (service) removed = service->raw_RemoveAllGeometries();
    service.Reset();
    Hide();
    ole::OleCheck(removed);
}

void TfrmVEROdove::FormDestroy() {
    // Writes the settings from the settings form's combos, so this must happen before FEinst is
    // released.
    if (FEinst) SchreibeEinstellungen(*FEinst);
    FfrmGMStyle.reset();
    FEinst.reset();
}

void TfrmVEROdove::btOptionenClick() {
    FEinst->ShowModal();
}

void TfrmVEROdove::btStyleClick() {
    FfrmGMStyle->ShowModal();
}

void TfrmVEROdove::btStandClick() {
    // A new Stand form is made on each click; it finds its metadata table on its own.
    auto stand = vcl::CreateForm<TfrmStand>();
    stand->FGeoMedia = ComPtr<gmapi::DGMApplication>(GeoMedia());
    stand->ShowModal();
}

void TfrmVEROdove::PgSucheChange() {
    PrepareStrassenValues();
}

namespace {

// Enables the button and then disables it if any combo's text is empty; an empty list leaves it
// enabled.
void Setze(vcl::TButton& button, std::initializer_list<const vcl::TComboBox*> combos) {
    button.SetEnabled(true);
    for (const vcl::TComboBox* c : combos)
        if (c->Text().empty()) button.SetEnabled(false);
}

} // namespace

void TfrmVEROdove::SetzeBtSucheGST() {
    const TfrmVEROdoveEinst& e = *FEinst;
    Setze(btSucheGST, {&e.cbKG, &e.cbKG_Nummer, &e.cbKG_Name, &e.cbGST, &e.cbGST_KG, &e.cbGST_Nummer});
}

void TfrmVEROdove::SetzeBtSucheWi() {
    const TfrmVEROdoveEinst& e = *FEinst;
    Setze(btSucheWi,
          {&e.cbWi, &e.cbWi_KG, &e.cbWi_Nummer, &e.cbWi_Bez_Lang, &e.cbWi_Flaeche, &e.cbWi_Von_Datum});
}

void TfrmVEROdove::SetzeBtSucheAdr() {
    const TfrmVEROdoveEinst& e = *FEinst;
    Setze(btSucheAdr, {&e.cbAdr, &e.cbStrasse, &e.cbHausnummer});
}

// Rebuilds the KG number and name lists from the DKM KG feature class. The search button's state
// after the combo check decides whether to go on. The button stays disabled while the query runs
// and is enabled again only if the list ends up non-empty. Any early return leaves both lists
// empty and disabled.
void TfrmVEROdove::PrepareKGValues() {
    SetzeBtSucheGST();
    // The selected KG number is kept so the same KG is selected again if the new list still
    // contains it.
    const std::string gemerkt = cbKGNummern.Text();
    for (vcl::TComboBox* c : {&cbKGNummern, &cbKGNamen}) {
        c->Items.Clear();
        c->SetText("");
        c->SetEnabled(false);
    }
    // FIsIntern is true while both combos are set together, so SyncKG ignores the change events
    // this causes.
    FIsIntern = false;
    if (!btSucheGST.Enabled()) return;
    btSucheGST.SetEnabled(false);
    const TfrmVEROdoveEinst& e = *FEinst;
    ComPtr<gmapi::DGMConnection> connection;
    // If the connection can't be opened, the button stays disabled.
    if (!OpenConnectionByName(GeoMedia(), e.cbConnectionDKM.Text(), connection) || !connection) return;
    ComPtr<gdo::GRecordset> rs =
        OeffneSQL(*connection, KGListeSQL(e.cbKG.Text(), e.cbKG_Nummer.Text(), e.cbKG_Name.Text()));
    // Column 0 fills the numbers and column 1 the names at the same index. SyncKG relies on this:
    // entry 3 of the numbers belongs to entry 3 of the names.
    FuerJedenDatensatz(*rs, [&](gdo::GRecordset& r) {
        cbKGNummern.Items.Add(WertAlsText(FeldWert(r, 0)));
        cbKGNamen.Items.Add(WertAlsText(FeldWert(r, 1)));
    });
    if (cbKGNummern.Items.Count() == 0) return;
    FIsIntern = true;
    cbKGNummern.SetEnabled(true);
    cbKGNamen.SetEnabled(true);
    cbKGNummern.SetItemIndex(0);
    cbKGNamen.SetItemIndex(0);
    const int i = cbKGNummern.Items.IndexOf(gemerkt);
    if (i >= 0) {
        cbKGNummern.SetItemIndex(i);
        cbKGNamen.SetItemIndex(i);
    }
    FIsIntern = false;
    btSucheGST.SetEnabled(true);
}

// Finds from's text in its own items and selects the same index in the other combo. Typed text
// that isn't in the list is ignored. FIsIntern blocks the change event of the other combo from
// syncing back.
void TfrmVEROdove::SyncKG(vcl::TComboBox& from, vcl::TComboBox& to) {
    if (FIsIntern) return;
    const int i = from.Items.IndexOf(from.Text());
    if (i < 0) return;
    FIsIntern = true;
    to.SetItemIndex(i);
    FIsIntern = false;
}

void TfrmVEROdove::cbKGNummernChange() {
    SyncKG(cbKGNummern, cbKGNamen);
}

void TfrmVEROdove::cbKGNamenChange() {
    SyncKG(cbKGNamen, cbKGNummern);
}

// The zoning grid is cleared first; with an empty parcel number nothing is searched.
void TfrmVEROdove::btSucheGSTClick() {
    LeereWidmungsGrid();
    if (edQueryGST.Text().empty()) return;
    const TfrmVEROdoveEinst& e = *FEinst;
    // Combines the GST class's KG and number fields with the selected KG number and the entered
    // parcel number.
    const std::string filter =
        GSTFilter(e.cbGST_KG.Text(), e.cbGST_Nummer.Text(), cbKGNummern.Text(), edQueryGST.Text());
    ComPtr<gdo::GRecordset> rs;
    std::string geometrie;
    // rs and geometrie are outputs: the matching recordset and the name of its geometry field.
    OpenTransformedRecordset(GeoMedia(), e.cbConnectionDKM.Text(), e.cbGST.Text(), rs, geometrie, true,
                             filter);
    if (!rs) return;
    // Highlights the parcels themselves, with no squares and no extra margin around the zoom box.
    HervorhebenUndZoomen(*rs, geometrie, false, 0.0);
}

// The key is created if missing. After the first run every value in the settings table exists.
void LeseEinstellungen(TfrmVEROdoveEinst& einst) {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    reg.OpenKey(cVEROdoveSchluessel, true);
    for (const TEinstellung& e : TfrmVEROdoveEinst::Einstellungen()) {
        if (reg.ValueExists(e.wert)) {
            einst.*e.feld = reg.ReadString(e.wert);
        } else {
            // The default is also written to the registry, so the next run reads it as a stored
            // value.
            reg.WriteString(e.wert, e.vorgabe);
            einst.*e.feld = e.vorgabe;
        }
    }
}

void SchreibeEinstellungen(TfrmVEROdoveEinst& einst) {
    registry::TRegistry reg(registry::HKey::CurrentUser);
    // The whole key is deleted and written again, so any value not in the settings table is
    // dropped. An empty combo stores an empty string, which LeseEinstellungen then reads instead
    // of the default.
    reg.DeleteKey(cVEROdoveSchluessel);
    reg.OpenKey(cVEROdoveSchluessel, true);
    for (const TEinstellung& e : TfrmVEROdoveEinst::Einstellungen())
        reg.WriteString(e.wert, (einst.*e.combo).Text());
}

} // namespace qz
