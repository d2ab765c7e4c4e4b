#pragma once
// The texts `gmhost run` reads: the workspace (the host's state when the command starts) and
// the script (what happens while it runs). Users read this grammar in gmhost(1) (gmhost.1,
// WORKSPACE AND SCRIPT FILES): a directive changed here is changed there too. Both are UTF-8 text, one
// directive a line:
//
//   # a comment                      blank lines and lines starting with '#' are skipped
//   directive word "two words" name=value name="a value"
//
// Words are separated by blanks or tabs; a double-quoted part may hold blanks, tabs and '=',
// and "" stands for one quote. A word with an '=' outside quotes is a named option. Every
// error names the file and the line. A file may be at most 1 MiB.
//
// Workspace directives (in any order):
//   nodocument                                  no document is open (nothing else may follow)
//   coordsystem EPSG:<code> | <file>            the document's coordinate system (its map view's):
//                                               an EPSG system from PROJ's database, or a .csf or
//                                               .prj file; without the line the document has none
//   connection <name> type=<ProgID> [location=..] [connect=..] [mode=<n>] [status=<n>] [description=..]
//                                               status 0 closed, 1 (default) open, other values kept
//   mapwindow                                   the active window is a map window
//   legend <connection> <feature> [filter=..] [title=..] [type=..] [visible=true|false]
//          [status=<n>] [locatable=true|false] [displaymode=<n>]
//   select <connection> <feature> key=<field> <value>... [type=GeometryObject|RasterObject|RecordsetObject]
//   datawindow <connection> <feature> [name=..] [key=<field> <value>...]
//   query <name> <connection> <feature> [filter=..] [folder=<name>]...   (folder path; default Queries)
//   setting <key below HKEY_CURRENT_USER> <value name> <value>
//   outside missing | tables <t>... | fields <table> <f>... | values <table> <field> <v>...
//           | callback <state> [after=<polls>] | changedview <v>... | result <method> true|false...
//           | busy <passes> | entries <n> | objects <n> | fail <Component.Method> <HRESULT>
//
// Script directives (played in order after Activate; `on` steps may reach Activate's loop, ScriptInput.h):
//   activate <ProgID>                           another command: Initialize, CanEnable, Activate, Terminate
//   activate                                    the command run once more: CanEnable, Activate
//   edit <connection> <table> key=<field> <value> <field>=<value>...
//   select <connection> <feature> key=<field> <value>... [type=..] | select clear
//   event <n>                                   fires application event n (4 or 5)
//   answer <dialog text or caption> <Yes|No|OK|Cancel|Abort|Retry|Ignore>
//                                               queued: boxes take the answers in their order
//   file <path> | file cancel                   queued: the file dialogs take them in their order
//   form <caption>                              the steps up to `end` play on the next modal form
//     <action> <control> [value [item]]         with that caption (blocks of one caption are taken
//     ...                                       in order; a block may hold `answer` and `file` too)
//   end
//   on <caption> <action> <control> [value]     a step on a shown modeless window
//   canenable [<ProgID>]                        prints CanEnable of the command run, or of another
//                                               command (created and initialized once, in the run)
//
// The actions of form steps: type, paste, text, pick, check, dropdown, click, dblclick, focus,
// select (a grid or list row from 1); check's item names a check-list box's entry; see
// FormScript.h. A value holding blanks, '=' or quotes is quoted.
#include "host/application/Windows.h"
#include "host/connections/Connection.h"
#include "host/outside/OutsideApplication.h"
#include "platform/rtl/Exception.h"
#include "tools/gmhost/workspace/FormScript.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::gmhost {

// A workspace or script that cannot be read, with "file:line: " in front of its message.
class EWorkspaceError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr std::size_t kMaxWorkspaceBytes = 1u << 20;

struct KeyRows {
    std::string field;
    std::vector<std::string> values;
};

struct ConnectionDecl {
    host::ConnectionSettings settings;
    LONG status = 1;
    int line = 0;
};

struct LegendDecl {
    std::string connection, feature, filter;
    host::LegendEntrySettings settings;
    int line = 0;
};

struct SelectDecl {
    std::string connection, feature;
    std::string type = "GeometryObject";
    KeyRows keys;
    int line = 0;
};

struct DataWindowDecl {
    std::string connection, feature, name;
    KeyRows keys;
    int line = 0;
};

struct QueryDecl {
    std::string name, connection, feature, filter;
    std::vector<std::string> folder;
    int line = 0;
};

// The document's coordinate system: an EPSG code, or else a coordinate-system file.
struct CoordSystemDecl {
    int epsg = 0;
    std::string file;
    int line = 0;
};

struct SettingDecl {
    std::string key, name, value;
};

struct Workspace {
    std::string file;
    bool document = true;
    std::optional<CoordSystemDecl> coordSystem;
    std::vector<ConnectionDecl> connections;
    bool mapWindow = false;
    std::vector<LegendDecl> legend;
    std::vector<SelectDecl> selects;
    std::optional<DataWindowDecl> dataWindow;
    std::vector<QueryDecl> queries;
    std::vector<SettingDecl> settings;
    host::OutsideScript outside;
};

struct Step {
    enum class Kind { Activate, Edit, Select, ClearSelection, Event, Answer, File, On, CanEnable };
    Kind kind = Kind::Activate;
    int line = 0;
    std::string progId;                                      // Activate, CanEnable (empty: the command run)
    std::string connection, table;                           // Edit, Select
    KeyRows keys;                                            // Edit (one value), Select
    std::vector<std::pair<std::string, std::string>> values; // Edit: field, new value
    std::string selectType = "GeometryObject";
    int event = 0;                   // Event
    std::string dialog, button;      // Answer; On: dialog is the window's caption
    FormStep formStep;               // On
    std::optional<std::string> file; // File: the path chosen; none cancels
};

struct FormBlockDecl {
    std::string caption;
    std::vector<FormStep> steps;
    int line = 0;
};

struct Script {
    std::string file;
    std::vector<Step> steps;
    std::vector<FormBlockDecl> forms; // in the order written
};

Workspace ParseWorkspace(std::string_view text, const std::string& file);
Script ParseScript(std::string_view text, const std::string& file);

// The text of a workspace or script file; refuses a missing file and one over the size limit.
std::string ReadWorkspaceFile(const std::string& path);

} // namespace qz::gmhost
