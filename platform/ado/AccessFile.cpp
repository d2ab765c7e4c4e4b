/*
 * Classifies a file from at most its first 512 bytes, so the provider can refuse a file it cannot
 * read as its SQLite warehouse. AccessFileRefusal then builds the message that names the file's
 * kind and what to open instead. A plain SQLite file, an empty file and an unreadable one all stay
 * Unknown, which gets an empty message and leaves the decision to the open.
 */
#include "platform/ado/AccessFile.h"

#include "platform/rtl/Paths.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace qz::ado {

namespace {

// The explicit length keeps the terminating NUL among the 16 compared bytes; a string_view made
// from the literal alone would stop before it.
constexpr std::string_view kSqliteMagic("SQLite format 3\0", 16);

// The application ids the GeoPackage standard writes at byte 68 ("GPKG"; "GP10" and "GP11"
// in its first versions).
bool IsGeoPackageId(std::string_view id) {
    return id == "GPKG" || id == "GP10" || id == "GP11";
}

bool LooksLikeText(std::string_view head) {
    // Bytes of 0x80 and above pass, so UTF-8 text counts as text. A NUL or any other control
    // character makes the file Other.
    return std::all_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' || b == '\f';
    });
}

} // namespace

AccessFileKind KindOfAccessFile(const std::string& path) {
    char buffer[512];
    std::ifstream in(rtl::NormalizePath(path), std::ios::binary); // as the provider reads the name
    if (!in) return AccessFileKind::Unknown;
    in.read(buffer, sizeof buffer);
    // gcount gives the bytes actually read, which is fewer than 512 for a short file.
    const std::string_view head(buffer, static_cast<std::size_t>(in.gcount()));
    // An empty file is an empty SQLite database to the provider (and may be one whose pages
    // are still in its log): the open decides.
    if (head.empty()) return AccessFileKind::Unknown;
    // A SQLite header shorter than 72 bytes cannot hold the application id at bytes 68 to 71, so
    // it stays Unknown like any other SQLite file.
    if (head.starts_with(kSqliteMagic))
        return head.size() >= 72 && IsGeoPackageId(head.substr(68, 4)) ? AccessFileKind::GeoPackage
                                                                       : AccessFileKind::Unknown;
    // In both Access formats the 15-byte signature starts at byte 4.
    if (head.size() >= 19 && head.substr(4, 15) == "Standard Jet DB") return AccessFileKind::Jet;
    if (head.size() >= 19 && head.substr(4, 15) == "Standard ACE DB") return AccessFileKind::Ace;
    // Only the bytes read are checked, so a file whose binary content starts after byte 512 is
    // still taken for text.
    return LooksLikeText(head) ? AccessFileKind::Text : AccessFileKind::Other;
}

std::string AccessFileRefusal(const std::string& path, AccessFileKind kind) {
    const std::string name = "'" + path + "'";
    switch (kind) {
    case AccessFileKind::Unknown: return {};
    case AccessFileKind::GeoPackage:
        return name + " is a GeoPackage, not an Access warehouse: open it through the GeoPackage data server "
                      "(QZGDO.GeoPackage; gmhost takes a file named .gpkg for one)";
    case AccessFileKind::Jet:
    case AccessFileKind::Ace:
        return name + " is a real Access database (" + (kind == AccessFileKind::Jet ? "Jet" : "ACE") +
               "): real Access files are not read here, only a SQLite file that stands in for an Access "
               "warehouse; export its tables to a GeoPackage (with mdb-export of mdbtools, or ogr2ogr "
               "-f GPKG where GDAL has its Access driver) and open that";
    case AccessFileKind::Text:
        return name + " is a text file, not an Access warehouse (a SQLite file standing in for one)";
    case AccessFileKind::Other:
        return name + " is neither an Access warehouse (a SQLite file standing in for one) nor a real "
                      "Access file";
    }
    // Reached only for a value that is not one of the enumerators.
    return {};
}

} // namespace qz::ado
