#pragma once
// The character classes both server dialects read SQL text by: identifiers (with the
// server's "$" and "#"), blanks, and words compared without letter case.
#include <cctype>
#include <cstddef>
#include <string_view>

namespace qz::server::dialect {

inline bool IdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
inline bool IdentPart(char c) {
    return IdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '#';
}
inline bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace qz::server::dialect
