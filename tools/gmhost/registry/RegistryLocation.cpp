#include "tools/gmhost/registry/RegistryLocation.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/ole/activation/Activation.h"
#include "platform/ole/types/OleTypes.h"
#include "platform/registry/Registry.h"

namespace qz::gmhost {

std::string RegistryLocationText() {
    const char* named = std::getenv("QZ_REGISTRY_DIR");
    return registry::RegistryDirectory() +
           (named && *named ? " (QZ_REGISTRY_DIR)" : " (the default; QZ_REGISTRY_DIR names another)");
}

void PrintRegistryLocation() {
    static bool printed = false; // `register` of the seven installed libraries names it once
    if (std::exchange(printed, true)) return;
    std::printf("registry: %s\n", RegistryLocationText().c_str());
}

std::string MissingLibraryText(const std::string& progId, HRESULT hr) {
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
    if (library.empty() || ::stat(library.c_str(), &st) == 0) return {};
    return "the library " + library + " registered for " + progId + " does not exist (registry " +
           RegistryLocationText() +
           "): run `gmhost register` to register the installed libraries anew, or `gmhost register "
           "<library>` for one elsewhere";
}

} // namespace qz::gmhost
