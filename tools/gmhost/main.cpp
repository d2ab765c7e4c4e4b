// gmhost: the command-line host. `gmhost --help` lists the commands, `gmhost <command> --help`
// shows one. Exit code 0 on success, 1 on a failed call, 2 on a wrong command line, 130 and 143
// when SIGINT or SIGTERM stopped the run; `run` adds 3 for a dialog without an answer (every
// help text lists the statuses its command can end with: ExitStatusText).
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/application/HostClasses.h"
#include "platform/registry/Registry.h"
#include "tools/gmhost/commands/CommandHelp.h"
#include "tools/gmhost/commands/ConnectCommand.h"
#include "tools/gmhost/commands/CreateCommand.h"
#include "tools/gmhost/commands/CsfCommand.h"
#include "tools/gmhost/commands/InfoCommand.h"
#include "tools/gmhost/commands/InstalledLibraries.h"
#include "tools/gmhost/commands/OracleStoreCommand.h"
#include "tools/gmhost/commands/ReadCommand.h"
#include "tools/gmhost/commands/RunCommand.h"
#include "tools/gmhost/job/HostError.h"
#include "tools/gmhost/job/MemoryLimit.h"
#include "tools/gmhost/job/Output.h"
#include "tools/gmhost/job/StopControl.h"
#include "tools/gmhost/registry/RegistryListing.h"
#include "tools/gmhost/registry/RegistryLocation.h"
#include "tools/gmhost/registry/ServerLibrary.h"
#include "tools/gmhost/registry/ServersCommand.h"
#include "tools/gmhost/text/NameText.h"

