/*
 * A selection form that pairs a table of the active window with a table of the outside component,
 * on two pages. One page takes a recordset of a legend entry or data view and one of its fields,
 * matched to a component table and field; the other takes a connection, feature class and field,
 * matched to a second component table and field. On show each combo is filled top-down, restoring
 * the last choices from the registry, and every change refills the combos below it and re-checks
 * whether OK may be enabled. OK writes all nine choices back.
 */
#include "commands/orvada/holeauswahl/HAFormHaupt.h"

#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/gdo/GField.h"
#include "platform/gmapi/Windows.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/Dialogs.h"
#include "platform/vcl/forms/UIResponder.h"

namespace qz {

namespace {

using ole::ComPtr;
using ole::Variant;

// Registry value names, in the same order as the combos in SaveSettings; the two lists pair up by
// position.
const char* const kSettingNames[] = {"TableGM",      "FieldGM", "TableOV",   "FieldOV",  "Connection",
                                     "FeatureClass", "Field",   "TableOV_Q", "FieldOV_Q"};

// Empty and Null give an empty string; any other value is converted to text by VariantChangeType,
// which throws when it cannot.
std::string Text(const VARIANT& v) {
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
    Variant text;
    ole::OleCheck(VariantChangeType(&text, &v, 0, VT_BSTR));
    return ole::Utf8FromBstr(text.bstrVal);
}

// The items of a list from the outside component, up to the first empty one.
std::vector<std::string> ListItems(const std::string& list) {
    std::vector<std::string> items;
    const char sep = OrvadaSettings().cOV_VALUES_TRENNER;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find(sep, start);
        const std::string item =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty item ends the list: with separator ';', "A;B;;C" gives A and B only, and "A;"
        // gives just A.
        if (item.empty()) break;
        items.push_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

// Clears the text unless it matches an item, so a stored choice no longer offered is dropped.
void KeepIfListed(vcl::TComboBox& combo) {
    if (combo.Items.IndexOf(combo.Text()) < 0) combo.SetText({});
}

// Passed as the error callback of the feature-class filler, so its errors are shown instead of
// thrown.
void ShowError(const std::exception& e) {
    vcl::UIResponder::Instance().ShowException(e);
}

// The map view's legend entries in legend order.
std::vector<ComPtr<IDispatch>> LegendEntries(IDispatch* window) {
    std::vector<ComPtr<IDispatch>> list;
    // Each step returns the empty list when the window or a part does not answer to the expected
    // interface; only a failing property call throws.
    auto map = ComPtr<IDispatch>(window).As<gmapi::DGMMapWindow>();
    if (!map) return list;
    ComPtr<IDispatch> viewObject, legendObject, entriesObject;
    ole::OleCheck(map->get_MapView(viewObject.out()));
    auto view = viewObject.As<gmapi::_DMapview>();
    if (!view) return list;
    ole::OleCheck(view->get_Legend(legendObject.out()));
    auto legend = legendObject.As<gmapi::DGMLegend>();
    if (!legend) return list;
    ole::OleCheck(legend->get_LegendEntries(entriesObject.out()));
    auto entries = entriesObject.As<gmapi::DGMLegendEntries>();
    if (!entries) return list;
    LONG n = 0;
    ole::OleCheck(entries->get_Count(&n));
    // Kept 1-based in legend order, so a position in the list matches an item index of the table
    // combo.
    for (LONG i = 1; i <= n; ++i) {
        ComPtr<IDispatch> entry;
        ole::OleCheck(entries->get_Item(Variant::FromI4(i), entry.out()));
        list.push_back(entry);
    }
    return list;
}

// Empty when the window is not a data window.
ComPtr<gmapi::_DDtview2> DataView(IDispatch* window) {
    auto data = ComPtr<IDispatch>(window).As<gmapi::DGMDataWindow>();
    if (!data) return {};
    ComPtr<IDispatch> view;
    ole::OleCheck(data->get_DataView(view.out()));
    return view.As<gmapi::_DDtview2>();
}

} // namespace

TfrmHAHaupt::TfrmHAHaupt() : vcl::TForm("frmHAHaupt") {
    Caption = "wähle Tabelle/Verknüpfungsfeld";
    Position = vcl::TPosition::poScreenCenter;
    tsSelectSet.Caption = "SelectSet";
    tsQuery.Caption = "Query";
    // The form opens on the query page.
    pgSelectTable.SetActivePage(&tsQuery);
    cbEinzeln.Caption = "eigener Query für jedes Element";
    // Per-element queries start on, so the shared query name starts disabled; cbEinzelnClick keeps
    // the two in step.
    cbEinzeln.SetChecked(true);
    edQueryName.SetEnabled(false);
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    btAbbrechen.Caption = "Abbrechen";
    btAbbrechen.ModalResult = vcl::mrCancel;
    btAbbrechen.Cancel = true;

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    cbTableGM.OnChange = [this](vcl::TComponent&) { cbTableGMChange(); };
    cbFieldGM.OnChange = [this](vcl::TComponent&) { cbFieldGMChange(); };
    cbTableOV.OnChange = [this](vcl::TComponent&) { cbTableOVChange(); };
    cbFieldOV.OnChange = [this](vcl::TComponent&) { cbFieldOVChange(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeatureClass.OnChange = [this](vcl::TComponent&) { cbFeatureClassChange(); };
    cbField.OnChange = [this](vcl::TComponent&) { cbFieldChange(); };
    cbTableOV_Q.OnChange = [this](vcl::TComponent&) { cbTableOV_QChange(); };
    cbFieldOV_Q.OnChange = [this](vcl::TComponent&) { cbFieldOV_QChange(); };
    cbEinzeln.OnClick = [this](vcl::TComponent&) { cbEinzelnClick(); };
    edQueryName.OnExit = [this](vcl::TComponent&) { edQueryNameExit(); };
    btOK.OnClick = [this](vcl::TComponent&) { btOKClick(); };
    // Which fields OK needs depends on the page: a change of page asks again.
    pgSelectTable.OnChange = [this](vcl::TComponent&) { CheckOK(); };
}

TfrmHAHaupt::~TfrmHAHaupt() = default;

// Releases the held COM objects and the registry object when the form is destroyed.
void TfrmHAHaupt::FormDestroy() {
    GRecordSet.Reset();
    OV_HoleAuswahl.Reset();
    GeoMedia.Reset();
    ActiveWindow.Reset();
    FReg.reset();
}

// Empty without a window, which matches neither window type in FormShow.
std::string TfrmHAHaupt::WindowType() const {
    if (!ActiveWindow) return {};
    return Text(ole::GetProperty(ActiveWindow.get(), "Type"));
}

// The registry object is created on first use and kept; the key is created if missing, and a
// missing value reads as empty.
std::string TfrmHAHaupt::ReadSetting(const std::string& name) {
    if (!FReg) FReg = std::make_unique<registry::TRegistry>(registry::HKey::CurrentUser);
    if (!FReg->OpenKey(kHoleAuswahlKey, true) || !FReg->ValueExists(name)) return {};
    return FReg->ReadString(name);
}

// Deleting the key first drops values from earlier saves; then each combo's text is written, empty
// ones included. If the key cannot be opened, nothing is written.
void TfrmHAHaupt::SaveSettings() {
    if (!FReg) FReg = std::make_unique<registry::TRegistry>(registry::HKey::CurrentUser);
    FReg->DeleteKey(kHoleAuswahlKey);
    if (!FReg->OpenKey(kHoleAuswahlKey, true)) return;
    const vcl::TComboBox* combos[] = {&cbTableGM,      &cbFieldGM, &cbTableOV,   &cbFieldOV,  &cbConnection,
                                      &cbFeatureClass, &cbField,   &cbTableOV_Q, &cbFieldOV_Q};
    for (std::size_t i = 0; i < std::size(combos); ++i)
        FReg->WriteString(kSettingNames[i], combos[i]->Text());
}

void TfrmHAHaupt::FormShow() {
    // 1. The GeoMedia recordsets of the active window.
    cbTableGM.Items.Clear();
    const std::string type = WindowType();
    if (type == gmapi::kDataWindowType) {
        // A data window offers only its own view; the disabled combo sends cbTableGMChange to the
        // data-view branch.
        cbTableGM.SetEnabled(false);
        if (auto view = DataView(ActiveWindow.get())) {
            ole::Bstr name;
            ole::OleCheck(view->get_Name(name.out()));
            cbTableGM.Items.Add(name.utf8());
            cbTableGM.SetText(name.utf8());
        }
    } else if (type == gmapi::kMapWindowType) {
        cbTableGM.SetEnabled(true);
        for (const auto& entry : LegendEntries(ActiveWindow.get())) {
            const std::string title = Text(ole::GetProperty(entry.get(), "Title"));
            // Repeated titles get a suffix so every legend entry has its own item and its index
            // equals its legend position: titles Roads, Roads, Roads become Roads, Roads_1,
            // Roads_2.
            std::string unique = title;
            for (int n = 1; cbTableGM.Items.IndexOf(unique) >= 0; ++n)
                unique = title + "_" + std::to_string(n);
            cbTableGM.Items.Add(unique);
        }
        cbTableGM.SetText(ReadSetting("TableGM"));
        KeepIfListed(cbTableGM);
    }
    // 2. The temporal product's tables.
    ole::Bstr tables;
    // OV_HoleAuswahl must be set before the form is shown; one table list fills both pages.
    ole::OleCheck(OV_HoleAuswahl->GetTables(tables.out()));
    cbTableOV.Items.Clear();
    cbTableOV_Q.Items.Clear();
    for (const std::string& t : ListItems(tables.utf8())) {
        cbTableOV.Items.Add(t);
        cbTableOV_Q.Items.Add(t);
    }
    cbTableOV.SetText(ReadSetting("TableOV"));
    KeepIfListed(cbTableOV);
    cbTableOV_Q.SetText(ReadSetting("TableOV_Q"));
    KeepIfListed(cbTableOV_Q);
    // 3.
    cbTableGMChange();
    cbTableOVChange();
    cbTableOV_QChange();
    // Refilled through cbConnectionChange and cbFeatureClassChange below.
    cbField.Items.Clear();
    // 4. The connections, and "Queries".
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(GeoMedia.get(), true, false, false, connections);
    cbConnection.SetText(ReadSetting("Connection"));
    KeepIfListed(cbConnection);
    cbConnectionChange();
    edQueryName.SetText({});
}

// With the combo enabled the recordset is that of the legend entry at the item's index; otherwise
// that of the data view. Its fields are read 0-based, and the stored field is restored only when
// the table is the stored one.
void TfrmHAHaupt::cbTableGMChange() {
    cbFieldGM.Items.Clear();
    if (cbTableGM.Enabled()) {
        GRecordSet.Reset();
        const int index = cbTableGM.Items.IndexOf(cbTableGM.Text());
        const auto entries = LegendEntries(ActiveWindow.get());
        if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) {
            IDispatch* entry = entries[static_cast<std::size_t>(index)].get();
            try {
                // Raster entries and entries whose DisplayMode is not 1 give no recordset; a
                // failing property leaves GRecordSet empty.
                if (Text(ole::GetProperty(entry, "Type")) != "RasterLegendEntry" &&
                    ole::GetProperty(entry, "DisplayMode").lVal == 1) {
                    Variant input;
                    // InputRecordSet is tried first; an error or an empty answer falls back to
                    // RecordSet.
                    try {
                        input = ole::GetProperty(entry, "InputRecordSet");
                    } catch (const std::exception&) {
                    }
                    if (input.vt != VT_DISPATCH || !input.pdispVal)
                        input = ole::GetProperty(entry, "RecordSet");
                    // A non-dispatch answer leaves GRecordSet, and so the field list, empty.
                    if (input.vt == VT_DISPATCH)
                        GRecordSet = ComPtr<IDispatch>(input.pdispVal).As<gdo::GRecordset>();
                }
            } catch (const std::exception&) {
                GRecordSet.Reset();
            }
        }
    } else if (auto view = DataView(ActiveWindow.get())) {
        ComPtr<IDispatch> rs;
        ole::OleCheck(view->get_Recordset(rs.out()));
        GRecordSet = rs.As<gdo::GRecordset>();
    }
    if (!cbTableGM.Text().empty() && GRecordSet) {
        ComPtr<gdo::GFields> fields;
        ole::OleCheck(GRecordSet->get_GFields(fields.out()));
        LONG n = 0;
        ole::OleCheck(fields->get_Count(&n));
        for (LONG i = 0; i < n; ++i) {
            ComPtr<gdo::GField> f;
            ole::OleCheck(fields->get_Item(Variant::FromI4(i), f.out()));
            ole::Bstr name;
            ole::OleCheck(f->get_Name(name.out()));
            cbFieldGM.Items.Add(name.utf8());
        }
    }
    // cbFieldGMChange then drops the restored field if the list does not offer it.
    if (cbTableGM.Text() == ReadSetting("TableGM")) cbFieldGM.SetText(ReadSetting("FieldGM"));
    cbFieldGMChange();
}

// Shared by both pages: the component returns the table's fields as one separated list. The stored
// field is set only for the stored table; the caller's handler clears it when it is not listed.
void TfrmHAHaupt::FillOVFields(vcl::TComboBox& table, vcl::TComboBox& field, const char* tableSetting,
                               const char* fieldSetting) {
    field.Items.Clear();
    if (!table.Text().empty()) {
        ole::Bstr fields;
        ole::OleCheck(OV_HoleAuswahl->GetFields(ole::Bstr(table.Text()).get(), fields.out()));
        for (const std::string& f : ListItems(fields.utf8())) field.Items.Add(f);
    }
    if (table.Text() == ReadSetting(tableSetting)) field.SetText(ReadSetting(fieldSetting));
}

void TfrmHAHaupt::cbTableOVChange() {
    FillOVFields(cbTableOV, cbFieldOV, "TableOV", "FieldOV");
    cbFieldOVChange();
}

void TfrmHAHaupt::cbTableOV_QChange() {
    FillOVFields(cbTableOV_Q, cbFieldOV_Q, "TableOV_Q", "FieldOV_Q");
    cbFieldOV_QChange();
}

void TfrmHAHaupt::cbFieldGMChange() {
    KeepIfListed(cbFieldGM);
    CheckOK();
}
void TfrmHAHaupt::cbFieldOVChange() {
    KeepIfListed(cbFieldOV);
    CheckOK();
}
void TfrmHAHaupt::cbFieldOV_QChange() {
    KeepIfListed(cbFieldOV_Q);
    CheckOK();
}

void TfrmHAHaupt::cbConnectionChange() {
    TVclGMComboBox connection(cbConnection), features(cbFeatureClass);
    // Bits 0 to 5 and 9, the value 575, passed to the filler as they stand.
    constexpr TGeometrieTypSet types =
        (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 9);
    FillFeatureClassCombo(GeoMedia.get(), types, connection, features, ShowError);
    if (cbConnection.Text() == ReadSetting("Connection")) cbFeatureClass.SetText(ReadSetting("FeatureClass"));
    KeepIfListed(cbFeatureClass);
    cbFeatureClassChange();
}

void TfrmHAHaupt::cbFeatureClassChange() {
    TVclGMComboBox connection(cbConnection), features(cbFeatureClass), fields(cbField);
    FillFieldCombo(GeoMedia.get(), connection, features, false, fields);
    if (cbFeatureClass.Text() == ReadSetting("FeatureClass")) cbField.SetText(ReadSetting("Field"));
    CheckOK();
}

void TfrmHAHaupt::cbFieldChange() {
    CheckOK();
}

void TfrmHAHaupt::cbEinzelnClick() {
    edQueryName.SetEnabled(!cbEinzeln.Checked());
    CheckOK();
}

void TfrmHAHaupt::edQueryNameExit() {
    // A name already used in the queries folder is cleared, which disables OK again while a shared
    // query needs a name.
    if (!IsQueryNameUnique(GeoMedia.get(), edQueryName.Text(), gmapi::kQueriesFolder)) {
        vcl::MessageBox("Query-Name nicht eindeutig!", "Fehler", vcl::MB_OK);
        edQueryName.SetText({});
        // The form is the only window shown: bringing it to the front changes nothing here.
    }
    CheckOK();
}

// Only saves; the form closes through the button's ModalResult.
void TfrmHAHaupt::btOKClick() {
    SaveSettings();
}

// Page 0 needs both of its fields; the other page needs the feature-class field and the second
// component field, plus a query name when one query covers all elements.
void TfrmHAHaupt::CheckOK() {
    bool ok = true;
    if (pgSelectTable.ActivePageIndex() != 0)
        ok = !(cbField.Text().empty() || cbFieldOV_Q.Text().empty() ||
               (!cbEinzeln.Checked() && edQueryName.Text().empty()));
    else
        ok = !(cbFieldGM.Text().empty() || cbFieldOV.Text().empty());
    btOK.SetEnabled(ok);
}

} // namespace qz
