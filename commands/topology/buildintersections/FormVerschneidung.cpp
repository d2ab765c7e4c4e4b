/*
 * Runs the intersection form. The constructor sets captions, defaults and event handlers. Each
 * showing of the form starts an empty layer list and refills the output connection combo from
 * FillConnectionCombo. Layers are added or edited through the modal select dialog held in FSelect.
 * Every change goes through FuegeLayerHinzu, BearbeiteLayer or LoescheLayer, so the list box and
 * FLayerliste stay in step index for index. PruefeStart enables Start once a connection, an area
 * class name and at least one layer are given. Start reads the options from the controls, runs the
 * intersection, then clears the list and closes the form.
 */
#include "commands/topology/buildintersections/FormVerschneidung.h"

#include "commands/support/FormNumber.h"
#include "commands/support/GMUtilities.h"
#include "commands/topology/intersection/Layerliste.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GTableDef.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/forms/Dialogs.h"

#include <vector>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// The form's warnings use this box, which has a single OK button.
void Warnung(const std::string& Text) {
    vcl::MessageDlg(Text, vcl::TMsgDlgType::mtWarning, {vcl::TMsgDlgBtn::mbOK});
}

// The tables of the connection's database, by name.
std::vector<std::string> Tabellen(gmapi::DGMConnection& Connection) {
    ComPtr<IDispatch> database;
    ole::OleCheck(Connection.get_Database(database.out()));
    ComPtr<gdo::GDatabase> db;
    // A connection without a database, or one whose database lacks the GDatabase interface, yields
    // an empty list. PruefeName then finds no clash.
    if (!database || FAILED(database->QueryInterface(gdo::GDatabase::kIid, db.outVoid()))) return {};
    ComPtr<gdo::GTableDefs> defs;
    ole::OleCheck(db->get_GTableDefs(defs.out()));
    LONG n = 0;
    ole::OleCheck(defs->get_Count(&n));
    std::vector<std::string> namen;
    for (LONG i = 0; i < n; ++i) {
        ComPtr<gdo::GTableDef> def;
        // Items are fetched by zero-based position as a four-byte integer variant. Any failing
        // call raises through OleCheck, so one unreadable table aborts the whole listing.
        ole::OleCheck(defs->get_Item(Variant::FromI4(i), def.out()));
        ole::Bstr name;
        ole::OleCheck(def->get_Name(name.out()));
        // Names are turned into UTF-8 so they compare directly with the edit's text.
        namen.push_back(name.utf8());
    }
    return namen;
}

} // namespace

