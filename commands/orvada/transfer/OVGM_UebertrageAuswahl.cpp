#include "commands/orvada/transfer/OVGM_UebertrageAuswahl.h"

#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Dialogs.h"

#include <vector>

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOVGM_UebertrageAuswahl>& IOVGM_UebertrageAuswahl::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_UebertrageAuswahl>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

void Call(HRESULT hr) {
    ole::OleCheck(hr);
}

void ShowInformation(const std::exception& e) {
    vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
}

} // namespace

void TOVGM_UebertrageAuswahl::InitializeSettings() {
    ReadOrvadaSettings("");
}

void TOVGM_UebertrageAuswahl::ActivateCommand() {
    FGMSelectedObjects.SetGeoMedia(FGeoMedia);
    if (vcl::MessageBox("Sollen die Verknüpfungsparameter automatisch ermittelt werden?", "",
                        vcl::MB_ICONQUESTION | vcl::MB_YESNO) == vcl::mrYes)
        TransferAutomatic();
    else
        TransferUserDefined();
}

void TOVGM_UebertrageAuswahl::PrepareTransfer() {
    if (!FUebertrageAuswahl)
        FUebertrageAuswahl = CreateOrvadaKomponente<orvadaapi::IOV_UebertrageAuswahl>(
            orvadaapi::CLSID_OV_UebertrageAuswahl, "Auswahlübertragung");
    Call(FUebertrageAuswahl->Reset());
    Call(FUebertrageAuswahl->SetFormFlag(VARIANT_FALSE));
}

void TOVGM_UebertrageAuswahl::HandOverEditState(gmapi::DGMConnection& connection) {
    orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
    Call(transfer.SetReadOnly(VARIANT_FALSE));
    if (!OrvadaSettings().cOV_TRANSACTIONEDIT) return;
    if (EditTransactionRunning()) {
        const ole::ComPtr<gdo::ExtendedPropertySet> properties = DatabasePropertySet(connection);
        Call(transfer.SetBindToken(ole::Bstr(ReadBindToken(*properties)).get()));
        Call(transfer.SetReadOnly(VARIANT_FALSE));
    } else {
        Call(transfer.SetBindToken(ole::Bstr("").get()));
        Call(transfer.SetReadOnly(VARIANT_TRUE));
    }
}

void TOVGM_UebertrageAuswahl::TransferAutomatic() {
    gmapi::DGMApplication& app = App();
    Call(app.raw_BeginWork());
    try {
        PrepareTransfer();
        orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
        FGMSelectedObjects.PrepareIDs();
        ole::ComPtr<gmapi::DGMConnection> connection(FGMSelectedObjects.GMConnection());
        const TVerbindungsText c = VerbindungsText(*connection);
        SetConnectionCredentials(c.type, c.connectInfo, &transfer);
        Call(transfer.SetFeatureName(ole::Bstr(FGMSelectedObjects.FeatureName()).get()));
        Call(transfer.SetPrimKeyName(ole::Bstr(FGMSelectedObjects.PrimKeyName()).get()));
        Call(transfer.SetTableName(ole::Bstr(FGMSelectedObjects.TableName()).get()));
        for (const std::string& entry : FGMSelectedObjects.IDs())
            Call(transfer.AddKeyValues(ole::Bstr(entry).get()));
        HandOverEditState(*connection);
        LONG started = 0;
        Call(transfer.StartDialog(&started));
    } catch (const std::exception& e) {
        ShowInformation(e);
    }
    Call(app.raw_EndWork());
}

void TOVGM_UebertrageAuswahl::TransferUserDefined() {
    gmapi::DGMApplication& app = App();
    Call(app.raw_BeginWork());
    try {
        if (!FfrmUAUserDefined) FfrmUAUserDefined = vcl::CreateForm<TfrmUAUserDefined>();
        TfrmUAUserDefined& form = *FfrmUAUserDefined;
        vcl::Application().HandleMessage();
        form.GeoMedia = FGeoMedia;
        form.GRecordSet = FGMSelectedObjects.GetGRecordSet();
        if (form.ShowModal() == vcl::mrOk) {
            PrepareTransfer();
            orvadaapi::IOV_UebertrageAuswahl& transfer = *FUebertrageAuswahl;
            // Every list is read, and its values checked, before any of them is handed over.
            FGMSelectedObjects.PrepareValues(form.cbGMFieldName.Text(), ',');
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
            const ole::ComPtr<gmapi::DGMConnection> connection =
                NeedConnection(&app, form.cbConnection.Text());
            const TVerbindungsText c = VerbindungsText(*connection);
            SetConnectionCredentials(c.type, c.connectInfo, &transfer);
            Call(transfer.SetTableName(ole::Bstr("").get()));
            Call(transfer.SetFeatureName(ole::Bstr(form.cbFeatureName.Text()).get()));
            Call(transfer.SetPrimKeyName(ole::Bstr(form.cbKeyField.Text()).get()));
            for (const std::string& entry : keys) Call(transfer.AddKeyValues(ole::Bstr(entry).get()));
            for (const std::string& entry : objects) Call(transfer.AddObjectValues(ole::Bstr(entry).get()));
            for (const std::string& entry : numbers) Call(transfer.AddNummerValues(ole::Bstr(entry).get()));
            HandOverEditState(*connection);
            LONG started = 0;
            Call(transfer.StartDialog(&started));
        }
    } catch (const std::exception& e) {
        ShowInformation(e);
    }
    Call(app.raw_EndWork());
}

void TOVGM_UebertrageAuswahl::TerminateCommand() {
    FfrmUAUserDefined.reset();
    FUebertrageAuswahl.Reset();
    FGMSelectedObjects.SetGeoMedia({});
}

} // namespace qz
