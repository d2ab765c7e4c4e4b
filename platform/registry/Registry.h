#pragma once
// The registry: two hives (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER), each kept as a
// REGEDIT4 text file in the folder named by QZ_REGISTRY_DIR. HKEY_CLASSES_ROOT is
// HKLM\SOFTWARE\Classes. Keys are case-insensitive and keep the case they were made with.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"

namespace qz::registry {

class RegistryKey;

enum class HKey { LocalMachine, CurrentUser, ClassesRoot };

// The kinds of value a hive holds. Other kinds read from a file are kept as they came.
enum class ValueType : uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    DWord = 4,
    MultiString = 7
};

class ERegistryException : public qz::Exception {
public:
    using Exception::Exception;
};

// A reading and writing view of one key at a time, in the manner of the desktop class
// library's registry class. Every write goes straight to the hive file.
class TRegistry {
public:
    explicit TRegistry(HKey root = HKey::CurrentUser);

    void SetRootKey(HKey root);
    HKey RootKey() const { return root_; }

    // A path without a leading '\' is relative to the open key, if one is open. False, as
    // the desktop library answers, also when the key would have to be made and the hive
    // cannot be written; the write that then fails for want of an open key names that reason.
    bool OpenKey(std::string_view path, bool canCreate);
    bool OpenKeyReadOnly(std::string_view path);
    // Why the last change of the hive could not be written (the hive file, the reason, what to
    // do); empty after one that was.
    const std::string& WriteFailure() const { return writeFailure_; }
    void CloseKey();
    bool HasCurrentKey() const { return open_; }

    // Paths here are relative to the open key when one is open and the path has no leading '\'.
    bool KeyExists(std::string_view path) const;
    bool DeleteKey(std::string_view path); // with everything below it

    // Values of the open key; the default value has the empty name.
    bool ValueExists(std::string_view name) const;
    ValueType GetDataType(std::string_view name) const;
    // The type and the data of a value from one read of the hive, so that a writer in
    // between cannot make them disagree; None (and no data) when the value is missing.
    ValueType ReadValue(std::string_view name, std::string& data) const;
    std::string ReadString(std::string_view name) const; // REG_SZ or REG_EXPAND_SZ, else throws
    // A write that fails raises "Failed to set data for '<name>'", followed by why the hive
    // file could not be written when that is the cause.
    void WriteString(std::string_view name, std::string_view value);
    void WriteExpandString(std::string_view name, std::string_view value);
    int32_t ReadInteger(std::string_view name) const; // REG_DWORD, else throws
    void WriteInteger(std::string_view name, int32_t value);
    std::string ReadBinaryData(std::string_view name) const; // REG_BINARY, else throws
    void WriteBinaryData(std::string_view name, std::string_view bytes);
    bool DeleteValue(std::string_view name);

    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;

    // The open key's path below the root, without a leading '\' ("" when none is open).
    std::string CurrentPath() const;

private:
    std::string Resolve(std::string_view path) const;
    void WriteValue(std::string_view name, ValueType type, std::string data);
    // Runs a change of the hive (Hive::Modify); false, with writeFailure_ set, when the hive
    // could not be written.
    bool Change(const std::function<bool(RegistryKey&)>& change);
    // The names List reads of the open key (none when no key is open or it is gone).
    std::vector<std::string>
    NamesOfOpenKey(const std::function<void(const RegistryKey&, std::vector<std::string>&)>& List) const;

    HKey root_;
    std::string current_;
    bool open_ = false;
    bool readOnly_ = false;
    // Why this view's last change of the hive could not be written; empty after one that was.
    std::string writeFailure_;
};

// The folder the hive files live in: QZ_REGISTRY_DIR, else DefaultRegistryDirectory().
std::string RegistryDirectory();
// The folder when QZ_REGISTRY_DIR is not set: $XDG_CONFIG_HOME/qz/registry, else
// ~/.config/qz/registry.
std::string DefaultRegistryDirectory();

} // namespace qz::registry
