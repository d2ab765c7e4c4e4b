#include "backends/geopackage/GPStatementGuard.h"

#include "backends/geopackage/GPSQLFunctions.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <string>
#include <unordered_set>

namespace qz {

namespace {

// Upper-cased names; found once per process and kept as long as it, so the authorizer's
// pointer never dangles.
struct AllowedFunctions {
    std::unordered_set<std::string> everywhere;
    // Besides, in statements of our own and of an operator, not in a file's triggers and views.
    std::unordered_set<std::string> outsideSchema;
};

// SQLite's own functions, as this library builds them in: a fresh connection's built-in list,
// which holds no extension's functions, with the internal ones its ALTER TABLE calls (no
// statement can name those itself). load_extension loads code: never.
std::unordered_set<std::string> SQLiteBuiltIns() {
    sqlite3* probe = nullptr;
    if (sqlite3_open(":memory:", &probe) != SQLITE_OK) {
        sqlite3_close(probe);
        throw Exception("SQLite-Verbindung für die Funktionsliste nicht geöffnet");
    }
    sqlite3_test_control(SQLITE_TESTCTRL_INTERNAL_FUNCTIONS, probe);
    std::unordered_set<std::string> names;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(probe, "SELECT DISTINCT name FROM pragma_function_list WHERE builtin", -1,
                                &st, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            names.insert(rtl::AnsiUpperCase(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    const std::string error = sqlite3_errmsg(probe);
    sqlite3_finalize(st);
    sqlite3_close(probe);
    if (rc != SQLITE_DONE) throw Exception("Funktionsliste nicht lesbar: " + error);
    names.erase("LOAD_EXTENSION");
    return names;
}

const AllowedFunctions& Allowed() {
    static const AllowedFunctions allowed = [] {
        AllowedFunctions a;
        a.everywhere = SQLiteBuiltIns();
        for (const char* name : GPSQLFunctionNames()) a.everywhere.insert(rtl::AnsiUpperCase(name));
        // What TGRecordSetGP::SpatialRelation writes; each reads values only through
        // qz_gpkg_checked there.
        for (const char* name : {"GeomFromGPB", "ST_Intersects", "ST_Within", "ST_Contains", "ST_Crosses",
                                 "ST_Disjoint", "ST_Equals", "ST_Overlaps", "ST_Touches", "MbrIntersects"})
            a.outsideSchema.insert(rtl::AnsiUpperCase(name));
        return a;
    }();
    return allowed;
}

// Inner names the trigger or view the call stands in; NULL in the statement itself.
int Authorize(void* Allowed, int Action, const char*, const char* Name, const char*, const char* Inner) {
    switch (Action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH: return SQLITE_DENY;
    case SQLITE_FUNCTION: {
        if (!Name) return SQLITE_DENY;
        const auto& allowed = *static_cast<const AllowedFunctions*>(Allowed);
        const std::string name = rtl::AnsiUpperCase(Name);
        if (allowed.everywhere.count(name)) return SQLITE_OK;
        return !Inner && allowed.outsideSchema.count(name) ? SQLITE_OK : SQLITE_DENY;
    }
    default: return SQLITE_OK;
    }
}

} // namespace

void GuardStatements(sqlite3* Db) {
    sqlite3_set_authorizer(Db, Authorize, const_cast<AllowedFunctions*>(&Allowed()));
}

} // namespace qz
