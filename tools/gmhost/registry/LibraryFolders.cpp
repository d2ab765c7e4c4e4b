/*
 * Finds gmhost's own executable through /proc/self/exe and derives two candidate places for the
 * libraries from its folder: the installed library folder and the build tree's QZGDO.so. Each
 * comes from a relative path fixed when gmhost is built. RegisterDataServerAdvice tries them in
 * that order and falls back to advice that names no path.
 */
#include "tools/gmhost/registry/LibraryFolders.h"

#include <filesystem>

#include "platform/rtl/Paths.h"

#ifndef QZ_MODULEDIR_FROM_BINDIR
#error "QZ_MODULEDIR_FROM_BINDIR names the installed libraries' folder relative to gmhost's"
#endif
#ifndef QZ_DATASERVER_FROM_BUILD_BINDIR
#error "QZ_DATASERVER_FROM_BUILD_BINDIR names the build's QZGDO.so relative to the built gmhost's folder"
#endif

namespace qz::gmhost {

namespace {

// Folds `.` and `..` without asking the file system, so a folder that does not exist still gets a
// plain path.
std::string Normal(const std::filesystem::path& path) {
    return path.lexically_normal().string();
}

} // namespace

std::string ProgramPath() {
    std::error_code ec;
    // canonical resolves the /proc link to the real file; where that fails (no /proc, for
    // instance), ec is set and the result is "".
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::string() : program.string();
}

std::string ProgramFolder() {
    const std::string program = ProgramPath();
    return program.empty() ? std::string() : rtl::ExtractFilePath(program);
}

std::string InstalledLibraryFolder(const std::string& programFolder) {
    return rtl::IncludeTrailingPathDelimiter(
        Normal(std::filesystem::path(rtl::NormalizePath(programFolder)) / QZ_MODULEDIR_FROM_BINDIR));
}

std::string BuildTreeDataServer(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    const std::string library =
        Normal(std::filesystem::path(rtl::NormalizePath(programFolder)) / QZ_DATASERVER_FROM_BUILD_BINDIR);
    // An installed gmhost has no build beside it: the relative path then leads nowhere.
    return rtl::FileExists(library) ? library : std::string();
}

std::string RegisterDataServerAdvice() {
    const std::string folder = ProgramFolder();
    // An installed tree is recognized only by its library folder existing, and it is checked
    // first, so that advice wins over the build-tree one.
    if (!folder.empty() && rtl::DirectoryExists(InstalledLibraryFolder(folder)))
        return "register the installed libraries with `gmhost register`";
    // The folder may be "" here; BuildTreeDataServer then returns "", and the advice that names no
    // path follows.
    if (const std::string built = BuildTreeDataServer(folder); !built.empty())
        return "register this build's data server with `" + ProgramPath() + " register " + built + "`";
    return "register QZGDO.so by its path with `gmhost register <path>/QZGDO.so`";
}

} // namespace qz::gmhost
