#pragma once
// The field kind of a column from the type its table declares (GeoPackage's column types
// and what a client may declare); the README lists the whole mapping.
#include "platform/dac/values/DbValue.h"

#include <string_view>

namespace qz::dac {

// `size` receives the declared length of a text column ("TEXT(20)": 20), else 0.
// An empty declaration (an expression column) gives Unknown.
FieldKind KindFromDeclaredType(std::string_view declared, int& size);
// The kind of an expression column, from the storage class of its first value.
FieldKind KindFromValueType(DbValue::Type type);

} // namespace qz::dac
