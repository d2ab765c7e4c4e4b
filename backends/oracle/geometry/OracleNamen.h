#pragma once
// Names in the Oracle statements of the geometry codec. A name part that is a plain Oracle
// identifier (an ASCII letter first, then ASCII letters, digits, "_", "$" and "#") is written
// as it is; a part already written as a quoted identifier ("..." with inner quotes doubled)
// too; any other part goes in double quotes with inner quotes doubled, its case kept. A
// qualified name is split at the dots outside quotes and each part written so. No name can
// thereby end a statement's identifier and carry text of its own.
#include <string>
#include <string_view>

namespace qz {

// Raised for an empty name part or one holding a NUL character, which no quoting can carry.
inline constexpr const char* kOracleNameUngueltig = "Ungültiger Name!";

bool IstEinfacherOracleName(std::string_view Teil);
std::string OracleNamensteil(std::string_view Teil);
std::string OracleTabellenname(std::string_view Name);
// The last part of a qualified name as stored in the catalogue, quotes removed: the table
// name bound as a value where the catalogue is asked about a table.
std::string OracleOhneSchema(std::string_view Name);

} // namespace qz
