/*
 * Gives a test a temporary folder holding a registry with the given libraries registered into it.
 * It prefers copying the hive files the build already made over running gmhost register for each
 * library. A build registry is copied only when its made-from list names the same libraries in the
 * same order and no listed file is newer than that list. MakeRegisteredFolder sets
 * QZ_REGISTRY_DIR, and RemoveRegisteredFolder unsets it and deletes the folder.
 */
#include "tests/support/BuiltRegistry.h"

#include "tests/support/Process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Paths are resolved so that two paths to one file compare equal; when realpath fails, e.g. for a
// missing file, the path comes back unchanged.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Where the build puts the registry of these libraries: their file names without ".so", joined
// by "+" (the targets' names, which qz_test_registry joins the same way).
fs::path FolderFor(const std::vector<std::string>& libraries) {
    // E.g. "/a/libgm.so" and "/b/libds.so" give the folder "libgm+libds"; stem drops only the last
    // extension.
    std::string name;
    for (const std::string& library : libraries) {
        if (!name.empty()) name += "+";
        name += fs::path(library).stem().string();
    }
    return fs::path(QZ_BINARY_DIR) / "tests" / "registries" / name;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The registry was made from exactly these libraries, and none of the files it was made from
// (gmhost first) changed after it was.
bool IsCurrent(const fs::path& folder, const std::vector<std::string>& libraries) {
    const fs::path madeFrom = folder / "made-from";
    std::error_code error;
    const fs::file_time_type made = fs::last_write_time(madeFrom, error);
    if (error) return false;
    const std::vector<std::string> inputs = Lines(madeFrom);
    if (inputs.size() != libraries.size() + 1) return false;
    for (std::size_t i = 0; i < libraries.size(); ++i)
        if (inputs[i + 1] != RealPath(libraries[i])) return false;
    for (const std::string& input : inputs) {
        const fs::file_time_type changed = fs::last_write_time(input, error);
        if (error || changed > made) return false;
    }
    return true;
}

// Writes the file beside its place and renames it there, as the registry replaces a hive.
bool CopyFile(const fs::path& from, const fs::path& to) {
    // The temporary file is made in the target's folder so that the rename stays on one file
    // system. Writes are retried after EINTR and stop on an error or a zero-byte write. Unless
    // every byte was written, the file closed and the rename done, the temporary file is removed.
    std::ifstream in(from, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return false;
    std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    const std::string text = bytes.str();
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && written == text.size() && ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

// Each check runs before anything is written. No libraries, a stale or missing build registry, no
// .reg file in it, or any hive already present in registryDir returns false first.
bool CopyBuiltRegistry(const std::string& registryDir, const std::vector<std::string>& libraries) {
    const fs::path folder = FolderFor(libraries);
    if (libraries.empty() || !IsCurrent(folder, libraries)) return false;
    std::vector<fs::path> hives;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".reg") hives.push_back(entry.path());
    if (error || hives.empty()) return false;
    for (const fs::path& hive : hives)
        if (fs::exists(fs::path(registryDir) / hive.filename(), error) || error) return false;
    fs::create_directories(registryDir, error);
    if (error) return false;
    for (const fs::path& hive : hives)
        if (!CopyFile(hive, fs::path(registryDir) / hive.filename())) return false;
    return true;
}

// On the fallback path each library is registered by its resolved path, in order. The first
// nonzero exit stops the loop and returns the library as given, with gmhost's output and error
// text.
std::string RegisterWithGmHost(const std::string& gmhost, const std::string& registryDir,
                               const std::vector<std::string>& libraries) {
    if (CopyBuiltRegistry(registryDir, libraries)) return {};
    for (const std::string& library : libraries) {
        const ProcessResult r = RunProcess({gmhost, "register", RealPath(library)});
        if (r.exitCode != 0) return "gmhost register " + library + ": " + r.output + r.error;
    }
    return {};
}

std::string MakeRegisteredFolder(const std::string& prefix, const std::string& gmhost,
                                 const std::vector<std::string>& libraries, std::string& failure) {
    // QZ_REGISTRY_DIR is set to the registry subfolder before registering. On failure the whole
    // folder is removed again and the variable unset.
    std::string folder = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
    if (!::mkdtemp(folder.data())) {
        failure = "mkdtemp failed for " + folder;
        return {};
    }
    const std::string registry = folder + "/registry";
    fs::create_directories(registry);
    ::setenv("QZ_REGISTRY_DIR", registry.c_str(), 1);
    failure = RegisterWithGmHost(gmhost, registry, libraries);
    if (!failure.empty()) {
        RemoveRegisteredFolder(folder);
        return {};
    }
    return folder;
}

// The variable is unset even for an empty path, and errors while removing are ignored.
void RemoveRegisteredFolder(const std::string& folder) {
    ::unsetenv("QZ_REGISTRY_DIR");
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
}

} // namespace qz::test
