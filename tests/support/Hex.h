#pragma once
// Bytes as upper-case hex text, for readable test failures and byte-exact expectations.
#include "platform/rtl/Bytes.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::test {

inline std::string Hex(std::string_view bytes) {
    static const char* ziffern = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char b : qz::rtl::AsBytes(bytes)) {
        text.push_back(ziffern[b >> 4]);
        text.push_back(ziffern[b & 15]);
    }
    return text;
}

// Bytes from hex text; anything but hex digits is skipped, so values can be spaced out.
inline std::string FromHex(std::string_view text) {
    std::string bytes;
    std::string ziffern;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) ziffern.push_back(c);
    if (ziffern.size() % 2) throw std::invalid_argument("odd hex text");
    for (std::size_t i = 0; i < ziffern.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(ziffern.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace qz::test
