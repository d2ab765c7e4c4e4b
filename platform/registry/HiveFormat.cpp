/*
 * Converts between a RegistryKey tree and its REGEDIT4 text. ParseHive walks the text line by
 * line, joins hex lists continued by a trailing backslash, checks the header and that every key
 * lies inside the named hive, and builds the tree; any fault throws ERegistryException with the
 * line number. FormatHive writes the header and then each key depth-first through AppendKey and
 * AppendValue. AppendValue picks a quoted, dword or hex form for each value, and ReadValue reads
 * that form back to the same type and bytes.
 */
#include "platform/registry/HiveFormat.h"
#include "platform/rtl/Bytes.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace qz::registry {
namespace {

// The first line that is neither blank nor a comment in every hive; FormatHive writes it and
// ParseHive demands it.
constexpr std::string_view kHeader = "REGEDIT4";
// After every 25th byte, AppendHex continues the list on a new line after a backslash and a
// two-space indent, and ParseHive joins those lines again.
constexpr std::size_t kHexBytesPerLine = 25;

[[noreturn]] void Fail(std::size_t line, const std::string& why) {
    throw ERegistryException("line " + std::to_string(line) + ": " + why);
}

// Also drops '\r', so a file with CRLF line ends parses like one with LF ends; TrimLeft leaves
// '\r' alone.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A quoted text at the start of `s`; `s` is left just behind the closing quote.
std::string ReadQuoted(std::string_view& s, std::size_t line) {
    if (s.empty() || s.front() != '"') Fail(line, "quote expected");
    std::string out;
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\') {
            if (++i == s.size() || (s[i] != '\\' && s[i] != '"')) Fail(line, "bad escape in quoted text");
        }
        out += s[i];
    }
    // The loop ran off the end without meeting a closing quote.
    if (i == s.size()) Fail(line, "unterminated quoted text");
    s.remove_prefix(i + 1);
    return out;
}

// Gives -1 for anything that is not a hex digit, and every caller checks for it before using the
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads comma-separated two-digit hex bytes, with blanks allowed around the commas: "01, ff" gives
// 0x01 and 0xFF. A blank list gives no bytes, and a trailing comma fails.
std::string ReadHexBytes(std::string_view s, std::size_t line) {
    std::string out;
    s = TrimRight(s);
    if (s.empty()) return out;
    while (true) {
        s = TrimLeft(s);
        if (s.size() < 2 || HexValue(s[0]) < 0 || HexValue(s[1]) < 0) Fail(line, "bad hex byte");
        out += static_cast<char>(HexValue(s[0]) * 16 + HexValue(s[1]));
        s.remove_prefix(2);
        s = TrimLeft(s);
        if (s.empty()) return out;
        if (s.front() != ',') Fail(line, "comma expected between hex bytes");
        s.remove_prefix(1);
    }
}

// Parses one value line, already joined and trimmed. '@' stands for the default value with an
// empty name, and a quoted text gives any other name; the form after '=' chooses the type.
RegistryValue ReadValue(std::string_view s, std::size_t line) {
    RegistryValue v;
    if (!s.empty() && s.front() == '@') {
        s.remove_prefix(1);
    } else {
        v.name = ReadQuoted(s, line);
    }
    s = TrimLeft(s);
    if (s.empty() || s.front() != '=') Fail(line, "'=' expected");
    s = TrimLeft(s.substr(1));
    if (!s.empty() && s.front() == '"') {
        v.type = ValueType::String;
        v.data = ReadQuoted(s, line);
        if (!TrimRight(s).empty()) Fail(line, "text behind the value");
    } else if (s.starts_with("dword:")) {
        // Needs exactly eight hex digits, stored little-endian: dword:0000000a becomes the bytes
        // 0a 00 00 00.
        s = TrimRight(s.substr(6));
        if (s.size() != 8) Fail(line, "a dword needs eight hex digits");
        uint32_t n = 0;
        for (char c : s) {
            if (HexValue(c) < 0) Fail(line, "bad hex digit in dword");
            n = n * 16 + static_cast<uint32_t>(HexValue(c));
        }
        for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xFF);
        v.type = ValueType::DWord;
    } else if (s.starts_with("hex:")) {
        v.type = ValueType::Binary;
        v.data = ReadHexBytes(s.substr(4), line);
    } else if (s.starts_with("hex(")) {
        std::size_t close = s.find("):");
        // close == 4 means no digits between the parentheses, and close > 12 means more than
        // eight, which would overflow the 32-bit type.
        if (close == std::string_view::npos || close == 4 || close > 12) Fail(line, "bad hex type");
        uint32_t type = 0;
        for (char c : s.substr(4, close - 4)) {
            if (HexValue(c) < 0) Fail(line, "bad hex type");
            type = type * 16 + static_cast<uint32_t>(HexValue(c));
        }
        v.type = static_cast<ValueType>(type);
        v.data = ReadHexBytes(s.substr(close + 2), line);
        // Text types carry a terminating NUL in hex form, as AppendValue writes it; one trailing
        // NUL is dropped, so the stored text has none.
        bool text = v.type == ValueType::String || v.type == ValueType::ExpandString;
        if (text && !v.data.empty() && v.data.back() == '\0') v.data.pop_back();
    } else {
        Fail(line, "unknown kind of value");
    }
    return v;
}

