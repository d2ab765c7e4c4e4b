/*
 * Implements the connection objects. `TGMConnection` keeps its settings, creates the data server
 * named by the type and opens it at the location. Connect, disconnect, refresh and reload-metadata
 * write journal lines prefixed with the connection's name. Every COM member runs inside
 * `HostCall`, so a thrown exception becomes `E_FAIL` with its message. `TGMConnections` finds a
 * connection by name or by 1-based index, and `TCoordSystemsMgr` simply stores a name, a
 * coordinate system and a CSS type.
 */
#include "host/connections/Connection.h"

#include "host/connections/Pipes.h"
#include "host/geometry/CoordSystem.h"
#include "platform/ole/activation/Activation.h"

namespace qz::host {

namespace {
constexpr const char* kSource = "GeoMedia.Connection";
} // namespace

// A new manager starts with its own fresh `TCoordSystem`, held as `IDispatch` through its
// `ICoordSystem` interface.
TCoordSystemsMgr::TCoordSystemsMgr()
    : coordSystem_(static_cast<gmapi::ICoordSystem*>(ole::MakeComObject<TCoordSystem>().get())) {}

HRESULT TCoordSystemsMgr::get_Name(BSTR* value) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { HandOutText(name_, value); });
}
HRESULT TCoordSystemsMgr::put_Name(BSTR value) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { name_ = ole::Utf8FromBstr(value); });
}
HRESULT TCoordSystemsMgr::get_CoordSystem(IDispatch** coordSystem) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { HandOut(coordSystem_, coordSystem); });
}
HRESULT TCoordSystemsMgr::putref_CoordSystem(IDispatch* coordSystem) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { coordSystem_ = ole::ComPtr<IDispatch>(coordSystem); });
}
HRESULT TCoordSystemsMgr::get_CSSType(SHORT* value) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { HandOutValue(cssType_, value); });
}
HRESULT TCoordSystemsMgr::put_CSSType(SHORT value) {
    return HostCall("GeoMedia.CoordSystemsMgr", [&] { cssType_ = value; });
}

TGMConnection::TGMConnection(std::shared_ptr<HostJournal> journal, ConnectionSettings settings)
    : journal_(std::move(journal)), settings_(std::move(settings)) {}

// Tags every connection member's failure with the "GeoMedia.Connection" source.
template <class F> HRESULT TGMConnection::Call(F&& body) {
    return HostCall(kSource, std::forward<F>(body));
}

// Without a journal nothing is recorded.
void TGMConnection::Note(const std::string& what) {
    if (journal_) journal_->Add("connection " + settings_.name + ": " + what);
}

void TGMConnection::OpenDatabase() {
    ole::ComPtr<gdo::GDatabase> database;
    // The type text names the class to create, and a creation failure reports the hex `HRESULT`.
    HRESULT hr = ole::CreateObject(settings_.type, database);
    if (FAILED(hr))
        throw Exception("the data server \"" + settings_.type + "\" of connection " + settings_.name +
                        " cannot be created (" + HResultHex(hr) + ")");
    const ole::Variant missing = ole::Variant::Missing();
    // Only the read-write mode opens the database writable; any other mode value opens it
    // read-only.
    const ole::Variant readOnly = ole::Variant::FromBool(settings_.mode != gmapi::kConnectionReadWrite);
    const ole::Variant connect = ole::Variant::FromString(settings_.connectInfo);
    // The two optional arguments not used here are passed as Missing.
    hr = database->raw_OpenDatabase(ole::Bstr(settings_.location).get(), missing, readOnly, missing, connect);
    if (FAILED(hr)) {
        ole::ErrorText text;
        // The error text the server left is preferred; when its description is empty, the hex code
        // is reported instead.
        ole::TakeErrorText(text);
        throw Exception("connection " + settings_.name +
                        " does not open: " + (text.description.empty() ? HResultHex(hr) : text.description));
    }
    // `database_` is set only after a successful open, so a failure leaves the previous state in
    // place.
    database_ = std::move(database);
}

// The status is set only after the open succeeds. `Open` writes no journal line, unlike
// `raw_Connect`.
void TGMConnection::Open(LONG status) {
    OpenDatabase();
    status_ = status;
}

