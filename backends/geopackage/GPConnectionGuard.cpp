#include "backends/geopackage/GPConnectionGuard.h"

#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace qz {

namespace {

// The modules a GeoPackage reader needs: the standard's spatial index, and the table forms of
// the JSON functions, which read their argument only.
const char* kKeptModules[] = {"rtree", "rtree_i32", "json_each", "json_tree", nullptr};

void Check(sqlite3* Db, int Rc, const char* Step) {
    if (Rc != SQLITE_OK)
        throw Exception(std::string("GeoPackage-Verbindung: ") + Step + ": " + sqlite3_errmsg(Db));
}

struct Overload {
    std::string name;
    int arguments = 0;
    int encoding = SQLITE_UTF8;
};

// Every function the connection has that is not one of SQLite's built-in ones. The pragma, unlike
// its table form in a SELECT, reads no schema: a file another program holds locked is reported
// as locked by the open's first read, after the busy wait, not here.
std::vector<Overload> FunctionsToDelete(sqlite3* Db) {
    sqlite3_stmt* st = nullptr;
    Check(Db, sqlite3_prepare_v2(Db, "PRAGMA function_list", -1, &st, nullptr), "Funktionsliste");
    std::vector<Overload> found;
    int rc = SQLITE_OK;
    // Columns: name, builtin, type, enc, narg, flags.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 1) != 0) continue;
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* encText = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        const std::string enc = encText ? encText : "";
        found.push_back({name ? name : "", sqlite3_column_int(st, 4),
                         enc == "utf16le"   ? SQLITE_UTF16LE
                         : enc == "utf16be" ? SQLITE_UTF16BE
                                            : SQLITE_UTF8});
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) Check(Db, rc, "Funktionsliste");
    return found;
}

// In place of SQLite's load_extension, which loading switched off refuses only when it is
// called: SQLite counts it non-deterministic, and a generated column calling it would make it
// refuse the whole file when the schema is loaded. This one refuses where it is called.
void NoExtension(sqlite3_context* Context, int, sqlite3_value**) {
    sqlite3_result_error(Context, "load_extension is not authorized", -1);
}

} // namespace

void GuardConnection(sqlite3* Db) {
    Check(Db, sqlite3_db_config(Db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr), "Erweiterungen");
    Check(Db, sqlite3_db_config(Db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr), "defensiv");
    Check(Db, sqlite3_db_config(Db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr), "Schema");
    sqlite3_limit(Db, SQLITE_LIMIT_LENGTH, cGPMaxValueBytes);
    sqlite3_limit(Db, SQLITE_LIMIT_ATTACHED, 0);
    for (const Overload& f : FunctionsToDelete(Db))
        Check(Db,
              sqlite3_create_function_v2(Db, f.name.c_str(), f.arguments, f.encoding, nullptr, nullptr,
                                         nullptr, nullptr, nullptr),
              "Funktion entfernen");
    for (const int arguments : {1, 2})
        Check(Db,
              sqlite3_create_function_v2(Db, "load_extension", arguments,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                         NoExtension, nullptr, nullptr, nullptr),
              "load_extension");
    Check(Db, sqlite3_drop_modules(Db, kKeptModules), "Module");
}

TGPShadowTableWrites::TGPShadowTableWrites(sqlite3* Db) : FDb(Db) {
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
}

TGPShadowTableWrites::~TGPShadowTableWrites() {
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

} // namespace qz
