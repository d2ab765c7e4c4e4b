#pragma once
// `gmhost servers`: the GeoMedia data-server entries in the registry, one block per server
// with each item of each version, as GeoMedia reads them to list its data servers.
#include <string>
#include <utility>
#include <vector>

namespace qz::gmhost {

struct DataServerItem {
    std::string name; // "DatabaseClass"; "NativeControls\ConnectionPropertiesControlProgID" for named values
    std::string value;
};

struct DataServerListing {
    std::string key;     // "QZ SQLServer"
    std::string version; // "1.0"
    std::vector<DataServerItem> items;
};

// Every entry under HKEY_LOCAL_MACHINE\SOFTWARE\GDO, in the registry's order.
std::vector<DataServerListing> ReadDataServers();

// Prints the entries; exit code 1 with a message when none is registered.
int RunServers();

} // namespace qz::gmhost
