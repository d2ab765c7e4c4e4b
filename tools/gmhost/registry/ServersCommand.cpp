/*
 * Lists the GeoMedia data servers registered under HKEY_LOCAL_MACHINE\SOFTWARE\GDO, read three
 * levels deep (server key, version, item), and flattens each item's values into name/value pairs
 * for each server version; RunServers prints them as aligned blocks, or fails with advice when
 * none is found. One TRegistry object serves the whole walk: each loop takes its range from
 * GetKeyNames() once, then opens child keys by their full path and reopens the parent afterwards.
 */
#include "tools/gmhost/registry/ServersCommand.h"

#include "platform/registry/Registry.h"
#include "tools/gmhost/registry/LibraryFolders.h"
#include "tools/gmhost/registry/RegistryLocation.h"

#include <algorithm>
#include <cstdio>

namespace qz::gmhost {

namespace {

constexpr const char* kGdoKey = "\\SOFTWARE\\GDO";

// Strings come back as stored and DWords as decimal; any other registry type is shown as
// "(binary)" without being read.
std::string ValueText(registry::TRegistry& reg, const std::string& name) {
    switch (reg.GetDataType(name)) {
    case registry::ValueType::String:
    case registry::ValueType::ExpandString: return reg.ReadString(name);
    case registry::ValueType::DWord: return std::to_string(reg.ReadInteger(name));
    default: return "(binary)";
    }
}

} // namespace

std::vector<DataServerListing> ReadDataServers() {
    registry::TRegistry reg(registry::HKey::LocalMachine);
    std::vector<DataServerListing> servers;
    if (!reg.OpenKeyReadOnly(kGdoKey)) return servers;
    for (const std::string& key : reg.GetKeyNames()) {
        // Each key is opened by its full path from SOFTWARE\GDO, so the position the inner loops
        // leave behind does not change which key is opened here.
        const std::string serverPath = std::string(kGdoKey) + "\\" + key;
        if (!reg.OpenKeyReadOnly(serverPath)) continue;
        for (const std::string& version : reg.GetKeyNames()) {
            // A version whose key fails to open is skipped and produces no listing.
            DataServerListing listing{key, version, {}};
            const std::string versionPath = serverPath + "\\" + version;
            if (!reg.OpenKeyReadOnly(versionPath)) continue;
            for (const std::string& item : reg.GetKeyNames()) {
                if (!reg.OpenKeyReadOnly(versionPath + "\\" + item)) continue;
                // The unnamed default value of an item key is listed under the item's name alone,
                // and a named value as item\value, e.g.
                // NativeControls\ConnectionPropertiesControlProgID.
                for (const std::string& value : reg.GetValueNames())
                    listing.items.push_back(
                        {value.empty() ? item : item + "\\" + value, ValueText(reg, value)});
                reg.OpenKeyReadOnly(versionPath);
            }
            servers.push_back(std::move(listing));
            reg.OpenKeyReadOnly(serverPath);
        }
    }
    return servers;
}

int RunServers() {
    const std::vector<DataServerListing> servers = ReadDataServers();
    // An empty result (no GDO key, or no openable version) is the failure case: exit code 1, with
    // the registry's location and the advice for registering a server.
    if (servers.empty()) {
        std::fprintf(
            stderr,
            "gmhost: no data server registered (HKEY_LOCAL_MACHINE\\SOFTWARE\\GDO of the registry %s "
            "holds none): %s\n",
            RegistryLocationText().c_str(), RegisterDataServerAdvice().c_str());
        return 1;
    }
    PrintRegistryLocation();
    for (const DataServerListing& server : servers) {
        std::printf("%s %s\n", server.key.c_str(), server.version.c_str());
        std::size_t width = 0;
        // Names are padded to the longest in the block: with "DatabaseClass" (13) and "Name" (4),
        // both take 13 columns.
        for (const DataServerItem& item : server.items) width = std::max(width, item.name.size());
        for (const DataServerItem& item : server.items)
            std::printf("  %-*s  %s\n", static_cast<int>(width), item.name.c_str(), item.value.c_str());
    }
    return 0;
}

} // namespace qz::gmhost
