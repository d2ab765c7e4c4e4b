#include "platform/rtl/AnsiStrings.h"

#include "platform/rtl/CodePage.h"

namespace qz::rtl {

char32_t AnsiUpperChar(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
    switch (c) {
    case 0xFF: return 0x178;
    case 0x161: return 0x160;
    case 0x153: return 0x152;
    case 0x17E: return 0x17D;
    default: return c;
    }
}

char32_t AnsiLowerChar(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
    }
}

namespace {

// Works on a copy: the case pairs of the code page have the same UTF-8 length, so a
// changed letter overwrites its own bytes.
template <bool Upper> std::string MapLetters(std::string_view s) {
    constexpr char from = Upper ? 'a' : 'A';
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        char& c = out[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (c >= from && c <= from + 25) c = char(c ^ 0x20);
            ++i;
            continue;
        }
        const Utf8Char u = DecodeUtf8(out, i);
        const char32_t m = u.code == 0xFFFD ? u.code // bytes that are not UTF-8 stay as they are
                                            : (Upper ? AnsiUpperChar(u.code) : AnsiLowerChar(u.code));
        if (m == u.code) {
            i += u.length;
            continue;
        }
        std::string bytes;
        AppendUtf8(bytes, m);
        out.replace(i, u.length, bytes);
        i += bytes.size();
    }
    return out;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string AnsiUpperCase(std::string_view s) {
    return MapLetters<true>(s);
}
std::string AnsiLowerCase(std::string_view s) {
    return MapLetters<false>(s);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return AnsiCompareText(a, b) == 0;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order.
    const int r = AnsiUpperCase(a).compare(AnsiUpperCase(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 0x20);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // Letter by letter in place: name lookups call this for every candidate, and copying
    // both names each time made it the most expensive step of reading a value.
    if (a.size() != b.size()) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 0x20) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

} // namespace qz::rtl
