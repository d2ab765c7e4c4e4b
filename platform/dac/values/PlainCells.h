#pragma once
// How a reader taking one column's value of row after row (an array of every row's values)
// wants the values a store usually keeps: decided once per column, then each cell holding
// such a value goes straight from the store into its VARIANT. A null is always VT_NULL. A
// value of any other kind, or one that does not fit, is left to the reader's usual road,
// which knows every rule of its field; so a reader names here only what that road would
// answer the same way.
#include <cstdint>

namespace qz::dac {

struct PlainCells {
    enum class Integer : uint8_t {
        No,
        AsI4IfFits, // VT_I4 when the 64-bit value fits in 32 bits
        AsI8,       // VT_I8
    };
    Integer integer = Integer::No;
    bool real = false; // a double as VT_R8
    bool text = false; // text as a BSTR, decoded from its UTF-8
};

} // namespace qz::dac
