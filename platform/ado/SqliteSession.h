#pragma once
// One open SQLite database as ADO's provider sees it: statements, bound values, and
// every failure recorded in the connection's error collection before it is raised.
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoValue.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qz::ado {

class SqliteSession {
public:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const;
    };
    using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;
    struct Resetter {
        void operator()(sqlite3_stmt* s) const;
    };
    // A statement the session keeps: handing it back resets it and unbinds its values.
    using KeptStmt = std::unique_ptr<sqlite3_stmt, Resetter>;

    // Opens an existing file for reading and writing; a missing file or one that is
    // not a SQLite database fails here, as Jet fails on a file it cannot open.
    SqliteSession(const std::string& path, std::vector<AdoErrorRecord>& errors);
    ~SqliteSession();
    SqliteSession(const SqliteSession&) = delete;
    SqliteSession& operator=(const SqliteSession&) = delete;

    sqlite3* Handle() const { return db_; }

    // One statement; text after it (other than blanks, comments and one ';') is refused.
    Stmt Prepare(std::string_view sql);
    // As Prepare, for the statements the provider itself writes again and again (a row's
    // insert and read-back, transaction control): prepared once per text and kept. One use
    // at a time per text.
    KeptStmt PrepareKept(std::string_view sql);
    // True while the statement delivers a row.
    bool Step(sqlite3_stmt* stmt);
    void Bind(sqlite3_stmt* stmt, int index, const SqlValue& value);
    static SqlValue Column(sqlite3_stmt* stmt, int index);
    // Runs a statement without results; returns the rows it changed.
    int64_t Exec(std::string_view sql);
    // Exec of a statement the provider writes itself, kept as by PrepareKept.
    void ExecKept(std::string_view sql);
    int64_t TotalChanges() const;
    int64_t LastInsertRowid() const;

    [[noreturn]] void Fail(int rc, const std::string& context);

private:
    sqlite3* db_ = nullptr;
    std::vector<AdoErrorRecord>& errors_;
    std::map<std::string, Stmt, std::less<>> kept_; // finalized before db_ closes
};

// "name" with inner quotes doubled: an identifier SQLite reads back unchanged.
std::string QuoteIdentifier(std::string_view name);

} // namespace qz::ado
