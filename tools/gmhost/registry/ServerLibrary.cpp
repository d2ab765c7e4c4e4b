#include "tools/gmhost/registry/ServerLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/registry/Registry.h"
#include "tools/gmhost/registry/RegistryListing.h"
#include "tools/gmhost/registry/RegistryLocation.h"

namespace qz::gmhost {

namespace {

// What a path names that is no file, as a user would call it.
const char* FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "a special file";
}

// What to do about the registry's entries for a library that is not there (purged, or its
// tree moved): its own unregistration cannot run without it. Empty when the registry names
// the path for no class.
std::string StaleEntriesAdvice(const std::string& path) {
    std::size_t classes = 0;
    try {
        classes = ReadLibraryRegistration(path).classes.size();
    } catch (const std::exception&) {
        return {}; // a damaged hive says so at the next use
    }
    if (classes == 0) return {};
    return "; the registry " + RegistryLocationText() + " still names it for " + std::to_string(classes) +
           " class(es): register the library where it is now (`gmhost register`, or `gmhost register "
           "<library>`) to point them at it, or remove " +
           AbsoluteFolder(registry::RegistryDirectory()) +
           "/HKEY_LOCAL_MACHINE.reg to forget every library's registration (then register again those you "
           "keep; the settings in HKEY_CURRENT_USER.reg stay)";
}

} // namespace

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    // A file that is not there is named as the registry names it, absolute.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

ServerLibrary::ServerLibrary(const std::string& path) : path_(AbsolutePath(path)) {
    // The loader opens what it is given and waits on it: a FIFO would hold gmhost until a
    // writer came. Only a file is loaded.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        const int error = errno;
        error_ = "cannot open " + path_ + ": " + std::strerror(error);
        if (error == ENOENT || error == ENOTDIR) error_ += StaleEntriesAdvice(path_);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = path_ + " is no library file but " + FileKindName(st.st_mode);
        return;
    }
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
