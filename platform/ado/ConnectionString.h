#pragma once
// An OLE DB connection string: "keyword=value" pairs separated by ";". Blanks around
// keywords and values are dropped; a value in '...' or "..." keeps its blanks and may hold
// ";" and "=", with its enclosing quote doubled inside; "==" in a keyword stands for "=".
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::ado {

using ConnectionStringItems = std::vector<std::pair<std::string, std::string>>;

// The pairs in their order. Raises EAdoError (the provider's "bad initialization string")
// for an unterminated quote, text after a closing quote, or a part without "=".
ConnectionStringItems ParseConnectionString(std::string_view text);

// The value of a keyword (letter case ignored): the last one given, except for Provider,
// where the first one counts.
std::optional<std::string> ConnectionStringValue(const ConnectionStringItems& items,
                                                 std::string_view keyword);

} // namespace qz::ado
