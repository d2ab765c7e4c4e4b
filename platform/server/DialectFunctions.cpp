/*
 * Implements the SQL functions shared by both dialects on top of the SQLite C API. TextArg reads
 * arguments, and DateByPattern turns a text into an ISO date. DateResult and ToDate wrap that date
 * as a function result, handling NULL and errors. NextVal advances a row of main.qz_sequence with
 * an UPDATE followed by a SELECT on the connection that runs the function.
 */
#include "platform/server/DialectFunctions.h"

#include "platform/server/DialectChars.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qz::server::dialect {

namespace {

// One statement with the sequence name bound as ?1: with `value` the row it answers, else
// the one row it changes; false when it fails or does neither.
bool StepWithName(sqlite3* db, const char* sql, std::string_view name, int64_t* value) {
    sqlite3_stmt* st = nullptr;
    // A failed prepare gives false, and NextVal reports that as the missing-sequence error; a
    // missing qz_sequence table is one such case.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    // In write mode only exactly one changed row counts, so an unknown name updates nothing and
    // yields false.
    const bool ok = value ? rc == SQLITE_ROW : rc == SQLITE_DONE && sqlite3_changes(db) == 1;
    if (value && ok) *value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ok;
}

} // namespace

// sqlite3_value_text is called before sqlite3_value_bytes so that the length is the one of the
// UTF-8 text just produced.
std::string_view TextArg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// For "07.03.2024" by "DD.MM.YYYY": the run DD reads 7, "." matches itself, MM reads 3 and YYYY
// reads 2024, giving "2024-03-07". Letter runs match without regard to case; other characters must
// match byte for byte.
bool DateByPattern(std::string_view text, std::string_view pattern, std::string& iso) {
    int day = 0, month = 0, year = 0;
    std::size_t t = 0, p = 0;
    while (p < pattern.size()) {
        const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[p])));
        if (f == 'D' || f == 'M' || f == 'Y') {
            std::size_t run = 0;
            while (p + run < pattern.size() &&
                   std::toupper(static_cast<unsigned char>(pattern[p + run])) == f)
                ++run;
            int value = 0;
            std::size_t digits = 0;
            while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])) && digits < run) {
                value = value * 10 + (text[t++] - '0');
                ++digits;
            }
            // A field may stop at the first non-digit, so "7.3.2024" also matches DD.MM.YYYY. A
            // year must have all four digits, so "7.3.24" fails.
            if (digits == 0 || (f == 'Y' && digits != 4)) return false;
            (f == 'D' ? day : f == 'M' ? month : year) = value;
            p += run;
            continue;
        }
        if (t >= text.size() || text[t] != pattern[p]) return false;
        ++t;
        ++p;
    }
    if (t != text.size() || year < 1 || month < 1 || month > 12 || day < 1) return false;
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February gains a day in leap years: 2000 and 2024 are leap years, 1900 and 2100 are not.
    if (day > len[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    char buf[40]; // room for any int the compiler cannot bound
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    iso = buf;
    return true;
}

void DateResult(sqlite3_context* ctx, sqlite3_value* text, std::string_view pattern,
                std::string_view timeOfDay, const char* mismatch) {
    // NULL is tested first because TextArg would read it as empty text, which would then fail as a
    // mismatch instead of giving NULL.
    if (sqlite3_value_type(text) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string iso;
    if (!DateByPattern(TextArg(text), pattern, iso)) {
        sqlite3_result_error(ctx, mismatch, -1);
        return;
    }
    iso += timeOfDay;
    sqlite3_result_text(ctx, iso.c_str(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
}

void ToDate(sqlite3_context* ctx, sqlite3_value** argv, std::initializer_list<std::string_view> patterns,
            std::string_view timeOfDay) {
    const std::string_view pattern = TextArg(argv[1]);
    if (std::none_of(patterns.begin(), patterns.end(),
                     [&](std::string_view p) { return Same(p, pattern); })) {
        const std::string msg =
            "TO_DATE format '" + std::string(pattern) + "' is not known to the server stand-in";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    DateResult(ctx, argv[0], pattern, timeOfDay, "ORA-01861: literal does not match format string");
}

void NextVal(sqlite3_context* ctx, std::string_view name) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    int64_t value = 0;
    // The UPDATE runs first, so the value returned is the one after the step: a row holding 5 with
    // increment 1 yields 6.
    if (!StepWithName(db, "UPDATE main.qz_sequence SET value = value + increment WHERE name = ?1", name,
                      nullptr) ||
        !StepWithName(db, "SELECT value FROM main.qz_sequence WHERE name = ?1", name, &value)) {
        const std::string msg = "ORA-02289: sequence does not exist: " + std::string(name);
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    sqlite3_result_int64(ctx, value);
}

} // namespace qz::server::dialect
