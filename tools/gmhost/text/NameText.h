#pragma once
// Names as `info` and `read` show them in their text output. A name is the file's to choose,
// and a control character in it would forge a line of the listing (a newline) or drive the
// terminal (ESC): each byte of a control character (U+0000 to U+001F, U+007F, and the C1
// characters U+0080 to U+009F, two bytes in UTF-8) is written as C writes it, \n, \r and \t
// by name and any other as \x and two lower-case hex digits, and so is a byte that is not
// part of well-formed UTF-8 (a name a file holds in Latin-1; a terminal of 8-bit characters
// would read 0x9B as CSI); a backslash is doubled so that the escape reads back
// unambiguously. Every other byte stays as it is.
#include <string>
#include <string_view>

namespace qz::gmhost {

std::string ShownName(std::string_view name);

} // namespace qz::gmhost
