#pragma once
// One hive file, shared by every TRegistry of the process. Reads parse the file again
// only when it was replaced; writes are read-modify-write under an exclusive lock of the
// hive, written to a fresh temporary file and renamed over the hive, so concurrent
// writers in several processes lose nothing and a reader always sees a whole file.
#include <functional>
#include <string>

#include "platform/registry/RegistryKey.h"

namespace qz::registry {

enum class HiveId { LocalMachine, CurrentUser };

class Hive {
public:
    // Runs `read` on the current tree, under the process's lock of this hive.
    static void Read(HiveId id, const std::function<void(const RegistryKey&)>& read);

    // Runs `change` on the newest tree under the hive's file lock and stores the result
    // when `change` returns true. Throws ERegistryException when the file cannot be written.
    static void Modify(HiveId id, const std::function<bool(RegistryKey&)>& change);

    // "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
    static const char* Name(HiveId id);
    // The hive's file in RegistryDirectory().
    static std::string FilePath(HiveId id);
};

} // namespace qz::registry
