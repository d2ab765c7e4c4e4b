/*
 * Opens a GeoPackage file as a GDO database. OpenGeoPackage first checks that the path names a
 * regular file. It then takes the data server's ProgID from the DatabaseClass item of the
 * registered "QZ GeoPackage" data server, creates that object and calls OpenDatabase on it. Each
 * failure becomes a MainJobError whose message carries either the system error or the text
 * GdoErrorText takes from the thread's error info.
 */
#include "tools/gmhost/GeoPackageConnection.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/ole/Activation.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/ole/Variant.h"
#include "tools/gmhost/HostError.h"
#include "tools/gmhost/ServersCommand.h"

namespace qz::gmhost {

namespace {
constexpr const char* kGeoPackageEntry = "QZ GeoPackage";
} // namespace

std::string GdoErrorText(HRESULT hr) {
    ole::ErrorText text;
    // Uses the error info the failed call left; when there is none, or its description is empty,
    // the HRESULT is given in hex instead, e.g. "0x80040154".
    if (ole::TakeErrorText(text) && !text.description.empty()) return text.description;
    return HResultText(hr);
}

std::string GeoPackageDatabaseClass() {
    for (const DataServerListing& server : ReadDataServers()) {
        // Listings with other keys are skipped, and an empty DatabaseClass value counts as absent,
        // so the first non-empty one found is returned.
        if (server.key != kGeoPackageEntry) continue;
        for (const DataServerItem& item : server.items)
            if (item.name == "DatabaseClass" && !item.value.empty()) return item.value;
    }
    throw MainJobError(std::string("no data server \"") + kGeoPackageEntry +
                       "\" is registered (register QZGDO.so with gmhost register)");
}

ole::ComPtr<gdo::GDatabase> OpenGeoPackage(const std::string& path, bool readOnly) {
    // The data server refuses a missing file too, but the host names the cause in its own words.
    struct stat st {};
    // Checked here so that a missing path reports the system's reason (errno) rather than a data
    // server error.
    if (::stat(path.c_str(), &st) != 0)
        throw MainJobError("cannot open '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw MainJobError("cannot open '" + path + "': not a file");

    const std::string progId = GeoPackageDatabaseClass();
    ole::ComPtr<gdo::GDatabase> database;
    // Cleared first so that GdoErrorText cannot pick up error info left by some earlier call.
    ClearErrorInfo();
    HRESULT hr = ole::CreateObject(progId, database);
    if (FAILED(hr))
        throw MainJobError("the data server " + progId + " cannot be created: " + GdoErrorText(hr));
    // Only the path and the read-only flag are given; the other three OpenDatabase parameters are
    // passed as missing optional arguments.
    const ole::Variant missing = ole::Variant::Missing();
    hr = database->raw_OpenDatabase(ole::Bstr(path).get(), missing, ole::Variant::FromBool(readOnly), missing,
                                    missing);
    if (FAILED(hr)) throw MainJobError("'" + path + "' is not opened as a GeoPackage: " + GdoErrorText(hr));
    return database;
}

} // namespace qz::gmhost
