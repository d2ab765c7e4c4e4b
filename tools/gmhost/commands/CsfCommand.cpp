/*
 * Writes one EPSG<code>.CSF file into the folder for each code, in the order given. It stops at
 * the first code that fails and returns 1; files already written stay in place.
 */
#include "tools/gmhost/commands/CsfCommand.h"

#include "host/geometry/CsfFile.h"
#include "host/geometry/ProjCoordSystem.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Paths.h"
#include "tools/gmhost/job/HostError.h"

#include <cstdio>

namespace qz::gmhost {

int RunCsf(const std::string& folder, const std::vector<std::string>& codes) {
    for (const std::string& text : codes) {
        try {
            const int32_t code = rtl::StrToInt(text);
            // Zero and negative numbers are refused. For example, "4326" writes
            // <folder>/EPSG4326.CSF.
            if (code <= 0) throw Exception("'" + text + "' is no EPSG code");
            const std::string path =
                rtl::IncludeTrailingPathDelimiter(folder) + "EPSG" + std::to_string(code) + ".CSF";
            host::WriteCsfFile(path, host::CoordSystemValuesFromEpsg(code),
                               "EPSG:" + std::to_string(code) + ", from PROJ's EPSG database");
            std::printf("wrote %s\n", path.c_str());
        } catch (const std::exception& e) {
            PrintError(e.what());
            return 1;
        }
    }
    return 0;
}

} // namespace qz::gmhost
