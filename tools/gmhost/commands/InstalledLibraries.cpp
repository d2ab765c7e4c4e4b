#include "tools/gmhost/commands/InstalledLibraries.h"

#include <filesystem>

#include "platform/rtl/Paths.h"
#include "tools/gmhost/job/HostError.h"

#ifndef QZ_MODULEDIR_FROM_BINDIR
#error "QZ_MODULEDIR_FROM_BINDIR names the installed libraries' folder relative to gmhost's"
#endif

namespace qz::gmhost {

namespace {

// The data server first: the others' registrations do not depend on it, but a listing of
// the registry then reads in the order a user would register by hand.
constexpr const char* kLibraries[] = {"QZGDO",      "QZGDODialogs",         "GMOrvada",     "QZGMVevaDevev",
                                      "QZVEROdove", "QZInsertImageByCoord", "QZExportShape"};

} // namespace

std::string InstalledLibraryFolder(const std::string& programFolder) {
    const std::filesystem::path folder =
        std::filesystem::path(rtl::NormalizePath(programFolder)) / QZ_MODULEDIR_FROM_BINDIR;
    return rtl::IncludeTrailingPathDelimiter(folder.lexically_normal().string());
}

std::vector<std::string> InstalledLibraries(const std::string& programFolder) {
    const std::string folder = InstalledLibraryFolder(programFolder);
    std::vector<std::string> paths;
    for (const char* name : kLibraries) paths.push_back(folder + name + ".so");
    return paths;
}

int RegisterInstalledLibraries(const std::function<int(const std::string&)>& registerOne) {
    const std::string program =
        rtl::LibraryFolder(reinterpret_cast<const void*>(&RegisterInstalledLibraries));
    if (program.empty()) {
        PrintError("the folder gmhost was started from is unknown: name each library by its path");
        return 1;
    }
    const std::string folder = InstalledLibraryFolder(program);
    if (!rtl::DirectoryExists(folder)) {
        PrintError("no installed libraries in " + folder +
                   " (gmhost runs from outside an installed tree): name each library by its path");
        return 1;
    }
    int exitCode = 0;
    for (const std::string& path : InstalledLibraries(program)) {
        if (!rtl::FileExists(path)) {
            PrintError("the installed tree lacks " + path);
            exitCode = 1;
            continue;
        }
        if (registerOne(path) != 0) exitCode = 1;
    }
    return exitCode;
}

} // namespace qz::gmhost
