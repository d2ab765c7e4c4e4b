#pragma once
// Files that ogr2ogr writes for the tests, written once per build folder. Many cases start from
// the same GeoPackage and, each running as a process of its own, would run ogr2ogr for it again;
// the file ogr2ogr made is kept under tests/ogr2ogr of the build folder by a digest of all that
// went into it, and each later case gets a copy of its own.
#include "tests/support/Process.h"

#include <string>
#include <vector>

namespace qz::test {

// Runs ogr2ogr with `args` (after the program's name), which name the file it writes, `output`,
// and the files it reads, `inputs`, by their paths; or copies to `output` what an earlier run
// wrote from the same arguments (the paths of `output` and `inputs` aside), the same bytes in
// `inputs`, the same `output` before (or none), the same ogr2ogr and the same GDAL settings in
// the environment. The result of the run; of a copy, exit code 0 and no output.
ProcessResult WriteWithOgr2Ogr(const std::string& output, const std::vector<std::string>& args,
                               const std::vector<std::string>& inputs);

} // namespace qz::test
