#pragma once
// The host's classes that the libraries create: by the application's CreateService with a
// ProgID, or by plain COM creation (CoCreateInstance with the CLSID, or the ProgID through
// the registry). Every class is registered with the process's class table (nothing loads a
// library for it); its ProgID is written below HKEY_CLASSES_ROOT (<ProgID>\CLSID and
// CLSID\{...}\ProgID, no InprocServer32), as the host's setup does on Windows, so that the
// registry resolves it while the host runs.
#include "host/common/HostJournal.h"
#include "platform/ole/types/ComPtr.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::host {

struct HostClass {
    std::string progId;
    CLSID clsid;
    // A new object; objects that report what they do (the geometry edit service) report to
    // the journal when one is given.
    std::function<ole::ComPtr<IDispatch>(const std::shared_ptr<HostJournal>& journal)> create;
};

// The classes by ProgID, "GeoMedia.*" and "GMService.*", in a fixed order.
const std::vector<HostClass>& HostClassTable();

// A new object of the class with that ProgID (letter case ignored), or null.
ole::ComPtr<IDispatch> CreateHostObject(std::string_view progId, const std::shared_ptr<HostJournal>& journal);

// Registers CoCoordSystem, the tile component QT and the classes above with the process, and
// makes the host's type libraries known to it (platform/gmapi/HostTypeLibraries.h); later
// calls do nothing. Classes stay registered until the process ends.
void RegisterHostClasses();

// Writes the classes' ProgIDs into the current registry where they are missing, so that
// plain COM creation by ProgID finds them (the host does it when it starts).
void WriteHostProgIds();

} // namespace qz::host
