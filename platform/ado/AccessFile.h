#pragma once
// What a file handed to the Jet provider is, told from its first bytes. The provider stand-in
// reads a SQLite file that stands in for an Access database; a file of another kind would fail
// deep in SQLite ("file is not a database", or a GeoPackage's "no such table:
// GDOSYS.GAliasTable" in the data server), which names neither the file's kind nor what to do.
// Such a file is refused at Open, named for what it is.
#include <string>

namespace qz::ado {

enum class AccessFileKind {
    Unknown,    // unreadable, empty, or a SQLite file that is no GeoPackage: the open decides
    GeoPackage, // a SQLite file whose application id is a GeoPackage's
    Jet,        // a real Access file, "Standard Jet DB" at byte 4 (.mdb)
    Ace,        // a real Access file, "Standard ACE DB" at byte 4 (.accdb)
    Text,       // no SQLite file, and its first bytes are text (no NUL, no control character
                // but tab, line breaks and form feed)
    Other,      // no SQLite file, nor any of the above
};

AccessFileKind KindOfAccessFile(const std::string& path);

// Why the provider does not open the file `path` of that kind, and what to do instead; empty
// for Unknown.
std::string AccessFileRefusal(const std::string& path, AccessFileKind kind);

} // namespace qz::ado
