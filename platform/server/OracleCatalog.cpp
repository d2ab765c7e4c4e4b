#include "platform/server/OracleCatalog.h"

#include "platform/dac/sqltext/SqlLexer.h"

#include "platform/rtl/Exception.h"

#include <sqlite3.h>

#include <cctype>
#include <functional>
#include <string_view>

namespace qz::server {

using dac::SqlToken;
using dac::SqlTokenKind;
using dac::SqlTokens;
using dac::UnquoteName;

namespace {

std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A SQL string literal (the catalogue's views name the schemas they read as literals).
std::string Literal(std::string_view s) {
    // Embedded quotes are doubled: O'Brien becomes 'O''Brien'.
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// An identifier in double quotes with embedded quotes doubled: a"b becomes "a""b". It is used
// where a schema name qualifies sqlite_master.
std::string Quoted(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        r += c;
        if (c == '"') r += '"';
    }
    return r + "\"";
}

// sqlite3_exec runs every statement in the text; its error message is copied and freed before the
// exception carries it together with the statement.
void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw Exception("The Oracle catalogue of the server stand-in cannot be made: " + msg +
                        " in statement: " + sql);
    }
}

// The words and quoted names of a statement, upper-cased words, quoted names as written
// inside their quotes; literals and comments left out; "(", ")" and "," as tokens of their own.
struct Token {
    std::string text;
    bool quoted = false;
    // The offset just past the token in the statement text, as the lexer reports it.
    std::size_t end = 0;
    int depth = 0; // the parentheses open once it is read
};

// Only names in double quotes count as quoted; other lexer tokens, such as literals, are dropped.
// For "CREATE TABLE t (a NUMBER(10,2), b TEXT)" the first "(" has depth 1, the "(" and "," inside
// NUMBER have depth 2, and the "," before b is back at depth 1.
std::vector<Token> Tokens(std::string_view s) {
    std::vector<Token> tokens;
    const SqlTokens t(s);
    const std::vector<int> depth = dac::SqlParenDepths(t);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        const SqlToken& k = t[i];
        if (k.kind == SqlTokenKind::QuotedName && s[k.begin] == '"') {
            tokens.push_back({UnquoteName(t.Text(i)), true, k.end, depth[i]});
        } else if (k.kind == SqlTokenKind::Word || k.kind == SqlTokenKind::Number) {
            tokens.push_back({Upper(t.Text(i)), false, k.end, depth[i]});
        } else if (t.IsOperator(i, "(") || t.IsOperator(i, ")") || t.IsOperator(i, ",")) {
            tokens.push_back({std::string(t.Text(i)), false, k.end, depth[i]});
        }
    }
    return tokens;
}

