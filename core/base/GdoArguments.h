#pragma once
// How the data server's GDO members read their Variant arguments: as text, integer or
// Boolean by the platform's Variant conversions (references followed), and as the index of
// a collection's Item.
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>

namespace qz {

// The value converted; EVariantError when it cannot be.
std::string VarAlsText(const VARIANT& v);
bool VarAlsBool(const VARIANT& v);
// Nothing to read, for the optional arguments of GDO: missing, empty or Null.
bool NotGiven(const VARIANT& v);

// An Item index: a text is a name; a number (integer, floating, currency or Boolean) is a
// position, rounded to an integer; anything else (empty, null, missing) is neither.
struct TItemIndex {
    enum class Kind { Name, Position, Other };
    Kind kind = Kind::Other;
    std::string name;
    int32_t position = 0;
};
TItemIndex ReadItemIndex(const VARIANT& index);

} // namespace qz
