#pragma once
// What the commands of the outside temporal application share besides creating its components
// (OrvadaKomponente): a connection's type, connect info and name, its database's extended
// properties, the transaction's bind token and the mark of uncommitted changes.
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gmapi/Application.h"
#include "platform/gmapi/Connection.h"
#include "platform/ole/types/ComPtr.h"

#include <string>
#include <vector>

namespace qz {

// The document's connection of that name; one it no longer holds is an error naming it.
ole::ComPtr<gmapi::DGMConnection> NeedConnection(gmapi::DGMApplication* app, const std::string& name);

struct TVerbindungsText {
    std::string name, type, connectInfo;
};
TVerbindungsText VerbindungsText(gmapi::DGMConnection& connection);

// The document's connected data-server connections (status not 0), in document order; none
// without a document.
std::vector<ole::ComPtr<gmapi::DGMConnection>> ConnectedDataServerConnections(gmapi::DGMApplication& app);

// The database's "ExtendedPropertySet" extension.
ole::ComPtr<gdo::ExtendedPropertySet> DatabasePropertySet(gmapi::DGMConnection& connection);
// Its "BindToken" as text.
std::string ReadBindToken(gdo::ExtendedPropertySet& properties);
// Writes "Uncommited" True.
void MarkUncommited(gdo::ExtendedPropertySet& properties);

} // namespace qz
