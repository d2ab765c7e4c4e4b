#include "platform/rtl/Paths.h"

#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::rtl {

namespace {

// A path from the system itself (the loader, realpath, the temporary folder, a shell's
// absolute argument) begins with "/", and there "\" is a character of a name, as POSIX has
// it: a folder named "a\b" is one folder. A path from a setting or a file of Windows origin
// ("C:\Daten", "\\server\share", "Bilder\a.tif") never begins with "/" and takes either
// delimiter.
bool IsSystemPath(std::string_view p) {
    return !p.empty() && p.front() == PathDelim;
}

std::size_t NameStart(std::string_view p) {
    const std::size_t d = p.find_last_of(IsSystemPath(p) ? "/" : "/\\");
    return d == std::string_view::npos ? 0 : d + 1;
}

} // namespace

std::string NormalizePath(std::string_view path) {
    std::string s(path);
    if (IsSystemPath(s)) return s;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string ReplaceInPath(std::string_view path, std::string_view search, std::string_view replacement) {
    if (search.empty()) return std::string(path);
    // Built twice at once: as plain text, and with the path's own pieces read as of Windows
    // origin. Which one holds is known only at the end, from the result's first character.
    std::string plain, windows;
    const auto append = [&](std::string_view piece, bool own) {
        plain += piece;
        for (char c : piece) windows += own && c == '\\' ? PathDelim : c;
    };
    std::size_t pos = 0;
    for (std::size_t hit; (hit = path.find(search, pos)) != std::string_view::npos;
         pos = hit + search.size()) {
        append(path.substr(pos, hit - pos), true);
        append(replacement, false);
    }
    append(path.substr(pos), true);
    return !IsSystemPath(path) && IsSystemPath(plain) ? windows : plain;
}

std::string ExtractFilePath(std::string_view path) {
    return NormalizePath(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path) {
    std::string dir = ExtractFilePath(path);
    if (dir.size() > 1 && dir.back() == PathDelim) dir.pop_back();
    return dir;
}

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
    const std::string_view name = path.substr(NameStart(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    const std::size_t end = (dot == std::string_view::npos || dot < start) ? path.size() : dot;
    return NormalizePath(path.substr(0, end)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string s = NormalizePath(path);
    if (s.empty() || s.back() != PathDelim) s += PathDelim;
    return s;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string s = NormalizePath(path);
    while (s.size() > 1 && s.back() == PathDelim) s.pop_back();
    return s;
}

bool FileExists(std::string_view path) {
    struct stat st {};
    return stat(NormalizePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st {};
    return stat(NormalizePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(std::string_view path) {
    const std::string p = ExcludeTrailingPathDelimiter(path);
    if (p.empty()) return false;
    if (DirectoryExists(p)) return true;
    const std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent)) return false;
    return mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(p));
}

bool DeleteFile(std::string_view path) {
    return unlink(NormalizePath(path).c_str()) == 0;
}

std::string LibraryFolder(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return {};
    std::string file;
    if (!*map->l_name) {
        // The main program: the loader names it by argv[0], which its starter chooses (exec -a
        // names any folder); the kernel's link names the file itself.
        char buf[4096];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return {};
        file.assign(buf, std::size_t(n));
    } else {
        file = map->l_name;
    }
    if (char* real = realpath(file.c_str(), nullptr)) {
        file = real;
        std::free(real);
    }
    return ExtractFilePath(file);
}

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return IncludeTrailingPathDelimiter(dir && *dir ? dir : "/tmp");
}

std::string CreateTempFile(std::string_view prefix, std::string_view suffix, std::string_view folder) {
    std::string name = (folder.empty() ? TempFolder() : IncludeTrailingPathDelimiter(folder)) +
                       NormalizePath(prefix) + "XXXXXX" + std::string(suffix);
    const int fd = mkstemps(name.data(), int(suffix.size()));
    if (fd < 0)
        throw EInOutError("Temporäre Datei \"" + name +
                          "\" kann nicht angelegt werden: " + std::strerror(errno));
    close(fd);
    return name;
}

} // namespace qz::rtl
