#pragma once
// A GeoPackage file opened as the host opens a connection: the data server's ProgID is
// the DatabaseClass of the "QZ GeoPackage" entry in the registry, the class comes from the
// library the registry names, and the file is opened through GDO's OpenDatabase.
#include <stdexcept>
#include <string>

#include "platform/gdo/GDatabase.h"
#include "platform/ole/ComPtr.h"

namespace qz::gmhost {

// A failure of the main job, told to the user as it stands; exit code 1.
class MainJobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The DatabaseClass of the registry's "QZ GeoPackage" entry; raises when none is registered.
std::string GeoPackageDatabaseClass();

// The database over the file. A file that does not exist, is no SQLite database or has no
// GeoPackage catalogue raises MainJobError before any data server writes to it.
ole::ComPtr<gdo::GDatabase> OpenGeoPackage(const std::string& path, bool readOnly);

// The description the last failed GDO call left, else the HRESULT's name.
std::string GdoErrorText(HRESULT hr);

} // namespace qz::gmhost
