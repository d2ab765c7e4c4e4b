#include "tests/support/Ogr2OgrFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

extern char** environ;

namespace qz::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream bytes;
    if (found) bytes << in.rdbuf();
    return bytes.str();
}

// Everything that makes ogr2ogr write what it writes, each part prefixed by its length so that
// no two different lists of parts read the same.
class Key {
public:
    void Add(std::string_view part) {
        text_ += std::to_string(part.size());
        text_ += ':';
        text_.append(part);
    }

    // 128 bits of two unrelated hashes of the key.
    std::string Digest() const {
        std::uint64_t fnv = 14695981039346656037ull;
        for (char c : text_) {
            fnv ^= static_cast<unsigned char>(c);
            fnv *= 1099511628211ull;
        }
        const std::uint64_t other = std::hash<std::string_view>{}(text_);
        char hex[33];
        std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(fnv),
                      static_cast<unsigned long long>(other));
        return hex;
    }

private:
    std::string text_;
};

// The ogr2ogr that a run would start, by its path on PATH, size and modification time: a GDAL
// installed anew writes what it writes anew.
std::string Program() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ogr2ogr";
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                   "." + std::to_string(st.st_mtim.tv_nsec);
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// The settings GDAL reads from the environment.
std::vector<std::string> GdalSettings() {
    std::vector<std::string> settings;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        for (std::string_view prefix : {"GDAL_", "OGR_", "CPL_", "PROJ_"})
            if (entry.substr(0, prefix.size()) == prefix) settings.emplace_back(entry);
    }
    std::sort(settings.begin(), settings.end());
    return settings;
}

// Writes a copy beside `to` and renames it there: a reader sees the old file or the whole new one.
bool CopyOver(const fs::path& from, const fs::path& to) {
    bool found = false;
    const std::string bytes = ReadAll(from, found);
    if (!found) return false;
    std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = ::fchmod(fd, 0644) == 0 && ::close(fd) == 0 && written == bytes.size() &&
                    ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace

ProcessResult WriteWithOgr2Ogr(const std::string& output, const std::vector<std::string>& args,
                               const std::vector<std::string>& inputs) {
    std::vector<std::string> command = {"ogr2ogr"};
    command.insert(command.end(), args.begin(), args.end());

    Key key;
    key.Add("ogr2ogr 1");
    key.Add(Program());
    for (const std::string& setting : GdalSettings()) key.Add(setting);
    for (const std::string& arg : args) {
        // The files by their place in the call: their paths differ from case to case.
        if (arg == output) {
            key.Add("<output>");
            continue;
        }
        const auto input = std::find(inputs.begin(), inputs.end(), arg);
        key.Add(input == inputs.end() ? arg : "<input " + std::to_string(input - inputs.begin()) + ">");
    }
    for (const std::string& input : inputs) {
        bool found = false;
        const std::string bytes = ReadAll(input, found);
        // A missing input fails the run, which is then not kept.
        if (!found) return RunProcess(command);
        key.Add(bytes);
    }
    bool existed = false;
    const std::string before = ReadAll(output, existed);
    key.Add(existed ? "existing " + before : "none");

    const fs::path cache = fs::path(QZ_BINARY_DIR) / "tests" / "ogr2ogr";
    const fs::path kept = cache / (key.Digest() + ".gpkg");
    if (CopyOver(kept, output)) {
        ProcessResult copied;
        copied.started = true;
        copied.exitCode = 0;
        return copied;
    }
    ProcessResult r = RunProcess(command);
    if (r.exitCode == 0) {
        std::error_code error;
        fs::create_directories(cache, error);
        if (!error) CopyOver(output, kept);
    }
    return r;
}

} // namespace qz::test
