/*
 * Writes and deletes the library's COM keys under HKEY_CLASSES_ROOT through one TRegistry per
 * call. RegisterServer writes the type library and its interfaces first, then each class in
 * registration order. UnregisterServer removes the classes first, then the interfaces and the type
 * library. In each stage the first registry exception becomes a ReportError result and ends the
 * call, leaving keys already written or removed as they are.
 */
#include "platform/comserver/SelfRegistration.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/comserver/ServerErrors.h"
#include "platform/registry/Registry.h"

namespace qz::comserver {
namespace {

using registry::ERegistryException;
using registry::HKey;
using registry::TRegistry;

using Values = std::initializer_list<std::pair<std::string_view, std::string>>;

// Opens (creates) a key below HKEY_CLASSES_ROOT and writes its values.
void WriteKey(TRegistry& reg, const std::string& path, Values values) {
    // The opened key stays current, so these values land in it, and so does any later WriteString
    // made without a path.
    if (!reg.OpenKey("\\" + path, true))
        throw ERegistryException("Failed to create key " + path +
                                 (reg.WriteFailure().empty() ? std::string() : ": " + reg.WriteFailure()));
    for (const auto& [name, value] : values) reg.WriteString(name, value);
}

// Deletes a key below HKEY_CLASSES_ROOT; one that is not there is no failure.
void RemoveKey(TRegistry& reg, const std::string& path) {
    // A failed delete counts only when the key is still there afterwards.
    if (!reg.DeleteKey("\\" + path) && reg.KeyExists("\\" + path))
        throw ERegistryException("Failed to delete key " + path);
}

// The type library's version as its key names it: "major.minor" in hexadecimal.
std::string VersionText(const TypeLibraryRecord& lib) {
    char buf[16];
    // Example: version 1.10 gives "1.a".
    std::snprintf(buf, sizeof buf, "%x.%x", unsigned(lib.majorVersion), unsigned(lib.minorVersion));
    return buf;
}

// OLE Automation's marshaller, which serves every dual and automation-compatible interface.
constexpr const char* kAutomationProxyStub = "{00020424-0000-0000-C000-000000000046}";

std::string TypeLibKey(const TypeLibraryRecord& lib) {
    return "TypeLib\\" + ole::GuidToString(lib.libid);
}

std::string LocaleText(LCID locale) {
    char buf[16];
    // Example: locale 0x409 gives "409", and locale 0 gives "0".
    std::snprintf(buf, sizeof buf, "%x", locale);
    return buf;
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // Example: "/opt/lib/libx.so" gives "/opt/lib"; a bare file name gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void RegisterTypeLibrary(TRegistry& reg, const TypeLibraryRecord& lib, const std::string& libraryPath) {
    std::string key = TypeLibKey(lib) + "\\" + VersionText(lib);
    WriteKey(reg, key, {{"", std::string(lib.helpString)}});
    WriteKey(reg, key + "\\" + LocaleText(lib.locale) + "\\win32", {{"", libraryPath}});
    WriteKey(reg, key + "\\FLAGS", {{"", "0"}});
    WriteKey(reg, key + "\\HELPDIR", {{"", FolderOf(libraryPath)}});
}

void UnregisterTypeLibrary(TRegistry& reg, const TypeLibraryRecord& lib) {
    // After that, the LIBID key is opened read-only just to count the versions left. It is closed
    // before its delete and again at the end, including when the open failed.
    RemoveKey(reg, TypeLibKey(lib) + "\\" + VersionText(lib));
    // The library's key goes too once no other version is left in it.
    if (reg.OpenKeyReadOnly("\\" + TypeLibKey(lib)) && reg.GetKeyNames().empty()) {
        reg.CloseKey();
        RemoveKey(reg, TypeLibKey(lib));
    }
    reg.CloseKey();
}

std::string InterfaceKey(const ole::InterfaceType& type) {
    return "Interface\\" + ole::GuidToString(type.iid);
}

void RegisterInterfaces(TRegistry& reg, const ComModule& module, const TypeLibraryRecord& lib) {
    for (const ole::InterfaceType* type : module.Interfaces()) {
        const std::string key = InterfaceKey(*type);
        WriteKey(reg, key, {{"", type->name}});
        WriteKey(reg, key + "\\ProxyStubClsid", {{"", kAutomationProxyStub}});
        WriteKey(reg, key + "\\ProxyStubClsid32", {{"", kAutomationProxyStub}});
        WriteKey(reg, key + "\\TypeLib", {{"", ole::GuidToString(lib.libid)}, {"Version", VersionText(lib)}});
    }
}

void UnregisterInterfaces(TRegistry& reg, const ComModule& module, const TypeLibraryRecord& lib) {
    for (const ole::InterfaceType* type : module.Interfaces()) {
        const std::string key = InterfaceKey(*type);
        // A missing TypeLib key or default value counts as not belonging to this library.
        const bool ours = reg.OpenKeyReadOnly("\\" + key + "\\TypeLib") && reg.ValueExists("") &&
                          reg.ReadString("") == ole::GuidToString(lib.libid);
        reg.CloseKey();
        if (ours) RemoveKey(reg, key);
    }
}

void RegisterClass(TRegistry& reg, const ClassInfo& info, const std::optional<TypeLibraryRecord>& lib,
                   const std::string& libraryPath) {
    std::string key = "CLSID\\" + ole::GuidToString(info.clsid);
    WriteKey(reg, key, {{"", info.description}});
    WriteKey(reg, key + "\\InprocServer32", {{"", libraryPath}});
    // A class registered again, or a later class of a shared coclass, leaves no stale model.
    if (info.threading == ThreadingModel::Apartment) {
        // ThreadingModel goes onto InprocServer32, the key WriteKey left open just before.
        reg.WriteString("ThreadingModel", "Apartment");
    } else if (reg.ValueExists("ThreadingModel") && !reg.DeleteValue("ThreadingModel")) {
        throw ERegistryException("Failed to delete value ThreadingModel of " + key);
    }
    // Without a ProgID, neither the class's ProgID subkey nor the ProgID's own keys are written.
    if (!info.progId.empty()) {
        WriteKey(reg, key + "\\ProgID", {{"", info.progId}});
        WriteKey(reg, info.progId, {{"", info.description}});
        WriteKey(reg, info.progId + "\\CLSID", {{"", ole::GuidToString(info.clsid)}});
    }
    if (lib) {
        WriteKey(reg, key + "\\TypeLib", {{"", ole::GuidToString(lib->libid)}});
        WriteKey(reg, key + "\\Version", {{"", VersionText(*lib)}});
    }
    if (info.control) {
        // The Control key holds no values; creating it is what marks the class.
        WriteKey(reg, key + "\\Control", {});
        WriteKey(reg, key + "\\MiscStatus", {{"", "0"}});
        WriteKey(reg, key + "\\MiscStatus\\1", {{"", std::to_string(info.control->miscStatus)}});
        // The bitmap is given as "path,id", with the resource id after a comma.
        WriteKey(reg, key + "\\ToolboxBitmap32",
                 {{"", libraryPath + "," + std::to_string(info.control->toolboxBitmapId)}});
    }
}

void UnregisterClass(TRegistry& reg, const ClassInfo& info) {
    RemoveKey(reg, "CLSID\\" + ole::GuidToString(info.clsid));
    if (!info.progId.empty()) RemoveKey(reg, info.progId);
}

std::string SourceOf(const ComModule& module) {
    // The error source is the type library's name, or the library path when there is no record.
    return module.TypeLibrary() ? std::string(module.TypeLibrary()->name) : module.LibraryPath();
}

} // namespace

HRESULT RegisterServer(const ComModule& module) {
    const std::string libraryPath = module.LibraryPath();
    TRegistry reg(HKey::ClassesRoot);
    try {
        // Without a type library record, no TypeLib or Interface keys are written, and classes get
        // no TypeLib or Version subkeys.
        if (module.TypeLibrary()) {
            RegisterTypeLibrary(reg, *module.TypeLibrary(), libraryPath);
            RegisterInterfaces(reg, module, *module.TypeLibrary());
        }
    } catch (const std::exception& e) {
        return ReportError(SELFREG_E_TYPELIB, e.what(), SourceOf(module));
    }
    for (const ClassInfo* info : module.Classes()) {
        try {
            RegisterClass(reg, *info, module.TypeLibrary(), libraryPath);
        } catch (const std::exception& e) {
            // The error text leads with the ProgID of the class that failed.
            return ReportError(SELFREG_E_CLASS, info->progId + ": " + e.what(), SourceOf(module));
        }
    }
    return S_OK;
}

HRESULT UnregisterServer(const ComModule& module) {
    TRegistry reg(HKey::ClassesRoot);
    for (const ClassInfo* info : module.Classes()) {
        try {
            UnregisterClass(reg, *info);
        } catch (const std::exception& e) {
            return ReportError(SELFREG_E_CLASS, info->progId + ": " + e.what(), SourceOf(module));
        }
    }
    try {
        if (module.TypeLibrary()) {
            UnregisterInterfaces(reg, module, *module.TypeLibrary());
            // Only this version's key is removed, and the LIBID key goes only when no version is
            // left under it.
            UnregisterTypeLibrary(reg, *module.TypeLibrary());
        }
    } catch (const std::exception& e) {
        return ReportError(SELFREG_E_TYPELIB, e.what(), SourceOf(module));
    }
    return S_OK;
}

} // namespace qz::comserver
