#pragma once
// Windows-1252, the ANSI code page of the system's 8-bit strings and text files, against
// the UTF-8 of our own strings.
//
// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control characters of the same number, as Windows' own conversion does, so every
// byte string survives AnsiToUtf8 followed by Utf8ToAnsi unchanged.
#include <string>
#include <string_view>

namespace qz::rtl {

// The character of one Windows-1252 byte.
char32_t Cp1252ToUnicode(unsigned char b);
// The Windows-1252 byte of a character; -1 when the code page has none.
int UnicodeToCp1252(char32_t c);

std::string AnsiToUtf8(std::string_view ansi);
// Characters the code page lacks, and bytes that are not UTF-8, become `replacement`.
std::string Utf8ToAnsi(std::string_view utf8, char replacement = '?');

// One character of a UTF-8 text: its code and byte count. A malformed sequence gives
// U+FFFD for its first byte.
struct Utf8Char {
    char32_t code;
    std::size_t length;
};
Utf8Char DecodeUtf8(std::string_view s, std::size_t pos);
void AppendUtf8(std::string& out, char32_t c);
// The number of characters of a UTF-8 text.
std::size_t Utf8Length(std::string_view s);

} // namespace qz::rtl
