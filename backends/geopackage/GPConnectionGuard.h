#pragma once
// What a GeoPackage connection carries. A GeoPackage is a file from outside, and whatever its
// schema names (a view, a trigger, a CHECK, a DEFAULT, a generated column, an index
// expression, a virtual table) runs with the functions and modules of the connection that
// reads it, some of them resolved by SQLite when it loads the schema, before any statement or
// authorizer of ours could look. So the connection holds nothing a file could misuse:
//  - of SQLite's functions, its built-in ones; load_extension is replaced by one that refuses
//    wherever it is called (extension loading stays off), and the functions SQLite's
//    compiled-in extensions add (the FTS tokenizer that takes a pointer, the R-tree's node
//    dumper) are deleted;
//  - of its modules, the R-tree and the JSON table functions;
//  - no SpatiaLite: its functions run SQL text, read and write files and parse stored bytes
//    unchecked, and its modules read local files. The back end's own functions
//    (GPSQLFunctions.h), registered after the guard, serve what the system needs of it.
// A part of a file that names anything else fails where it is used, naming it ("no such
// function", "no such module"), and every other part serves. Besides:
//  - defensive mode: no statement writes the schema, an R-tree's shadow tables or raw pages;
//  - no database can be attached (so VACUUM INTO writes no copy anywhere);
//  - one value (a text, a blob) holds at most cGPMaxValueBytes, so no expression takes
//    more memory than the largest geometry needs, and a value longer than that fails with
//    "string or blob too big".
// The schema stays trusted: everything left is safe in it, and SQLite refuses a file whose
// generated column calls a function it does not count as innocuous (its JSON functions, in
// this version) whole, when the schema is loaded.
#include <cstdint>

struct sqlite3;

namespace qz {

// 256 MiB: a geometry of ten million vertices with Z.
inline constexpr int cGPMaxValueBytes = 256 * 1024 * 1024;

// Confines Db as above; right after it is opened, before anything else is registered. Raises
// Exception when SQLite refuses a step.
void GuardConnection(sqlite3* Db);

// While it lives, Db's own writers may write an R-tree's shadow tables (the packed load of an
// empty tree): defensive mode is lifted and set again.
class TGPShadowTableWrites {
public:
    explicit TGPShadowTableWrites(sqlite3* Db);
    ~TGPShadowTableWrites();
    TGPShadowTableWrites(const TGPShadowTableWrites&) = delete;
    TGPShadowTableWrites& operator=(const TGPShadowTableWrites&) = delete;

private:
    sqlite3* FDb;
};

} // namespace qz
