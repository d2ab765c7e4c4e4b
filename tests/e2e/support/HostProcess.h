#pragma once
// The built host run as a process of its own, as a user runs it: its output (standard error
// included) and exit status. QZ_GMHOST names the host's binary.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/support/BuiltRegistry.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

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

// gmhost with these arguments, no shell between.
inline CommandResult RunGmHost(std::vector<std::string> args) {
    args.insert(args.begin(), QZ_GMHOST);
    ProcessResult r = RunProcess(args);
    return {r.exitCode, std::move(r.output)};
}

// Registers the libraries with gmhost, in this order, into the registry folder QZ_REGISTRY_DIR
// names (a copy of the registry the build made of them, when it did). Empty when all were
// registered, else what gmhost said.
inline std::string RegisterLibraries(const std::vector<std::string>& libraries) {
    const char* registry = std::getenv("QZ_REGISTRY_DIR");
    if (!registry || !*registry) return "QZ_REGISTRY_DIR names no registry folder";
    return RegisterWithGmHost(QZ_GMHOST, registry, libraries);
}

// The same, its output returned and its exit status in exitCode.
inline std::string RunHost(const std::string& args, int& exitCode) {
    CommandResult r = RunGmHost(args);
    exitCode = r.status;
    return std::move(r.output);
}
#endif

} // namespace qz::test