// The constructor only fixes captions, control kinds, default values and enabled states. The
// select dialog and the layer list are made later, in FormCreate and FormActivate.
TfrmVerschneidung::TfrmVerschneidung() : vcl::TForm("frmVerschneidung") {
    Caption = "build intersections V 6.13.0";
    stAusgang.Caption = "Ausgangsdaten:";
    btNeu.Caption = "Hinzufügen...";
    btBearbeiten.Caption = "Bearbeiten...";
    // Edit and Delete wait for a list box selection; lbAusgangClick enables them.
    btBearbeiten.SetEnabled(false);
    btLoeschen.Caption = "Löschen...";
    btLoeschen.SetEnabled(false);
    stToleranzBogen.Caption = "Toleranz Bogen:";
    edToleranzBogen.Kind = TEditKind::edkReal;
    cbErsteFCfehlerfrei.Caption = "erste Objektklasse fehlerfrei";
    stErgebnis.Caption = "Ergebnisdaten:";
    stVerbindung.Caption = "Verbindung:";
    stOptionen.Caption = "Optionen:";
    cbBogenAufl.Caption = "Kreisbögen auflösen";
    cbFliegendeV.Caption = "fliegende Vektoren ignorieren";
    cbFliegendeV.SetChecked(true);
    stOutAreaFC.Caption = "Flächen-Objektkl.:";
    edOutAreaFC.Kind = TEditKind::edkTableAccess;
    cbFlaeche.Caption = "Attribut für Flächeninhalt (Feldname: Area)";
    cbFlaeche.SetChecked(true);
    cbUmfang.Caption = "Attribut für Umfang (Feldname: Perimeter)";
    cbFlaecheUmfang.Caption = "Attribut für Fläche/Umfang^2 (Feldname: Area_Perimeter_Ratio)";
    cbBereinigePoly.Caption = "kleine Flächen zu Nachbarfläche";
    rgTyp.Items = {"gewichtete längste gemeinsame Grenze", "längste gemeinsame Grenze",
                   "größter Flächeninhalt"};
    rgTyp.SetItemIndex(0);
    // The merge type and its threshold controls start disabled to match the unchecked
    // cbBereinigePoly; cbBereinigePolyClick switches them.
    rgTyp.SetEnabled(false);
    stFaktor.Caption = "Gewichtungsfaktor";
    edFaktor.Kind = TEditKind::edkReal;
    // This text is replaced by "2" or "1" as soon as rgTypClick runs, for example when
    // cbBereinigePoly is ticked.
    edFaktor.SetText(FormNumber(10, 2));
    stGrenzeFlAbs.Caption = "Flächeninhalt kleiner";
    stOder.Caption = "oder";
    stGrenzeFl.Caption = "Flächeninhalt kleiner";
    stUnd.Caption = "und";
    stGrenzeFlUmf.Caption = "Flächeninhalt/Umfang^2 kleiner";
    for (TEditVant* e : {&edGrenzeFlAbs, &edGrenzeFl, &edGrenzeFlUmf}) {
        e->Kind = TEditKind::edkReal;
        e->SetEnabled(false);
    }
    for (vcl::TLabel* l : {&stGrenzeFlAbs, &stOder, &stGrenzeFl, &stUnd, &stGrenzeFlUmf})
        l->SetEnabled(false);
    edGrenzeFlAbs.SetText(FormNumber(0, 2));
    edGrenzeFl.SetText(FormNumber(0, 2));
    edGrenzeFlUmf.SetText(FormNumber(0.004, 3));
    btLinienErzeugen.Caption = "Linienobjektklasse erzeugen";
    stOutLineFC.Caption = "Linien-Objektkl.:";
    edOutLineFC.Kind = TEditKind::edkTableAccess;
    cbLaenge.Caption = "Attribut für Länge (Feldname: Length)";
    cbLaenge.SetChecked(true);
    rgLinienTyp.Items = {"vollständiges Liniennetz", "nur Linien aus Ausgangslinien"};
    rgLinienTyp.SetItemIndex(0);
    btStart.Caption = "Start";
    BitBtn1.Caption = "Schließen";
    // ModalResult lets this button end ShowModal with mrCancel without any handler.
    BitBtn1.ModalResult = vcl::mrCancel;
    BitBtn1.Cancel = true;

    // Each handler is a lambda capturing this. The controls are members of the form, so they
    // cannot outlive it.
    OnCreate = [this](vcl::TComponent&) { FormCreate(); };
    // The list is made when the form opens, not on every activation: the input layer
    // dialog shown over the form returns to it.
    OnShow = [this](vcl::TComponent&) { FormActivate(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    btNeu.OnClick = [this](vcl::TComponent&) { btNeuClick(); };
    btBearbeiten.OnClick = [this](vcl::TComponent&) { btBearbeitenClick(); };
    btLoeschen.OnClick = [this](vcl::TComponent&) { btLoeschenClick(); };
    lbAusgang.OnClick = [this](vcl::TComponent&) { lbAusgangClick(); };
    btStart.OnClick = [this](vcl::TComponent&) { btStartClick(); };
    cbOutConnection.OnChange = [this](vcl::TComponent&) { cbOutConnectionChange(); };
    edOutAreaFC.OnExit = [this](vcl::TComponent&) { edOutAreaFCExit(); };
    edOutLineFC.OnExit = [this](vcl::TComponent&) { edOutLineFCExit(); };
    btLinienErzeugen.OnClick = [this](vcl::TComponent&) { btLinienErzeugenClick(); };
    cbBereinigePoly.OnClick = [this](vcl::TComponent&) { cbBereinigePolyClick(); };
    rgTyp.OnClick = [this](vcl::TComponent&) { rgTypClick(); };
}

void TfrmVerschneidung::FormCreate() {
    // One select dialog is created here and reused for every add and edit. ZeigeDialog
    // dereferences FSelect, so this must run before any button click.
    FSelect = vcl::CreateForm<TfrmSelect>();
    edToleranzBogen.SetText(FormNumber(0.001, 3));
}

void TfrmVerschneidung::FormActivate() {
    // Each showing replaces any earlier list with an empty one, and the list box is cleared to
    // match. Layers from a previous showing are therefore dropped.
    FLayerliste = std::make_unique<TLayerliste>();
    lbAusgang.Items.Clear();
    btBearbeiten.SetEnabled(false);
    btLoeschen.SetEnabled(false);
    PruefeStart();
    // Called directly so the line-class controls follow the checkbox state without a click.
    btLinienErzeugenClick();
    edOutAreaFC.SetText("");
    edOutLineFC.SetText("");
    cbOutConnection.Items.Clear();
    cbOutConnection.SetSorted(true);
    // Without a host the combo stays empty. Any connection typed in then fails the item check in
    // cbOutConnectionChange.
    if (GeoMedia) {
        TGMComboItems schreibbar;
        FillConnectionCombo(GeoMedia.get(), false, false, true, schreibbar);
        for (const std::string& c : schreibbar.items) cbOutConnection.Items.Add(c);
    }
    cbOutConnection.SetText("");
    // Runs again after the combo and both names are emptied, which leaves Start disabled.
    PruefeStart();
}

// Frees the dialog and the list, and releases the host reference.
void TfrmVerschneidung::FormDestroy() {
    FSelect.reset();
    FLayerliste.reset();
    GeoMedia.Reset();
}

// Neu true adds a layer and false edits the selected one. With no list, or for an edit with a
// selection out of range, it returns without showing a dialog.
void TfrmVerschneidung::ZeigeDialog(bool Neu) {
    if (!FLayerliste) return;
    const int position = lbAusgang.ItemIndex();
    if (!Neu && (position < 0 || std::size_t(position) >= FLayerliste->size())) return;
    // A run marks layer k with bit k and keeps 20 recordset slots.
    if (Neu && FLayerliste->size() >= std::size_t(cMaxAusgangsLayer)) {
        Warnung(cZuVieleLayer);
        return;
    }
    try {
        TfrmSelect& dialog = *FSelect;
        dialog.GeoMedia = GeoMedia;
        // Only an edit prefills the dialog from the stored layer. For an add, only GeoMedia and
        // FlagNeu are set here.
        if (!Neu) {
            const TLayerEingabe e = LiesLayer((*FLayerliste)[std::size_t(position)]);
            dialog.Connection = e.Connection;
            dialog.FeatureClass = e.FeatureClass;
            dialog.Toleranz = e.Toleranz;
            dialog.Praefix = e.Praefix;
            dialog.Bereinigen = e.Bereinigen;
            dialog.FieldList = e.FieldList;
        }
        dialog.FlagNeu = Neu;
        if (dialog.ShowModal() == vcl::mrOk) {
            // The aggregate follows TLayerEingabe's member order, which puts Praefix before
            // Toleranz.
            const TLayerEingabe e{dialog.Connection, dialog.FeatureClass, dialog.Praefix,
                                  dialog.Toleranz,   dialog.Bereinigen,   dialog.FieldList};
            const TListenErgebnis r = Neu ? FuegeLayerHinzu(*FLayerliste, e)
                                          : BearbeiteLayer(*FLayerliste, std::size_t(position), e);
            if (r == TListenErgebnis::ZuViele) Warnung(cZuVieleLayer);
            // The list box changes only when the list accepted the input; any other result leaves
            // both untouched.
            if (r == TListenErgebnis::Uebernommen) {
                if (Neu)
                    lbAusgang.Items.Add(FLayerliste->back().Schluessel());
                else {
                    // Delete followed by Insert at the same position replaces the text in place,
                    // so list box index and list index keep matching.
                    lbAusgang.Items.Delete(std::size_t(position));
                    lbAusgang.Items.Insert(std::size_t(position),
                                           (*FLayerliste)[std::size_t(position)].Schluessel());
                }
            }
        }
    } catch (const std::exception& e) {
        // Covers failures from LiesLayer, the dialog and the list functions alike. They are shown
        // as information, and the form stays open.
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    // After every dialog the selection is cleared, and lbAusgangClick then disables Edit and
    // Delete.
    lbAusgang.SetItemIndex(-1);
    lbAusgangClick();
    PruefeStart();
}

void TfrmVerschneidung::btNeuClick() {
    ZeigeDialog(true);
}

void TfrmVerschneidung::btBearbeitenClick() {
    ZeigeDialog(false);
}

void TfrmVerschneidung::btLoeschenClick() {
    const int position = lbAusgang.ItemIndex();
    // The bound is the list box count. Because both containers share indices, the same position is
    // removed from FLayerliste.
    if (position >= 0 && std::size_t(position) < lbAusgang.Items.Count()) {
        lbAusgang.Items.Delete(std::size_t(position));
        if (FLayerliste) LoescheLayer(*FLayerliste, std::size_t(position));
    }
    lbAusgang.SetItemIndex(-1);
    btBearbeiten.SetEnabled(false);
    btLoeschen.SetEnabled(false);
    PruefeStart();
}

void TfrmVerschneidung::lbAusgangClick() {
    const bool gewaehlt = lbAusgang.ItemIndex() >= 0;
    btBearbeiten.SetEnabled(gewaehlt);
    btLoeschen.SetEnabled(gewaehlt);
}

void TfrmVerschneidung::PruefeStart() {
    // The line-class name is not part of this test, even when line output is ticked.
    btStart.SetEnabled(!cbOutConnection.Text().empty() && !edOutAreaFC.Text().empty() &&
                       lbAusgang.Items.Count() > 0);
}

void TfrmVerschneidung::cbOutConnectionChange() {
    // IndexOf needs an exact item. Text that matches none clears both class names, which makes
    // PruefeStart disable Start.
    if (cbOutConnection.Items.IndexOf(cbOutConnection.Text()) < 0) {
        Warnung("Ungültige Connection!");
        edOutAreaFC.SetText("");
        edOutLineFC.SetText("");
    } else {
        edOutAreaFC.SetEnabled(true);
        edOutLineFC.SetEnabled(btLinienErzeugen.Checked());
    }
    // The area name is rechecked against the newly chosen connection.
    edOutFeatureClassExit();
}

void TfrmVerschneidung::edOutFeatureClassExit() {
    // A name containing a space is emptied before the table lookup, so PruefeName then returns
    // early.
    if (edOutAreaFC.Text().find(' ') != std::string::npos) {
        Warnung("Name darf keine Leerzeichen enthalten!");
        edOutAreaFC.SetText("");
    }
    PruefeName(edOutAreaFC);
    PruefeStart();
}

void TfrmVerschneidung::edOutAreaFCExit() {
    PruefeName(edOutAreaFC);
    PruefeStart();
}

void TfrmVerschneidung::edOutLineFCExit() {
    PruefeName(edOutLineFC);
    PruefeStart();
}

void TfrmVerschneidung::PruefeName(TEditVant& Edit) {
    // Returns silently when the connection text, the name or the host is missing.
    if (cbOutConnection.Text().empty() || Edit.Text().empty() || !GeoMedia) return;
    ComPtr<gmapi::DGMConnection> connection;
    // A connection that cannot be opened by name is skipped without a warning.
    if (!OpenConnectionByName(GeoMedia.get(), cbOutConnection.Text(), connection) || !connection) return;
    LONG status = 0;
    ole::OleCheck(connection->get_Status(&status));
    if (status == 0) return;
    // Without letter case: the back ends' table names ignore it.
    if (IstTabelleVorhanden(Tabellen(*connection), Edit.Text())) {
        Warnung("FeatureClass bereits vorhanden!");
        Edit.SetText("");
    }
}

void TfrmVerschneidung::btLinienErzeugenClick() {
    const bool an = btLinienErzeugen.Checked();
    // The line name, the length attribute and the line type are switched together by the line
    // checkbox.
    edOutLineFC.SetEnabled(an);
    cbLaenge.SetEnabled(an);
    rgLinienTyp.SetEnabled(an);
}

void TfrmVerschneidung::cbBereinigePolyClick() {
    const bool an = cbBereinigePoly.Checked();
    for (vcl::TLabel* l : {&stFaktor, &stGrenzeFlAbs, &stGrenzeFl, &stGrenzeFlUmf, &stUnd, &stOder})
        l->SetEnabled(an);
    for (TEditVant* e : {&edFaktor, &edGrenzeFlAbs, &edGrenzeFl, &edGrenzeFlUmf}) e->SetEnabled(an);
    rgTyp.SetEnabled(an);
    // Called last so the factor follows the chosen type rather than the blanket enable. With item
    // 0 it reads "2" and is editable; with item 1 or 2 it reads "1" and is disabled.
    rgTypClick();
}

void TfrmVerschneidung::rgTypClick() {
    const bool gewichtet = rgTyp.ItemIndex() == 0;
    // Any manual factor is overwritten on every type change.
    edFaktor.SetText(gewichtet ? "2" : "1");
    edFaktor.SetEnabled(gewichtet);
    stFaktor.SetEnabled(gewichtet);
}

TLaufOptionen TfrmVerschneidung::LiesOptionen() const {
    TLaufOptionen o;
    o.BogenAufl = cbBogenAufl.Checked();
    o.FliegendeIgnorieren = cbFliegendeV.Checked();
    o.ErsteFehlerfrei = cbErsteFCfehlerfrei.Checked();
    // StrToFloat raises on text that is not a number, and LiesOptionen passes that on.
    o.ToleranzBogen = rtl::StrToFloat(edToleranzBogen.Text());
    o.Masse = {cbFlaeche.Checked(), cbUmfang.Checked(), cbFlaecheUmfang.Checked()};
    o.Verschmelzen.Aktiv = cbBereinigePoly.Checked();
    // Merge values are read only when merging is ticked; otherwise they stay at TLaufOptionen's
    // defaults.
    if (o.Verschmelzen.Aktiv) {
        // An ItemIndex of -1 (nothing chosen) is clamped to 0, the first type.
        o.Verschmelzen.Mode = uint8_t(std::max(0, rgTyp.ItemIndex()));
        o.Verschmelzen.Faktor = rtl::StrToFloat(edFaktor.Text());
        o.Verschmelzen.GrenzeFlAbs = rtl::StrToFloat(edGrenzeFlAbs.Text());
        o.Verschmelzen.GrenzeFl = rtl::StrToFloat(edGrenzeFl.Text());
        o.Verschmelzen.GrenzeFlUmf = rtl::StrToFloat(edGrenzeFlUmf.Text());
    }
    o.OutConnection = cbOutConnection.Text();
    o.OutAreaFC = edOutAreaFC.Text();
    o.LinienErzeugen = btLinienErzeugen.Checked();
    o.OutLineFC = edOutLineFC.Text();
    o.MitLaenge = cbLaenge.Checked();
    // True only for the second item; the first item and no selection both give the full network.
    o.NurAusLinien = rgLinienTyp.ItemIndex() == 1;
    return o;
}

void TfrmVerschneidung::btStartClick() {
    // Without a list or a host, Start does nothing and the form stays open.
    if (!FLayerliste || !GeoMedia) return;
    // The form is disabled during the run, so Start and the list cannot be used again meanwhile.
    SetEnabled(false);
    try {
        FuehreVerschneidungAus(*GeoMedia, *FLayerliste, LiesOptionen());
    } catch (const std::exception& e) {
        // A number text the options could not read: the run never started.
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    // The run consumed the layer list: the form closes, also after a failure.
    FLayerliste->clear();
    // The form is re-enabled before closing so the modal loop ends on an enabled window with mrOk.
    SetEnabled(true);
    SetModalResult(vcl::mrOk);
    Close();
}

} // namespace qz
