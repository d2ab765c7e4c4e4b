#pragma once
// The six GeoMedia data-server entries under HKEY_LOCAL_MACHINE\SOFTWARE\GDO that name the
// data server's database classes: written when the library is registered, removed when it
// is unregistered.
#include <string>
#include <utility>
#include <vector>

namespace qz {

struct DataServerEntry {
    const char* key; // "QZ SQLServer"
    // Items in their order; each is a sub-key of "<key>\1.0" whose default value holds the text.
    std::vector<std::pair<const char*, const char*>> items;
    // Named values of the sub-key NativeControls; none when the entry has no page.
    std::vector<std::pair<const char*, const char*>> nativeControls;
};

// In the order they are written.
const std::vector<DataServerEntry>& DataServerEntries();

// Writes every entry; an item whose key cannot be opened is skipped and the others are
// still written. Throws afterwards, naming what was not written.
void RegisterDataServers();
// Deletes every entry that exists (a missing one is no failure), and the GDO key itself
// when nothing else is left in it.
void UnregisterDataServers();

} // namespace qz
