#pragma once
// An in-process server library opened by path, with its four exported functions.
#include <string>

#include "platform/ole/types/Unknown.h"

namespace qz::gmhost {

class ServerLibrary {
public:
    // Opens the library (a regular file only: a FIFO or device is refused without being opened);
    // on failure Error() tells why and the functions are null. A library that is not there but
    // that the registry still names has no unregistration of its own to run: Error() then says
    // how its entries are made to name another file or forgotten.
    explicit ServerLibrary(const std::string& path);
    ServerLibrary(const ServerLibrary&) = delete;
    ServerLibrary& operator=(const ServerLibrary&) = delete;
    ~ServerLibrary();

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

    DllRegisterServerFn Register() const { return register_; }
    DllUnregisterServerFn Unregister() const { return unregister_; }

private:
    std::string path_;
    std::string error_;
    void* handle_ = nullptr;
    DllRegisterServerFn register_ = nullptr;
    DllUnregisterServerFn unregister_ = nullptr;
};

// The absolute path of a file, as the registry records libraries (also of one that is not there).
std::string AbsolutePath(const std::string& path);

} // namespace qz::gmhost
