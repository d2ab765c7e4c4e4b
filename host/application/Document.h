/*
 * Declares the document object, which owns its four collections as reference-counted COM objects
 * for its whole life. Host code reaches them through the reference accessors, while callers of the
 * COM interface get the same objects from the property getters.
 */
#pragma once
// The host's document: its connections, coordinate-system manager, query folders and the
// select set.
#include "host/application/QueryFolders.h"
#include "host/application/SelectSet.h"
#include "host/connections/Connection.h"

namespace qz::host {

class TGMDocument final : public ole::ComObject<TGMDocument, gmapi::DGMDocument, ISupportErrorInfo> {
public:
    explicit TGMDocument(std::shared_ptr<HostJournal> journal);

    // A new connection, opened through its data server unless `status` is 0.
    ole::ComPtr<TGMConnection> AddConnection(ConnectionSettings settings, LONG status);
    // These dereference members that are set at construction and never reassigned by this class.
    TGMConnections& Connections() { return *connections_; }
    TQueryFolders& QueryFolders() { return *folders_; }
    const ole::ComPtr<TSelectSet>& SelectSet() const { return selectSet_; }
    TCoordSystemsMgr& CoordSystems() { return *coordSystems_; }

    HRESULT get_Connections(IDispatch** connections) override;
    HRESULT get_CoordSystemsMgr(IDispatch** manager) override;
    HRESULT get_QueryFolders(IDispatch** folders) override;
    HRESULT raw_Refresh() override;
    HRESULT get_SelectedObjects(IDispatch** selectSet) override;

private:
    std::shared_ptr<HostJournal> journal_;
    ole::ComPtr<TGMConnections> connections_ = ole::MakeComObject<TGMConnections>();
    ole::ComPtr<TCoordSystemsMgr> coordSystems_ = ole::MakeComObject<TCoordSystemsMgr>();
    ole::ComPtr<TQueryFolders> folders_ = ole::MakeComObject<TQueryFolders>();
    // Declared after journal_ so that, in the constructor's initializer list, it is built from the
    // journal already moved in; declared earlier, it would read journal_ before journal_ is
    // initialized.
    ole::ComPtr<TSelectSet> selectSet_;
};

} // namespace qz::host
