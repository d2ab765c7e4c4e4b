// Workspaces and scripts are written by users: any bytes must either read into a workspace and
// a script or be refused with the reader's own error.
#include "tools/gmhost/workspace/WorkspaceFile.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        qz::gmhost::ParseWorkspace(text, "fuzz.txt");
    } catch (const qz::gmhost::EWorkspaceError&) {
    }
    try {
        qz::gmhost::ParseScript(text, "fuzz.txt");
    } catch (const qz::gmhost::EWorkspaceError&) {
    }
    return 0;
}
