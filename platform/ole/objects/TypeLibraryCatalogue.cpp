/*
 * Keeps a process-wide list of type libraries. Each entry holds a cookie, an identity and a
 * provider that builds its ITypeLib on first request and caches it. Registration, revocation and
 * lookups all run under one recursive mutex. Lookups pick the highest minor version within a major
 * version, or search every library for a GUID. LoadRegTypeLib checks the list first; otherwise it
 * finds a file under HKEY_CLASSES_ROOT\TypeLib, loads it so the file can register itself, and
 * looks again.
 */
#include "platform/ole/objects/TypeLibraryCatalogue.h"

#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/EnumVariant.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Exception.h"

#include <cstdio>
#include <mutex>
#include <optional>

namespace qz::ole {

namespace {

struct KnownLibrary {
    DWORD cookie;
    GUID libid;
    WORD major;
    WORD minor;
    TypeLibraryProvider provider;
    ComPtr<ITypeLib> made;
};

// Process-wide and never destroyed: a library's static objects revoke their entry while the
// process ends.
struct Catalogue {
    std::recursive_mutex mutex; // a provider may ask for another library
    std::vector<KnownLibrary> libraries;
    // Cookies only grow. The stdole entry takes 1, so later registrations get 2 onward.
    DWORD nextCookie = 1;
};

ComPtr<ITypeLib> MakeStdOle() {
    static constexpr TypeLibraryRecord record{
        "stdole", kStdOle.libid, kStdOle.majorVersion, kStdOle.minorVersion, 0, "OLE Automation"};
    return MakeTypeLibrary(
        record,
        {{&InterfaceTypeOf<IUnknown>()}, {&InterfaceTypeOf<IDispatch>()}, {&InterfaceTypeOf<IEnumVARIANT>()}},
        {});
}

// Built once by a static initialiser, with stdole added before any caller can see the list.
Catalogue& State() {
    static Catalogue& state = []() -> Catalogue& {
        auto* c = new Catalogue;
        c->libraries.push_back({c->nextCookie++, kStdOle.libid, kStdOle.majorVersion, kStdOle.minorVersion,
                                &MakeStdOle, nullptr});
        return *c;
    }();
    return state;
}

// A null result from the provider leaves made empty, so the next lookup calls the provider again.
// Callers hold the catalogue mutex, so the provider runs under it.
ComPtr<ITypeLib> Made(KnownLibrary& lib) {
    if (!lib.made && lib.provider) lib.made = lib.provider();
    return lib.made;
}

// Lower-case hex without padding, e.g. 0x409 gives "409". Sixteen bytes fit any 32-bit value.
std::string Hex(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    return buf;
}

// The highest registered minor version of the major one at or above minor, or none.
std::optional<std::string> RegisteredVersion(registry::TRegistry& reg, const std::string& libKey, WORD major,
                                             WORD minor) {
    if (!reg.OpenKeyReadOnly(libKey)) return std::nullopt;
    std::optional<std::string> best;
    unsigned bestMinor = 0;
    for (const std::string& name : reg.GetKeyNames()) {
        unsigned ma = 0;
        unsigned mi = 0;
        char rest = 0;
        // The count is 2 only for two hex numbers joined by a dot with nothing after. "2.a" gives
        // major 2, minor 10; "2.a-x" fills rest and is skipped.
        if (std::sscanf(name.c_str(), "%x.%x%c", &ma, &mi, &rest) != 2) continue;
        // Asking for 1.2 with keys 1.1, 1.5, 1.3: 1.1 is too low, 1.5 is taken, and 1.3 is skipped
        // as not higher.
        if (ma != major || mi < minor || (best && mi <= bestMinor)) continue;
        best = name;
        bestMinor = mi;
    }
    return best;
}

// The library file registered for the version key, the locale as given, as its primary
// language and as neutral.
std::optional<std::string> RegisteredPath(registry::TRegistry& reg, const std::string& versionKey,
                                          LCID lcid) {
    // For lcid 0x409 the tries are 409, 9 and 0; the mask keeps only the primary-language bits.
    for (LCID tried : {lcid, LCID(lcid & 0x3FF), LCID(0)}) {
        // A locale key that is missing or has no default value falls through to the next try, as
        // does an empty path below.
        if (!reg.OpenKeyReadOnly(versionKey + "\\" + Hex(tried) + "\\win32") || !reg.ValueExists(""))
            continue;
        std::string path = reg.ReadString("");
        if (!path.empty()) return path;
    }
    return std::nullopt;
}

} // namespace

DWORD RegisterProcessTypeLibrary(const TypeLibraryReference& identity, TypeLibraryProvider provider) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    const DWORD cookie = state.nextCookie++;
    state.libraries.push_back(
        {cookie, identity.libid, identity.majorVersion, identity.minorVersion, std::move(provider), nullptr});
    return cookie;
}

