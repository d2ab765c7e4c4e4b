#include "platform/comserver/ComModule.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include "platform/comserver/TComClassFactory.h"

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
    for (auto it = factories_.rbegin(); it != factories_.rend(); ++it)
        if ((*it)->Info().clsid == clsid) return it->get();
    return nullptr;
}

std::vector<const ClassInfo*> ComModule::Classes() const {
    std::vector<const ClassInfo*> classes;
    for (const auto& f : factories_) classes.push_back(&f->Info());
    return classes;
}

std::string ComModule::LibraryPath() const {
    // Any address inside this copy of the module names the library that holds it.
    static const char anchor = 0;
    Dl_info info{};
    if (!::dladdr(&anchor, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

} // namespace qz::comserver
