/*
 * Builds the text that `gmhost <command> --help` prints. AsksForHelp decides from the words after
 * the command whether help was asked for. CommandHelpText then joins the usage line built from the
 * synopsis, the description, the command's own option block looked up by name in kOptions, the
 * options every command shares, and the exit statuses from ExitStatusText. The table is constant
 * and no function keeps state, so they may be called in any order.
 */
#include "tools/gmhost/commands/CommandHelp.h"

#include <algorithm>

namespace qz::gmhost {

namespace {

// One command's own option lines, found by its name in CommandHelpText; a command with no entry
// gets only the shared options.
struct CommandOptions {
    const char* command;
    const char* options; // one option a line, its explanation from column 25
};

// Each string ends in a line end because CommandHelpText appends it whole. The loop over this
// table does not stop at the first match, so a command listed twice would get both blocks.
constexpr CommandOptions kOptions[] = {
    {"register",
     "  <library>               the library's path (./QZGDO.so, not a bare name); without it the\n"
     "                          seven libraries installed with gmhost (the qz folder of its lib folder)\n"},
    {"unregister", "  <library>               the library's path\n"},
    {"list", "  <library>               the library's path\n"},
    {"create", "  <member>                a member called by name through IDispatch\n"
               "  <argument>...           its arguments, as text\n"},
    {"csf", "  <folder>                where the EPSG<code>.CSF files are written\n"
            "  <EPSG code>...          the coordinate systems\n"},
    {"run", "  --workspace <file>      the host's state when the command starts (required)\n"
            "  --script <file>         the user's steps: answers to boxes, forms, tool windows\n"
            "  --wait-limit <seconds>  how long a window may wait for a step the script does not\n"
            "                          have before the user closes it\n"},
    {"connect", "  --answers <file>        the script acting as the user on the connection page\n"
                "  --edit <file>           the Location and ConnectInfo of a connection to edit\n"
                "  --file <path>           the file a file data server's page is given\n"
                "  --open                  opens the connection and lists its feature classes\n"
                "  --query <file>          with --open: a script for the entry's query page\n"},
    {"info", "  --count-views           counts the records of views too (counting runs the view)\n"
             "  names are shown with control characters escaped: \\n \\r \\t, \\xHH, and \\\\\n"},
    {"read", "  --where <filter>        an attribute filter, as GeoMedia passes it to the data server\n"
             "  --bbox <xmin> <ymin> <xmax> <ymax>\n"
             "                          the records whose geometry intersects the rectangle\n"
             "  --fid <n>               the record whose key (GDAL's feature id) is n; not with a filter\n"
             "  --limit <n>             at most n records\n"
             "  --format text|csv       text (the default): each record's fields and its geometry as\n"
             "                          ISO WKT, names with control characters escaped (\\n \\r \\t,\n"
             "                          \\xHH, and \\\\); csv: what ogr2ogr -f CSV -lco GEOMETRY=AS_WKT\n"
             "                          writes for the layer\n"},
    {"oracle-store",
     "  --srid <n>              the SRID of the store's geometry columns\n"
     "  --relational            a store of Oracle's older relational model\n"
     "  --replace               replaces the host's store; a failed copy leaves it as it was\n"},
};

} // namespace

// Only `create` is judged by its first word. For example, `gmhost create -h` asks for help, but
// `gmhost create Some.ProgId Member -h` does not, and its -h reaches the member as an argument.
// With no words, `create` never asks for help.
bool AsksForHelp(std::string_view command, const std::vector<std::string>& args) {
    const auto isHelp = [](const std::string& word) { return word == "--help" || word == "-h"; };
    if (command == "create") return !args.empty() && isHelp(args.front());
    // Every other command counts --help or -h anywhere among its words, as in `read file --limit 5
    // -h`.
    return std::any_of(args.begin(), args.end(), isHelp);
}

std::string ExitStatusText(bool dialogs) {
    // Status 3 is inserted between 2 and 130, so the statuses stay in rising order whether or not
    // it is shown.
    return std::string("0 done, 1 a call failed, 2 a wrong command line, ") +
           (dialogs ? "3 a dialog of a run without an answer,\n" : "") +
           "130 stopped by Ctrl-C (SIGINT), 143 stopped by SIGTERM.\n";
}

// The synopsis may hold line ends. Each one is replaced by a line end plus `indent` spaces, so its
// later lines start under the first argument.
std::string CommandHelpText(std::string_view command, std::string_view arguments, std::string_view what,
                            bool dialogs) {
    std::string text = "usage: gmhost " + std::string(command);
    // The indent is measured before the space is appended, so the +1 counts that space. For
    // `read`, "usage: gmhost read" is 18 characters and the first argument starts at column 19, so
    // continuation lines get 19 spaces.
    const std::size_t indent = text.size() + 1;
    // With an empty synopsis no trailing space is added after the command.
    if (!arguments.empty()) text += " ";
    // A synopsis's further lines stand under its first argument.
    for (const char c : arguments) text += c == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, c);
    text += "\n\n";
    // A description's lines as the command list breaks them.
    text += std::string(what) + "\n";
    // A command without an entry gets neither the blank line nor an option block, and the shared
    // options follow the description directly.
    for (const CommandOptions& o : kOptions) {
        if (command != o.command) continue;
        text += "\n";
        text += o.options;
    }
    // The shared options always come last, after the command's own block, followed by the exit
    // statuses.
    text += "\n  --timeout <seconds>     stops the work once the seconds have passed (exit status 1)\n"
            "  --memory-limit <MiB>    the most memory SQLite may take for the files it reads (default\n"
            "                          2048, or QZ_GPKG_MEMORY_LIMIT)\n"
            "  -h, --help              this text\n"
            "\nExit status: " +
            ExitStatusText(dialogs);
    return text;
}

} // namespace qz::gmhost
