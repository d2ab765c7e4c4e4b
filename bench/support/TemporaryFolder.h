// Scratch folders for the files a bench makes for one run only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qz::bench {

// A fresh folder under TMPDIR (or /tmp) whose name starts with prefix.
inline std::string TemporaryFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// This process's own scratch folder, made on the first call and removed when the program
// ends: what a bench writes and rewrites while it runs lies there, so that two runs at once
// never write into each other's files.
inline const std::string& ScratchFolder() {
    static const std::string folder = TemporaryFolder("qz-bench-scratch");
    // Registered after the string is made, so run before it is destroyed.
    [[maybe_unused]] static const bool removedAtExit =
        std::atexit([] { std::filesystem::remove_all(folder); }) == 0;
    return folder;
}

} // namespace qz::bench