bool NeedsHexForm(std::string_view text) {
    // A control character other than TAB, or DEL, cannot stand in a quoted line; a line break, for
    // instance, would split it. Such strings are written as hex(1).
    for (const unsigned char c : rtl::AsBytes(text))
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// Escapes exactly the two characters that ReadQuoted unescapes, so a"b is written as "a\"b".
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Writes lowercase two-digit bytes separated by commas, with none after the last. 26 bytes give 25
// on the first line and one on the continued line.
void AppendHex(std::string& out, std::string_view bytes) {
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
        out += buf;
        if (i + 1 < bytes.size()) out += (i + 1) % kHexBytesPerLine == 0 ? ",\\\n  " : ",";
    }
}

void AppendValue(std::string& out, const RegistryValue& v) {
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, v.name);
    }
    out += '=';
    // A DWORD of another length than four bytes keeps its raw form.
    ValueType form = v.type == ValueType::DWord && v.data.size() != 4 ? ValueType::None : v.type;
    switch (form) {
    case ValueType::String:
        if (!NeedsHexForm(v.data)) {
            AppendQuoted(out, v.data);
            break;
        }
        // The added NUL is the one ReadValue removes, so the text comes back unchanged.
        out += "hex(1):";
        AppendHex(out, v.data + '\0');
        break;
    case ValueType::DWord: {
        uint32_t n = 0;
        // Rebuilds the number little-endian, the reverse of ReadValue: the bytes 0a 00 00 00 print
        // as dword:0000000a.
        for (std::size_t i = 0; i < 4; ++i) n |= uint32_t(static_cast<unsigned char>(v.data[i])) << (8 * i);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        out += buf;
        break;
    }
    case ValueType::Binary:
        out += "hex:";
        AppendHex(out, v.data);
        break;
    case ValueType::ExpandString:
        out += "hex(2):";
        AppendHex(out, v.data + '\0');
        break;
    // Any other type, and a DWORD whose length is not four, keeps its type number and raw bytes as
    // hex(t), with no NUL added, so ReadValue restores both.
    default: {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
        AppendHex(out, v.data);
    }
    }
    out += '\n';
}

// Each child's path is its parent's path plus a backslash and its name, and children follow in the
// order Children() yields them. The root's section is written only when it has values; every other
// key gets one even when it is empty.
void AppendKey(std::string& out, const RegistryKey& key, const std::string& path, bool isRoot) {
    if (!isRoot || !key.Values().empty()) {
        out += '[' + path + "]\n";
        for (const auto& v : key.Values()) AppendValue(out, v);
        out += '\n';
    }
    for (const auto& [folded, child] : key.Children())
        AppendKey(out, *child, path + '\\' + child->Name(), false);
}

} // namespace

std::unique_ptr<RegistryKey> ParseHive(std::string_view text, std::string_view hiveName) {
    // Drops a UTF-8 byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Every line ends with a line break; one that does not was cut off.
    bool whole = text.empty() || text.back() == '\n';
    auto root = std::make_unique<RegistryKey>();
    // Stays null until the first key section, so a value line before any key fails.
    RegistryKey* current = nullptr;
    bool header = false;
    std::size_t lineNo = 0;
    std::string joined;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may lack a line break; end is then npos and the rest of the text is taken.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNo;
        std::string_view line = TrimRight(raw);
        // A hex list goes on after a trailing backslash.
        if (!joined.empty()) {
            joined += TrimLeft(line);
        } else {
            joined = line;
        }
        // Only a value line with a hex form is continued; a key line or comment ending in a
        // backslash is taken as it stands.
        if (!joined.empty() && joined.back() == '\\' && (joined.front() == '@' || joined.front() == '"') &&
            joined.find("=hex") != std::string::npos) {
            joined.pop_back();
            if (text.empty()) Fail(lineNo, "the hex list breaks off");
            continue;
        }
        std::string_view l = TrimLeft(std::string_view(joined));
        // Blank lines and ';' comments are skipped anywhere, even before the header.
        if (l.empty() || l.front() == ';') {
            joined.clear();
            continue;
        }
        if (!header) {
            if (l != kHeader) Fail(lineNo, "REGEDIT4 header missing");
            header = true;
        } else if (l.front() == '[') {
            if (l.back() != ']') Fail(lineNo, "unterminated key name");
            std::string_view path = l.substr(1, l.size() - 2);
            // The first path component must match the hive name as FoldName folds it. The rest,
            // backslash included, is the path below the root: [HKEY_CURRENT_USER\SOFTWARE\X] read
            // for HKEY_CURRENT_USER creates \SOFTWARE\X.
            std::string_view hive = path.substr(0, path.find('\\'));
            if (FoldName(hive) != FoldName(hiveName)) Fail(lineNo, "key outside " + std::string(hiveName));
            if (std::string problem = KeyPathProblem(path.substr(hive.size())); !problem.empty())
                Fail(lineNo, problem);
            bool created = false;
            current = root->Create(path.substr(hive.size()), created);
        } else if (l.front() == '@' || l.front() == '"') {
            if (!current) Fail(lineNo, "value outside a key");
            RegistryValue v = ReadValue(l, lineNo);
            current->SetValue(v.name, v.type, std::move(v.data));
        } else {
            Fail(lineNo, "unrecognised line");
        }
        joined.clear();
    }
    // Empty text, or text holding only comments and blank lines, fails here.
    if (!header) Fail(lineNo, "REGEDIT4 header missing");
    if (!whole) Fail(lineNo, "the last line breaks off");
    return root;
}

// The header is followed by a blank line, and each section ends with one.
std::string FormatHive(const RegistryKey& root, std::string_view hiveName) {
    std::string out(kHeader);
    out += "\n\n";
    AppendKey(out, root, std::string(hiveName), true);
    return out;
}

} // namespace qz::registry