HRESULT TGMConnection::get_ConnectionName(BSTR* value) {
    return Call([&] { HandOutText(settings_.name, value); });
}
HRESULT TGMConnection::put_ConnectionName(BSTR value) {
    return Call([&] { settings_.name = ole::Utf8FromBstr(value); });
}
HRESULT TGMConnection::get_Type(BSTR* value) {
    return Call([&] { HandOutText(settings_.type, value); });
}
HRESULT TGMConnection::put_Type(BSTR value) {
    return Call([&] { settings_.type = ole::Utf8FromBstr(value); });
}
HRESULT TGMConnection::get_Location(BSTR* value) {
    return Call([&] { HandOutText(settings_.location, value); });
}
HRESULT TGMConnection::put_Location(BSTR value) {
    return Call([&] { settings_.location = ole::Utf8FromBstr(value); });
}
HRESULT TGMConnection::get_ConnectInfo(BSTR* value) {
    return Call([&] { HandOutText(settings_.connectInfo, value); });
}
HRESULT TGMConnection::put_ConnectInfo(BSTR value) {
    return Call([&] { settings_.connectInfo = ole::Utf8FromBstr(value); });
}
HRESULT TGMConnection::get_Status(LONG* value) {
    return Call([&] { HandOutValue(status_, value); });
}
HRESULT TGMConnection::put_Status(LONG value) {
    return Call([&] { status_ = value; });
}
HRESULT TGMConnection::get_Database(IDispatch** database) {
    return Call([&] { HandOut(database_, database); });
}
HRESULT TGMConnection::get_Mode(LONG* value) {
    return Call([&] { HandOutValue(settings_.mode, value); });
}
HRESULT TGMConnection::put_Mode(LONG value) {
    return Call([&] { settings_.mode = value; });
}
HRESULT TGMConnection::get_CoordSystemsMgr(IDispatch** manager) {
    return Call([&] { HandOut(coordSystems_, manager); });
}

HRESULT TGMConnection::raw_Connect() {
    return Call([&] {
        try {
            // An existing database is reused, so connecting twice opens only once.
            if (!database_) OpenDatabase();
            status_ = gmapi::kConnectionOpen;
            Note("connect (32)");
        } catch (const std::exception& e) {
            // The failure is journaled before being rethrown, so the transcript shows it and
            // `HostCall` still returns `E_FAIL`.
            Note(std::string("connect (32) failed: ") + e.what());
            throw;
        }
    });
}

HRESULT TGMConnection::raw_Disconnect() {
    return Call([&] {
        // The result of the close is ignored.
        if (database_) database_->raw_Close(); // a failing close still leaves the connection closed
        // The connection always ends up closed, even when there was no database.
        database_.Reset();
        status_ = gmapi::kConnectionClosed;
        Note("disconnect (33)");
    });
}

// Refresh only records the call and does no database work.
HRESULT TGMConnection::raw_Refresh(VARIANT_BOOL full) {
    return Call([&] { Note(std::string("refresh (34, ") + (full ? "True" : "False") + ")"); });
}

HRESULT TGMConnection::raw_CreateOriginatingPipe(IDispatch** pipe) {
    return Call([&] {
        // Each call makes a new pipe, and the pipe holds this connection as `IDispatch`.
        auto p = ole::MakeComObject<TOriginatingPipe>(
            ole::ComPtr<IDispatch>(static_cast<gmapi::DGMConnection*>(this)));
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::OriginatingPipe*>(p.get())), pipe);
    });
}

// Reloading only checks that a database is open, and it journals the failure before throwing.
HRESULT TGMConnection::raw_ReloadMetadata() {
    return Call([&] {
        if (!database_) {
            Note("reload metadata (36) failed: not open");
            throw Exception("connection " + settings_.name + " is not open");
        }
        Note("reload metadata (36)");
    });
}

HRESULT TGMConnection::get_Description(BSTR* value) {
    return Call(
        [&] { HandOutText(settings_.description.empty() ? settings_.name : settings_.description, value); });
}
HRESULT TGMConnection::put_Description(BSTR value) {
    return Call([&] { settings_.description = ole::Utf8FromBstr(value); });
}

// Matches names exactly, including case, and returns the first match or null.
TGMConnection* TGMConnections::Find(std::string_view name) const {
    for (const auto& c : items_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

HRESULT TGMConnections::get_Count(LONG* count) {
    return HostCall("GeoMedia.Connections", [&] { HandOutValue(static_cast<LONG>(items_.size()), count); });
}

HRESULT TGMConnections::get_Item(VARIANT index, IDispatch** connection) {
    return HostCall("GeoMedia.Connections", [&] {
        // A ByRef Variant is unwrapped one level before its type is checked.
        const VARIANT& i = index.vt == (VT_VARIANT | VT_BYREF) && index.pvarVal ? *index.pvarVal : index;
        // A string index looks the connection up by name.
        if (i.vt == VT_BSTR) {
            TGMConnection* c = Find(ole::Utf8FromBstr(i.bstrVal));
            if (!c) throw Exception("no connection named " + ole::Utf8FromBstr(i.bstrVal));
            HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::DGMConnection*>(c)), connection);
            return;
        }
        // Any other index is read as 1-based through `ItemPosition`, so index 1 gives `items_[0]`.
        const auto& c = items_[ItemPosition(i, items_.size())];
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::DGMConnection*>(c.get())), connection);
    });
}

} // namespace qz::host
