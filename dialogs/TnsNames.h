#pragma once
// The net service names the Oracle client knows: the aliases of the entries of
// tnsnames.ora in the folder TNS_ADMIN names. An entry is one or more names (joined by
// ",") then "=" and a parenthesised description, which may nest; "#" starts a comment to
// the end of the line; several entries may share a line. An IFILE line (an included
// file) names no alias and is not followed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// At most this many bytes of the file are read; an entry cut there is not listed.
inline constexpr std::size_t cTnsNamesMaxBytes = 1 << 20;

// The aliases of the text in the order they stand, each once (letter case kept). An entry
// whose description does not close is not listed.
std::vector<std::string> TnsNamesAliases(std::string_view text);
// The aliases of $TNS_ADMIN/tnsnames.ora; empty when TNS_ADMIN is not set or the file
// cannot be read.
std::vector<std::string> TnsNamesAliasesFromEnvironment();

} // namespace qz
