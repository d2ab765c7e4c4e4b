#pragma once
// The host's coordinate-system file (.CSF) as this host writes it: UTF-8 text, one value
// per line as Column=Value, the columns named as in CoordSystemColumns (letter case
// ignored), numbers in C notation ("-5000000", "0.28507...").
// Blank lines and lines starting with ';' or '#' are comments. A column not named, or
// named with nothing after the '=', has no value. A UTF-8 byte-order mark at the start is
// skipped; numbers must be finite.
#include "host/geometry/CoordSystemColumns.h"

#include <string>
#include <string_view>

namespace qz::host {

// Files larger than this are refused unread.
inline constexpr std::size_t kCsfMaxBytes = 64 * 1024;

// Raise qz::Exception naming the file and line for an unknown or repeated column, a line
// without '=', or a value that is not of its column's type (NaN and infinities included);
// EInOutError when the file cannot be read or is too large.
CoordSystemValues ReadCsfFile(const std::string& path);
CoordSystemValues ParseCsf(std::string_view text, std::string_view origin);

// Every set value in column order, after the comment lines given (without their ';').
// Raises qz::Exception for a number that is not finite, which no reader would take back.
std::string FormatCsf(const CoordSystemValues& values, std::string_view comment = {});
// Raises EInOutError when the file cannot be written.
void WriteCsfFile(const std::string& path, const CoordSystemValues& values, std::string_view comment = {});

} // namespace qz::host
