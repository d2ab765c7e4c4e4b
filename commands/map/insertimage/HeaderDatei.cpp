#include "commands/map/insertimage/HeaderDatei.h"

#include "foundation/util/StringDatei.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace qz {

namespace {

bool IstTrenner(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// The file's bytes, at most Limit + 1 of them (one more tells a file that is too long).
std::string LeseHoechstens(const std::string& path, std::size_t limit) {
    const int fd = ::open(rtl::NormalizePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError("Die Datei " + path + " kann nicht geöffnet werden: " + std::strerror(errno));
    std::string bytes;
    char block[4096];
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::string NaechstesHeaderToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IstTrenner(text[pos])) ++pos;
    std::string token(text.substr(start, pos - start));
    while (pos < text.size() && IstTrenner(text[pos])) ++pos;
    return token;
}

THeaderWerte LeseHeaderText(std::string_view text) {
    if (text.empty()) throw EHeaderUngueltig();
    THeaderWerte w{};
    std::size_t pos = 0;
    for (double& value : w) value = StrToFloatSep(NaechstesHeaderToken(text, pos), '.');
    return w;
}

THeaderWerte LeseHeaderDatei(const std::string& path) {
    const std::string bytes = LeseHoechstens(path, cMaxHeaderGroesse);
    if (bytes.size() > cMaxHeaderGroesse) throw EHeaderUngueltig();
    return LeseHeaderText(bytes);
}

TBildEcken BerechneBildEcken(const THeaderWerte& w, long width, long height) {
    // Pixel (column, row) has its centre at (w0·column + w2·row + w4, w1·column + w3·row + w5);
    // the outer corners lie half a pixel beyond the centres of the corner pixels.
    const auto x = [&](double column, double row) { return w[0] * column + w[2] * row + w[4]; };
    const auto y = [&](double column, double row) { return w[1] * column + w[3] * row + w[5]; };
    const double right = static_cast<double>(width) - 0.5, bottom = static_cast<double>(height) - 0.5;
    return {x(-0.5, -0.5), y(-0.5, -0.5), x(right, bottom), y(right, bottom)};
}

std::string HeaderEndung(std::string_view path) {
    const std::string name = rtl::ExtractFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string BildMitEndung(std::string_view imagePath, std::string_view extension) {
    const std::string name = rtl::ExtractFileName(imagePath);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || extension.empty()) return {};
    return rtl::ExtractFilePath(imagePath) + name.substr(0, dot + 1) + std::string(extension);
}

std::string AbgeleiteterHeaderName(std::string_view imagePath) {
    const std::string ext = HeaderEndung(imagePath);
    if (ext.empty()) return {};
    return BildMitEndung(imagePath, std::string{ext.front(), ext.back(), 'w'});
}

std::string FindeDateiOhneCase(std::string_view path) {
    if (path.empty()) return {};
    if (rtl::FileExists(path)) return std::string(path);
    const std::string folder = rtl::ExtractFilePath(path);
    const std::string wanted = rtl::AnsiUpperCase(rtl::ExtractFileName(path));
    DIR* d = ::opendir(folder.empty() ? "." : rtl::NormalizePath(folder).c_str());
    if (!d) return {};
    std::string found;
    while (const dirent* e = ::readdir(d)) {
        if (rtl::AnsiUpperCase(e->d_name) == wanted && rtl::FileExists(folder + e->d_name)) {
            found = folder + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace qz
