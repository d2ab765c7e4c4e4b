/*
 * Holds one hive as a tree in which each key owns its sub-keys in a map keyed by FoldName and its
 * values in a vector kept in insertion order. Paths are split by SplitKeyPath and walked one
 * folded part at a time, so lookups ignore case while stored names keep the spelling they were
 * made with. KeyPathProblem checks a path's depth and name lengths before it is walked or created.
 */
#include "platform/registry/RegistryKey.h"

#include <algorithm>

namespace qz::registry {

// Only a-z and the two-byte small Latin-1 letters change, and each change keeps the byte count.
// Example: ß (C3 9F) lies outside A0..BE and stays, while é (C3 A9) becomes É (C3 89).
std::string FoldName(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE without U+00F7 fold to U+00C0..U+00DE; the lead byte stays.
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
            // Skips the second byte whether it changed or not, so it is never read as a lead byte.
            ++i;
        }
    }
    return out;
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The <= lets the last part, after the final separator, be taken; empty parts from leading,
    // trailing or doubled separators are dropped, so "" gives none.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

namespace {

// The length of UTF-8 text in UTF-16 code units: a character beyond the Basic Multilingual
// Plane (a four-byte sequence) takes two.
std::size_t Utf16Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Counts only lead bytes; a lead of 0xF0 or above starts a four-byte sequence, which is a
        // surrogate pair in UTF-16.
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

std::string KeyPathProblem(std::string_view path) {
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            // Empty parts are not levels. Example: 513 non-empty parts fail here, and a part of
            // 128 four-byte characters counts 256 units and fails the name check.
            if (++depth > kMaxKeyDepth)
                return "key path deeper than " + std::to_string(kMaxKeyDepth) + " levels";
            if (Utf16Length(path.substr(start, end - start)) > kMaxKeyNameLength)
                return "key name longer than " + std::to_string(kMaxKeyNameLength) + " characters";
        }
        start = end + 1;
    }
    return {};
}

RegistryKey* RegistryKey::Child(std::string_view name) const {
    auto it = children_.find(FoldName(name));
    return it == children_.end() ? nullptr : it->second.get();
}

const RegistryKey* RegistryKey::Find(std::string_view path) const {
    // An empty path yields this key itself.
    const RegistryKey* key = this;
    for (auto part : SplitKeyPath(path)) {
        key = key->Child(part);
        if (!key) return nullptr;
    }
    return key;
}

RegistryKey* RegistryKey::Find(std::string_view path) {
    // The non-const overload reuses the const walk and casts its result back.
    return const_cast<RegistryKey*>(static_cast<const RegistryKey*>(this)->Find(path));
}

RegistryKey* RegistryKey::Create(std::string_view path, bool& created) {
    created = false;
    RegistryKey* key = this;
    for (auto part : SplitKeyPath(path)) {
        // An existing key is reused whatever case the path spells it in, and keeps its own case.
        RegistryKey* next = key->Child(part);
        if (!next) {
            auto made = std::make_unique<RegistryKey>(std::string(part));
            next = made.get();
            // Stored under the folded name, but named as spelled in the path.
            key->children_.emplace(FoldName(part), std::move(made));
            created = true;
        }
        key = next;
    }
    return key;
}

bool RegistryKey::Remove(std::string_view path) {
    auto parts = SplitKeyPath(path);
    // An empty path would name this key itself, which is never removed.
    if (parts.empty()) return false;
    RegistryKey* parent = this;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->Child(parts[i]);
        if (!parent) return false;
    }
    // Erasing the unique_ptr frees the whole subtree below the key.
    return parent->children_.erase(FoldName(parts.back())) > 0;
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
    std::string folded = FoldName(name);
    // A linear scan that folds each name, so the first match in insertion order wins.
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const RegistryValue& v) { return FoldName(v.name) == folded; });
    return it == values_.end() ? nullptr : &*it;
}

bool RegistryKey::SetValue(std::string_view name, ValueType type, std::string data) {
    if (auto* existing = const_cast<RegistryValue*>(FindValue(name))) {
        // False when nothing would change, so callers can tell an unchanged value from a written
        // one; an updated value keeps its first spelling of the name.
        if (existing->type == type && existing->data == data) return false;
        existing->type = type;
        existing->data = std::move(data);
        return true;
    }
    values_.push_back(RegistryValue{std::string(name), type, std::move(data)});
    return true;
}

bool RegistryKey::RemoveValue(std::string_view name) {
    std::string folded = FoldName(name);
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const RegistryValue& v) { return FoldName(v.name) == folded; });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

} // namespace qz::registry
