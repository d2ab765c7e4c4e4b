/*
 * Opens a data file through the GDO data server chosen by its extension. DataServerForFile maps
 * the extension to a registry entry through kFileEntries and reads that entry's DatabaseClass from
 * the registered data servers. OpenDataFile checks that the path is a regular file, registers the
 * host's Access data server when needed, creates the class by ProgID, calls OpenDatabase, and
 * prints what the database's errors hold as warnings. Failures surface as MainJobError, with text
 * taken from the error info or, failing that, from the HRESULT.
 */
#include "tools/gmhost/job/DataFileConnection.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/access/AccessDataServer.h"
#include "platform/gdo/GError.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/Variant.h"
#include "platform/registry/Registry.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/registry/RegistryLocation.h"
#include "tools/gmhost/registry/ServersCommand.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

constexpr const char* kGeoPackageEntry = "QZ GeoPackage";

// The file data servers the main job opens, by extension; anything else is taken for a
// GeoPackage, whose data server then says whether it is one.
struct FileEntry {
    const char* extension;
    const char* entry;
    const char* kind;
};
// The first entry doubles as the default: DataServerForFile starts from it, so an unknown
// extension or none goes to the GeoPackage server; mdb and accdb share one entry.
constexpr FileEntry kFileEntries[] = {
    {"gpkg", kGeoPackageEntry, "a GeoPackage"},
    {"mdb", "QZ Access", "an Access warehouse"},
    {"accdb", "QZ Access", "an Access warehouse"},
};

// The text after the last dot, lowercased; empty when there is no dot or the last dot lies in a
// folder name. For example, "Roads.GPKG" gives "gpkg", "/data/v1.2/roads" gives "" and "file."
// gives "".
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

// Registration is skipped only when the ProgID's CLSID key exists and names a different class. A
// missing key, a missing default value or the host's own CLSID all lead to
// RegisterAccessDataServer.
void InstallHostAccessDataServer() {
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    if (reg.OpenKeyReadOnly(std::string("\\") + host::kAccessProgId + "\\CLSID") && reg.ValueExists("") &&
        reg.ReadString("") != ole::GuidToString(host::CLSID_AccessGDatabase))
        return;
    host::RegisterAccessDataServer();
}

// Returns an empty list when the errors collection or its Count cannot be read; an item whose
// description fails is skipped, so the list can be shorter than Count.
std::vector<std::string> DatabaseWarnings(gdo::GDatabase& db) {
    std::vector<std::string> texts;
    ole::ComPtr<gdo::GErrors> errors;
    LONG count = 0;
    if (FAILED(db.get_GErrors(errors.out())) || !errors || FAILED(errors->get_Count(&count))) return texts;
    for (LONG i = 0; i < count; ++i) {
        ole::ComPtr<gdo::GError> error;
        ole::Bstr description;
        if (SUCCEEDED(errors->get_Item(ole::Variant::FromI4(i), error.out())) && error &&
            SUCCEEDED(error->get_Description(description.out())))
            texts.push_back(description.utf8());
    }
    return texts;
}

// The missing-library explanation wins whenever MissingLibraryText has one, because it says what
// to run rather than only what failed.
std::string CreateFailureText(const std::string& progId, HRESULT hr) {
    const std::string missing = MissingLibraryText(progId, hr);
    return missing.empty() ? GdoErrorText(hr) : missing;
}

// TakeErrorText consumes the pending error info; when there is none, or its description is empty,
// the HRESULT's own text is used.
std::string GdoErrorText(HRESULT hr) {
    ole::ErrorText text;
    if (ole::TakeErrorText(text) && !text.description.empty()) return text.description;
    return HResultText(hr);
}

// For example, "x.ACCDB" lowers to "accdb" and picks "QZ Access"; the registry listing with that
// key must carry a non-empty DatabaseClass, otherwise the call raises with the unregistered-server
// text.
FileDataServer DataServerForFile(const std::string& path) {
    const FileEntry* chosen = &kFileEntries[0];
    const std::string ext = LowerExtension(path);
    for (const FileEntry& e : kFileEntries)
        if (ext == e.extension) chosen = &e;
    for (const DataServerListing& server : ReadDataServers()) {
        if (server.key != chosen->entry) continue;
        for (const DataServerItem& item : server.items)
            if (item.name == "DatabaseClass" && !item.value.empty())
                return {chosen->entry, item.value, chosen->kind};
    }
    throw MainJobError(UnregisteredDataServerText(chosen->entry));
}

ole::ComPtr<gdo::GDatabase> OpenDataFile(const std::string& path, bool readOnly) {
    // The data server refuses a missing file too, but the host names the cause in its own words.
    struct stat st {};
    // stat follows symbolic links, so a link to a file passes; a folder fails the S_ISREG test
    // below.
    if (::stat(path.c_str(), &st) != 0)
        throw MainJobError("cannot open '" + ShownName(path) + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw MainJobError("cannot open '" + ShownName(path) + "': not a file");

    const FileDataServer server = DataServerForFile(path);
    InstallHostAccessDataServer();
    const std::string& progId = server.databaseClass;
    ole::ComPtr<gdo::GDatabase> database;
    // Cleared so that a failure of CreateObject or OpenDatabase is described by its own error
    // info, not by one an earlier call left.
    ClearErrorInfo();
    HRESULT hr = ole::CreateObject(progId, database);
    if (FAILED(hr))
        throw MainJobError("the data server " + progId +
                           " cannot be created: " + CreateFailureText(progId, hr));
    const ole::Variant missing = ole::Variant::Missing();
    // Only the read-only flag is given; the other optional arguments go as Missing, leaving them
    // to the data server.
    hr = database->raw_OpenDatabase(ole::Bstr(path).get(), missing, ole::Variant::FromBool(readOnly), missing,
                                    missing);
    if (FAILED(hr))
        throw MainJobError("'" + ShownName(path) + "' is not opened as " + server.kind + ": " +
                           ShownName(GdoErrorText(hr)));
    // Warnings are printed and the open still succeeds; only a failed HRESULT above stops it.
    for (const std::string& warning : DatabaseWarnings(*database))
        PrintError("warning: " + ShownName(warning)); // it names the file's classes
    return database;
}

} // namespace qz::gmhost
