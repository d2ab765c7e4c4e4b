#include "tools/gmhost/registry/ServerLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

} // namespace

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

ServerLibrary::ServerLibrary(const std::string& path) : path_(AbsolutePath(path)) {
    // The loader opens what it is given and waits on it: a FIFO would hold gmhost until a
    // writer came. Only a file is loaded.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        error_ = "cannot open " + path_ + ": " + std::strerror(errno);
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
