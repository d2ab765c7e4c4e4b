#pragma once
// Bytes as upper-case hex text, for readable test failures and byte-exact expectations.
#include <string>
#include <string_view>

namespace qz::test {

inline std::string Hex(std::string_view bytes) {
    static const char* ziffern = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(ziffern[b >> 4]);
        text.push_back(ziffern[b & 15]);
    }
    return text;
}

} // namespace qz::test
