/*
 * Gives one open key at a time over the two hive trees. Each call resolves its path against the
 * open key, maps it to a path inside the hive, and then goes through Hive::Read for lookups or
 * Change, which wraps Hive::Modify, for edits. ClassesRoot shares the LocalMachine hive below
 * SOFTWARE\Classes. The fields root_, current_, open_ and readOnly_ decide where a call lands.
 * writeFailure_ carries the reason of the last failed hive write, and the text of the write
 * exceptions includes it. Reads of a missing value, or of one with the wrong type, throw
 * ERegistryException.
 */
#include "platform/registry/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry/Hive.h"
#include "platform/registry/HiveWriteError.h"
#include "platform/registry/RegistryKey.h"
#include "platform/rtl/Bytes.h"

namespace qz::registry {
namespace {

// The place of ClassesRoot inside the LocalMachine hive; HivePath puts it in front of every
// ClassesRoot path.
constexpr std::string_view kClassesPrefix = "SOFTWARE\\Classes";

// Any root but CurrentUser, ClassesRoot included, reads and writes the LocalMachine hive.
HiveId HiveOf(HKey root) {
    return root == HKey::CurrentUser ? HiveId::CurrentUser : HiveId::LocalMachine;
}

// The path below the hive's top for a path below the root key.
std::string HivePath(HKey root, std::string_view path) {
    // Only ClassesRoot gets the prefix; an empty path names SOFTWARE\Classes itself, so no
    // trailing separator is added.
    if (root != HKey::ClassesRoot) return std::string(path);
    return path.empty() ? std::string(kClassesPrefix)
                        : std::string(kClassesPrefix) + "\\" + std::string(path);
}

// Rebuilds a path from its non-empty parts, so leading, trailing and doubled separators vanish:
// "\A\\B\" becomes "A\B".
std::string JoinParts(std::string_view path) {
    std::string out;
    for (auto part : SplitKeyPath(path)) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

// Rejects every control byte, tab included, and DEL; bytes from 0x80 up pass, so UTF-8 names are
// allowed.
bool ValidKeyPath(std::string_view path) {
    for (const unsigned char c : rtl::AsBytes(path))
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// As ValidKeyPath, except that a tab is allowed in value names.
bool ValidValueName(std::string_view name) {
    for (const unsigned char c : rtl::AsBytes(name))
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

std::string Quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// The data of a value of the open key when its type is one of `a`, `b`; otherwise throws.
std::string ReadData(HKey root, bool open, const std::string& path, std::string_view name, ValueType a,
                     ValueType b) {
    // found stays false when no key is open, the key is gone or the value is missing, and all
    // three raise the same exception; type and data are copied inside one read, so both come from
    // the same state of the hive.
    bool found = false;
    ValueType type = ValueType::None;
    std::string data;
    if (open) {
        Hive::Read(HiveOf(root), [&](const RegistryKey& top) {
            const RegistryKey* key = top.Find(HivePath(root, path));
            if (const RegistryValue* value = key ? key->FindValue(name) : nullptr) {
                found = true;
                type = value->type;
                data = value->data;
            }
        });
    }
    if (!found) throw ERegistryException("Failed to get data for " + Quoted(name));
    if (type != a && type != b) throw ERegistryException("Invalid data type for " + Quoted(name));
    return data;
}

} // namespace

// An empty QZ_REGISTRY_DIR counts as unset.
std::string RegistryDirectory() {
    if (const char* dir = std::getenv("QZ_REGISTRY_DIR"); dir && *dir) return dir;
    return DefaultRegistryDirectory();
}

std::string DefaultRegistryDirectory() {
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise HOME, then the password
    // database entry, then /tmp supplies the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/qz/registry";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/qz/registry";
}

TRegistry::TRegistry(HKey root) : root_(root) {}

// Closing first drops the open key and its recorded failure, so no path of the old root stays open
// under the new one.
void TRegistry::SetRootKey(HKey root) {
    CloseKey();
    root_ = root;
}

std::string TRegistry::Resolve(std::string_view path) const {
    // An empty path counts as relative, so with a key open it resolves to that key, while a
    // leading '\' starts from the root. Example: with "A" open, "B\C" gives "A\B\C" and "\B" gives
    // "B".
    bool relative = path.empty() || path.front() != '\\';
    if (relative && open_ && !current_.empty()) return JoinParts(current_ + "\\" + std::string(path));
    return JoinParts(path);
}

bool TRegistry::OpenKey(std::string_view path, bool canCreate) {
    // Every early return leaves current_, open_ and readOnly_ as they were.
    if (!ValidKeyPath(path)) return false;
    std::string target = Resolve(path);
    std::string inHive = HivePath(root_, target);
    if (!KeyPathProblem(inHive).empty()) return false; // such a key cannot exist, nor be made
    bool exists = false;
    // Existence is checked in a read first, so an existing key opens without any change of the
    // hive.
    Hive::Read(HiveOf(root_), [&](const RegistryKey& top) { exists = top.Find(inHive) != nullptr; });
    if (!exists) {
        if (!canCreate) return false;
        // Create reports whether any level was made, and the change returns that. A hive that
        // cannot be written makes Change false with writeFailure_ set, and OpenKey then returns
        // false.
        if (!Change([&](RegistryKey& top) {
                bool created = false;
                top.Create(inHive, created);
                return created;
            }))
            return false;
    }
    current_ = target;
    open_ = true;
    readOnly_ = false;
    // A successful open starts with no recorded write failure.
    writeFailure_.clear();
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view path) {
    // canCreate is false, so a read-only open never makes a key; the flag is set only once the
    // open succeeded.
    if (!OpenKey(path, false)) return false;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    writeFailure_.clear();
    current_.clear();
    open_ = false;
    readOnly_ = false;
}

bool TRegistry::KeyExists(std::string_view path) const {
    if (!ValidKeyPath(path)) return false;
    std::string inHive = HivePath(root_, Resolve(path));
    if (!KeyPathProblem(inHive).empty()) return false;
    bool exists = false;
    Hive::Read(HiveOf(root_), [&](const RegistryKey& top) { exists = top.Find(inHive) != nullptr; });
    return exists;
}

bool TRegistry::DeleteKey(std::string_view path) {
    std::string target = Resolve(path);
    // An empty target would be the root itself, which is never deleted; for ClassesRoot this also
    // keeps SOFTWARE\Classes from being removed.
    if (target.empty() || !ValidKeyPath(path)) return false;
    std::string inHive = HivePath(root_, target);
    if (!KeyPathProblem(inHive).empty()) return false;
    bool removed = false;
    // True only when the hive was written and the key was there to be removed.
    return Change([&](RegistryKey& top) { return removed = top.Remove(inHive); }) && removed;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return GetDataType(name) != ValueType::None;
}

ValueType TRegistry::GetDataType(std::string_view name) const {
    if (!open_) return ValueType::None;
    ValueType type = ValueType::None;
    std::string inHive = HivePath(root_, current_);
    Hive::Read(HiveOf(root_), [&](const RegistryKey& top) {
        const RegistryKey* key = top.Find(inHive);
        const RegistryValue* value = key ? key->FindValue(name) : nullptr;
        if (value) type = value->type;
    });
    return type;
}

ValueType TRegistry::ReadValue(std::string_view name, std::string& data) const {
    // data is cleared first, so a closed key or a missing value leaves it empty.
    data.clear();
    if (!open_) return ValueType::None;
    ValueType type = ValueType::None;
    std::string inHive = HivePath(root_, current_);
    Hive::Read(HiveOf(root_), [&](const RegistryKey& top) {
        const RegistryKey* key = top.Find(inHive);
        if (const RegistryValue* value = key ? key->FindValue(name) : nullptr) {
            type = value->type;
            data = value->data;
        }
    });
    return type;
}

std::string TRegistry::ReadString(std::string_view name) const {
    return ReadData(root_, open_, current_, name, ValueType::String, ValueType::ExpandString);
}

int32_t TRegistry::ReadInteger(std::string_view name) const {
    // Both type arguments are DWord, so only that type passes; the size check then guards the byte
    // assembly below.
    std::string data = ReadData(root_, open_, current_, name, ValueType::DWord, ValueType::DWord);
    if (data.size() != 4) throw ERegistryException("Invalid data type for " + Quoted(name));
    uint32_t n = 0;
    // Little-endian: the bytes 01 00 00 00 give 1, and FF FF FF FF give -1 after the cast.
    for (std::size_t i = 0; i < 4; ++i) n |= uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
    return static_cast<int32_t>(n);
}

std::string TRegistry::ReadBinaryData(std::string_view name) const {
    return ReadData(root_, open_, current_, name, ValueType::Binary, ValueType::Binary);
}

void TRegistry::WriteValue(std::string_view name, ValueType type, std::string data) {
    bool written = false;
    // Only an open, writable key and a valid value name reach the hive. With no key open,
    // writeFailure_ is left as it is, so the reason of a failed OpenKey still reaches the message
    // below.
    if (open_ && !readOnly_ && ValidValueName(name)) {
        std::string inHive = HivePath(root_, current_);
        bool keyFound = false;
        const bool stored = Change([&](RegistryKey& top) {
            RegistryKey* key = top.Find(inHive);
            keyFound = key != nullptr;
            // SetValue is false when the value already holds this type and data; written ignores
            // that and depends on keyFound, so rewriting an unchanged value still succeeds.
            return key && key->SetValue(name, type, std::move(data));
        });
        // A key deleted since it was opened gives keyFound false and a failed write; a hive write
        // error leaves its reason in writeFailure_.
        written = stored && keyFound;
    } else if (open_) {
        writeFailure_.clear(); // the hive is not the cause
    }
    // The desktop library's words, then the hive's own reason: a folder that cannot be
    // written is the user's to mend, and only the reason tells them which folder.
    if (!written)
        throw ERegistryException("Failed to set data for " + Quoted(name) +
                                 (writeFailure_.empty() ? "" : ": " + writeFailure_));
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
    WriteValue(name, ValueType::String, std::string(value));
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
    WriteValue(name, ValueType::ExpandString, std::string(value));
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
    auto n = static_cast<uint32_t>(value);
    std::string data;
    // The inverse of ReadInteger: -2 becomes the bytes FE FF FF FF.
    for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xFF);
    WriteValue(name, ValueType::DWord, std::move(data));
}

void TRegistry::WriteBinaryData(std::string_view name, std::string_view bytes) {
    WriteValue(name, ValueType::Binary, std::string(bytes));
}

bool TRegistry::DeleteValue(std::string_view name) {
    // A read-only or closed view refuses without touching the hive or writeFailure_.
    if (!open_ || readOnly_) return false;
    std::string inHive = HivePath(root_, current_);
    bool removed = false;
    return Change([&](RegistryKey& top) {
               RegistryKey* key = top.Find(inHive);
               return removed = key && key->RemoveValue(name);
           }) &&
           removed;
}

// Only EHiveWriteError is caught; anything else that Hive::Modify throws passes to the caller with
// writeFailure_ untouched.
bool TRegistry::Change(const std::function<bool(RegistryKey&)>& change) {
    try {
        Hive::Modify(HiveOf(root_), change);
    } catch (const EHiveWriteError& e) {
        writeFailure_ = e.Message();
        return false;
    }
    writeFailure_.clear();
    return true;
}

std::vector<std::string> TRegistry::NamesOfOpenKey(
    const std::function<void(const RegistryKey&, std::vector<std::string>&)>& List) const {
    std::vector<std::string> names;
    if (!open_) return names;
    std::string inHive = HivePath(root_, current_);
    Hive::Read(HiveOf(root_), [&](const RegistryKey& top) {
        // A key removed since it was opened gives an empty list rather than an error.
        if (const RegistryKey* key = top.Find(inHive)) List(*key, names);
    });
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    return NamesOfOpenKey([](const RegistryKey& key, std::vector<std::string>& names) {
        // The map's order sorts the names by folded name, each in the case it was made with.
        for (const auto& [folded, child] : key.Children()) names.push_back(child->Name());
    });
}

std::vector<std::string> TRegistry::GetValueNames() const {
    return NamesOfOpenKey([](const RegistryKey& key, std::vector<std::string>& names) {
        // Values come in the order they were first added.
        for (const auto& value : key.Values()) names.push_back(value.name);
    });
}

std::string TRegistry::CurrentPath() const {
    return current_;
}

} // namespace qz::registry
