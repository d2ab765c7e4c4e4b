#pragma once
// SQLite's text functions whose time a file could make endless, in place of SQLite's own on a
// GeoPackage connection. A file's triggers, views, defaults, constraints and generated columns
// call them, and SQLite's stop check (its progress handler) runs between two steps of a
// statement, never inside one call: SQLite's instr, replace and trim of two arguments take the
// product of their arguments' lengths within one call, LIKE and GLOB as much, and printf with
// a huge precision of %c appends its characters one by one long past the length limit.
//
//  instr(X, Y), replace(X, Y, Z): a linear substring search (a needle of a few bytes sought by
//      its first byte, a longer one by the C library's memmem).
//  trim(X, Y), ltrim(X, Y), rtrim(X, Y): Y's characters looked up, not compared one by one
//      (the forms of one argument stay SQLite's, being linear).
//  like(P, S), like(P, S, E), glob(P, S): the same greedy match as SQLite's, without its
//      recursion: quadratic at worst.
//  printf(F, ...), format(F, ...): NULL at once when the widths and precisions of the
//      conversions make the text longer than the length limit (what SQLite answers after its
//      loop; past the few bytes its buffer may hold beyond the limit); every other call is
//      formatted by SQLite's own printf on a connection of the function's own, in memory, that
//      never sees a file, and costs at most what making a text of the limit costs.
// Each answers exactly as SQLite 3.40's own: NULLs, numbers and blobs converted as SQLite
// converts them, characters counted in UTF-8 (invalid sequences as SQLite reads them), the
// same errors with the same messages. Each looks at the stop every few tens of thousands of
// steps (printf before it formats) and then fails with SQLITE_INTERRUPT, so the statement
// fails with the stop's reason as any interrupted statement does.
//
// What is lost: SQLite uses an index for `x LIKE 'abc%'` and `x GLOB 'abc*'` only with its
// own like and glob; with these, such a condition reads every row (the same rows answer).
// PRAGMA case_sensitive_like puts SQLite's like back on the connection.
#include <vector>

struct sqlite3;

namespace qz::dac {
class Connection;
}

namespace qz {

// Registers the functions on Db; each looks at Stops->StopDue() (at the process-wide stop
// request when Stops is null), which must outlive Db's registrations. Deterministic and
// innocuous, so a file's schema may call them as it calls SQLite's. Raises Exception when
// SQLite refuses one.
void RegisterGPTextFunctions(sqlite3* Db, const dac::Connection* Stops);

// The names of the functions RegisterGPTextFunctions registers.
std::vector<const char*> GPTextFunctionNames();

} // namespace qz
