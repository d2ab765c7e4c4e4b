#pragma once
// `gmhost info FILE.gpkg`: every feature class of the file as the data server describes it
// through GDO, in the manner of `ogrinfo -so`: geometry type, coordinate system, key field,
// record count, and the fields with their GDO types.
#include <string>

namespace qz::gmhost {

// Exit code 0 listed, 1 a failure (reported on standard error).
int RunInfo(const std::string& file);

} // namespace qz::gmhost
