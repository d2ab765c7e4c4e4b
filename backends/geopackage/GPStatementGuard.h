#pragma once
// What a GeoPackage connection lets any statement do, whoever wrote it: an SQLite authorizer
// that decides every function call and every ATTACH before anything runs. A statement may
// call only
//  - SQLite's built-in functions, except load_extension;
//  - the functions this back end registers (GPSQLFunctions.h);
//  - outside a file's triggers and views, the few SpatiaLite functions our own statements
//    build (GeomFromGPB and the relations of the native spatial query).
// Every other function is refused, wherever it stands: in a condition an operator typed, in
// a sub-query, in a file's view or trigger. So no statement reaches a function that runs SQL
// text (SpatiaLite's SqlProc_*, StoredProc_*, the table and metadata builders), reads or
// writes files (ImportSHP, ExportSHP, BlobToFile, ... whatever SPATIALITE_SECURITY says),
// loads code, or parses stored bytes our decoder has not seen (SpatiaLite's functions in a
// file's schema). ATTACH and DETACH are refused too, so VACUUM INTO writes no copy anywhere.
// A refused call fails the statement with SQLite's "not authorized to use function: <name>"
// (a refused ATTACH with "not authorized"). Everything left runs in SQLite's virtual machine,
// where the connection's stop check reaches it.
struct sqlite3;

namespace qz {

// Installs the authorizer on Db, after SpatiaLite and our functions are there. Raises
// Exception when SQLite's list of its built-in functions cannot be read.
void GuardStatements(sqlite3* Db);

} // namespace qz