// Same reading as the dialects' TextArg: text before bytes, NULL as empty.
std::string_view Arg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// SQLITE_TRANSIENT makes SQLite copy the text, because `s` ends with the calling lambda.
void ResultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// "NUMBER(10, 2)": the name before the parentheses and the numbers inside.
struct DeclaredParts {
    std::string name;
    std::vector<long> numbers;
};
// "NUMBER(10, 2)" gives NUMBER and {10, 2}; "VARCHAR2(32 CHAR)" gives VARCHAR2 and {32}, because
// characters other than digits and commas are skipped. A part without digits adds nothing, and
// reading ends at the first ")".
DeclaredParts SplitDeclared(std::string_view decl) {
    DeclaredParts d;
    const std::size_t open = decl.find('(');
    std::string_view name = decl.substr(0, open);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    d.name = Upper(name);
    if (open == std::string_view::npos) return d;
    long value = 0;
    bool digits = false;
    for (std::size_t i = open + 1; i < decl.size() && decl[i] != ')'; ++i) {
        if (std::isdigit(static_cast<unsigned char>(decl[i]))) {
            value = value * 10 + (decl[i] - '0');
            digits = true;
        } else if (decl[i] == ',') {
            if (digits) d.numbers.push_back(value);
            value = 0;
            digits = false;
        }
    }
    if (digits) d.numbers.push_back(value);
    return d;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Each function is registered as deterministic UTF-8 on this connection and must exist before the
// views below are read. Each lambda captures nothing, so it converts to the plain function pointer
// SQLite takes. Any failed registration raises with SQLite's message.
void RegisterHelpers(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    auto fail = [&] {
        throw Exception(std::string("Cannot register the catalogue functions: ") + sqlite3_errmsg(db));
    };
    if (sqlite3_create_function(
            db, "qz_pk_name", 2, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                ResultText(ctx, PrimaryKeyName(std::string(Arg(argv[0])), std::string(Arg(argv[1]))));
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_create_function(
            db, "qz_ora_name", 2, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                ResultText(ctx, OracleObjectName(std::string(Arg(argv[0])), std::string(Arg(argv[1]))));
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_create_function(
            db, "qz_ora_column", 2, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                ResultText(ctx, OracleColumnName(std::string(Arg(argv[0])), std::string(Arg(argv[1]))));
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_create_function(
            db, "qz_view_text", 1, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                ResultText(ctx, ViewText(std::string(Arg(argv[0]))));
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_create_function(
            db, "qz_ora_type", 1, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                ResultText(ctx, SplitDeclared(Arg(argv[0])).name);
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
    if (sqlite3_create_function(
            db, "qz_ora_type_arg", 2, flags, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                const DeclaredParts d = SplitDeclared(Arg(argv[0]));
                const int k = sqlite3_value_int(argv[1]);
                // A position outside 1..count gives NULL, which the views read as a type without
                // that number: for VARCHAR2(32), k = 2 is NULL.
                if (k < 1 || static_cast<std::size_t>(k) > d.numbers.size()) return sqlite3_result_null(ctx);
                sqlite3_result_int64(ctx, d.numbers[static_cast<std::size_t>(k - 1)]);
            },
            nullptr, nullptr) != SQLITE_OK)
        fail();
}

// Every temporary view CreateOracleCatalog creates, so that all of them are dropped before a new
// build.
constexpr const char* kViews[] = {"DUAL",
                                  "CAT",
                                  "USER_TAB_COLUMNS",
                                  "ALL_CONSTRAINTS",
                                  "ALL_CONS_COLUMNS",
                                  "ALL_INDEXES",
                                  "ALL_IND_COLUMNS",
                                  "USER_VIEWS",
                                  "ALL_SYNONYMS",
                                  "USER_SDO_GEOM_METADATA"};

} // namespace

// Returns the text after the AS that follows VIEW, leading blanks skipped; empty when either word
// is not found.
std::string ViewText(const std::string& createView) {
    const SqlTokens t(createView);
    std::size_t p = 0;
    if (dac::FindSqlKeyword(t, {"VIEW"}, false, 0, &p) == std::string::npos ||
        dac::FindSqlKeyword(t, {"AS"}, true, p, &p) == std::string::npos)
        return {};
    while (p < createView.size() && std::isspace(static_cast<unsigned char>(createView[p]))) ++p;
    return createView.substr(p);
}

// CREATE TABLE "Orte" (...) keeps Orte, and CREATE TABLE orte (...) gives ORTE. A name not found
// among those words is upper-cased as well.
std::string OracleObjectName(const std::string& create, const std::string& name) {
    // The name is among the words before the first parenthesis (or AS of a view); the last
    // one that spells it decides (a leading owner may spell the same).
    bool quoted = false;
    for (const Token& t : Tokens(create)) {
        if (!t.quoted && (t.text == "(" || t.text == "AS")) break;
        if (SameName(t.text, name)) quoted = t.quoted;
    }
    return quoted ? name : Upper(name);
}

std::string OracleColumnName(const std::string& create, const std::string& column) {
    const std::vector<Token> t = Tokens(create);
    std::size_t i = 0;
    while (i < t.size() && !(!t[i].quoted && (t[i].text == "(" || t[i].text == "AS"))) ++i;
    const bool view = t.size() > 1 && !t[1].quoted && t[1].text == "VIEW";
    if (i < t.size() && t[i].text == "(" && !view) {
        // A table: a column definition starts right after "(" or "," at the first depth.
        bool start = false;
        for (; i < t.size(); ++i) {
            if (!t[i].quoted && (t[i].text == "(" || t[i].text == ",")) {
                // In "CREATE TABLE t (id INTEGER, "Name" TEXT, PRIMARY KEY (id))", "Name" follows
                // a depth-1 comma and keeps its case. The id inside PRIMARY KEY follows a depth-2
                // "(" and is not taken as a definition.
                start = t[i].depth == 1;
                continue;
            }
            if (!t[i].quoted && t[i].text == ")") {
                start = false;
                continue;
            }
            if (start && SameName(t[i].text, column)) return t[i].quoted ? column : Upper(column);
            // Only the first token after a separator can name a column, so a type word or a later
            // word that happens to spell the column does not decide.
            start = false;
        }
        return Upper(column);
    }
    // A view: its columns are named by its select list, where a quoted alias keeps its case.
    for (const Token& k : t)
        if (k.quoted && k.text == column) return column;
    return Upper(column);
}

// Finds CONSTRAINT <name> PRIMARY; the name keeps its case only when quoted. A table without such
// a constraint gets a generated name: table orte gives SYS_PK_ORTE.
std::string PrimaryKeyName(const std::string& createTable, const std::string& table) {
    const std::vector<Token> t = Tokens(createTable);
    for (std::size_t i = 0; i + 2 < t.size(); ++i)
        if (!t[i].quoted && t[i].text == "CONSTRAINT" && !t[i + 2].quoted && t[i + 2].text == "PRIMARY")
            return t[i + 1].quoted ? t[i + 1].text : Upper(t[i + 1].text);
    return "SYS_PK_" + Upper(table);
}

// IF NOT EXISTS lets this run on every open without losing stored rows. The NOCASE collations make
// lookups by sequence, synonym and spatial-index names ignore case, while a synonym's target is
// kept as written.
void CreateOracleStore(sqlite3* db) {
    Exec(db, "CREATE TABLE IF NOT EXISTS main.qz_sequence (name TEXT PRIMARY KEY COLLATE NOCASE, "
             "value INTEGER NOT NULL, increment INTEGER NOT NULL)");
    Exec(db,
         "CREATE TABLE IF NOT EXISTS main.qz_synonym (owner TEXT NOT NULL COLLATE NOCASE, synonym_name TEXT "
         "NOT NULL COLLATE NOCASE, table_owner TEXT NOT NULL, table_name TEXT NOT NULL, PRIMARY KEY (owner, "
         "synonym_name))");
    Exec(db, "CREATE TABLE IF NOT EXISTS main.qz_spatial_index (schema_name TEXT NOT NULL COLLATE NOCASE, "
             "table_name TEXT NOT NULL COLLATE NOCASE, index_name TEXT NOT NULL COLLATE NOCASE, "
             "column_name TEXT NOT NULL COLLATE NOCASE, definition TEXT NOT NULL, "
             "PRIMARY KEY (schema_name, table_name, index_name))");
    Exec(db, "CREATE TABLE IF NOT EXISTS MDSYS.SDO_GEOM_METADATA_TABLE (SDO_OWNER VARCHAR2(32) NOT NULL, "
             "SDO_TABLE_NAME VARCHAR2(32) NOT NULL, SDO_COLUMN_NAME VARCHAR2(1024) NOT NULL, "
             "SDO_DIMINFO SDO_DIM_ARRAY, SDO_SRID NUMBER, "
             "PRIMARY KEY (SDO_OWNER, SDO_TABLE_NAME, SDO_COLUMN_NAME))");
}

void CreateOracleCatalog(sqlite3* db, const std::string& user, const std::vector<std::string>& schemas) {
    RegisterHelpers(db);
    // Dropping first lets a second call rebuild the views for another user or schema list.
    for (const char* v : kViews) Exec(db, std::string("DROP VIEW IF EXISTS temp.") + v);
    const std::string u = Literal(user);
    const std::string uq = Quoted(user);
    // Leaves out SQLite's own sqlite_ tables; the ESCAPE makes "_" literal. LIKE ignores case for
    // ASCII letters.
    const std::string notSystem = " AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!'";

    // Joins one SELECT per schema with UNION ALL. With an empty schema list the view text ends
    // after AS, and Exec raises.
    auto over = [&](const std::function<std::string(const std::string& lit, const std::string& q)>& part) {
        std::string sql;
        for (const std::string& s : schemas) {
            if (!sql.empty()) sql += " UNION ALL ";
            sql += part(Literal(s), Quoted(s));
        }
        return sql;
    };

    Exec(db, "CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY");
    // Sequences are stored as "<user>.<name>": for user scott and SCOTT.ORDERS_SEQ, the prefix
    // substr(name, 1, 6) equals 'SCOTT.', and substr(name, 7) gives ORDERS_SEQ. Synonyms match by
    // owner under the column's NOCASE collation.
    Exec(db, "CREATE TEMP VIEW CAT (TABLE_NAME, TABLE_TYPE) AS SELECT qz_ora_name(m.sql, m.name), "
             "upper(m.type) FROM " +
                 uq + ".sqlite_master AS m WHERE m.type IN ('table', 'view')" + notSystem +
                 " UNION ALL SELECT upper(substr(name, length(" + u +
                 ") + 2)), 'SEQUENCE' FROM main.qz_sequence "
                 "WHERE upper(substr(name, 1, length(" +
                 u + ") + 1)) = upper(" + u + ") || '.'" +
                 " UNION ALL SELECT upper(synonym_name), 'SYNONYM' FROM main.qz_synonym WHERE owner = " + u);
    // For NUMBER and FLOAT, DATA_LENGTH is 22 and the first number is the precision; other types
    // take the first number as their length, so TEXT has none. NUMBER(10) gets scale 0 and plain
    // NUMBER gets NULL. Key columns count as not nullable, and COLUMN_ID is 1-based.
    Exec(
        db,
        "CREATE TEMP VIEW USER_TAB_COLUMNS (TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_TYPE_OWNER, "
        "DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, COLUMN_ID) AS SELECT qz_ora_name(m.sql, m.name), "
        "qz_ora_column(m.sql, c.name), "
        "qz_ora_type(c.type), CASE WHEN qz_ora_type(c.type) LIKE 'SDO!_%' ESCAPE '!' THEN 'MDSYS' END, "
        "CASE WHEN qz_ora_type(c.type) IN ('NUMBER', 'FLOAT') THEN 22 ELSE qz_ora_type_arg(c.type, 1) END, "
        "CASE WHEN qz_ora_type(c.type) IN ('NUMBER', 'FLOAT') THEN qz_ora_type_arg(c.type, 1) END, "
        "CASE WHEN qz_ora_type(c.type) = 'NUMBER' AND qz_ora_type_arg(c.type, 1) IS NOT NULL "
        "THEN coalesce(qz_ora_type_arg(c.type, 2), 0) END, "
        "CASE WHEN c.\"notnull\" OR c.pk > 0 THEN 'N' ELSE 'Y' END, c.cid + 1 FROM " +
            uq + ".sqlite_master AS m JOIN pragma_table_info(m.name, " + u +
            ") AS c WHERE m.type IN ('table', 'view')" + notSystem);
    Exec(db, "CREATE TEMP VIEW ALL_CONSTRAINTS (OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME) AS " +
                 over([&](const std::string& s, const std::string& q) {
                     return "SELECT upper(" + s +
                            "), qz_pk_name(m.sql, m.name), 'P', qz_ora_name(m.sql, m.name) FROM " + q +
                            ".sqlite_master AS m WHERE m.type = 'table'" + notSystem +
                            " AND EXISTS (SELECT 1 FROM pragma_table_info(m.name, " + s + ") WHERE pk > 0)";
                 }));
    Exec(db,
         "CREATE TEMP VIEW ALL_CONS_COLUMNS (OWNER, CONSTRAINT_NAME, TABLE_NAME, COLUMN_NAME, POSITION) AS " +
             over([&](const std::string& s, const std::string& q) {
                 return "SELECT upper(" + s +
                        "), qz_pk_name(m.sql, m.name), qz_ora_name(m.sql, m.name), qz_ora_column(m.sql, "
                        "c.name), c.pk "
                        "FROM " +
                        q + ".sqlite_master AS m JOIN pragma_table_info(m.name, " + s +
                        ") AS c WHERE m.type = 'table' AND c.pk > 0" + notSystem;
             }));
    // An index that SQLite made for a primary key takes the constraint's name, so ALL_INDEXES and
    // ALL_CONSTRAINTS agree. Any other index keeps SQLite's name; both are upper-cased.
    const std::string indexName =
        "upper(CASE WHEN il.origin = 'pk' THEN qz_pk_name(m.sql, m.name) ELSE il.name END)";
    Exec(
        db,
        "CREATE TEMP VIEW ALL_INDEXES (OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, UNIQUENESS, INDEX_TYPE, "
        "ITYP_OWNER, ITYP_NAME) AS " +
            over([&](const std::string& s, const std::string& q) {
                return "SELECT upper(" + s + "), " + indexName + ", upper(" + s +
                       "), qz_ora_name(m.sql, m.name), CASE WHEN il.\"unique\" THEN 'UNIQUE' ELSE "
                       "'NONUNIQUE' END, "
                       "'NORMAL', "
                       "NULL, NULL FROM " +
                       q + ".sqlite_master AS m JOIN pragma_index_list(m.name, " + s +
                       ") AS il WHERE m.type = 'table'" + notSystem;
            }) +
            " UNION ALL SELECT upper(schema_name), upper(index_name), upper(schema_name), upper(table_name), "
            "'NONUNIQUE', 'DOMAIN', 'MDSYS', 'SPATIAL_INDEX' FROM main.qz_spatial_index");
    Exec(
        db,
        "CREATE TEMP VIEW ALL_IND_COLUMNS (INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, "
        "COLUMN_POSITION) AS " +
            over([&](const std::string& s, const std::string& q) {
                return "SELECT upper(" + s + "), " + indexName + ", upper(" + s +
                       "), qz_ora_name(m.sql, m.name), qz_ora_column(m.sql, ii.name), ii.seqno + 1 FROM " +
                       q + ".sqlite_master AS m JOIN pragma_index_list(m.name, " + s +
                       ") AS il JOIN pragma_index_info(il.name, " + s + ") AS ii WHERE m.type = 'table'" +
                       notSystem;
            }) +
            " UNION ALL SELECT upper(schema_name), upper(index_name), upper(schema_name), upper(table_name), "
            "upper(column_name), 1 FROM main.qz_spatial_index");
    // TEXT is the select part of the stored CREATE VIEW, as ViewText cuts it.
    Exec(db, "CREATE TEMP VIEW USER_VIEWS (VIEW_NAME, TEXT) AS SELECT qz_ora_name(m.sql, m.name), "
             "qz_view_text(m.sql) FROM " +
                 uq + ".sqlite_master AS m WHERE m.type = 'view'");
    Exec(db, "CREATE TEMP VIEW ALL_SYNONYMS (OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME) AS SELECT "
             "upper(owner), upper(synonym_name), upper(table_owner), upper(table_name) FROM main.qz_synonym");
    Exec(db,
         "CREATE TEMP VIEW USER_SDO_GEOM_METADATA AS SELECT SDO_TABLE_NAME AS TABLE_NAME, SDO_COLUMN_NAME AS "
         "COLUMN_NAME, SDO_DIMINFO AS DIMINFO, SDO_SRID AS SRID FROM MDSYS.SDO_GEOM_METADATA_TABLE WHERE "
         "SDO_OWNER = " +
             u);
    // SQLite takes no schema in a trigger's statements: the one table of that name is MDSYS's.
    Exec(
        db,
        "CREATE TEMP TRIGGER USER_SDO_GEOM_METADATA_INSERT INSTEAD OF INSERT ON USER_SDO_GEOM_METADATA BEGIN "
        "INSERT INTO SDO_GEOM_METADATA_TABLE (SDO_OWNER, SDO_TABLE_NAME, SDO_COLUMN_NAME, SDO_DIMINFO, "
        "SDO_SRID) VALUES (" +
            u + ", upper(NEW.TABLE_NAME), upper(NEW.COLUMN_NAME), NEW.DIMINFO, NEW.SRID); END");
    // Changes only the user's own row: the old row is found by its stored names, and the new names
    // are upper-cased as on insert.
    Exec(
        db,
        "CREATE TEMP TRIGGER USER_SDO_GEOM_METADATA_UPDATE INSTEAD OF UPDATE ON USER_SDO_GEOM_METADATA BEGIN "
        "UPDATE SDO_GEOM_METADATA_TABLE SET SDO_TABLE_NAME = upper(NEW.TABLE_NAME), SDO_COLUMN_NAME = "
        "upper(NEW.COLUMN_NAME), SDO_DIMINFO = NEW.DIMINFO, SDO_SRID = NEW.SRID WHERE SDO_OWNER = " +
            u + " AND SDO_TABLE_NAME = OLD.TABLE_NAME AND SDO_COLUMN_NAME = OLD.COLUMN_NAME; END");
    // Deletes the user's row matched by its stored table and column name; rows of other owners
    // stay.
    Exec(
        db,
        "CREATE TEMP TRIGGER USER_SDO_GEOM_METADATA_DELETE INSTEAD OF DELETE ON USER_SDO_GEOM_METADATA BEGIN "
        "DELETE FROM SDO_GEOM_METADATA_TABLE WHERE SDO_OWNER = " +
            u + " AND SDO_TABLE_NAME = OLD.TABLE_NAME AND SDO_COLUMN_NAME = OLD.COLUMN_NAME; END");
}

} // namespace qz::server
