// Scratch folders for the files a bench makes for one run only.
#pragma once

#include <cstdlib>
#include <string>

namespace qz::bench {

// A fresh folder under TMPDIR (or /tmp) whose name starts with prefix.
inline std::string TemporaryFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

} // namespace qz::bench
