#pragma once
// A data file opened as the host opens a connection: the registry entry is the file data
// server whose DefaultExtension is the file's ("QZ GeoPackage" when none is), its
// DatabaseClass is the ProgID, the class comes from the library the registry names, and the
// file is opened through GDO's OpenDatabase.
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdo/GDatabase.h"
#include "platform/ole/types/ComPtr.h"

namespace qz::gmhost {

// A failure of the main job, told to the user as it stands; exit code 1.
class MainJobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The registry entry that serves a file and the ProgID it names.
struct FileDataServer {
    std::string entry;         // e.g. "QZ GeoPackage"
    std::string databaseClass; // e.g. "QZGDO.GeoPackage"
    std::string kind;          // how errors name the file, e.g. "a GeoPackage"
};

// The host's own Access data server ("Access.GDatabase"), as the host's setup installs it,
// unless a data server is registered under that ProgID already (a test's stand-in keeps the
// name). Data servers serve their metadata from a temporary file they open through it.
void InstallHostAccessDataServer();

// The entry for the file's extension; raises when that entry is not registered.
FileDataServer DataServerForFile(const std::string& path);

// The database over the file. A file that does not exist, or that the data server does not
// accept (no SQLite database, no catalogue) raises MainJobError before anything is written.
// What the data server's errors hold after the open (its warnings) goes to standard error.
ole::ComPtr<gdo::GDatabase> OpenDataFile(const std::string& path, bool readOnly);

// The descriptions the database's errors hold: after OpenDatabase its warnings (a class it
// does not serve and why, a coordinate system it cannot read), each naming what it concerns.
std::vector<std::string> DatabaseWarnings(gdo::GDatabase& db);

// The description the last failed GDO call left, else the HRESULT's name.
std::string GdoErrorText(HRESULT hr);

// Why creating the class `progId` failed with `hr`: the registered library that no longer
// exists and what to run (MissingLibraryText), else as GdoErrorText.
std::string CreateFailureText(const std::string& progId, HRESULT hr);

} // namespace qz::gmhost
