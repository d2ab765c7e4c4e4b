#pragma once
// The SQL functions both server dialects answer alike, for the stand-in to register on its
// SQLite connections: text arguments, dates read by a pattern, TO_DATE and sequences. What
// differs between the dialects (the patterns TO_DATE knows, the time of day an Oracle DATE
// holds, whose sequence an unqualified name is) stays with each dialect.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct sqlite3_context;
struct sqlite3_value;

namespace qz::server::dialect {

// A text argument as SQLite gives it; NULL reads as the empty text.
std::string_view TextArg(sqlite3_value* v);

// `text` read by `pattern` as "YYYY-MM-DD": D, M and Y (in any case) stand for the day, the
// month and the year, a run of them for up to as many digits (the year exactly four), any
// other character for itself. False for a text that does not match or no such day.
bool DateByPattern(std::string_view text, std::string_view pattern, std::string& iso);

// The date `text` holds by `pattern` as the function's result: the ISO date followed by
// `timeOfDay`, NULL for NULL, the error `mismatch` for a text that does not match.
void DateResult(sqlite3_context* ctx, sqlite3_value* text, std::string_view pattern,
                std::string_view timeOfDay, const char* mismatch);

// TO_DATE(text, pattern) for the patterns a dialect knows (letters in any case): the ISO
// date followed by `timeOfDay`, NULL for NULL. Another pattern and a text that does not
// match fail as the server says.
void ToDate(sqlite3_context* ctx, sqlite3_value** argv, std::initializer_list<std::string_view> patterns,
            std::string_view timeOfDay);

// NEXTVAL of the sequence kept in table qz_sequence under `name` as the function's result;
// the server's error when there is no such sequence.
void NextVal(sqlite3_context* ctx, std::string_view name);

} // namespace qz::server::dialect
