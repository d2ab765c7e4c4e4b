/*
 * Hands the host's selection to the outside component that transfers it, either with link
 * parameters taken automatically from the selection's identifier record or with those the user
 * picks in TfrmUAUserDefined. Both paths run inside one unit of the host's work: the component is
 * created once and reset, then credentials, names and value entries are passed, and StartTransfer
 * sets the transaction mode and starts the component's dialog. The form and the component are kept
 * between activations and released in TerminateCommand.
 */
#include "commands/orvada/transfer/OVGM_UebertrageAuswahl.h"

#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Dialogs.h"

#include <functional>
#include <vector>

namespace GMOrvada_TLB {
// The command's dispatch table is the one shared by the temporal commands.
const qz::ole::DispatchTable<IOVGM_UebertrageAuswahl>& IOVGM_UebertrageAuswahl::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_UebertrageAuswahl>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

void Call(HRESULT hr) {
    ole::OleCheck(hr);
}

// A transfer as one piece of the host's work; its failure is shown in an information box.
void InWork(gmapi::DGMApplication& app, const std::function<void()>& transfer) {
    // A failed BeginWork raises before the transfer runs; once work has begun, a transfer that
    // raises a std::exception is shown and EndWork still follows.
    Call(app.raw_BeginWork());
    try {
        transfer();
    } catch (const std::exception& e) {
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    Call(app.raw_EndWork());
}

} // namespace

void TOVGM_UebertrageAuswahl::InitializeSettings() {
    ReadOrvadaSettings("");
}

void TOVGM_UebertrageAuswahl::ActivateCommand() {
    FGMSelectedObjects.SetGeoMedia(FGeoMedia);
    // Yes chooses the automatic parameters; any other answer opens the user-defined dialog.
    if (vcl::MessageBox("Sollen die Verknüpfungsparameter automatisch ermittelt werden?", "",
                        vcl::MB_ICONQUESTION | vcl::MB_YESNO) == vcl::mrYes)
        TransferAutomatic();
    else
        TransferUserDefined();
}

void TOVGM_UebertrageAuswahl::PrepareTransfer() {
    // The component is created on first use only and then kept; Reset clears whatever an earlier
    // transfer handed over.
    if (!FUebertrageAuswahl)
        FUebertrageAuswahl = CreateOrvadaKomponente<orvadaapi::IOV_UebertrageAuswahl>(
            orvadaapi::CLSID_OV_UebertrageAuswahl, "Auswahlübertragung");
    Call(FUebertrageAuswahl->Reset());
    Call(FUebertrageAuswahl->SetFormFlag(VARIANT_FALSE));
}

void TOVGM_UebertrageAuswahl::HandOverCredentials(gmapi::DGMConnection& connection) {
    const TVerbindungsText c = VerbindungsText(connection);
    SetConnectionCredentials(c.type, c.connectInfo, FUebertrageAuswahl.get());
}

void TOVGM_UebertrageAuswahl::HandOverValues(HRESULT (orvadaapi::IOV_UebertrageAuswahl::*add)(BSTR),
                                             const std::vector<std::string>& entries) {
    // The member pointer lets one loop serve the key, object and number values; each entry is one
    // call, in list order, and an empty list makes none.
    for (const std::string& entry : entries) Call((FUebertrageAuswahl.get()->*add)(ole::Bstr(entry).get()));
}

void TOVGM_UebertrageAuswahl::StartTransfer(gmapi::DGMConnection& connection) {
    orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
    Call(transfer.SetReadOnly(VARIANT_FALSE));
    if (OrvadaSettings().cOV_TRANSACTIONEDIT) {
        // With transaction editing configured, a running edit transaction hands over the bind
        // token of the connection's database together with write access; without one the token is
        // emptied and the component is set read-only.
        if (EditTransactionRunning()) {
            const ole::ComPtr<gdo::ExtendedPropertySet> properties = DatabasePropertySet(connection);
            Call(transfer.SetBindToken(ole::Bstr(ReadBindToken(*properties)).get()));
            Call(transfer.SetReadOnly(VARIANT_FALSE));
        } else {
            Call(transfer.SetBindToken(ole::Bstr("").get()));
            Call(transfer.SetReadOnly(VARIANT_TRUE));
        }
    }
    LONG started = 0;
    Call(transfer.StartDialog(&started));
}

void TOVGM_UebertrageAuswahl::TransferAutomatic() {
    InWork(App(), [&] {
        PrepareTransfer();
        orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
        // The selection is read first, because the credentials come from the connection this read
        // found.
        FGMSelectedObjects.PrepareIDs();
        ole::ComPtr<gmapi::DGMConnection> connection(FGMSelectedObjects.GMConnection());
        HandOverCredentials(*connection);
        Call(transfer.SetFeatureName(ole::Bstr(FGMSelectedObjects.FeatureName()).get()));
        Call(transfer.SetPrimKeyName(ole::Bstr(FGMSelectedObjects.PrimKeyName()).get()));
        Call(transfer.SetTableName(ole::Bstr(FGMSelectedObjects.TableName()).get()));
        HandOverValues(&orvadaapi::IOV_UebertrageAuswahl::AddKeyValues, FGMSelectedObjects.IDs());
        StartTransfer(*connection);
    });
}

void TOVGM_UebertrageAuswahl::TransferUserDefined() {
    gmapi::DGMApplication& app = App();
    InWork(app, [&] {
        // The form is created once and kept, so its previous choices survive until
        // TerminateCommand.
        if (!FfrmUAUserDefined) FfrmUAUserDefined = vcl::CreateForm<TfrmUAUserDefined>();
        TfrmUAUserDefined& form = *FfrmUAUserDefined;
        vcl::Application().HandleMessage();
        form.GeoMedia = FGeoMedia;
        form.GRecordSet = FGMSelectedObjects.GetGRecordSet();
        // A cancelled dialog ends the work without touching the component.
        if (form.ShowModal() != vcl::mrOk) return;
        PrepareTransfer();
        orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
        // Every list is read, and its values checked, before any of them is handed over.
        FGMSelectedObjects.PrepareValues(form.cbGMFieldName.Text(), ',');
        // Each PrepareValues replaces the IDs, so the key entries are copied before the object and
        // number fields are read; a field left unchosen leaves its list empty.
        const std::vector<std::string> keys = FGMSelectedObjects.IDs();
        std::vector<std::string> objects, numbers;
        if (!form.cbGMObjectField.Text().empty()) {
            FGMSelectedObjects.PrepareValues(form.cbGMObjectField.Text(), '|');
            objects = FGMSelectedObjects.IDs();
        }
        if (!form.cbGMNummerField.Text().empty()) {
            FGMSelectedObjects.PrepareValues(form.cbGMNummerField.Text(), '|');
            numbers = FGMSelectedObjects.IDs();
        }
        const ole::ComPtr<gmapi::DGMConnection> connection = NeedConnection(&app, form.cbConnection.Text());
        HandOverCredentials(*connection);
        // This path has no identifier record, so the table name is passed empty.
        Call(transfer.SetTableName(ole::Bstr("").get()));
        Call(transfer.SetFeatureName(ole::Bstr(form.cbFeatureName.Text()).get()));
        Call(transfer.SetPrimKeyName(ole::Bstr(form.cbKeyField.Text()).get()));
        HandOverValues(&orvadaapi::IOV_UebertrageAuswahl::AddKeyValues, keys);
        HandOverValues(&orvadaapi::IOV_UebertrageAuswahl::AddObjectValues, objects);
        HandOverValues(&orvadaapi::IOV_UebertrageAuswahl::AddNummerValues, numbers);
        StartTransfer(*connection);
    });
}

void TOVGM_UebertrageAuswahl::TerminateCommand() {
    // The form, the component and the host reference are all let go here.
    FfrmUAUserDefined.reset();
    FUebertrageAuswahl.Reset();
    FGMSelectedObjects.SetGeoMedia({});
}

} // namespace qz
