#pragma once
// `gmhost connect <entry> [--answers FILE] [--edit FILE] [--file PATH] [--open [--query FILE]]`:
// runs the host's connection dialog for a data-server entry with a script acting as the user,
// prints every box and form shown (with its answer), the Location and the ConnectInfo (its
// password as "***"); --open opens the connection and lists its feature classes; --query
// drives the entry's query page over it and prints the operator text and the rows.
//
// A script has one step a line: `<action> <control> [<value>]` with the actions of
// FormScript.h (type, paste, text, pick, check, dropdown, click, dblclick, focus, select); `answer
// <button>` for the next message box; `modal <caption>` ... `end` for the steps on a modal
// form with that caption. A value `env:NAME` is read from the environment, so that a password
// never stands on the command line or in the script. Lines starting with '#' are comments.
// --edit names a file with the lines `Location <value>` and `ConnectInfo <value>` (values may
// be `env:NAME` too) of the connection to edit.
#include "tools/gmhost/workspace/FormScript.h"

#include <string>
#include <vector>

namespace qz::gmhost {

// A script of --answers or --query: the steps on the page, the modal blocks by caption and
// the message boxes' answers in their order.
struct AnswerScript {
    std::string file;
    std::vector<FormStep> steps;
    TFormBlocks modal;
    std::vector<std::string> answers;
};

// The script of a text; EFormScriptError naming the file (and the line) for what it cannot read.
AnswerScript ParseAnswers(const std::string& text, const std::string& file);

// 0 done, 1 the page stayed invalid or a call failed, 2 a wrong command line or script.
int RunConnect(const std::vector<std::string>& args);

// The connect string with its password replaced by "***" (the data server's connect-string
// forms; another text is shown as "***" whole).
std::string MaskedConnectInfo(const std::string& type, const std::string& connectInfo);

} // namespace qz::gmhost
