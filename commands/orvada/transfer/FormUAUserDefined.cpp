/*
 * Drives the link-parameter dialog. Showing it fills the connection, feature class and key field
 * lists through the shared combo helpers, and the selection field lists from the recordset's field
 * names. Each change refills the lists that depend on it, and OK stores the six texts so the next
 * show can restore them. OK stays disabled until the selection field, connection, feature class
 * and key field are all chosen.
 */
#include "commands/orvada/transfer/FormUAUserDefined.h"

#include "commands/support/GMUtilities.h"
#include "commands/support/VclGMComboBox.h"
#include "platform/gdo/GField.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Dialogs.h"

namespace qz {

namespace {

bool Holds(const vcl::TComboBox& combo, const std::string& item) {
    // An empty text never counts as held, so restoring a previous choice that was never set does
    // nothing.
    return !item.empty() && combo.Items.IndexOf(item) >= 0;
}

void ShowMetadataFailure(const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtError, {vcl::TMsgDlgBtn::mbOK});
}

} // namespace

TfrmUAUserDefined::TfrmUAUserDefined() : vcl::TForm("frmUAUserDefined") {
    Caption = "wähle Verknüpfungsparameter";
    Position = vcl::TPosition::poScreenCenter;
    Label1.Caption = "ausgewählte Objekte GM:";
    lbGMFieldName.Caption = "Verknüpfungsfeld:";
    lbGMObjectField.Caption = "Feld: OBJEKT";
    lbGMNummerField.Caption = "Field: NUMMER";
    Label3.Caption = "Anzeige in Orvada:";
    lbConnection.Caption = "Oracle-Verbindung:";
    lbFeatureName.Caption = "View-Objektklasse:";
    lbKeyField.Caption = "Verknüpfungsfeld:";
    cbFeatureName.SetSorted(true);
    btOK.Caption = "OK";
    btOK.ModalResult = vcl::mrOk;
    btOK.Default = true;
    BitBtn2.Caption = "Abbrechen";
    BitBtn2.ModalResult = vcl::mrCancel;
    BitBtn2.Cancel = true;

    OnShow = [this](vcl::TComponent&) { FormShow(); };
    OnDestroy = [this](vcl::TComponent&) { FormDestroy(); };
    cbGMFieldName.OnChange = [this](vcl::TComponent&) { cbGMFieldNameChange(); };
    cbConnection.OnChange = [this](vcl::TComponent&) { cbConnectionChange(); };
    cbFeatureName.OnChange = [this](vcl::TComponent&) { cbFeatureNameChange(); };
    cbKeyField.OnChange = [this](vcl::TComponent&) { cbKeyFieldChange(); };
    btOK.OnClick = [this](vcl::TComponent&) { btOKClick(); };
}

void TfrmUAUserDefined::CheckOK() {
    // The OBJEKT and NUMMER fields are optional and take no part in this check.
    btOK.SetEnabled(!cbGMFieldName.Text().empty() && !cbConnection.Text().empty() &&
                    !cbFeatureName.Text().empty() && !cbKeyField.Text().empty());
}

void TfrmUAUserDefined::ChooseKeyFieldLikeGMField() {
    // For example, a selection field "ID" picks the key field "ID" when the key list offers it;
    // otherwise the key field is left as it is.
    if (Holds(cbKeyField, cbGMFieldName.Text())) cbKeyField.SetText(cbGMFieldName.Text());
}

void TfrmUAUserDefined::FormShow() {
    TVclGMComboBox connections(cbConnection);
    FillConnectionCombo(GeoMedia.get(), false, true, false, connections);
    if (!FConnectionAlt.empty()) cbConnection.SetText(FConnectionAlt);
    // Changing the connection refills the feature classes and, through cbFeatureNameChange, the
    // key fields, so the previous connection must be set before this call.
    cbConnectionChange();

    for (vcl::TComboBox* combo : {&cbGMFieldName, &cbGMObjectField, &cbGMNummerField}) {
        combo->Items.Clear();
        combo->SetText("");
    }
    if (GRecordSet) {
        ole::ComPtr<gdo::GFields> fields;
        ole::OleCheck(GRecordSet->get_GFields(fields.out()));
        LONG n = 0;
        ole::OleCheck(fields->get_Count(&n));
        // Fields are indexed from 0 here. Every name goes into all three selection combos, which
        // were cleared above so that a repeated show does not list names twice.
        for (LONG i = 0; i < n; ++i) {
            ole::ComPtr<gdo::GField> field;
            ole::OleCheck(fields->get_Item(ole::Variant::FromI4(i), field.out()));
            ole::Bstr name;
            ole::OleCheck(field->get_Name(name.out()));
            for (vcl::TComboBox* combo : {&cbGMFieldName, &cbGMObjectField, &cbGMNummerField})
                combo->Items.Add(name.utf8());
        }
    }
    if (Holds(cbGMFieldName, FGMFieldNameAlt))
        cbGMFieldName.SetText(FGMFieldNameAlt);
    else if (cbGMFieldName.Items.Count() > 0)
        cbGMFieldName.SetItemIndex(0);
    cbGMFieldNameChange();

    if (Holds(cbFeatureName, FFeatureNameAlt)) {
        cbFeatureName.SetText(FFeatureNameAlt);
        cbFeatureNameChange();
        // The previous key field is restored after the key list is refilled and after the
        // automatic match, so it takes precedence over the match.
        if (Holds(cbKeyField, FKeyFieldAlt)) cbKeyField.SetText(FKeyFieldAlt);
    }
    CheckOK();
}

void TfrmUAUserDefined::FormDestroy() {
    GeoMedia.Reset();
    GRecordSet.Reset();
}

void TfrmUAUserDefined::cbConnectionChange() {
    TVclGMComboBox connections(cbConnection), features(cbFeatureName);
    // Metadata failures while listing feature classes are shown in an error box instead of being
    // raised out of the handler.
    FillFeatureClassCombo(GeoMedia.get(), cAlleGeometrieTypen, connections, features, ShowMetadataFailure);
    cbFeatureNameChange();
}

void TfrmUAUserDefined::cbFeatureNameChange() {
    TVclGMComboBox connections(cbConnection), features(cbFeatureName), keys(cbKeyField);
    FillFieldCombo(GeoMedia.get(), connections, features, false, keys);
    ChooseKeyFieldLikeGMField();
    CheckOK();
}

void TfrmUAUserDefined::cbGMFieldNameChange() {
    ChooseKeyFieldLikeGMField();
    CheckOK();
}

void TfrmUAUserDefined::cbKeyFieldChange() {
    CheckOK();
}

void TfrmUAUserDefined::btOKClick() {
    // Runs only on OK; a cancelled dialog leaves the previous choices as they were.
    FGMFieldNameAlt = cbGMFieldName.Text();
    FGMObjectFieldAlt = cbGMObjectField.Text();
    FGMNummerFieldAlt = cbGMNummerField.Text();
    FConnectionAlt = cbConnection.Text();
    FFeatureNameAlt = cbFeatureName.Text();
    FKeyFieldAlt = cbKeyField.Text();
}

} // namespace qz
