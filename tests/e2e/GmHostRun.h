#pragma once
// `gmhost` as a user runs it: libraries registered with the host into the test's fresh
// registry, a workspace and a script written to files, the transcript (standard output and
// error together) and the exit status read back.
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/e2e/support/HostProcess.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

// The file `source` with each `from` text (which must be there) replaced by its `to` once,
// written to `target`; `target`.
inline std::string ChangedCopy(const std::string& source,
                               const std::vector<std::pair<std::string, std::string>>& changes,
                               const std::string& target) {
    std::string text = ReadBytes(source);
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    std::ofstream(target) << text;
    return target;
}

class GmHostRun : public registry::test::TempRegistry {
protected:
    // Registers each library with the host (the registry the build made of them, when it did);
    // a library it refuses fails the test.
    static void Register(std::initializer_list<const char*> libraries) {
        ASSERT_EQ(RegisterLibraries(std::vector<std::string>(libraries.begin(), libraries.end())), "");
    }

    // Writes `text` to the file `name` beside the test's registry; its path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = dir_ + "/" + name;
        WriteFile(path, text);
        return path;
    }

    // `gmhost run` of a command over the workspace and script files (no script when its path
    // is empty), `more` arguments after them.
    static CommandResult RunFiles(const std::string& progId, const std::string& workspaceFile,
                                  const std::string& scriptFile = {}, const std::string& more = {}) {
        std::string args = "run " + progId + " --workspace " + ShellQuote(workspaceFile);
        if (!scriptFile.empty()) args += " --script " + ShellQuote(scriptFile);
        return RunGmHost(args + " " + more);
    }

    // The same over the text of a workspace and a script. An empty script is none: without steps
    // the host has nothing of the file to read.
    CommandResult Run(const std::string& progId, const std::string& workspace, const std::string& script = {},
                      const std::string& more = {}) {
        return RunFiles(progId, Write("ws.txt", workspace), script.empty() ? "" : Write("script.txt", script),
                        more);
    }
};

} // namespace qz::test
