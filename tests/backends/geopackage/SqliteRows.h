#pragma once
// A statement's rows as text, straight from SQLite, for tests of what a connection allows.
#include <sqlite3.h>

#include <string>

namespace qz::test {

// The rows of `sql` on `db`, columns joined by "|", rows ended by "\n", NULL as "NULL"; "!" and
// SQLite's message where it fails. ?1 is `first` as a blob, ?2 `second`, where given.
inline std::string SqliteRows(sqlite3* db, const std::string& sql, const std::string* first = nullptr,
                              const std::string* second = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return std::string("!") + sqlite3_errmsg(db);
    int parameter = 1;
    for (const std::string* value : {first, second}) {
        if (value)
            sqlite3_bind_blob(st, parameter, value->data(), static_cast<int>(value->size()),
                              SQLITE_TRANSIENT);
        ++parameter;
    }
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = sqlite3_column_text(st, i);
            out += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        out += "\n";
    }
    if (rc != SQLITE_DONE) out += std::string("!") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return out;
}

} // namespace qz::test
