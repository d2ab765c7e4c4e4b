#include "tests/layout/IncludeRules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <utility>

namespace qz::test {
namespace fs = std::filesystem;

namespace {

// The folders whose subfolders (rooms) are ordered one by one.
constexpr std::array<std::string_view, 4> kOrderedByFolder{"platform", "foundation", "core", "host"};

// The folders the order knows, bottom to top.
constexpr std::array<std::string_view, 15> kTopFolders{
    "platform", "foundation", "typelibs", "core",    "backends", "dialogs", "commands", "deliverables",
    "host",     "tools",      "client",   "samples", "tests",    "bench",   "fuzz"};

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

// Folders deeper in the tree that are split into rooms of their own: each room with the rooms
// of the same folder it may include. Inside such a folder these lists alone decide; towards
// the rest of the tree a room may include what its folder may. "" is the folder's own files.
struct Room {
    std::string_view name;
    std::vector<std::string_view> below;
};
struct RoomedFolder {
    std::string_view folder;
    std::vector<Room> rooms;
};

// Rooms in a line, each on top of all the ones before it.
std::vector<Room> InLine(std::initializer_list<std::string_view> names) {
    std::vector<Room> rooms;
    std::vector<std::string_view> below;
    for (std::string_view name : names) {
        rooms.push_back({name, below});
        below.push_back(name);
    }
    return rooms;
}

const std::vector<RoomedFolder>& RoomedFolders() {
    static const std::vector<RoomedFolder> folders{
        // Data access: the text of SQL (its one lexer and the statements' normal form) at the
        // bottom; the values of fields read the declared types in it; the filter engine of the
        // memory table; the dataset model (connection, datasets, fields, parameters, the
        // statements a dataset writes its rows back with); the SQLite provider on top of it.
        {"platform/dac", InLine({"sqltext", "values", "filter", "", "sqlite"})},
        // COM and OLE Automation: the types everything shares (HRESULTs, GUIDs, the base
        // interfaces, interface pointers); the Automation values; activation, which finds a
        // class through the registry; the objects (their base, dispatch tables, type information,
        // error info, enumerators, connection points), whose type libraries are loaded through
        // activation. The folder's own files use all of them: comparing values raises a failed
        // conversion through the error info.
        {"platform/ole", InLine({"types", "values", "activation", "objects", ""})},
        // Forms: the form, its controls' base, the UI responder and the message boxes (which
        // include one another); the standard controls on them; the data controls on both.
        {"platform/vcl", InLine({"forms", "controls", "data"})},
        // The temporal-product commands: the outside application's components and the
        // selection reader that its commands share at the bottom; above them a room per command
        // (or a few of one kind), none including another.
        {"commands/orvada",
         {{"outside", {}},
          {"editing", {"outside"}},
          {"zeigedifferenz", {"outside"}},
          {"holeauswahl", {"outside"}},
          {"objektanalyse", {"outside"}},
          {"transfer", {"outside"}}}},
        // The topology commands: what they share (the geometry-object writer, opening a layer,
        // the forms' error box); the core of the intersection; build lines, whose runs, layer
        // dialog, layer list and buttons the reduce-points command reuses; capture differences
        // and the intersection's form and command, which use only the rooms below them.
        {"commands/topology", InLine({"base", "intersection", "buildlines", "reducepoints",
                                      "capturedifferences", "buildintersections"})},
        // The map commands, a room per library; the libraries share nothing but
        // commands/support.
        {"commands/map", {{"exportshape", {}}, {"insertimage", {}}, {"verodove", {}}}},
        // The command-line host: the workspace and script reader, the text forms of values and
        // names, and what the registry holds for libraries and data servers stand apart at the
        // bottom; the job's ground (errors, standard output, stops, a data file opened through
        // the data server its registry entry names, reading through GDO) reads the data-server
        // entries and shows the names it warns of as the text forms do; a room of the commands, each with the
        // units only it uses, on all of them; the
        // folder's own main on top.
        {"tools/gmhost",
         {{"workspace", {}},
          {"text", {}},
          {"registry", {}},
          {"job", {"registry", "text"}},
          {"commands", {"workspace", "text", "registry", "job"}},
          {"", {"workspace", "text", "registry", "job", "commands"}}}},
    };
    return folders;
}

// The folder of rooms a unit belongs to, or nothing.
const RoomedFolder* RoomedFolderOf(std::string_view unit) {
    for (const RoomedFolder& f : RoomedFolders())
        if (unit == f.folder ||
            (unit.starts_with(f.folder) && unit.size() > f.folder.size() && unit[f.folder.size()] == '/'))
            return &f;
    return nullptr;
}

// The room of a unit inside its folder of rooms, or nothing when its folder declares no such room.
const Room* RoomOf(const RoomedFolder& folder, std::string_view unit) {
    const std::string_view name =
        unit.size() == folder.folder.size() ? std::string_view{} : unit.substr(folder.folder.size() + 1);
    for (const Room& r : folder.rooms)
        if (r.name == name) return &r;
    return nullptr;
}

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
        // The client library carries the host's geometry text for clients outside the tree.
        {"client", {"platform", "foundation", "host"}},
        // The samples show the system as a user meets it: they may use anything a user's build
        // has, but nothing of the tests, benchmarks or fuzz targets.
        {"samples",
         {"platform", "foundation", "typelibs", "core", "backends", "dialogs", "commands", "deliverables",
          "host", "tools", "client"}},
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

// The unit a folder of rooms counts as towards the rest of the tree: "commands" for
// commands/orvada, "platform/dac" for platform/dac.
std::string OuterUnit(const RoomedFolder& folder) {
    const std::size_t first = folder.folder.find('/');
    const std::string_view top = folder.folder.substr(0, first);
    if (std::find(kOrderedByFolder.begin(), kOrderedByFolder.end(), top) == kOrderedByFolder.end())
        return std::string(top);
    const std::size_t second = folder.folder.find('/', first + 1);
    return std::string(folder.folder.substr(0, second));
}

// Whether the order knows the unit: a unit of the rules, or a declared room of a folder of rooms.
bool Known(std::string_view unit) {
    if (const RoomedFolder* folder = RoomedFolderOf(unit)) return RoomOf(*folder, unit) != nullptr;
    return TheRules().find(unit) != TheRules().end();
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
    for (const RoomedFolder& f : RoomedFolders()) {
        if (!relativePath.starts_with(f.folder) || relativePath.size() <= f.folder.size() ||
            relativePath[f.folder.size()] != '/')
            continue;
        const std::string_view rest = relativePath.substr(f.folder.size() + 1);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::string(f.folder);
        return std::string(f.folder) + "/" + std::string(rest.substr(0, slash));
    }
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
    std::string ruleUnit(fromUnit);
    if (const RoomedFolder* folder = RoomedFolderOf(fromUnit)) {
        const Room* from = RoomOf(*folder, fromUnit);
        if (from == nullptr) return false;
        if (RoomedFolderOf(toUnit) == folder) {
            const Room* to = RoomOf(*folder, toUnit);
            return to != nullptr &&
                   std::find(from->below.begin(), from->below.end(), to->name) != from->below.end();
        }
        // Towards the rest of the tree the room counts as its folder: it may include what the
        // folder's rule allows, and the other folders of the unit the folder belongs to.
        ruleUnit = OuterUnit(*folder);
        if (Covers(ruleUnit, toUnit)) return true;
    }
    const auto rule = TheRules().find(ruleUnit);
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
            if (!Known(from)) {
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
