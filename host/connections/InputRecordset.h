#pragma once
// Reading the input recordset of a host pipe's output: its flags, its fields, a column by
// position or by name. Failures throw.
#include "platform/gdo/GRecordset.h"
#include "platform/ole/types/ComPtr.h"

#include <cstddef>
#include <string>

namespace qz::host {

// What ColumnNamed answers for a name no field has.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// No row at all: the input stands both after the last and before the first.
bool InputIsEmpty(gdo::GRecordset& input);
bool InputAtEnd(gdo::GRecordset& input);

// The input's fields; an input without them fails.
ole::ComPtr<gdo::GFields> FieldsOf(gdo::GRecordset& input);
// The field at a position from 0; a position without a field fails.
ole::ComPtr<gdo::GField> FieldAt(gdo::GFields& fields, std::size_t column);
std::size_t FieldCount(gdo::GRecordset& input);
// The position of the first of `count` fields with the name (letter case ignored), or
// kNoColumn.
std::size_t ColumnNamed(gdo::GFields& fields, std::size_t count, const std::string& name);

} // namespace qz::host
