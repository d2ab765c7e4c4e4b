#pragma once
// The host's connection dialog: for a data-server entry of the registry (HKEY_LOCAL_MACHINE
// \SOFTWARE\GDO\<entry>\1.0) it creates the entry's connection page by its ProgID, lets the
// user fill it in, and asks it for the connection's connect string and location, calling the
// page by dispatch id as the host does. An entry without a page whose NameIsFile is "1" names
// a file instead. The result makes a host connection of the entry's DatabaseClass.
#include "host/connections/Connection.h"
#include "platform/vcl/forms/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace qz::host {

struct DataServerEntry {
    std::string key;           // "QZ SQLServer"
    std::string databaseClass; // the data server's ProgID
    bool nameIsFile = false;
    std::string connectionControl; // ProgID of the connection page; empty for none
    std::string queryControl;      // ProgID of the native-query page; empty for none
};

// The entry as the registry holds it; throws when there is no such entry.
DataServerEntry ReadDataServerEntry(const std::string& key);

// Acts as the user on the shown page, found by its window handle.
using PageUser = std::function<void(vcl::HWND page)>;

struct ConnectionDialogResult {
    bool valid = false;
    std::string type; // the entry's DatabaseClass
    std::string location;
    std::string connectInfo; // may hold a password: never shown
};

class ConnectionDialog {
public:
    explicit ConnectionDialog(DataServerEntry entry) : entry_(std::move(entry)) {}

    // Runs the dialog: a new connection (the page's defaults), or the one `edited` holds
    // (its ConnectInfo and Location put). For an entry without a page that names a file,
    // `file` is the location. valid is false when the page stays invalid.
    ConnectionDialogResult Run(const PageUser& user, const ConnectionSettings* edited = nullptr,
                               const std::string& file = {});
    // The dispatch ids of the events the page fired at the host's sink, in order.
    const std::vector<DISPID>& Events() const { return events_; }

private:
    DataServerEntry entry_;
    std::vector<DISPID> events_;
};

// The settings of a host connection made from a valid dialog result.
ConnectionSettings ConnectionFromDialog(const ConnectionDialogResult& result, std::string name);

} // namespace qz::host
