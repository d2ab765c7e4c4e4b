#pragma once
// What `gmhost <command> --help` (or -h) prints: the command's usage, what it does, its
// options and what every command shares (--timeout, the exit statuses).
#include <string>
#include <string_view>
#include <vector>

namespace qz::gmhost {

// The words after the command ask for its help: --help or -h among them. `create` passes
// the words after its ProgID on to the member it calls, so there only the first word counts.
bool AsksForHelp(std::string_view command, const std::vector<std::string>& args);

// The exit statuses as the help texts list them, ending in a line end: with "3 a dialog of a run
// without an answer" where the command can end so (Dialogs; the list of commands names all).
std::string ExitStatusText(bool dialogs);

// The help text of a command, from its synopsis and description as the command list shows them;
// Dialogs as for ExitStatusText.
std::string CommandHelpText(std::string_view command, std::string_view arguments, std::string_view what,
                            bool dialogs);

} // namespace qz::gmhost
