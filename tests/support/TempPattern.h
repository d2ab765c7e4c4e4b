#pragma once
// Where a test makes its folders and files: in the temporary folder the run names (TMPDIR, else
// /tmp), so that a run given a private TMPDIR writes nothing elsewhere.
#include <cstdlib>
#include <string>

namespace qz::test {

// "<TMPDIR, else /tmp>/<prefix>XXXXXX": a pattern for mkdtemp and mkstemp.
inline std::string TempPattern(const std::string& prefix) {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/" + prefix + "XXXXXX";
}

} // namespace qz::test
