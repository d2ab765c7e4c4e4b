/*
 * Opens the outside time-reference dialog for the first connected data-server connection and waits
 * for it through the callback. It passes that connection's credentials and, during an edit, the
 * edit's bind token. Components are created once and kept until TerminateCommand.
 */
#include "commands/orvada/transfer/OV_Zeitbezug.h"

#include "commands/orvada/outside/OVKomponenten.h"
#include "commands/orvada/outside/OrvadaKomponente.h"
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/support/GMUtilities.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/ole/objects/ErrorInfo.h"

namespace GMOrvada_TLB {
const qz::ole::DispatchTable<IOV_Zeitbezug>& IOV_Zeitbezug::Dispatch() {
    return qz::TemporalCommandTable<IOV_Zeitbezug>();
}
} // namespace GMOrvada_TLB

namespace qz {

namespace {

void Call(HRESULT hr) {
    ole::OleCheck(hr);
}

} // namespace

void TOV_Zeitbezug::InitializeSettings() {
    ReadOrvadaSettings("");
}

bool TOV_Zeitbezug::CanEnableNow() {
    return EditTransactionRunning();
}

void TOV_Zeitbezug::ActivateCommand() {
    gmapi::DGMApplication& app = App();
    // Only the first activation creates the component and the callback and connects them.
    if (!FZeitbezug) {
        FZeitbezug =
            CreateOrvadaKomponente<orvadaapi::IOV_Zeitbezug>(orvadaapi::CLSID_OV_Zeitbezug, "Zeitbezug");
        FCallback = CreateOrvadaKomponente<orvadaapi::ICallback>(orvadaapi::CLSID_CoCallback, "Callback");
        Call(FZeitbezug->SetCallback(FCallback.get()));
    }
    const auto connections = ConnectedDataServerConnections(app);
    // Without a connection, this exception leaves ActivateCommand and reaches the host as its
    // error.
    if (connections.empty()) throw Exception("keine RW-OrvadaVerbindung gefunden!");
    gmapi::DGMConnection& connection = *connections.front();
    const TVerbindungsText c = VerbindungsText(connection);
    const TConnectInfo info = SplitConnectInfo(c.type, c.connectInfo);
    std::string bindToken;
    ole::ComPtr<gdo::ExtendedPropertySet> properties;
    // Outside an edit, the bind token stays empty and no property set is read, so the mark below
    // is skipped.
    if (EditTransactionRunning()) {
        properties = DatabasePropertySet(connection);
        bindToken = ReadBindToken(*properties);
    }
    Call(FZeitbezug->SetConnection(ole::Bstr(info.user).get(), ole::Bstr(info.password).get(),
                                   ole::Bstr(info.host).get(), ole::Bstr(info.schema).get(),
                                   ole::Bstr(info.database).get(), ole::Bstr(bindToken).get()));
    WaitForCallback(app, *FCallback, [&] { return FZeitbezug->StartDialog(); });
    // Changed data is marked uncommitted only with transaction editing on and a property set read
    // above.
    if (OrvadaSettings().cOV_TRANSACTIONEDIT && properties) {
        LONG state = 0;
        Call(FCallback->GetState(&state));
        if (state == orvadaapi::kCallbackChangedData) MarkUncommited(*properties);
    }
}

void TOV_Zeitbezug::TerminateCommand() {
    FZeitbezug.Reset();
    FCallback.Reset();
}

} // namespace qz
