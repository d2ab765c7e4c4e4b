#pragma once
// A text's bytes as unsigned values, for byte-wise tests (code units, control characters)
// without a sign-changing conversion per character.
#include <span>
#include <string_view>

namespace qz::rtl {

inline std::span<const unsigned char> AsBytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace qz::rtl
