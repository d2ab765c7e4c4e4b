#include "tools/gmhost/registry/ServerLibrary.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace qz::gmhost {

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

ServerLibrary::ServerLibrary(const std::string& path) : path_(AbsolutePath(path)) {
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : "cannot load " + path_;
        return;
    }
    register_ = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle_, "DllUnregisterServer"));
    if (!register_ || !unregister_) {
        error_ = path_ + " is no in-process server library (DllRegisterServer/DllUnregisterServer missing)";
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

ServerLibrary::~ServerLibrary() {
    if (handle_) ::dlclose(handle_);
}

} // namespace qz::gmhost
