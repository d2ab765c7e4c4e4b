#pragma once
// The data server's own behaviour switches, kept per user under
// HKEY_CURRENT_USER\SOFTWARE\Brendholt\QZGDO and read again by every database of the SQL
// Server, GeoPackage and Oracle kinds when it is made.
#include <string>

namespace qz {

struct TServerSettings {
    bool DoDummyCS = true;       // serve the metadata tables from the temporary metadata database
    bool DoWorldFile = true;     // write a world file beside a stored raster image
    bool DoExportOstrel = false; // link a stored raster image into the Ostrel export folder
    bool Debug = false;          // log the statements of the database's connections
    std::string EPSGFolder;      // folder of the EPSG coordinate-system files, with trailing "/"
};

// The one process-wide instance.
TServerSettings& ServerSettings();

// Reads the key (made when missing). A missing switch is written back with its default
// text; EPSGFolder is only read and, when missing, is this library's folder + "EPSG/".
// A value that is not a string fails with the registry's error.
void ReadServerSettings();

} // namespace qz