namespace {

using namespace qz::gmhost;
using Args = std::vector<std::string>; // the arguments after the command

constexpr int kWrongCommandLine = 2;

// A library to load must be named by a path: a bare name would be looked for on the
// system's library path, and a different library of that name would run.
int RequireLibraryPath(const std::string& library) {
    if (library.find('/') != std::string::npos) return 0;
    PrintError("'" + ShownName(library) + "' is no path: name the library as ./" + ShownName(library) +
               " or by its full path");
    return kWrongCommandLine;
}

int RunRegistration(const std::string& library, bool doRegister) {
    if (int refused = RequireLibraryPath(library)) return refused;
    ServerLibrary server(library);
    if (!server.IsOpen()) {
        PrintError(ShownName(server.Error())); // it names the path the user gave
        return 1;
    }
    PrintRegistryLocation();
    const char* what = doRegister ? "DllRegisterServer" : "DllUnregisterServer";
    ClearErrorInfo();
    HRESULT hr = doRegister ? server.Register()() : server.Unregister()();
    if (FAILED(hr)) {
        ReportFailure(std::string(what) + " of " + ShownName(server.Path()), hr);
        return 1;
    }
    ReportWarning(std::string(what) + " of " + ShownName(server.Path()));
    std::printf("%s %s\n", doRegister ? "registered" : "unregistered", server.Path().c_str());
    return 0;
}

int RunList(const std::string& library) {
    struct stat st {};
    if (::stat(library.c_str(), &st) != 0) {
        PrintError("cannot open '" + ShownName(library) + "': " + std::strerror(errno));
        return 1;
    }
    PrintRegistryLocation();
    const std::string path = AbsolutePath(library);
    PrintLibraryRegistration(path, ReadLibraryRegistration(path));
    return 0;
}

struct Command {
    const char* name;
    const char* arguments; // as the usage shows them
    const char* what;
    std::size_t minArgs;
    std::size_t maxArgs;
    int (*run)(const Args&);
    bool dialogs = false; // it can end with a dialog without an answer (exit status 3)
};

const Command kCommands[] = {
    {"register", "[<library>]",
     "runs the library's self-registration; without one, that of the seven installed with gmhost", 0, 1,
     [](const Args& a) {
         if (a.empty())
             return RegisterInstalledLibraries([](const std::string& l) { return RunRegistration(l, true); });
         return RunRegistration(a[0], true);
     }},
    {"unregister", "<library>", "removes the library's registration", 1, 1,
     [](const Args& a) { return RunRegistration(a[0], false); }},
    {"list", "<library>", "shows what the registry holds for the library", 1, 1,
     [](const Args& a) { return RunList(a[0]); }},
    {"create", "<ProgID> [<member> [<argument>...]]",
     "creates a class by ProgID and calls one member by name", 1, SIZE_MAX,
     [](const Args& a) {
         return RunCreate(a[0], a.size() > 1 ? a[1] : std::string(),
                          Args(a.begin() + (a.size() > 1 ? 2 : 1), a.end()));
     }},
    {"csf", "<folder> <EPSG code>...", "writes EPSG<code>.CSF files from PROJ's EPSG database", 2, SIZE_MAX,
     [](const Args& a) { return RunCsf(a[0], Args(a.begin() + 1, a.end())); }},
    {"servers", "", "lists the GeoMedia data-server entries of the registry", 0, 0,
     [](const Args&) { return RunServers(); }},
    {"run", "<ProgID> --workspace <file> [--script <file>] [--wait-limit <seconds>]",
     "runs a command over a host built from a workspace, a script acting as the user on its boxes\n"
     "and forms (the files' grammar: man gmhost, WORKSPACE AND SCRIPT FILES)",
     0, SIZE_MAX, [](const Args& a) { return RunRun(a); }, true},
    {"connect", "<entry> [--answers <file>] [--edit <file>] [--file <path>] [--open [--query <file>]]",
     "runs the connection dialog of a data-server entry with a script acting as the user", 1, SIZE_MAX,
     [](const Args& a) { return RunConnect(a); }},
    {"info", "<file.gpkg> [--count-views]",
     "lists the feature classes of a GeoPackage read through GDO;\n"
     "a view's records are counted only with --count-views (counting runs the view)",
     1, 2, [](const Args& a) { return RunInfo(a); }},
    {"read",
     "<file.gpkg> <class> [--where <filter>] [--bbox <xmin> <ymin> <xmax> <ymax>] [--fid <n>]\n"
     "[--limit <n>] [--format text|csv]",
     "prints every record of a feature class read through GDO", 0, SIZE_MAX,
     [](const Args& a) { return RunRead(a); }},
    {"oracle-store", "<file.gpkg> <host> [--srid <n>] [--relational] [--replace]",
     "copies a GeoPackage into a stand-in Oracle store through GDO, then lists and prints it", 0, SIZE_MAX,
     [](const Args& a) { return RunOracleStore(a); }},
};

// The text with its further lines indented by Indent.
std::string Indented(const char* text, std::size_t indent) {
    std::string out;
    for (const char* p = text; *p; ++p)
        out += *p == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, *p);
    return out;
}

// " (QZ_REGISTRY_DIR names <folder> now)" while the variable is set.
std::string RegistryNamedNow() {
    const char* named = std::getenv("QZ_REGISTRY_DIR");
    if (!named || !*named) return {};
    return " (QZ_REGISTRY_DIR names " + AbsoluteFolder(named) + " now)";
}

