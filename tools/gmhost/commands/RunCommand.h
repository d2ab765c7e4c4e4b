#pragma once
// The `run` verb: builds the host from a workspace, runs a command as the host does (create by
// ProgID, Initialize, CanEnable, Activate unless CanEnable said False, the script's steps,
// Terminate) and prints the run's transcript: what the host showed and was asked, each form
// step and each clipboard content where it happens, then the boxes and modal forms with their
// answers, the select set and the query folders as they are afterwards. The script answers
// boxes, fills in modal forms (`form <caption>` ... `end`) and acts on shown tool windows
// (`on <caption> ...`), also while a command's own message loop waits for its window to close
// (ScriptInput.h); past --wait-limit the user closes windows the script has no step left for.
// Its grammar is in WorkspaceFile.h and, for users, in gmhost(1).
//
//   gmhost run <ProgID> --workspace <file> [--script <file>] [--wait-limit <seconds>]
//
// Exit codes: 0 the run went through; 1 a member or step failed (its HRESULT and error info
// are in the transcript); 2 the command line, the workspace or the script is wrong (the
// message names file and line); 3 a dialog found no answer (the transcript names it).
#include <string>
#include <vector>

namespace qz::gmhost {

// `args` are the words after "run".
int RunRun(const std::vector<std::string>& args);

} // namespace qz::gmhost
