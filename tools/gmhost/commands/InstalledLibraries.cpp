#include "tools/gmhost/commands/InstalledLibraries.h"

#include "platform/rtl/Paths.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/registry/LibraryFolders.h"
#include "tools/gmhost/text/NameText.h"

namespace qz::gmhost {

namespace {

// The data server first: the others' registrations do not depend on it, but a listing of
// the registry then reads in the order a user would register by hand.
constexpr const char* kLibraries[] = {"QZGDO",      "QZGDODialogs",         "GMOrvada",     "QZGMVevaDevev",
                                      "QZVEROdove", "QZInsertImageByCoord", "QZExportShape"};

} // namespace

std::vector<std::string> InstalledLibraries(const std::string& programFolder) {
    const std::string folder = InstalledLibraryFolder(programFolder);
    std::vector<std::string> paths;
    for (const char* name : kLibraries) paths.push_back(folder + name + ".so");
    return paths;
}

int RegisterInstalledLibraries(const std::function<int(const std::string&)>& registerOne) {
    const std::string program = ProgramFolder();
    if (program.empty()) {
        PrintError("the folder gmhost was started from is unknown: name each library by its path");
        return 1;
    }
    const std::string folder = InstalledLibraryFolder(program);
    if (!rtl::DirectoryExists(folder)) {
        std::string advice = "name each library by its path";
        // From its build folder, the libraries are those the same build made.
        if (const std::string built = BuildTreeDataServer(program); !built.empty())
            advice += " (this build's data server: `" + ShownName(ProgramPath()) + " register " +
                      ShownName(built) + "`; each other library likewise from its folder under " +
                      ShownName(rtl::ExtractFilePath(
                          rtl::ExcludeTrailingPathDelimiter(rtl::ExtractFilePath(built)))) +
                      ")";
        PrintError("no installed libraries in " + ShownName(folder) +
                   " (gmhost runs from outside an installed tree): " + advice);
        return 1;
    }
    int exitCode = 0;
    for (const std::string& path : InstalledLibraries(program)) {
        if (!rtl::FileExists(path)) {
            PrintError("the installed tree lacks " + ShownName(path));
            exitCode = 1;
            continue;
        }
        if (registerOne(path) != 0) exitCode = 1;
    }
    return exitCode;
}

} // namespace qz::gmhost