std::string UsageText() {
    std::string out = "usage: gmhost <command> <arguments>\n"
                      "       gmhost <command> --help\n"
                      "       gmhost --help | --version\n\ncommands:\n";
    for (const Command& c : kCommands) {
        std::string synopsis = std::string(c.name) + " " + Indented(c.arguments, 3 + std::strlen(c.name));
        // A description's further lines stand under its first.
        const std::string what = Indented(c.what, 34);
        char line[64];
        if (synopsis.size() > 30 || synopsis.find('\n') != std::string::npos) {
            std::snprintf(line, sizeof line, "  %-30s  ", "");
            out += "  " + synopsis + "\n" + line + what + "\n";
        } else {
            std::snprintf(line, sizeof line, "  %-30s  ", synopsis.c_str());
            out += line + what + "\n";
        }
    }
    out += "\nA library is named by its path (./QZGDO.so). The registry is kept in the folder named by\n"
           "QZ_REGISTRY_DIR, by default $XDG_CONFIG_HOME/qz/registry (~/.config/qz/registry while\n"
           "XDG_CONFIG_HOME is unset), here " +
           AbsoluteFolder(qz::registry::DefaultRegistryDirectory()) + RegistryNamedNow() + ".\n" +
           "\nExit status: " + ExitStatusText(true) +
           "\n--timeout <seconds>, given to any command, stops its work once the seconds have passed\n"
           "(exit status 1); Ctrl-C (SIGINT, 130) or SIGTERM (143) stops it at once, also while a\n"
           "reader does not take the output. Either way the statement running is broken off, the\n"
           "connections are closed and gmhost exits with the reason; a second Ctrl-C ends it\n"
           "without waiting. A failed write of the output is exit 1 with the reason.\n"
           "\n--memory-limit <MiB>: the most memory SQLite may take for the files it reads (default 2048,\n"
           "or QZ_GPKG_MEMORY_LIMIT). Given to any command, it sets QZ_GPKG_MEMORY_LIMIT for the run,\n"
           "over a value the environment holds.\n";
    return out;
}

int WrongCommandLine(const std::string& why) {
    PrintError(why);
    std::fputs(UsageText().c_str(), stderr);
    return kWrongCommandLine;
}

// The command's own exit code, unless the run was stopped (130 for SIGINT, 143 for SIGTERM,
// 1 at the time limit) or its output could not be written (1): then the reason too. A run
// that was stopped may have been cut short anywhere; what it wrote is flushed first.
int Finish(int exitCode) {
    TakeFinalWord();
    const std::string failure = FinishOutput();
    if (const std::string stopped = StopMessage(); !stopped.empty()) {
        PrintError(stopped);
        return StoppedExitCode();
    }
    // A command that failed has said why, a failed write of its output included.
    if (!failure.empty() && exitCode == 0) {
        PrintError(failure);
        exitCode = 1;
    }
    return exitCode;
}

// Writes a help text; 0, or 1 with the reason when it cannot be written.
int PrintHelp(const std::string& text) {
    try {
        WriteOutput(text);
    } catch (const std::exception& e) {
        PrintError(e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    InstallStopHandlers();
    InstallOutput();
    std::string why;
    const std::optional<double> timeout = TakeTimeout(args, why);
    if (!why.empty()) return WrongCommandLine(why);
    // Before any library is loaded: the data server reads the bound as it opens a file.
    if (const std::optional<long long> memory = TakeMemoryLimit(args, why); memory) SetMemoryLimit(*memory);
    if (!why.empty()) return WrongCommandLine(why);
    if (args.empty()) return WrongCommandLine("no command given");
    const std::string verb = args[0];
    if (verb == "--help" || verb == "-h") return Finish(PrintHelp(UsageText()));
    if (verb == "--version") return Finish(PrintHelp(std::string("gmhost ") + QZ_VERSION_STRING + "\n"));
    if (verb.starts_with("-")) return WrongCommandLine("unknown option '" + ShownName(verb) + "'");
    for (const Command& c : kCommands) {
        if (verb != c.name) continue;
        const Args rest(args.begin() + 1, args.end());
        if (AsksForHelp(c.name, rest))
            return Finish(PrintHelp(CommandHelpText(c.name, c.arguments, c.what, c.dialogs)));
        if (rest.size() < c.minArgs || rest.size() > c.maxArgs)
            return WrongCommandLine(std::string("'") + c.name + "' takes " + c.arguments);
        if (timeout) SetRunTimeLimit(*timeout);
        int exitCode = 1;
        try {
            qz::host::RegisterHostClasses(); // the host's own classes, as the libraries create them
            exitCode = c.run(rest);
        } catch (const Stopped&) {
            exitCode = 1;
        } catch (const std::exception& e) {
            PrintError(e.what());
            exitCode = 1;
        }
        return Finish(exitCode);
    }
    return WrongCommandLine("unknown command '" + ShownName(verb) + "'");
}
