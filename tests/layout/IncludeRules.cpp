#include "tests/layout/IncludeRules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <utility>

namespace qz::test {
namespace fs = std::filesystem;

namespace {

// The folders whose subfolders (rooms) are ordered one by one.
constexpr std::array<std::string_view, 4> kOrderedByFolder{"platform", "foundation", "core", "host"};

// The folders the order knows, bottom to top.
constexpr std::array<std::string_view, 14> kTopFolders{
    "platform",     "foundation", "typelibs", "core",    "backends", "dialogs", "commands",
    "deliverables", "host",       "tools",    "samples", "tests",    "bench",   "fuzz"};

// Each concern of the foundation builds on the ones before it.
constexpr std::array<std::string_view, 10> kFoundationOrder{
    "foundation/util",  "foundation/arrays", "foundation/geom",    "foundation/coords",
    "foundation/index", "foundation/stores", "foundation/network", "foundation/formation",
    "foundation/blob",  "foundation/io"};

// The data server's object model, room by room: at the bottom the plumbing every COM object
// of the data server shares (owner links, collections' lists, argument reading, SQL names) and
// the owner interfaces through which a child reaches the object that owns it (the database's
// and the recordset's), so no room includes one above it; then the settings; the metadata
// records and caches read the settings; fields, indexes and table definitions are described by
// metadata records; the temporal editor works on a recordset's query and the database's
// statements; recordsets make their fields and their temporal editor; the database makes and
// owns all of them. The database's own header stays the back ends'.
constexpr std::array<std::string_view, 7> kCoreOrder{"core/base",    "core/settings", "core/metadata",
                                                     "core/fields",  "core/temporal", "core/recordsets",
                                                     "core/database"};

// The host stand-in, room by room: the helpers every member shares (COM out-parameters, the
// journal, the small-file read) at the bottom; geometry objects and coordinate systems; connections
// and their pipes transform coordinates; the dialogs edit connections; the outside application and
// the host's Access data server stand apart; the application makes, holds and registers all of them.
constexpr std::array<std::string_view, 7> kHostOrder{"host/common",     "host/geometry", "host/connections",
                                                     "host/dialogs",    "host/outside",  "host/access",
                                                     "host/application"};

// Each unit with the units it may include besides itself. A name without '/' stands for
// every unit of that folder; "*" for everything.
using Rules = std::map<std::string, std::vector<std::string>, std::less<>>;

Rules MakeRules() {
    Rules rules{
        // The operating system's part: the runtime library at the bottom; COM activation
        // reads the classes from the registry; a library's server part writes them there.
        {"platform/rtl", {}},
        {"platform/registry", {"platform/rtl"}},
        {"platform/ole", {"platform/registry", "platform/rtl"}},
        {"platform/comserver", {"platform/ole", "platform/registry", "platform/rtl"}},
        // Data access: ADO filters its recordsets with the datasets' filter engine.
        {"platform/dac", {"platform/ole", "platform/rtl"}},
        // The servers' stand-in is a provider of the dataset model.
        {"platform/server", {"platform/dac", "platform/ole", "platform/rtl"}},
        {"platform/ado", {"platform/dac", "platform/ole", "platform/rtl"}},
        // Forms: the data grid and navigator sit on the datasets.
        {"platform/vcl", {"platform/dac", "platform/ole", "platform/rtl"}},
        // The type libraries of the host and of the outside temporal application: the host's
        // objects hand out GDO's, the outside application's objects take the host's.
        {"platform/gdo", {"platform/ole", "platform/rtl"}},
        {"platform/gmapi", {"platform/gdo", "platform/ole", "platform/rtl"}},
        {"platform/orvadaapi", {"platform/gmapi", "platform/gdo", "platform/ole", "platform/rtl"}},
        // The outside tile component the relational Oracle server calls.
        {"platform/qtapi", {"platform/ole", "platform/rtl"}},
        // The system: the type libraries of the deliverables declare what the classes
        // above implement; back ends build on the core; commands use the dialogs' controls.
        {"typelibs", {"platform"}},
        {"backends", {"platform", "foundation", "typelibs", "core"}},
        {"dialogs", {"platform", "foundation", "typelibs", "core", "backends"}},
        {"commands", {"platform", "foundation", "typelibs", "core", "backends", "dialogs"}},
        {"deliverables", {"platform", "foundation", "typelibs", "core", "backends", "dialogs", "commands"}},
        // The host stand-in and its command line sit on top of everything they load; the
        // host's rooms follow their order (kHostOrder), as core's follow theirs (kCoreOrder).
        {"tools",
         {"platform", "foundation", "typelibs", "core", "backends", "dialogs", "commands", "deliverables",
          "host"}},
        // The samples show the system as a user meets it: they may use anything a user's build
        // has, but nothing of the tests, benchmarks or fuzz targets.
        {"samples",
         {"platform", "foundation", "typelibs", "core", "backends", "dialogs", "commands", "deliverables",
          "host", "tools"}},
        {"tests", {"*"}},
        {"bench", {"*"}},
        {"fuzz", {"*"}},
    };
    // Each room may include the rooms before it in its order, besides what its whole folder may.
    const auto addOrder = [&rules](const auto& order, std::vector<std::string> below) {
        for (std::string_view unit : order) {
            rules.emplace(std::string(unit), below);
            below.emplace_back(unit);
        }
    };
    addOrder(kFoundationOrder, {"platform"});
    addOrder(kCoreOrder, {"platform", "foundation", "typelibs"});
    addOrder(kHostOrder, {"platform", "foundation", "typelibs", "core", "backends", "dialogs", "commands",
                          "deliverables"});
    return rules;
}

const Rules& TheRules() {
    static const Rules rules = MakeRules();
    return rules;
}

bool Covers(std::string_view allowed, std::string_view unit) {
    if (allowed == "*" || allowed == unit) return true;
    return unit.size() > allowed.size() && unit.starts_with(allowed) && unit[allowed.size()] == '/';
}

bool IsSource(const fs::path& p) {
    static constexpr std::array<std::string_view, 9> kExtensions{".h",   ".hh",  ".hpp", ".c",  ".cc",
                                                                 ".cpp", ".cxx", ".inl", ".ipp"};
    const std::string ext = p.extension().string();
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

// The path an include names, relative to the root; empty when it lies outside the tree.
// A quoted include is looked for beside the including file first, as the compiler does.
std::string Resolve(const fs::path& root, const std::string& includingFile, const std::string& include,
                    bool quoted) {
    if (quoted) {
        const fs::path beside = (fs::path(includingFile).parent_path() / include).lexically_normal();
        if (fs::is_regular_file(root / beside)) return beside.generic_string();
    }
    const std::string fromRoot = fs::path(include).lexically_normal().generic_string();
    if (UnitOf(fromRoot).empty()) return {};
    // A system header in angle brackets may share a first folder name with the tree.
    if (!quoted && !fs::is_regular_file(root / fromRoot)) return {};
    return fromRoot;
}

} // namespace

const std::vector<IncludeException>& KnownExceptions() {
    static const std::vector<IncludeException> known{};
    return known;
}

std::string UnitOf(std::string_view relativePath) {
    const std::size_t first = relativePath.find('/');
    if (first == std::string_view::npos) return {};
    const std::string_view top = relativePath.substr(0, first);
    if (std::find(kTopFolders.begin(), kTopFolders.end(), top) == kTopFolders.end()) return {};
    if (std::find(kOrderedByFolder.begin(), kOrderedByFolder.end(), top) == kOrderedByFolder.end())
        return std::string(top);
    const std::size_t second = relativePath.find('/', first + 1);
    // A file right under platform/ or foundation/ belongs to no folder of the order.
    if (second == std::string_view::npos) return std::string(top);
    return std::string(relativePath.substr(0, second));
}

bool MayInclude(std::string_view fromUnit, std::string_view toUnit) {
    if (fromUnit == toUnit) return true;
    const auto rule = TheRules().find(fromUnit);
    if (rule == TheRules().end()) return false;
    return std::any_of(rule->second.begin(), rule->second.end(),
                       [&](const std::string& allowed) { return Covers(allowed, toUnit); });
}

std::vector<IncludeViolation> CheckIncludes(const fs::path& root,
                                            const std::vector<IncludeException>& exceptions) {
    std::vector<std::string> files;
    for (std::string_view top : kTopFolders) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(entry.path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());

    static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<IncludeViolation> found;
    std::vector<bool> exceptionUsed(exceptions.size(), false);
    for (const std::string& file : files) {
        const std::string from = UnitOf(file);
        std::ifstream in(root / file);
        std::string text;
        int lineNo = 0;
        while (std::getline(in, text)) {
            ++lineNo;
            std::smatch m;
            if (!std::regex_search(text, m, kInclude)) continue;
            const std::string include = m[2];
            const std::string target = Resolve(root, file, include, m[1] == "\"");
            if (target.empty()) continue;
            const std::string to = UnitOf(target);
            if (TheRules().find(from) == TheRules().end()) {
                found.push_back({file, lineNo, include, from + " is not in the include order"});
                continue;
            }
            if (MayInclude(from, to)) continue;
            const auto known =
                std::find_if(exceptions.begin(), exceptions.end(), [&](const IncludeException& e) {
                    return e.file == file && e.include == target;
                });
            if (known != exceptions.end()) {
                exceptionUsed[static_cast<std::size_t>(known - exceptions.begin())] = true;
                continue;
            }
            found.push_back({file, lineNo, include, from + " includes " + to});
        }
    }
    for (std::size_t i = 0; i < exceptions.size(); ++i)
        if (!exceptionUsed[i])
            found.push_back({std::string(exceptions[i].file), 0, std::string(exceptions[i].include),
                             "the exception is no longer needed: remove it from the list"});
    return found;
}

} // namespace qz::test
