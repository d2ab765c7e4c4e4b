/*
 * Walks HKEY_CLASSES_ROOT for every registration that names one library path: the TypeLib tree
 * (libid, version, locale, win32) and the default value of each CLSID's InprocServer32. Each
 * lookup opens its own read-only TRegistry, so a missing key reads as empty rather than failing.
 * Matches are exact string comparisons, so the caller must pass the path in the form the registry
 * holds; `list` passes AbsolutePath. PrintLibraryRegistration then writes the result as `list`
 * shows it.
 */
#include "tools/gmhost/registry/RegistryListing.h"

#include <cstdio>

#include "platform/registry/Registry.h"

namespace qz::gmhost {
namespace {

using registry::HKey;
using registry::TRegistry;

// A value below HKEY_CLASSES_ROOT, empty when the key or value is missing or no string.
// Type and text come from one read: another process may register or unregister meanwhile.
std::string ReadText(const std::string& key, const std::string& name = {}) {
    TRegistry reg(HKey::ClassesRoot);
    std::string text;
    // A value of another type, a number for instance, reads as empty just like a missing one.
    if (!reg.OpenKeyReadOnly("\\" + key) || reg.ReadValue(name, text) != registry::ValueType::String)
        return {};
    return text;
}

std::vector<std::string> SubKeys(const std::string& key) {
    TRegistry reg(HKey::ClassesRoot);
    return reg.OpenKeyReadOnly("\\" + key) ? reg.GetKeyNames() : std::vector<std::string>{};
}

bool NamesLibrary(const std::string& key, const std::string& libraryPath) {
    return ReadText(key) == libraryPath;
}

} // namespace

LibraryRegistration ReadLibraryRegistration(const std::string& libraryPath) {
    LibraryRegistration out;
    for (const auto& libid : SubKeys("TypeLib")) {
        for (const auto& version : SubKeys("TypeLib\\" + libid)) {
            std::string versionKey = "TypeLib\\" + libid + "\\" + version;
            for (const auto& locale : SubKeys(versionKey)) {
                if (NamesLibrary(versionKey + "\\" + locale + "\\win32", libraryPath)) {
                    // The version key's default value holds the type library's help string.
                    out.typeLibraries.push_back({libid, version, ReadText(versionKey)});
                    // One locale naming the path is enough: the version is listed once even when
                    // several locales name the library.
                    break;
                }
            }
        }
    }
    for (const auto& clsid : SubKeys("CLSID")) {
        std::string key = "CLSID\\" + clsid;
        // A class whose server is another library, or that has no InprocServer32, is skipped.
        if (!NamesLibrary(key + "\\InprocServer32", libraryPath)) continue;
        RegisteredClass c;
        c.clsid = clsid;
        c.description = ReadText(key);
        c.progId = ReadText(key + "\\ProgID");
        c.threadingModel = ReadText(key + "\\InprocServer32", "ThreadingModel");
        // False when another class has since registered the same ProgID. For example, ProgID X
        // registered by A and later by B leaves A listed with "(ProgID now names another class)".
        c.progIdPointsBack = !c.progId.empty() && ReadText(c.progId + "\\CLSID") == clsid;
        out.classes.push_back(std::move(c));
    }
    return out;
}

void PrintLibraryRegistration(const std::string& libraryPath, const LibraryRegistration& registration) {
    std::printf("%s\n", libraryPath.c_str());
    if (registration.typeLibraries.empty() && registration.classes.empty()) {
        std::printf("  nothing registered\n");
        return;
    }
    for (const auto& t : registration.typeLibraries)
        std::printf("  type library %s %s \"%s\"\n", t.libid.c_str(), t.version.c_str(),
                    t.helpString.c_str());
    for (const auto& c : registration.classes) {
        // The ThreadingModel label appears only with a value; the ProgID warning is left out when
        // there is no ProgID to check.
        std::printf("  class %s %s \"%s\"%s%s%s\n", c.clsid.c_str(),
                    c.progId.empty() ? "(no ProgID)" : c.progId.c_str(), c.description.c_str(),
                    c.threadingModel.empty() ? "" : " ThreadingModel=", c.threadingModel.c_str(),
                    c.progId.empty() || c.progIdPointsBack ? "" : " (ProgID now names another class)");
    }
}

} // namespace qz::gmhost
