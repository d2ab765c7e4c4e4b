// gmhost: the command-line host.
//   gmhost register <library>      runs the library's self-registration
//   gmhost unregister <library>    removes it again
//   gmhost list <library>          shows what the registry holds for the library
//   gmhost create <ProgID> [<member> [args...]]
//                                  creates a class by ProgID and calls one member by name
//   gmhost csf <folder> <code>...  writes EPSG<code>.CSF files from PROJ's EPSG database
//   gmhost servers                 lists the GeoMedia data-server entries
//   gmhost run <ProgID> --workspace <file> [--script <file>] [--wait-limit <s>]
//                                  runs a command over a host built from a workspace
// Exit code 0 on success, 1 on a failed call, 2 on a wrong command line; run adds 3 for a
// dialog without an answer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostClasses.h"
#include "tools/gmhost/CreateCommand.h"
#include "tools/gmhost/CsfCommand.h"
#include "tools/gmhost/HostError.h"
#include "tools/gmhost/RegistryListing.h"
#include "tools/gmhost/RunCommand.h"
#include "tools/gmhost/ServerLibrary.h"
#include "tools/gmhost/ServersCommand.h"

namespace {

using namespace qz::gmhost;

int Usage() {
    std::fprintf(stderr,
                 "usage: gmhost register <library>\n"
                 "       gmhost unregister <library>\n"
                 "       gmhost list <library>\n"
                 "       gmhost create <ProgID> [<member> [args...]]\n"
                 "       gmhost csf <folder> <EPSG code>...\n"
                 "       gmhost servers\n"
                 "       gmhost run <ProgID> --workspace <file> [--script <file>] [--wait-limit <s>]\n");
    return 2;
}

int RunRegistration(const std::string& path, bool doRegister) {
    ServerLibrary library(path);
    if (!library.IsOpen()) {
        std::fprintf(stderr, "%s\n", library.Error().c_str());
        return 1;
    }
    const char* what = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
    ClearErrorInfo();
    HRESULT hr = doRegister ? library.Register()() : library.Unregister()();
    if (FAILED(hr)) {
        ReportFailure(std::string(what) + " of " + library.Path(), hr);
        return 1;
    }
    ReportWarning(std::string(what) + " of " + library.Path());
    std::printf("%s %s\n", doRegister ? "registered" : "unregistered", library.Path().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& verb = args[0];
    try {
        qz::host::RegisterHostClasses(); // the host's own classes, as the libraries create them
        if ((verb == "register" || verb == "unregister") && args.size() == 2)
            return RunRegistration(args[1], verb == "register");
        if (verb == "list" && args.size() == 2) {
            std::string path = AbsolutePath(args[1]);
            PrintLibraryRegistration(path, ReadLibraryRegistration(path));
            return 0;
        }
        if (verb == "servers" && args.size() == 1) return RunServers();
        if (verb == "run") return RunRun(std::vector<std::string>(args.begin() + 1, args.end()));
        if (verb == "csf" && args.size() >= 2)
            return RunCsf(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        if (verb == "create" && args.size() >= 2)
            return RunCreate(args[1], args.size() >= 3 ? args[2] : std::string(),
                             std::vector<std::string>(
                                 args.begin() + std::min<std::ptrdiff_t>(3, std::ssize(args)), args.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gmhost: %s\n", e.what());
        return 1;
    }
    return Usage();
}
