#pragma once
// The built host run as a process of its own, as a user runs it: its output (standard error
// included) and exit status. QZ_GMHOST names the host's binary.
#include "tests/backends/geopackage/GPTestFiles.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace qz::test {

// A built file's path with links resolved: the host registers a library under this name.
inline std::string Real(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

#ifdef QZ_GMHOST
// gmhost with the arguments given, as the shell splits them.
inline CommandResult RunGmHost(const std::string& args) {
    return RunCommand(std::string(QZ_GMHOST) + " " + args);
}

// The same, its output returned and its exit status in exitCode.
inline std::string RunHost(const std::string& args, int& exitCode) {
    CommandResult r = RunGmHost(args);
    exitCode = r.status;
    return std::move(r.output);
}
#endif

} // namespace qz::test
