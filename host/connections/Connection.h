#pragma once
// The host's connections: a name, the data server's ProgID (the connection's type), the
// location and connect string handed to the data server's OpenDatabase, a status and a mode.
// Connect opens the database as the host does: the type's ProgID through the registry to a
// GDatabase, then OpenDatabase(location, , read-only unless the mode is 1, , connect).
#include "host/common/ComOut.h"
#include "host/common/HostJournal.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gmapi/Connection.h"
#include "platform/gmapi/Document.h"
#include "platform/ole/objects/ComObject.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::host {

// A coordinate-system manager: the document's, and one per connection.
class TCoordSystemsMgr final
    : public ole::ComObject<TCoordSystemsMgr, gmapi::DGMCoordSystemsMgr, ISupportErrorInfo> {
public:
    TCoordSystemsMgr();
    HRESULT get_Name(BSTR* value) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_CoordSystem(IDispatch** coordSystem) override;
    HRESULT putref_CoordSystem(IDispatch* coordSystem) override;
    HRESULT get_CSSType(SHORT* value) override;
    HRESULT put_CSSType(SHORT value) override;

private:
    std::string name_;
    ole::ComPtr<IDispatch> coordSystem_;
    SHORT cssType_ = 0;
};

struct ConnectionSettings {
    std::string name;
    std::string type; // the data server's ProgID
    std::string location;
    std::string connectInfo; // may hold a password: never shown
    LONG mode = gmapi::kConnectionReadWrite;
    std::string description;
};

class TGMConnection final : public ole::ComObject<TGMConnection, gmapi::DGMConnection, ISupportErrorInfo> {
public:
    TGMConnection(std::shared_ptr<HostJournal> journal, ConnectionSettings settings);

    const std::string& Name() const { return settings_.name; }
    const std::string& Type() const { return settings_.type; }
    LONG Status() const { return status_; }
    // Opens the database (as Connect does, without a journal line) and keeps `status`
    // (1 for an ordinary open connection; the host keeps other values it is given).
    void Open(LONG status);
    ole::ComPtr<gdo::GDatabase> Database() const { return database_; }

    HRESULT get_ConnectionName(BSTR* value) override;
    HRESULT put_ConnectionName(BSTR value) override;
    HRESULT get_Type(BSTR* value) override;
    HRESULT put_Type(BSTR value) override;
    HRESULT get_Location(BSTR* value) override;
    HRESULT put_Location(BSTR value) override;
    HRESULT get_ConnectInfo(BSTR* value) override;
    HRESULT put_ConnectInfo(BSTR value) override;
    HRESULT get_Status(LONG* value) override;
    HRESULT put_Status(LONG value) override;
    HRESULT get_Database(IDispatch** database) override;
    HRESULT get_Mode(LONG* value) override;
    HRESULT put_Mode(LONG value) override;
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved22() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT get_CoordSystemsMgr(IDispatch** manager) override;
    HRESULT Reserved25() override { return E_NOTIMPL; }
    HRESULT Reserved26() override { return E_NOTIMPL; }
    HRESULT Reserved27() override { return E_NOTIMPL; }
    HRESULT Reserved28() override { return E_NOTIMPL; }
    HRESULT Reserved29() override { return E_NOTIMPL; }
    HRESULT Reserved30() override { return E_NOTIMPL; }
    HRESULT Reserved31() override { return E_NOTIMPL; }
    HRESULT raw_Connect() override;
    HRESULT raw_Disconnect() override;
    HRESULT raw_Refresh(VARIANT_BOOL full) override;
    HRESULT raw_CreateOriginatingPipe(IDispatch** pipe) override;
    HRESULT raw_ReloadMetadata() override;
    HRESULT Reserved37() override { return E_NOTIMPL; }
    HRESULT Reserved38() override { return E_NOTIMPL; }
    HRESULT Reserved39() override { return E_NOTIMPL; }
    HRESULT Reserved40() override { return E_NOTIMPL; }
    HRESULT Reserved41() override { return E_NOTIMPL; }
    HRESULT Reserved42() override { return E_NOTIMPL; }
    HRESULT get_Description(BSTR* value) override;
    HRESULT put_Description(BSTR value) override;

private:
    template <class F> HRESULT Call(F&& body);
    void OpenDatabase();
    void Note(const std::string& what);

    std::shared_ptr<HostJournal> journal_;
    ConnectionSettings settings_;
    LONG status_ = gmapi::kConnectionClosed;
    ole::ComPtr<gdo::GDatabase> database_;
    ole::ComPtr<TCoordSystemsMgr> coordSystems_ = ole::MakeComObject<TCoordSystemsMgr>();
};

// The document's connections, by position (from 1) or by name.
class TGMConnections final : public ole::ComObject<TGMConnections, gmapi::DGMConnections, ISupportErrorInfo> {
public:
    void Append(ole::ComPtr<TGMConnection> connection) { items_.push_back(std::move(connection)); }
    const std::vector<ole::ComPtr<TGMConnection>>& Items() const { return items_; }
    TGMConnection* Find(std::string_view name) const;

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(VARIANT index, IDispatch** connection) override;

private:
    std::vector<ole::ComPtr<TGMConnection>> items_;
};

} // namespace qz::host
