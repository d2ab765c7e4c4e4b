/*
 * Runs the view-management command. Every connected data-server connection is handed to the
 * outside view management, and its dialog runs until the callback reports the end. The connections
 * whose views it lists as changed are then disconnected, reconnected and have their metadata
 * reloaded. The view management and its callback are created on the first activation and kept
 * until TerminateCommand, so later activations only reset and refill the connection list.
 */
#include "commands/orvada/transfer/OVGM_ViewVerwaltung.h"

#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/Dialogs.h"

#include <algorithm>

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOVGM_ViewVerwaltung>& IOVGM_ViewVerwaltung::Dispatch() {
    return qz::TemporalCommandTable<IOVGM_ViewVerwaltung>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

// Turns a failed HRESULT into an exception, so each step below either succeeds or leaves through
// the catch in ActivateCommand.
void Call(HRESULT hr) {
    ole::OleCheck(hr);
}

void Status(gmapi::DGMApplication& app, const std::string& text) {
    Call(app.raw_SetStatusText(ole::Bstr(text).get(), 1));
}

} // namespace

void TOVGM_ViewVerwaltung::InitializeSettings() {
    ReadOrvadaSettings("");
}

bool TOVGM_ViewVerwaltung::CanEnableNow() {
    // Disabled while an edit transaction runs; a connection check that throws also disables the
    // command instead of propagating.
    if (EditTransactionRunning()) return false;
    try {
        return FGeoMedia && HasOpenQZGDOConnection(FGeoMedia.get());
    } catch (const std::exception&) {
        return false;
    }
}

void TOVGM_ViewVerwaltung::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    Call(app.raw_BeginWork());
    // ManageViews' failures, the collected reconnect failures among them, are shown here, so
    // clearing the status text and EndWork still run after them.
    try {
        ManageViews();
    } catch (const std::exception& e) {
        vcl::MessageDlg(e.what(), vcl::TMsgDlgType::mtInformation, {vcl::TMsgDlgBtn::mbOK});
    }
    Status(app, "");
    Call(app.raw_EndWork());
}

void TOVGM_ViewVerwaltung::AddConnections() {
    orvadaapi::IOV_ViewVerwaltung& views = *FViewVerwaltung;
    for (const ole::ComPtr<gmapi::DGMConnection>& connection : ConnectedDataServerConnections(App())) {
        const TVerbindungsText c = VerbindungsText(*connection);
        const TConnectInfo info = SplitConnectInfo(c.type, c.connectInfo);
        const ole::Bstr name(c.name), user(info.user), password(info.password), host(info.host),
            schema(info.schema), database(info.database);
        // An older view management has no AddConnectionDB; it takes the connection without
        // its database.
        if (FAILED(views.AddConnectionDB(name.get(), user.get(), password.get(), host.get(), schema.get(),
                                         database.get())))
            Call(views.AddConnection(name.get(), user.get(), password.get(), host.get(), schema.get()));
        // Lets the message loop handle a message between connections, so the host window keeps
        // responding while the list is built.
        vcl::Application().HandleMessage();
    }
}

std::vector<std::string> TOVGM_ViewVerwaltung::ChangedViews() {
    std::vector<std::string> names;
    // The first view is asked for once alone: without it nothing changed.
    {
        ole::Variant first;
        VARIANT_BOOL any = VARIANT_FALSE;
        Call(FViewVerwaltung->GetChangedView(0, &first, &any));
        if (!any) return names;
    }
    // The loop starts at 0 again and ends at the first index whose flag is false; each value is
    // converted to text, and an empty or null value gives empty text.
    for (LONG index = 0;; ++index) {
        ole::Variant value;
        VARIANT_BOOL more = VARIANT_FALSE;
        Call(FViewVerwaltung->GetChangedView(index, &value, &more));
        if (!more) break;
        std::string text;
        if (value.vt != VT_EMPTY && value.vt != VT_NULL) {
            ole::Variant asText;
            Call(VariantChangeType(&asText, &value, 0, VT_BSTR));
            text = ole::Utf8FromBstr(asText.bstrVal);
        }
        // What follows a TAB describes the view; the connection is what comes before it.
        text = text.substr(0, text.find('\t'));
        // Only the part before the first TAB is kept, or the whole text if there is none, and each
        // connection name is kept once: "A\tv1" and "A\tv2" give the single entry "A".
        if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
    }
    return names;
}

void TOVGM_ViewVerwaltung::Reconnect(const std::vector<std::string>& names) {
    gmapi::DGMApplication& app = App();
    std::string failures;
    for (const std::string& name : names) {
        ole::ComPtr<gmapi::DGMConnection> connection;
        if (!OpenConnectionByName(&app, name, connection) || !connection) continue; // no connection of ours
        Status(app, "lade Metadaten für " + name + "...");
        try {
            // Disconnect, idle, connect and reload run in this order, so the host drops the
            // changed views' metadata and then reads it again.
            Call(connection->raw_Disconnect());
            Call(app.raw_Idle());
            Call(connection->raw_Connect());
            Call(connection->raw_ReloadMetadata());
        } catch (const std::exception& e) {
            // one connection that does not come back leaves the others reloaded
            failures += (failures.empty() ? "" : "\n") + name + ": " + e.what();
        }
    }
    // All failures come back together as one message, with one "name: error" line per connection.
    if (!failures.empty())
        throw EOV_FehlerAllgemein("Die Metadaten konnten nicht neu geladen werden:\n" + failures);
}

void TOVGM_ViewVerwaltung::ManageViews() {
    gmapi::DGMApplication& app = App();
    // Init and SetCallback run only when the component is created, not on later activations.
    if (!FViewVerwaltung) {
        FViewVerwaltung = CreateOrvadaKomponente<orvadaapi::IOV_ViewVerwaltung>(
            orvadaapi::CLSID_OV_ViewVerwaltung, "View-Verwaltung");
        vcl::Application().HandleMessage();
        Call(FViewVerwaltung->Init());
        FCallback = CreateOrvadaKomponente<orvadaapi::ICallback>(orvadaapi::CLSID_CoCallback, "Callback");
        Call(FViewVerwaltung->SetCallback(FCallback.get()));
    }
    // Clears the connections of an earlier activation before the current ones are added.
    Call(FViewVerwaltung->ResetConnections());
    AddConnections();
    WaitForCallback(app, *FCallback, [&] {
        LONG started = 0;
        return FViewVerwaltung->StartDialog(&started);
    });
    // Finish comes only after the dialog has ended, and the changed views are read after Finish.
    Call(FViewVerwaltung->Finish());
    Reconnect(ChangedViews());
}

void TOVGM_ViewVerwaltung::TerminateCommand() {
    // Releases both components, so the next activation creates and initialises them again.
    FViewVerwaltung.Reset();
    FCallback.Reset();
}

} // namespace qz
