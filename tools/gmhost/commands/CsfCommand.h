#pragma once
// The `csf` verb: writes the host's coordinate-system files EPSG<code>.CSF for EPSG codes,
// from PROJ's EPSG database.
#include <string>
#include <vector>

namespace qz::gmhost {

// Returns the process exit code: 0 when every file was written, 1 at the first code that
// is not a number, not in the database or not written.
int RunCsf(const std::string& folder, const std::vector<std::string>& codes);

} // namespace qz::gmhost
