/*
 * Holds the text, number, file and link helpers on POSIX and the rtl layer. Most calls stand
 * alone. The shared state is the process format settings: ExchangeSeparator and FloatToStrSep read
 * them, and InitFormatSettings reloads them. Splitting, replacing and list editing work on byte
 * positions in UTF-8 text. SucheDateien walks folders through a queue, and HoleDateiVersion scans
 * a file in blocks for the tag this unit embeds.
 */
#include "foundation/util/StringDatei.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Paths.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {

namespace {

// Our libraries carry their version as this tagged text; HoleDateiVersion looks for it
// in a file. The tag is searched through this same array, so it appears once per library.
[[gnu::used]] constexpr char kVersionTag[] = "QZ-FileVersion:" QZ_VERSION_STRING;
// The length of the tag without the version. sizeof counts the literal's terminating zero, hence
// the minus one.
constexpr std::size_t kVersionTagLength = sizeof("QZ-FileVersion:") - 1;

bool IsVersionChar(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// The text prepared for a conversion under the process settings: the first `separator`
// becomes the process's decimal separator, further ones are dropped.
std::string ExchangeSeparator(std::string_view text, char separator) {
    const char own = rtl::FormatSettings().DecimalSeparator;
    // When the text already uses the process separator it passes untouched, so further separators
    // stay in it.
    if (separator == own) return std::string(text);
    std::string s;
    s.reserve(text.size());
    bool first = true;
    // Example: with separator '.' and process separator ',', "1.234.5" becomes "1,2345".
    for (char c : text) {
        if (c != separator)
            s += c;
        else if (first) {
            s += own;
            first = false;
        }
    }
    return s;
}

enum class EntryKind { Skip, Folder, File };

// A linked file counts as a file; a linked folder is passed over, so link cycles cannot trap the walk.
EntryKind KindOf(const std::string& folder, const dirent* e) {
    // d_type is used when it decides the case. DT_UNKNOWN and links need lstat on the joined path,
    // which expects `folder` to end in a delimiter.
    if (e->d_type == DT_DIR) return EntryKind::Folder;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return EntryKind::File;
    const std::string path = folder + e->d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return EntryKind::Skip;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    // stat follows the link: a broken link or one ending at a folder is skipped, and a link to
    // anything else counts as a file.
    if (S_ISLNK(st.st_mode) && (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) return EntryKind::Skip;
    return EntryKind::File;
}

} // namespace

std::string HoleToken(std::string_view text, char separator, int index) {
    std::size_t start = 0;
    // Each pass skips one separator, and running out early means the field does not exist: "a;b"
    // with index 2 gives "". A negative index gives field 0.
    for (int i = 0; i < index; ++i) {
        const std::size_t sep = text.find(separator, start);
        if (sep == std::string_view::npos) return {};
        start = sep + 1;
    }
    const std::size_t end = text.find(separator, start);
    return std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string ErsetzeText(std::string_view text, std::string_view search, std::string_view replacement) {
    if (search.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search resumes after the match, so "aaa" with search "aa" is replaced once and keeps its
    // last "a".
    for (std::size_t hit; (hit = text.find(search, pos)) != std::string_view::npos;
         pos = hit + search.size()) {
        out.append(text, pos, hit - pos);
        out.append(replacement);
    }
    out.append(text, pos);
    return out;
}

std::string NormalisiereSchluesselwort(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return std::string(text);
    // ASCII upper-casing keeps every byte where it is, so positions carry over.
    const std::size_t p = rtl::UpperCase(text).find(keyword);
    if (p == std::string::npos) return std::string(text);
    std::string out(text);
    out.replace(p, keyword.size(), keyword);
    return out;
}

bool EntferneListenEintrag(std::string_view text, std::string& list) {
    if (text.empty()) return false;
    // Both sides are upper-cased by locale, so text "ab" removes items "xAbY" and "AB". Empty
    // items never match and are kept.
    const std::string needle = rtl::AnsiUpperCase(text);
    std::string kept;
    bool removed = false, firstKept = true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view item = std::string_view(list).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        if (rtl::AnsiUpperCase(item).find(needle) != std::string::npos) {
            removed = true;
        } else {
            if (!firstKept) kept += ',';
            kept += item;
            firstKept = false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (removed) list = std::move(kept);
    return removed;
}

bool IstGleichOhneCase(std::string_view a, std::string_view b) {
    return rtl::AnsiSameText(a, b);
}

std::string PadLinks(std::string_view text, std::string_view templ) {
    // Lengths count UTF-8 characters, and the loop adds up the byte lengths of the template's
    // leading characters. Text "7" with template "ääää" needs 3 characters, 6 bytes, giving
    // "äää7".
    const std::size_t textLength = rtl::Utf8Length(text), templLength = rtl::Utf8Length(templ);
    if (textLength >= templLength) return std::string(text);
    std::size_t bytes = 0;
    for (std::size_t n = templLength - textLength; n > 0; --n) bytes += rtl::DecodeUtf8(templ, bytes).length;
    return std::string(templ.substr(0, bytes)) + std::string(text);
}

std::string FloatToStrSep(double value, int decimals, char separator) {
    // Coordinates carry seven integer digits and four decimals or more: a precision of 10
    // would round a northing's last decimals away, so the full precision of a double is kept.
    std::string s = rtl::FloatToStrF(value, rtl::TFloatFormat::ffFixed, 17, decimals);
    const char own = rtl::FormatSettings().DecimalSeparator;
    if (own != separator) {
        const std::size_t p = s.find(own);
        if (p != std::string::npos) s[p] = separator;
    }
    return s;
}

double StrToFloatSep(std::string_view text, char separator) {
    return rtl::StrToFloat(ExchangeSeparator(text, separator));
}

int32_t StrToIntSep(std::string_view text, char separator) {
    return rtl::StrToInt(ExchangeSeparator(text, separator));
}

std::string DoubleToBytes(double value) {
    // memcpy copies the native byte order, so the check ties the stored form to little-endian
    // machines.
    static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

double BytesToDouble(const void* bytes) {
    double value;
    // memcpy reads the 8 bytes with no alignment requirement; `bytes` must hold at least 8.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string DateinameOhneEndung(std::string_view path) {
    std::string name = rtl::ExtractFileName(path);
    // The dot is searched in the name alone, so a dot in a folder is never taken: "a.tar.gz" gives
    // "a.tar".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

void SucheDateien(std::string_view folder, std::string_view prefix, std::string_view suffix,
                  std::vector<std::string>& result, std::string_view extension) {
    result.clear();
    const std::string upPrefix = rtl::AnsiUpperCase(prefix), upSuffix = rtl::AnsiUpperCase(suffix);
    std::string upExt = rtl::AnsiUpperCase(extension);
    if (!upExt.empty() && upExt[0] != '.') upExt.insert(0, ".");

    // The queue gives the breadth-first order: subfolders are appended and visited after the
    // current folder's entries. Every entry carries a trailing delimiter.
    std::deque<std::string> folders{rtl::IncludeTrailingPathDelimiter(folder)};
    for (; !folders.empty(); folders.pop_front()) {
        const std::string& dir = folders.front();
        DIR* d = opendir(dir.c_str());
        // A folder that cannot be opened is passed over without error.
        if (!d) continue;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue; // ".", ".." and hidden entries
            const EntryKind kind = KindOf(dir, e);
            if (kind == EntryKind::Folder) folders.push_back(dir + e->d_name + "/");
            if (kind != EntryKind::File) continue;
            const std::string name = rtl::AnsiUpperCase(e->d_name);
            // The suffix is tested on the name up to its first dot, so "ABC_X.V1.TIF" has base
            // "ABC_X". The stored path keeps the original case.
            const std::string_view base = std::string_view(name).substr(0, name.find('.'));
            if (name.starts_with(upPrefix) && base.ends_with(upSuffix) && rtl::ExtractFileExt(name) == upExt)
                result.push_back(dir + e->d_name);
        }
        closedir(d);
    }
}

std::string HoleDateiVersion(std::string_view path) {
    const int fd = open(rtl::NormalizePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const std::string_view tag(kVersionTag, kVersionTagLength);
    constexpr std::size_t kKeep = 64; // enough for a tag and its version cut by a block end
    std::vector<char> block(1 << 16);
    std::string window;
    for (bool eof = false; !eof;) {
        const ssize_t n = read(fd, block.data(), block.size());
        // A read error counts as the end. The window is still searched once with eof set, so a tag
        // at the very end of the file is taken.
        if (n <= 0)
            eof = true;
        else
            window.append(block.data(), std::size_t(n));
        // By default only the last 64 bytes carry over, so a tag cut at a block end is found whole
        // in the next pass.
        std::size_t keepFrom = window.size() > kKeep ? window.size() - kKeep : 0;
        for (std::size_t hit = window.find(tag); hit != std::string::npos; hit = window.find(tag, hit + 1)) {
            std::size_t end = hit + tag.size();
            while (end < window.size() && IsVersionChar(window[end])) ++end;
            // The version runs to the window's end while more may follow: the window is kept from
            // the tag on and decided after the next block.
            if (end == window.size() && !eof) {
                keepFrom = std::min(keepFrom, hit); // the version may go on in the next block
                break;
            }
            // A tag followed by no digit or dot is passed over, and the search goes on from the
            // next byte.
            if (end > hit + tag.size()) {
                close(fd);
                return window.substr(hit + tag.size(), end - hit - tag.size());
            }
        }
        window.erase(0, keepFrom);
    }
    close(fd);
    return {};
}

void InitFormatSettings() {
    rtl::LoadFormatSettings();
}

std::string UNCPfad(std::string_view path) {
    return std::string(path);
}

void ErzeugeVerknuepfung(std::string_view target, std::string_view linkFolder, std::string_view linkName,
                         std::string_view /*description*/, bool unc) {
    std::string to = rtl::NormalizePath(unc ? UNCPfad(target) : std::string(target));
    if (!to.starts_with('/')) {
        // A relative link would be read from the link's folder; keep it pointing where meant.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) to = rtl::IncludeTrailingPathDelimiter(cwd) + to;
    }
    const std::string name = linkName.empty() ? rtl::ExtractFileName(to) : rtl::NormalizePath(linkName);
    const std::string link = rtl::IncludeTrailingPathDelimiter(linkFolder) + name;
    struct stat st {};
    // lstat looks at the name itself, so an existing link, even a broken one, is replaced, while a
    // real file or folder stops the call.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) return;
        unlink(link.c_str());
    }
    (void)symlink(to.c_str(), link.c_str());
}

} // namespace qz
