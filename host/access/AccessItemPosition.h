#pragma once
// Which item of one of the Access data server's collections (its fields, its table
// definitions) an Item argument names.
#include "platform/ole/values/Variant.h"

#include <cstddef>
#include <functional>
#include <string>

namespace qz::host {

// The 0-based position `index` names among `count` items: a text (also one by reference) is a
// name, which `positionOf` looks up (-1 for a name it does not hold); any other value is the
// number Automation converts it to. E_INVALIDARG for a value without a number, and, with the
// error text "Element nicht gefunden", for a position outside the collection.
HRESULT AccessItemPosition(const VARIANT& index, std::size_t count,
                           const std::function<std::ptrdiff_t(const std::string&)>& positionOf,
                           std::size_t& position);

} // namespace qz::host
