#pragma once
// The in-memory tree of one hive: keys with their values and sub-keys.
// Names compare without regard to case (ASCII and the Latin-1 letters) and keep
// the case they were made with.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace qz::registry {

// The name as it compares: upper-cased.
std::string FoldName(std::string_view name);

// The non-empty components of a '\'-separated key path.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

// Windows' bounds on keys. They also bound the hive file, which writes every key's full
// path, and the recursion that writes and frees the tree.
constexpr std::size_t kMaxKeyDepth = 512;      // keys below the hive's top
constexpr std::size_t kMaxKeyNameLength = 255; // UTF-16 code units, as Windows counts them

// Why a key path below a hive's top cannot name a key ("" when it can): too deep, or a
// name too long.
std::string KeyPathProblem(std::string_view path);

struct RegistryValue {
    std::string name;
    ValueType type = ValueType::String;
    std::string data; // text as UTF-8 for strings, 4 little-endian bytes for a DWORD, else raw bytes
};

class RegistryKey {
public:
    explicit RegistryKey(std::string name = {}) : name_(std::move(name)) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    const std::string& Name() const { return name_; }

    const RegistryKey* Find(std::string_view path) const;
    RegistryKey* Find(std::string_view path);
    // Creates what is missing along the path; returns the key and whether anything was made.
    RegistryKey* Create(std::string_view path, bool& created);
    // Removes the key at the path with everything below it; the root itself cannot be removed.
    bool Remove(std::string_view path);

    const RegistryValue* FindValue(std::string_view name) const;
    // Sets (or adds, at the end) a value; returns whether anything changed.
    bool SetValue(std::string_view name, ValueType type, std::string data);
    bool RemoveValue(std::string_view name);

    const std::vector<RegistryValue>& Values() const { return values_; }
    // Sub-keys ordered by folded name.
    const std::map<std::string, std::unique_ptr<RegistryKey>>& Children() const { return children_; }

private:
    RegistryKey* Child(std::string_view name) const;

    std::string name_;
    std::vector<RegistryValue> values_;
    std::map<std::string, std::unique_ptr<RegistryKey>> children_;
};

} // namespace qz::registry
