/*
 * Opens the outside attribute display for the host's selected records. ShowAttributes hands it the
 * connection credentials, the table, feature and key names, and one key entry per selected record,
 * then waits for the dialog through the shared callback. Those values come from the selection
 * itself, or, if any step of that fails, from the link-parameter dialog in AskUserDefined. With
 * transaction editing on, the edit state decides the bind token and read-only mode, and changed
 * data later marks the database property set as uncommitted.
 */
#include "commands/orvada/transfer/OVGM_ZeigeAttribute.h"

#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Dialogs.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOVGM_ZeigeAttribute>& IOVGM_ZeigeAttribute::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_ZeigeAttribute>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

constexpr const char* cKeineParameter = "Keine Verknüpfungsparameter eingegeben";

void Call(HRESULT hr) {
    ole::OleCheck(hr);
}

} // namespace

void TOVGM_ZeigeAttribute::InitializeSettings() {
    ReadOrvadaSettings("");
}

void TOVGM_ZeigeAttribute::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    // The selection reads from the host, so it gets the application before ShowAttributes uses it.
    FGMSelectedObjects.SetGeoMedia(FGeoMedia);
    Call(app.raw_BeginWork());
    try {
        ShowAttributes();
        // Connections are refreshed only when the display ran without throwing and the setting
        // asks for it.
        if (OrvadaSettings().cOV_AUTOREFRESH) RefreshQZGDOConnections(&app);
    } catch (const std::exception& e) {
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    Call(app.raw_EndWork());
}

void TOVGM_ZeigeAttribute::AskUserDefined() {
    // The form is created once and kept; its object and number fields are hidden because this
    // command passes only the key field.
    if (!FfrmUAUserDefined) {
        FfrmUAUserDefined = vcl::CreateForm<TfrmUAUserDefined>();
        FfrmUAUserDefined->cbGMObjectField.SetVisible(false);
        FfrmUAUserDefined->cbGMNummerField.SetVisible(false);
    }
    TfrmUAUserDefined& form = *FfrmUAUserDefined;
    form.GeoMedia = FGeoMedia;
    form.GRecordSet = FGMSelectedObjects.GetGRecordSet();
    // Cancel throws, ActivateCommand shows the message, and nothing reaches the display.
    if (form.ShowModal() != vcl::mrOk) throw Exception(cKeineParameter);
    FGMSelectedObjects.PrepareValues(form.cbGMFieldName.Text(), ',');
    // The dialog names no table, so the table of an earlier automatic run must not remain.
    FTableName.clear();
    FFeatureName = form.cbFeatureName.Text();
    FPrimKeyName = form.cbKeyField.Text();
}

void TOVGM_ZeigeAttribute::ShowAttributes() {
    gmapi::DGMApplication& app = App();
    if (!FOV_ZeigeAttribute) {
        FOV_ZeigeAttribute = CreateOrvadaKomponente<orvadaapi::IOV_ZeigeAttribute>(
            orvadaapi::CLSID_OV_ZeigeAttribute, "Attributanzeige");
        vcl::Application().HandleMessage();
        FCallback = CreateOrvadaKomponente<orvadaapi::ICallback>(orvadaapi::CLSID_CoCallback, "Callback");
    }
    orvadaapi::IOV_ZeigeAttribute& display = *FOV_ZeigeAttribute;
    // Reset clears the previous activation's values, and the callback is set again after it.
    Call(display.Reset());
    Call(display.SetCallback(FCallback.get()));

    ole::ComPtr<gmapi::DGMConnection> connection;
    bool automatic = true;
    try {
        FGMSelectedObjects.PrepareIDs();
        connection = FGMSelectedObjects.GMConnection();
        const TVerbindungsText c = VerbindungsText(*connection);
        SetConnectionCredentials(c.type, c.connectInfo, &display);
        FFeatureName = FGMSelectedObjects.FeatureName();
        FPrimKeyName = FGMSelectedObjects.PrimKeyName();
        FTableName = FGMSelectedObjects.TableName();
        Call(display.SetTableName(ole::Bstr(FTableName).get()));
        Call(display.SetFeatureName(ole::Bstr(FFeatureName).get()));
        Call(display.SetPrimKeyName(ole::Bstr(FPrimKeyName).get()));
    } catch (const std::exception&) {
        automatic = false; // whatever failed, the user names the link instead
    }
    if (!automatic) {
        AskUserDefined();
        connection = NeedConnection(&app, FfrmUAUserDefined->cbConnection.Text());
        const TVerbindungsText c = VerbindungsText(*connection);
        SetConnectionCredentials(c.type, c.connectInfo, &display);
        Call(display.SetFeatureName(ole::Bstr(FFeatureName).get()));
        Call(display.SetPrimKeyName(ole::Bstr(FPrimKeyName).get()));
        Call(display.SetPrimKeyName(ole::Bstr("ZeigeAttribute UserDefined").get()));
    }

    const TOrvadaSettings& settings = OrvadaSettings();
    // Uses a single form only when the setting does not force forms and exactly one record is
    // selected: with cOV_IMMER_FORM_A off, 1 record gives true and 2 records give false.
    const bool singleForm = !settings.cOV_IMMER_FORM_A && FGMSelectedObjects.RecordCount() == 1;
    Call(display.SetSingleForm(singleForm ? VARIANT_TRUE : VARIANT_FALSE));
    Call(display.SetReadOnly(VARIANT_FALSE));
    ole::ComPtr<gdo::ExtendedPropertySet> properties;
    // Without transaction editing, the display stays writable and gets no bind token. With it, a
    // running edit supplies its bind token and write access, and no edit gives an empty token and
    // read-only mode.
    if (settings.cOV_TRANSACTIONEDIT) {
        if (EditTransactionRunning()) {
            properties = DatabasePropertySet(*connection);
            Call(display.SetBindToken(ole::Bstr(ReadBindToken(*properties)).get()));
            Call(display.SetReadOnly(VARIANT_FALSE));
        } else {
            Call(display.SetBindToken(ole::Bstr("").get()));
            Call(display.SetReadOnly(VARIANT_TRUE));
        }
    }
    // Adds one AddKeyValues call per selected entry, in the order IDs returns them.
    for (const std::string& entry : FGMSelectedObjects.IDs())
        Call(display.AddKeyValues(ole::Bstr(entry).get()));

    WaitForCallback(app, *FCallback, [&] {
        LONG started = 0;
        return display.StartDialog(&started);
    });

    try {
        // properties is set only when an edit ran, so data changed outside an edit marks nothing.
        if (settings.cOV_TRANSACTIONEDIT && properties) {
            LONG state = 0;
            Call(FCallback->GetState(&state));
            if (state == orvadaapi::kCallbackChangedData) MarkUncommited(*properties);
        }
    } catch (const std::exception&) {
        // the mark is a hint for the save command; the display itself has ended
    }
    // Finish runs even if the mark failed; a throw from the dialog itself skips it.
    Call(display.Finish());
}

void TOVGM_ZeigeAttribute::TerminateCommand() {
    FfrmUAUserDefined.reset();
    // The callback is detached before Shutdown, then both references are released, and the
    // selection lets go of the application too.
    if (FOV_ZeigeAttribute) {
        FOV_ZeigeAttribute->SetCallback(nullptr);
        FOV_ZeigeAttribute->Shutdown();
    }
    FOV_ZeigeAttribute.Reset();
    FCallback.Reset();
    FGMSelectedObjects.SetGeoMedia({});
}

} // namespace qz