void RevokeProcessTypeLibrary(DWORD cookie) {
    // Declared before the guard, so it is destroyed after the unlock, and the library's Release
    // runs without the mutex held.
    ComPtr<ITypeLib> released; // let go outside the lock
    auto& state = State();
    std::lock_guard lock(state.mutex);
    for (auto it = state.libraries.begin(); it != state.libraries.end(); ++it) {
        if (it->cookie == cookie) {
            released = std::move(it->made);
            state.libraries.erase(it);
            // An unknown cookie changes nothing.
            return;
        }
    }
}

ComPtr<ITypeLib> FindProcessTypeLibrary(REFGUID libid, WORD majorVersion, WORD minorVersion) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    KnownLibrary* best = nullptr;
    for (KnownLibrary& lib : state.libraries) {
        if (lib.libid != libid || lib.major != majorVersion || lib.minor < minorVersion) continue;
        // Only a strictly higher minor replaces best, so among equal entries the earlier one wins.
        if (!best || lib.minor > best->minor) best = &lib;
    }
    return best ? Made(*best) : nullptr;
}

ComPtr<ITypeInfo> FindTypeInfo(REFGUID guid) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    for (KnownLibrary& lib : state.libraries) {
        // Libraries are built in list order until one declares the GUID, so a single lookup may
        // run several providers for the first time.
        ComPtr<ITypeLib> made = Made(lib);
        ComPtr<ITypeInfo> info;
        if (made && SUCCEEDED(made->GetTypeInfoOfGuid(guid, info.out()))) return info;
    }
    return nullptr;
}

HRESULT DispatchTypeInfo(const InterfaceType& type, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
        ComPtr<ITypeInfo> info = FindTypeInfo(type.iid);
        if (!info) info = MakeStandaloneTypeInfo(type);
        *out = info.Detach();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace qz::ole

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    using namespace qz::ole;
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    // A library already in the catalogue is returned without reading the registry.
    if (ComPtr<ITypeLib> known = FindProcessTypeLibrary(rguid, wVerMajor, wVerMinor)) {
        *pptlib = known.Detach();
        return S_OK;
    }
    std::optional<std::string> path;
    try {
        qz::registry::TRegistry reg(qz::registry::HKey::ClassesRoot);
        const std::string libKey = "\\TypeLib\\" + GuidToString(rguid);
        if (std::optional<std::string> version = RegisteredVersion(reg, libKey, wVerMajor, wVerMinor))
            path = RegisteredPath(reg, libKey + "\\" + *version, lcid);
    } catch (const qz::Exception&) {
        // Any registry failure reads as not registered.
        return TYPE_E_LIBNOTREGISTERED;
    }
    if (!path) return TYPE_E_LIBNOTREGISTERED;
    // The library registers its own type library while it loads.
    if (FAILED(LoadServerLibrary(*path))) return TYPE_E_CANTLOADLIBRARY;
    // Succeeds only if loading the file registered a matching version.
    ComPtr<ITypeLib> loaded = FindProcessTypeLibrary(rguid, wVerMajor, wVerMinor);
    if (!loaded) return TYPE_E_CANTLOADLIBRARY;
    *pptlib = loaded.Detach();
    return S_OK;
}
