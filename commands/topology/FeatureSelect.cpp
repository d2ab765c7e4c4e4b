#include "commands/topology/FeatureSelect.h"

#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/gmapi/QueryFolders.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/ole/Variant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Feature classes with points, lines, areas or any geometry.
constexpr TGeometrieTypSet cErlaubteTypen = 0x000F;

template <class T> ComPtr<T> Need(IUnknown* object, const char* what) {
    ComPtr<T> p;
    if (!object || FAILED(object->QueryInterface(ole::IidOf<T>(), p.outVoid())))
        throw Exception(std::string("not a ") + what);
    return p;
}

ComPtr<IDispatch> Dienst(gmapi::DGMApplication& App, const char* ProgId) {
    ComPtr<IDispatch> made;
    ole::OleCheck(App.raw_CreateService(ole::Bstr(ProgId).get(), made.out()));
    return made;
}

// The tolerance as the edit shows it; a text that is no number counts as 0.
double Zahl(const std::string& Text) {
    double v = 0.0;
    return rtl::TryStrToFloat(Text, v) ? v : 0.0;
}

} // namespace

TfrmSelect::TfrmSelect() : vcl::TForm("frmSelect") {
    Caption = "Feature Select";
    lbConnection.Caption = "Connection";
    lbFeatureClass.Caption = "FeatureClass";
    lbField.Caption = "Datenfelder";
    lbToleranz.Caption = "Toleranz";
    lbPraefix.Caption = "Präfix";
    cbFeatureClass.SetSorted(true);
    edToleranz.Kind = TEditKind::edkReal;
    edPraefix.Kind = TEditKind::edkTableAccess;
    cbBereinigen.Caption = "Struktur (Holes) bereinigen";
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    btOK.SetEnabled(false);
    btAbbruch.Caption = "Abbruch";
    btAbbruch.ModalResult = vcl::mrCancel;
    btAbbruch.Cancel = true;

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDeactivate = [this](vcl::TComponent&) { FormDeactivate(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeatureClass.OnChange = [this](vcl::TComponent&) { cbFeatureClassChange(); };
    clbField.OnClickCheck = [this](vcl::TComponent&) { clbFieldClickCheck(clbField.ItemIndex()); };
    btAlle.OnClick = [this](vcl::TComponent&) { btAlleClick(); };
    btKeines.OnClick = [this](vcl::TComponent&) { btKeinesClick(); };
    edToleranz.OnExit = [this](vcl::TComponent&) { PruefeEingaben(); };
    // The properties are read once the dialog closed with OK.
    btOK.OnClick = [this](vcl::TComponent&) { FormDeactivate(); };
}

void TfrmSelect::FormShow() {
    if (FlagNeu) {
        Connection.clear();
        FeatureClass.clear();
        Praefix.clear();
        Toleranz = 0.01;
        Bereinigen = false;
        FieldList.clear();
        FRestoreConnection = FRestoreFields = false;
    } else {
        FRestoreConnection = FRestoreFields = true;
    }
    edToleranz.SetText(rtl::FloatToStr(Toleranz));
    edPraefix.SetText(Praefix);
    cbBereinigen.SetChecked(Bereinigen);
    clbField.Items.Clear();
    cbConnection.Items.Clear();
    cbFeatureClass.Items.Clear();
    cbFeatureClass.SetText(FeatureClass);
    cbConnection.SetText(Connection);
    if (GeoMedia) {
        TGMComboItems offene;
        FillConnectionCombo(GeoMedia.get(), false, false, false, offene);
        for (const std::string& c : offene.items) cbConnection.Items.Add(c);
    }
    cbConnection.Items.Add(cQueries);
    cbConnectionChange();
    cbFeatureClassChange();
}

void TfrmSelect::cbConnectionChange() {
    SetEnabled(false);
    const std::string gewaehlt = cbFeatureClass.Text();
    cbFeatureClass.Items.Clear();
    const bool wiederherstellen = FRestoreConnection;
    if (FRestoreConnection) {
        FRestoreConnection = false;
    } else {
        cbFeatureClass.SetText("");
        clbField.Items.Clear();
        clbField.SetEnabled(false);
        FieldList.clear();
    }
    if (cbConnection.Items.IndexOf(cbConnection.Text()) < 0) cbConnection.SetText("");
    if (!cbConnection.Text().empty() && GeoMedia) {
        TVclGMComboBox verbindung(cbConnection), klassen(cbFeatureClass);
        // Clearing the items cleared the text: the stored class comes back only on a restore.
        const std::string text = wiederherstellen ? gewaehlt : std::string();
        FillFeatureClassCombo(GeoMedia.get(), cErlaubteTypen, verbindung, klassen, {});
        cbFeatureClass.SetText(text);
        cbFeatureClass.SetEnabled(cbFeatureClass.Items.Count() > 0);
    }
    if (cbConnection.Text().empty()) cbFeatureClass.SetEnabled(false);
    PruefeEingaben();
    SetEnabled(true);
}

void TfrmSelect::cbFeatureClassChange() {
    SetEnabled(false);
    clbField.Items.Clear();
    clbField.SetEnabled(false);
    FKeyIndex = -1;
    if (cbFeatureClass.Items.IndexOf(cbFeatureClass.Text()) < 0) cbFeatureClass.SetText("");
    const std::string klasse = cbFeatureClass.Text();
    if (!klasse.empty() && GeoMedia) {
        if (cbConnection.Text() != cQueries) {
            ComPtr<gmapi::DGMConnection> connection;
            if (OpenConnectionByName(GeoMedia.get(), cbConnection.Text(), connection) && connection) {
                auto service = Need<gmapi::DGMMetadataService>(
                    Dienst(*GeoMedia, "GMService.MetadataService").get(), "metadata service");
                auto tabelle = Dienst(*GeoMedia, "GMService.TableProperty");
                auto feld = Need<gmapi::DGMFieldProperty>(Dienst(*GeoMedia, "GMService.FieldProperty").get(),
                                                          "field property");
                ole::OleCheck(service->putref_Connection(connection.get()));
                ole::OleCheck(service->put_TableName(ole::Bstr(klasse).get()));
                ole::OleCheck(service->raw_GetTableMetadata(tabelle.get()));
                for (const std::string& name : MetadataServiceNames(service.get(), "GetFields")) {
                    ole::OleCheck(feld->put_Name(ole::Bstr(name).get()));
                    ole::OleCheck(service->raw_GetFieldMetadata(feld.get()));
                    LONG typ = 0;
                    VARIANT_BOOL sichtbar = VARIANT_FALSE, key = VARIANT_FALSE;
                    ole::OleCheck(feld->get_FieldType(&typ));
                    ole::OleCheck(feld->get_Displayable(&sichtbar));
                    ole::OleCheck(feld->get_Key(&key));
                    if (typ >= 32 || sichtbar == VARIANT_FALSE) continue;
                    const int index = int(clbField.Items.Add(name));
                    if (key == VARIANT_FALSE) continue;
                    FKeyIndex = index;
                    if (!FRestoreFields) {
                        FieldList.assign(1, name);
                        clbField.SetChecked(std::size_t(index), true);
                    }
                }
            }
        } else {
            ComPtr<gmapi::_DGMQuery> query;
            if (FindQueryByName(GeoMedia.get(), klasse, query) && query) {
                ComPtr<IDispatch> output;
                ole::OleCheck(query->get_OutputRecordset(output.out()));
                auto rs = Need<gdo::GRecordset>(output.get(), "recordset");
                ComPtr<gdo::GFields> felder;
                ole::OleCheck(rs->get_GFields(felder.out()));
                LONG n = 0;
                ole::OleCheck(felder->get_Count(&n));
                for (LONG i = 0; i < n; ++i) {
                    ComPtr<gdo::GField> f;
                    ole::OleCheck(felder->get_Item(Variant::FromI4(i), f.out()));
                    SHORT typ = 0;
                    ole::OleCheck(f->get_Type(&typ));
                    if (typ == 32 || typ == 33) continue;
                    ole::Bstr name;
                    ole::OleCheck(f->get_Name(name.out()));
                    clbField.Items.Add(name.utf8());
                }
            }
        }
    }
    if (FRestoreFields) {
        for (std::size_t i = 0; i < clbField.Items.Count(); ++i)
            if (std::find(FieldList.begin(), FieldList.end(), clbField.Items[i]) != FieldList.end())
                clbField.SetChecked(i, true);
        FRestoreFields = false;
    }
    if (!klasse.empty()) clbField.SetEnabled(true);
    PruefeEingaben();
    SetEnabled(true);
}

void TfrmSelect::NimmInListe(const std::string& Name, bool Drin) {
    const auto it = std::find(FieldList.begin(), FieldList.end(), Name);
    if (Drin && it == FieldList.end()) FieldList.push_back(Name);
    if (!Drin && it != FieldList.end()) FieldList.erase(it);
}

void TfrmSelect::clbFieldClickCheck(int Index) {
    if (Index < 0 || std::size_t(Index) >= clbField.Items.Count()) return;
    const bool an = clbField.Checked(std::size_t(Index));
    if (Index == FKeyIndex && !an)
        vcl::MessageDlg("Sie haben den Primay-Key deaktiviert!", vcl::TMsgDlgType::mtWarning,
                        {vcl::TMsgDlgBtn::mbOK});
    NimmInListe(clbField.Items[std::size_t(Index)], an);
}

void TfrmSelect::btAlleClick() {
    FieldList.clear();
    for (std::size_t i = 0; i < clbField.Items.Count(); ++i) {
        clbField.SetChecked(i, true);
        FieldList.push_back(clbField.Items[i]);
    }
}

void TfrmSelect::btKeinesClick() {
    for (std::size_t i = 0; i < clbField.Items.Count(); ++i) clbField.SetChecked(i, false);
    FieldList.clear();
}

void TfrmSelect::FormDeactivate() {
    Toleranz = Zahl(edToleranz.Text());
    Connection = cbConnection.Text();
    FeatureClass = cbFeatureClass.Text();
    Praefix = edPraefix.Text();
    Bereinigen = cbBereinigen.Checked();
}

void TfrmSelect::PruefeEingaben() {
    btOK.SetEnabled(false);
    const double toleranz = Zahl(edToleranz.Text());
    // NaN is no tolerance either: the comparison is false for it.
    if (!(toleranz > 0.0) || !std::isfinite(toleranz)) {
        vcl::MessageDlg("Die Toleranz muß größer 0 sein!", vcl::TMsgDlgType::mtWarning,
                        {vcl::TMsgDlgBtn::mbOK});
        return;
    }
    btOK.SetEnabled(!cbConnection.Text().empty() && !cbFeatureClass.Text().empty());
}

} // namespace qz
