#pragma once
// GeoPackages made hostile as an attacker makes them. SQLite refuses to create a part that names
// a function or module it does not know, so the part is written with a harmless stand-in and its
// text in sqlite_master is then changed past SQLite's checks (PRAGMA writable_schema), as any
// tool that writes the file's bytes can; a reader parses the changed text when it opens the file.
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace qz::test {

// Where a part's payload goes while the part is written: an expression every SQLite knows, of
// the value the back end's spatial functions give for bytes that are no geometry (-1), so that
// what SQLite stored while it stood there (an index's entries) is what a payload that gives -1
// computes once it stands in its place.
inline constexpr const char* kStandIn = "(-7357 + 7356)";

// Text as an SQL string literal.
inline std::string SqlLiteral(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Runs the statements on the SQLite file with SQLite alone; throws with SQLite's message.
inline void RunOnFile(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* error = nullptr;
    const int rc = opened == SQLITE_OK ? sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) : opened;
    const std::string why = error ? error : db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(file + ": " + why + " in " + sql);
}

// The statements that add `definition` (a column or a table constraint) to the end of the
// CREATE TABLE text of `table` past SQLite's checks: the stored rows keep their layout, so only a
// table constraint or a virtual generated column may be added so.
inline std::string AppendToTableSql(const std::string& table, const std::string& definition) {
    return "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || " +
           SqlLiteral(", " + definition + ")") + " WHERE type = 'table' AND name = " + SqlLiteral(table) +
           " AND sql LIKE '%)'; PRAGMA writable_schema = OFF;";
}

// The statements that add a virtual table of `module` (its USING text, arguments included) past
// SQLite's checks, which would refuse a module it does not know.
inline std::string VirtualTableSql(const std::string& name, const std::string& module) {
    return "PRAGMA writable_schema = ON; INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) "
           "VALUES ('table', " +
           SqlLiteral(name) + ", " + SqlLiteral(name) + ", 0, " +
           SqlLiteral("CREATE VIRTUAL TABLE \"" + name + "\" USING " + module) +
           "); PRAGMA writable_schema = OFF;";
}

// Runs `sql` on the file (a part written with kStandIn where its payload goes), then puts
// `expression` in kStandIn's place in every text of the schema that holds it.
inline void PlantPart(const std::string& file, const std::string& sql, const std::string& expression) {
    RunOnFile(file, sql);
    RunOnFile(file, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, " +
                        SqlLiteral(kStandIn) + ", " + SqlLiteral("(" + expression + ")") +
                        ") WHERE instr(sql, " + SqlLiteral(kStandIn) +
                        ") > 0; PRAGMA writable_schema = OFF;");
}

} // namespace qz::test
