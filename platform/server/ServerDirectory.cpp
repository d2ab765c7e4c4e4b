/*
 * Maps server and database names to files under one root folder: a folder per server, a
 * "<name>.sqlite" file per database, and "<database file>.<schema>" files beside it for schemas.
 * EncodeServerName escapes names into file names and DecodeServerName reads them back. Each lookup
 * lists a folder, decodes every entry and matches the asked name, exactly first and then without
 * regard to letter case. The root is fixed when a ServerDirectory is built. Failed lookups throw
 * Exception with messages worded like the servers' own.
 */
#include "platform/server/ServerDirectory.h"

#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace qz::server {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDatabaseSuffix = ".sqlite";

// Escaped are control bytes, DEL, '%' (so escapes read back unambiguously), path separators and
// the other listed characters. Because '.' and '-' are escaped too, an encoded name never contains
// them, which lets the listings skip entries that do. Bytes from 0x80 up pass unchanged.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("%.-\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Accepts either letter case. The -1 for any other character makes DecodeServerName keep a '%' as
// it stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Home() {
    // HOME counts only when set and non-empty; otherwise the password entry's folder is used, and
    // /tmp when there is none.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_dir : "/tmp";
}

// The entries of a folder (names only) that are regular files or folders, as asked.
std::vector<std::string> Entries(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error from the iterator ends the listing quietly, so a missing folder gives an empty
    // list. An entry whose kind cannot be read is skipped. Sorting makes Match's case-blind
    // fallback take the first in byte order.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        const bool match = folders ? it->is_directory(kindError) : it->is_regular_file(kindError);
        if (match) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Of the encoded names, the one whose decoded name is `name`: exactly, else without regard
// to letter case (the first in name order); empty when none is.
std::string Match(const std::vector<std::string>& decoded, const std::vector<std::string>& encoded,
                  std::string_view name) {
    // The two passes run in the listing's order. With folders "Prod" and "prod", "prod" finds
    // "prod" exactly, and "PROD" finds "Prod", which sorts first.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i] == name) return encoded[i];
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (rtl::AnsiSameText(decoded[i], name)) return encoded[i];
    return {};
}

// The database files of a server folder: encoded and decoded names.
void DatabaseNames(const std::string& folder, std::vector<std::string>& encoded,
                   std::vector<std::string>& decoded) {
    for (const std::string& file : Entries(folder, false)) {
        if (!file.ends_with(kDatabaseSuffix)) continue;
        const std::string_view stem = std::string_view(file).substr(0, file.size() - kDatabaseSuffix.size());
        // Skipped are a bare ".sqlite" and stems containing '.' or '-', such as "a.b.sqlite",
        // since EncodeServerName never yields them.
        if (stem.empty() || stem.find_first_of(".-") != std::string_view::npos) continue;
        encoded.push_back(file);
        decoded.push_back(DecodeServerName(stem));
    }
}

} // namespace

// Each escaped byte becomes '%' and two upper-case hex digits: "srv\inst" becomes "srv%5Cinst".
std::string EncodeServerName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            r += '%';
            r += kHex[c >> 4];
            r += kHex[c & 0x0F];
        } else {
            r += ch;
        }
    }
    return r;
}

std::string DecodeServerName(std::string_view fileName) {
    std::string r;
    r.reserve(fileName.size());
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        // Only a '%' followed by two hex digits in either case is decoded, so "%2d" and "%2D" both
        // give "-". Decoding is therefore not one-to-one, which is why SchemaFile searches
        // further.
        if (fileName[i] == '%' && i + 2 < fileName.size() && HexValue(fileName[i + 1]) >= 0 &&
            HexValue(fileName[i + 2]) >= 0) {
            r += static_cast<char>(HexValue(fileName[i + 1]) * 16 + HexValue(fileName[i + 2]));
            i += 2;
        } else {
            r += fileName[i];
        }
    }
    return r;
}

ServerDirectory::ServerDirectory() {
    // XDG_DATA_HOME counts only when it is an absolute path.
    if (const char* dir = std::getenv("QZ_SERVER_DIR"); dir && *dir)
        root_ = dir;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        root_ = std::string(xdg) + "/qz/servers";
    else
        root_ = Home() + "/.local/share/qz/servers";
}

