#pragma once
// A SQLite database for tests that use SpatiaLite (or plain SQLite) as an independent
// reader and writer of geometries: one statement, its first column, its text or blob
// parameter bound.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qz::test {

class SQLite {
public:
    explicit SQLite(const std::string& path = ":memory:", bool spatialite = true) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        if (!spatialite) return;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
        char* error = nullptr;
        if (sqlite3_load_extension(db_, "mod_spatialite", nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "mod_spatialite";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    }
    ~SQLite() { sqlite3_close(db_); }

    // The first column of the first row; a text parameter or a blob parameter.
    std::string Scalar(const char* sql, const std::string& value = {}, bool blob = false) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        if (sqlite3_bind_parameter_count(st) > 0) {
            if (blob)
                sqlite3_bind_blob(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(st, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    // Every row's first column.
    std::vector<std::string> Column(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        std::vector<std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 0) == SQLITE_NULL)
                out.emplace_back("NULL");
            else
                out.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                 sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace qz::test
