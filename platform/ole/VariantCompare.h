#pragma once
// One order of Variant values, for whatever sorts values and whatever walks sorted values side
// by side: both must see the same order, or a walk takes equal keys for missing ones.
//
// Empty, null and missing values come first, then numbers (every integer, real, currency,
// decimal, date and Boolean kind, compared by value: 2 equals 2.0), then texts (compared by
// code point, case-sensitive, independent of any locale). Other kinds raise.
#include "platform/ole/values/Variant.h"

namespace qz::ole {

// -1, 0 or 1 as a sorts before, with or after b.
int CompareVariants(const VARIANT& a, const VARIANT& b);

} // namespace qz::ole
