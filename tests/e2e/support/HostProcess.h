#pragma once
// The built host run as a process of its own, as a user runs it: its output (standard error
// included) and exit code. QZ_GMHOST names the host's binary.
#include <sys/wait.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qz::test {

// A built file's path with links resolved, as the registry should record it.
inline std::string ResolvedPath(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

// A shell command's output with its standard error; exitCode -1 when it did not exit.
inline std::string RunCommand(const std::string& command, int& exitCode) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

#ifdef QZ_GMHOST
inline std::string RunHost(const std::string& args, int& exitCode) {
    return RunCommand(std::string(QZ_GMHOST) + " " + args, exitCode);
}
#endif

} // namespace qz::test
