/*
 * Builds the document's owned collections and exposes them as COM properties, each getter handing
 * out the object it holds under one error source name. AddConnection is the host-side way to add a
 * named connection, optionally opened first.
 */
#include "host/application/Document.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.Document";
} // namespace

TGMDocument::TGMDocument(std::shared_ptr<HostJournal> journal)
    : journal_(std::move(journal)), selectSet_(ole::MakeComObject<TSelectSet>(journal_)) {}

ole::ComPtr<TGMConnection> TGMDocument::AddConnection(ConnectionSettings settings, LONG status) {
    // A duplicate name throws before any connection object is made, so nothing gets opened for it.
    if (connections_->Find(settings.name)) throw Exception("a connection named " + settings.name + " exists");
    auto connection = ole::MakeComObject<TGMConnection>(journal_, std::move(settings));
    // Any status other than kConnectionClosed opens the connection before it joins the collection;
    // if Open throws, the connection is never appended.
    if (status != gmapi::kConnectionClosed) connection->Open(status);
    connections_->Append(connection);
    return connection;
}

HRESULT TGMDocument::get_Connections(IDispatch** connections) {
    return HostCall(kSource, [&] { HandOut(connections_, connections); });
}
HRESULT TGMDocument::get_CoordSystemsMgr(IDispatch** manager) {
    return HostCall(kSource, [&] { HandOut(coordSystems_, manager); });
}
HRESULT TGMDocument::get_QueryFolders(IDispatch** folders) {
    return HostCall(kSource, [&] { HandOut(folders_, folders); });
}
HRESULT TGMDocument::raw_Refresh() {
    return HostCall(kSource, [&] {
        // Refresh only writes a journal entry, and only when a journal exists.
        if (journal_) journal_->Add("document refresh (29)");
    });
}
HRESULT TGMDocument::get_SelectedObjects(IDispatch** selectSet) {
    return HostCall(kSource, [&] { HandOut(selectSet_, selectSet); });
}

} // namespace qz::host
