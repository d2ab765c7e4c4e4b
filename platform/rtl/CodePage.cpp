/*
 * Converts between Windows-1252 bytes and UTF-8 text, with a hand-written UTF-8 decoder and
 * encoder. Only bytes 0x80..0x9F go through the table; every other byte equals its code point.
 * Malformed UTF-8 decodes to U+FFFD one byte at a time, which the conversions treat as unmappable.
 */
#include "platform/rtl/CodePage.h"

#include <array>

namespace qz::rtl {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t Cp1252ToUnicode(unsigned char b) {
    // Only 0x80..0x9F need the table; every other byte is its own code point.
    return (b >= 0x80 && b <= 0x9F) ? char32_t(kHigh[b - 0x80]) : char32_t(b);
}

int UnicodeToCp1252(char32_t c) {
    // ASCII and 0xA0..0xFF map to themselves; the rest is a linear search of the 32 entries, and
    // code points 0x80..0x9F that are not in it give -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return int(0x80 + i);
    return -1;
}

// pos must be below s.size(). Each error returns length 1, so a caller steps over one byte and
// picks up again at the next.
Utf8Char DecodeUtf8(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1};
    std::size_t n;
    char32_t c, min;
    if ((b0 & 0xE0) == 0xC0)
        n = 2, c = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        n = 3, c = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        n = 4, c = b0 & 0x07, min = 0x10000;
    else
        return {0xFFFD, 1};
    // A sequence cut off by the end of the text is malformed.
    if (pos + n > s.size()) return {0xFFFD, 1};
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, values beyond U+10FFFF and surrogates are rejected. Example: C0 80 decodes
    // to 0, below the two-byte minimum 0x80, so it gives U+FFFD.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
    return {c, n};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    // Each malformed byte counts as one character.
    for (std::size_t i = 0; i < s.size(); i += DecodeUtf8(s, i).length) ++n;
    return n;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char u = DecodeUtf8(utf8, i);
        i += u.length;
        // A real U+FFFD in the input cannot be told from a decoding error here, so it also becomes
        // replacement.
        const int b = u.code == 0xFFFD ? -1 : UnicodeToCp1252(u.code);
        out += b < 0 ? replacement : char(b);
    }
    return out;
}

} // namespace qz::rtl
