/*
 * Builds the texts that tell a user which registry folder was read, and what to run when the data
 * server or a registered library is missing. Folders are made absolute, so the text reads the same
 * from any working folder. MissingLibraryText follows a ProgID to its CLSID's InprocServer32 path
 * and speaks only when that file is absent.
 */
#include "tools/gmhost/registry/RegistryLocation.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/ole/activation/Activation.h"
#include "platform/ole/types/OleTypes.h"
#include "platform/registry/Registry.h"
#include "tools/gmhost/registry/LibraryFolders.h"

namespace qz::gmhost {

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec) return folder;
    std::string text = absolute.lexically_normal().string();
    // Drops a trailing '/' but keeps the root: "/a/b/" becomes "/a/b", while "/" stays "/".
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string RegistryLocationText() {
    const char* named = std::getenv("QZ_REGISTRY_DIR");
    // An empty QZ_REGISTRY_DIR counts as unset here.
    return AbsoluteFolder(registry::RegistryDirectory()) +
           (named && *named ? " (QZ_REGISTRY_DIR)" : " (the default; QZ_REGISTRY_DIR names another)");
}

std::string UnregisteredDataServerText(const std::string& entry) {
    return "no data server \"" + entry + "\" is registered in the registry " + RegistryLocationText() + ": " +
           RegisterDataServerAdvice();
}

void PrintRegistryLocation() {
    static bool printed = false; // `register` of the seven installed libraries names it once
    // exchange returns the old flag, false only on the first call, so later calls print nothing.
    if (std::exchange(printed, true)) return;
    std::printf("registry: %s\n", RegistryLocationText().c_str());
}

std::string MissingLibraryText(const std::string& progId, HRESULT hr) {
    // Only a missing library gets this text; any other HRESULT returns empty.
    if (hr != CO_E_DLLNOTFOUND) return {};
    CLSID clsid{};
    if (FAILED(ole::ClsidFromProgId(progId, clsid))) return {};
    std::string library;
    try {
        registry::TRegistry reg(registry::HKey::ClassesRoot);
        if (!reg.OpenKeyReadOnly("\\CLSID\\" + ole::GuidToString(clsid) + "\\InprocServer32") ||
            reg.ReadValue("", library) != registry::ValueType::String)
            return {};
    } catch (const std::exception&) {
        return {};
    }
    struct stat st {};
    // If stat succeeds the file exists, so the failure had another cause; an empty path also gives
    // no text.
    if (library.empty() || ::stat(library.c_str(), &st) == 0) return {};
    return "the library " + library + " registered for " + progId + " does not exist (registry " +
           RegistryLocationText() +
           "): run `gmhost register` to register the installed libraries anew, or `gmhost register "
           "<library>` for one elsewhere";
}

} // namespace qz::gmhost
