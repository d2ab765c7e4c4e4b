#pragma once
// The two server dialects' forms that the temporal edits send and plain SQLite cannot run:
// SQL Server's CONVERT(Date, text, 104), Oracle's TO_DATE(text, 'dd.MM.yyyy') and
// sequences (owner.name.NEXTVAL). The stand-in rewrites the texts before SQLite sees them
// and answers the functions itself; anything else of the kind still fails loudly.
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace qz::server {

using dac::Cursor;
using dac::SQLiteConnection;

// CONVERT(type, ...) becomes CONVERT('type', ...); name.NEXTVAL (one or more dotted parts
// before NEXTVAL, plain or quoted) becomes qz_nextval('name'), a quoted part by the name
// inside its quotes. String literals, other quoted identifiers and comments pass unchanged.
std::string ServerDialectText(std::string_view sql);

// CONVERT('Date', text, 104), TO_DATE(text, 'dd.MM.yyyy') (format letters in any case) and
// qz_nextval(name) on this connection. Dates come back in the stores' ISO form "YYYY-MM-DD".
void RegisterServerDialectFunctions(sqlite3* db);

// A cursor over a rewritten statement whose errors (they may come while the rows are read)
// name the statement as the client wrote it, not as SQLite ran it.
std::unique_ptr<Cursor> NameClientStatement(std::unique_ptr<Cursor> cursor, std::string_view native,
                                            std::string_view written);

// A sequence kept in the database file (table qz_sequence), so every process sees it; the
// first NEXTVAL answers `start`. Its numbers take part in the client's transaction (a
// simplification: a real sequence does not roll back).
void StoreSequence(SQLiteConnection& connection, const std::string& name, int64_t start,
                   int64_t increment = 1);

} // namespace qz::server