std::string ServerDirectory::ServerFolder(std::string_view server) const {
    std::vector<std::string> encoded = Entries(root_, true), decoded;
    for (const std::string& e : encoded) decoded.push_back(DecodeServerName(e));
    const std::string found = Match(decoded, encoded, server);
    // An empty server name is refused even when something matched. The message shows the encoded
    // folder name that was looked for.
    if (found.empty() || server.empty())
        throw Exception("SQL Server \"" + std::string(server) +
                        "\" does not exist or access denied (no folder \"" + EncodeServerName(server) +
                        "\" in \"" + root_ + "\")");
    return root_ + "/" + found;
}

// The server is resolved first, so its error comes before the database's. The result uses the file
// name as found on disk, not re-encoded.
std::string ServerDirectory::DatabaseFile(std::string_view server, std::string_view database) const {
    const std::string folder = ServerFolder(server);
    std::vector<std::string> encoded, decoded;
    DatabaseNames(folder, encoded, decoded);
    const std::string found = Match(decoded, encoded, database);
    if (found.empty() || database.empty())
        throw Exception("Cannot open database \"" + std::string(database) +
                        "\" requested by the login. The login failed.");
    return folder + "/" + found;
}

std::vector<std::string> ServerDirectory::Databases(std::string_view server) const {
    std::vector<std::string> encoded, decoded;
    DatabaseNames(ServerFolder(server), encoded, decoded);
    // Sorted again because the listing follows the encoded names, whose order can differ from the
    // decoded one.
    std::sort(decoded.begin(), decoded.end());
    return decoded;
}

// A missing server folder is created, with any missing parents. The result is an existing database
// file when one matches, even without regard to case, else a new encoded name. Only the path is
// returned; no file is created here.
std::string ServerDirectory::CreateDatabase(std::string_view server, std::string_view database) const {
    std::string folder;
    try {
        folder = ServerFolder(server);
    } catch (const Exception&) {
        folder = root_ + "/" + EncodeServerName(server);
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw EInOutError("Cannot create the folder \"" + folder + "\": " + ec.message());
    }
    std::vector<std::string> encoded, decoded;
    DatabaseNames(folder, encoded, decoded);
    const std::string found = Match(decoded, encoded, database);
    return folder + "/" + (found.empty() ? EncodeServerName(database) + std::string(kDatabaseSuffix) : found);
}

namespace {

// The schema files beside a database file, in name order: their paths and the schemas' names.
void SchemaNames(std::string_view databaseFile, std::vector<std::string>& paths,
                 std::vector<std::string>& schemas) {
    const fs::path file{std::string(databaseFile)};
    // For "Main.sqlite", the entry "Main.sqlite.dbo" gives schema dbo, while
    // "Main.sqlite.dbo-journal" and similar SQLite side files are skipped by the '.'/'-' test.
    // Paths keep databaseFile's own form, relative or absolute.
    const std::string prefix = file.filename().string() + ".";
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    for (const std::string& name : Entries(folder, false)) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        if (rest.empty() || rest.find_first_of(".-") != std::string_view::npos) continue;
        paths.push_back(std::string(databaseFile) + "." + std::string(rest));
        schemas.push_back(DecodeServerName(rest));
    }
}

} // namespace

std::string ServerDirectory::SchemaFile(std::string_view databaseFile, std::string_view schema) {
    const std::string own = std::string(databaseFile) + "." + EncodeServerName(schema);
    // A file whose name spells the schema with other escapes ("%2d" for "-") is its file too,
    // as Schemas lists it; the name this encoding gives comes first.
    std::error_code ec;
    // The name is compared exactly, with letter case. When no file exists, the own encoding is
    // returned as the path to create.
    if (fs::exists(own, ec)) return own;
    std::vector<std::string> paths, schemas;
    SchemaNames(databaseFile, paths, schemas);
    for (std::size_t i = 0; i < schemas.size(); ++i)
        if (schemas[i] == schema) return paths[i];
    return own;
}

std::vector<std::string> ServerDirectory::Schemas(std::string_view databaseFile) {
    std::vector<std::string> paths, schemas;
    SchemaNames(databaseFile, paths, schemas);
    return schemas;
}

} // namespace qz::server
