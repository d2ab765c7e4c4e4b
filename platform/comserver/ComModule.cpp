/*
 * Holds, once per library, the class factories, the type library record and the registration
 * steps, all filled by static registrar objects while the library loads. Classes, Interfaces and
 * MakeTypeLib walk the factories in registration order, and FindFactory walks them backwards. The
 * type library is built only when the process first asks for it, after every class has been added.
 */
#include "platform/comserver/ComModule.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/comserver/TComClassFactory.h"
#include "platform/ole/objects/TypeLibraryCatalogue.h"

namespace qz::comserver {

ComModule& ComModule::Instance() {
    // Constant-initialised, so class units may register before or after this unit starts.
    static constinit ComModule module;
    return module;
}

void ComModule::AddClass(ClassInfo info) {
    factories_.push_back(std::make_unique<TComClassFactory>(std::move(info)));
}

TComClassFactory* ComModule::FindFactory(REFCLSID clsid) const {
    // Searching from the back makes the class added last win when several share a CLSID.
    for (auto it = factories_.rbegin(); it != factories_.rend(); ++it)
        if ((*it)->Info().clsid == clsid) return it->get();
    return nullptr;
}

std::vector<const ClassInfo*> ComModule::Classes() const {
    std::vector<const ClassInfo*> classes;
    for (const auto& f : factories_) classes.push_back(&f->Info());
    return classes;
}

std::string CoClassName(const ClassInfo& info) {
    const std::size_t point = info.progId.rfind('.');
    // Example: "QZGDO.SQLServer" gives "SQLServer"; a ProgID without a point is used whole.
    return point == std::string::npos ? info.progId : info.progId.substr(point + 1);
}

std::vector<const ole::InterfaceType*> ComModule::Interfaces() const {
    std::vector<const ole::InterfaceType*> interfaces;
    for (const auto& f : factories_) {
        const ole::InterfaceType* type = f->Info().defaultInterface;
        if (!type) continue;
        bool known = false;
        // Interfaces are compared by IID, so classes sharing a default interface list it once.
        for (const ole::InterfaceType* t : interfaces) known = known || t->iid == type->iid;
        if (!known) interfaces.push_back(type);
    }
    return interfaces;
}

ole::ComPtr<ITypeLib> ComModule::MakeTypeLib() const {
    if (!typeLibrary_) return nullptr;
    std::vector<ole::InterfaceEntry> interfaces;
    std::vector<ole::CoClassType> coclasses;
    for (const auto& f : factories_) {
        const ClassInfo& info = f->Info();
        if (info.defaultInterface) interfaces.push_back({info.defaultInterface, info.interfaceHelpString});
        bool known = false;
        // Only the first class added for a CLSID makes its coclass, though each later one still
        // adds its default interface above.
        for (const ole::CoClassType& c : coclasses) known = known || c.clsid == info.clsid;
        if (known) continue;
        // Every coclass is creatable, and control classes are also flagged as controls.
        const WORD flags = TYPEFLAG_FCANCREATE | (info.control ? TYPEFLAG_FCONTROL : 0);
        coclasses.push_back({CoClassName(info), info.clsid, info.description, flags, info.defaultInterface});
    }
    return ole::MakeTypeLibrary(*typeLibrary_, interfaces, coclasses);
}

TypeLibraryRegistrar::TypeLibraryRegistrar(const comserver::TypeLibraryRecord& record) {
    ComModule::Instance().SetTypeLibrary(record);
    // Made when first asked for, once every class of the library has registered.
    cookie_ = ole::RegisterProcessTypeLibrary(record.Identity(),
                                              [] { return ComModule::Instance().MakeTypeLib(); });
}

TypeLibraryRegistrar::~TypeLibraryRegistrar() {
    ole::RevokeProcessTypeLibrary(cookie_);
}

std::string ComModule::LibraryPath() const {
    // Any address inside this copy of the module names the library that holds it.
    static const char anchor = 0;
    Dl_info info{};
    // Without a file name from dladdr the path is empty. When realpath fails, the loader's name is
    // returned as it stands.
    if (!::dladdr(&anchor, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

} // namespace qz::comserver
