#pragma once
// The 119 stored values of a coordinate system, in the column order of the host's
// GCoordSystem table, with the Automation type each value has when it is set.
#include "platform/ole/values/Variant.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace qz::host {

inline constexpr std::size_t kCoordSystemValueCount = 119;

struct CoordSystemColumn {
    std::string_view name;
    VARTYPE type; // VT_BSTR, VT_I4, VT_I2 or VT_R8
    int size;     // the longest text of a VT_BSTR column; 0 for numbers
};

// Every column, in order (0 CSGUID, 1 CSGIUDTYPE, 2 Name, 3 Description, ...).
std::span<const CoordSystemColumn> CoordSystemColumns();
// The position of a column, letter case ignored; -1 for a name that is none.
int CoordSystemColumnIndex(std::string_view name);

// One system's values; an unset value is VT_EMPTY.
using CoordSystemValues = std::array<qz::ole::Variant, kCoordSystemValueCount>;

} // namespace qz::host
