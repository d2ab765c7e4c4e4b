/*
 * Turns the statements an Oracle-speaking client sends into work on a SQLite connection, where
 * attached schemas play the users. Sequence, synonym, spatial-index, ALTER TABLE and DROP TABLE
 * statements are read by a small word Reader and applied here, against the main.qz_ tables and
 * native DDL. Everything else goes to ServerConnection after two checks: an overlong-name test,
 * and turning Date parameters into DateTime. Connect runs Setup once per connection, which
 * registers functions, makes the store tables and then builds the catalogue views over the schemas
 * attached at that moment.
 */
#include "platform/server/OracleConnection.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/rtl/Exception.h"
#include "platform/server/OracleCatalog.h"
#include "platform/server/ServerDialect.h"

#include <cctype>
#include <charconv>

namespace qz::server {

using dac::QuoteIdentifier;
using dac::RowSink;
using dac::SqlTokens;
using dac::UpperAscii;
using rtl::SameText;

namespace {

// Letters, digits, '_', '$', '#' and every byte from 0x80 up count, so UTF-8 letters stay inside a
// plain name.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The head of a statement read as Oracle reads it: words, names and punctuation.
class Reader {
public:
    // p_ is the read position in s_. Each reader skips blanks first, and a failed read leaves p_
    // where the blanks ended.
    explicit Reader(std::string_view s) : s_(s) {}
    void Blanks() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    // The next word when it is `w` (letter case ignored); else nothing is read.
    bool Is(std::string_view w) {
        Blanks();
        // The whole run of name characters must match, so "CREATED" is not read as "CREATE".
        std::size_t e = p_;
        while (e < s_.size() && IsNameChar(s_[e])) ++e;
        if (e == p_ || !SameText(s_.substr(p_, e - p_), w)) return false;
        p_ = e;
        return true;
    }
    bool Char(char c) {
        Blanks();
        if (p_ >= s_.size() || s_[p_] != c) return false;
        ++p_;
        return true;
    }
    // One part of a name: a plain word (upper-cased, as Oracle keeps it) or a quoted name.
    std::optional<std::string> Part() {
        Blanks();
        // A quoted part keeps its letter case, and a doubled quote stands for one: "A""b" gives
        // A"b.
        if (p_ < s_.size() && s_[p_] == '"') {
            std::string inner;
            std::size_t i = p_ + 1;
            while (i < s_.size()) {
                if (s_[i] == '"') {
                    if (i + 1 < s_.size() && s_[i + 1] == '"') {
                        inner += '"';
                        i += 2;
                        continue;
                    }
                    break;
                }
                inner += s_[i++];
            }
            // An unterminated quote or an empty "" is no name, and nothing is consumed.
            if (i >= s_.size() || inner.empty()) return std::nullopt;
            p_ = i + 1;
            return inner;
        }
        std::size_t e = p_;
        while (e < s_.size() && IsNameChar(s_[e])) ++e;
        // A part may not start with a digit, so "1abc" is not a name.
        if (e == p_ || std::isdigit(static_cast<unsigned char>(s_[p_]))) return std::nullopt;
        std::string part = UpperAscii(s_.substr(p_, e - p_));
        p_ = e;
        return part;
    }
    // A name of one or two parts.
    std::optional<std::vector<std::string>> Name() {
        // start is kept so that any failure, including a third part as in a.b.c, restores the
        // position and reads nothing.
        const std::size_t start = p_;
        std::vector<std::string> parts;
        while (true) {
            auto part = Part();
            if (!part) {
                p_ = start;
                return std::nullopt;
            }
            parts.push_back(std::move(*part));
            // The dot must follow the part directly, so "a .b" ends the name after a.
            if (p_ < s_.size() && s_[p_] == '.') {
                ++p_;
                continue;
            }
            break;
        }
        if (parts.size() > 2) {
            p_ = start;
            return std::nullopt;
        }
        return parts;
    }
    std::optional<int64_t> Integer() {
        Blanks();
        std::size_t e = p_;
        // e covers an optional sign and the digits. std::from_chars accepts '-' but not '+', so
        // first steps past a '+'.
        if (e < s_.size() && (s_[e] == '-' || s_[e] == '+')) ++e;
        while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
        int64_t v = 0;
        const char* first = s_.data() + p_ + (p_ < s_.size() && s_[p_] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(first, s_.data() + e, v);
        // A lone sign, no digits or an out-of-range value fails and leaves p_ unmoved. With
        // "12abc", 12 is read and p_ stops before the a.
        if (ec != std::errc() || end != s_.data() + e) return std::nullopt;
        p_ = e;
        return v;
    }
    // Skips one word, number or parenthesised run (for options the stand-in ignores).
    bool SkipItem() {
        Blanks();
        if (AtEnd()) return false;
        if (s_[p_] == '(') {
            // depth counts nested parentheses, and quoted text inside is skipped whole so that a
            // ')' within quotes does not end the run. An unbalanced run is consumed up to the end.
            int depth = 0;
            while (p_ < s_.size()) {
                if (s_[p_] == '(') ++depth;
                if (s_[p_] == ')' && --depth == 0) {
                    ++p_;
                    return true;
                }
                if (s_[p_] == '\'') {
                    ++p_;
                    while (p_ < s_.size() && s_[p_] != '\'') ++p_;
                }
                ++p_;
            }
            return true;
        }
        std::size_t e = p_;
        while (e < s_.size() && (IsNameChar(s_[e]) || s_[e] == '.' || s_[e] == '-' || s_[e] == '+')) ++e;
        if (e == p_) ++e;
        p_ = e;
        return true;
    }
    bool AtEnd() {
        Blanks();
        // Trailing semicolons count as the end of the statement.
        while (p_ < s_.size() && s_[p_] == ';') {
            ++p_;
            Blanks();
        }
        return p_ >= s_.size();
    }
    std::string_view Rest() const { return s_.substr(p_); }
    bool Contains(std::string_view w) const {
        // A fresh reader scans from the start, item by item, so a word inside a parenthesised run
        // is never seen.
        Reader r(s_);
        while (!r.AtEnd()) {
            if (r.Is(w)) return true;
            r.SkipItem();
        }
        return false;
    }

private:
    std::string_view s_;
    std::size_t p_ = 0;
};

// The items of a parenthesised list at its top-level commas, outside quotes, trimmed.
std::vector<std::string> SplitItems(std::string_view s) {
    std::vector<std::string> items;
    // dac::SplitSqlTopLevel does the splitting at top-level commas, and each piece is then
    // trimmed.
    for (const std::string_view item : dac::SplitSqlTopLevel(s)) items.emplace_back(rtl::Trim(item));
    return items;
}

std::string Joined(const std::string& owner, const std::string& name) {
    // Both parts are quoted, so "owner"."name" reaches SQLite in the letter case given.
    return QuoteIdentifier(owner) + "." + QuoteIdentifier(name);
}

} // namespace

OracleConnection::OracleConnection(OracleLogin login) : ServerConnection(std::string()) {
    // The user name is upper-cased to match the upper-case schema names the catalogue uses.
    session_.user = UpperAscii(login.user);
    // A host containing a colon selects the direct mode, which sets provider 4 instead of 0.
    direct_ = IsDirectHost(login.host);
    ServerOptions options;
    options.provider = direct_ ? 4 : 0;
    SetLogin(ServerLogin{login.host, kOracleDatabase, ServerAuthentication::Server, login.user,
                         std::move(login.password), options});
    // The user's schema and MDSYS are attached before connecting. CreateOracleStore needs MDSYS
    // attached.
    AttachSchema(session_.user);
    AttachSchema("MDSYS");
    MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
    MapObjectType("SDO_DIM_ARRAY", "MDSYS.SDO_DIM_ARRAY");
}

OracleConnection::OracleConnection(std::string database, std::string user)
    : ServerConnection(std::move(database)) {
    // This constructor opens `database` directly with no server login. It makes the same schema
    // attachments and type mappings as the other constructor.
    session_.user = UpperAscii(user);
    AttachSchema(session_.user);
    AttachSchema("MDSYS");
    MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
    MapObjectType("SDO_DIM_ARRAY", "MDSYS.SDO_DIM_ARRAY");
}

bool OracleConnection::IsDirectHost(std::string_view host) {
    return host.find(':') != std::string_view::npos;
}

void OracleConnection::Connect() {
    // A second call on a connected object does nothing, so Setup runs once per connection.
    if (Connected()) return;
    ServerConnection::Connect();
    try {
        Setup();
    } catch (...) {
        // If any setup step fails, the connection is closed before the error is rethrown, so it is
        // never left connected without its functions, store or views.
        Disconnect();
        throw;
    }
}

void OracleConnection::Setup() {
    // The session id and user are stored in session_ before the functions are registered with its
    // address.
    session_.sessionId = SessionId();
    RegisterOracleFunctions(Handle(), &session_);
    CreateOracleStore(Handle());
    std::vector<std::string> schemas;
    {
        const Quiet quiet(*this);
        // This lists the attached schemas in attach order, leaving out main and temp. The names
        // are upper-cased and become the schemas the catalogue views cover.
        auto c = ExecuteNative(
            "SELECT name FROM pragma_database_list WHERE name NOT IN ('main', 'temp') ORDER BY seq",
            ParamList());
        while (c->Next()) {
            // Only the text column is kept. The row sink ignores every other kind of value.
            struct Names : RowSink {
                void PutNull() override {}
                void PutInt(int64_t) override {}
                void PutFloat(double) override {}
                void PutText(std::string_view v) override { name = v; }
                void PutBytes(std::string_view) override {}
                void PutObject(std::shared_ptr<ObjectValue>) override {}
                std::string name;
            } row;
            c->ReadRow(row);
            schemas.push_back(UpperAscii(row.name));
        }
    }
    CreateOracleCatalog(Handle(), session_.user, schemas);
}

void OracleConnection::StoreUser(const std::string& name, const std::string& password) {
    StoreLogin(name, ServerAuthentication::Server, password);
}

std::string OracleConnection::NativeText(std::string_view sql) const {
    return ServerConnection::NativeText(OracleText(sql, session_.user));
}

FieldKind OracleConnection::MapDeclaredType(std::string_view declared, int& size) const {
    // The pack's number settings: NUMBER(p) and NUMBER(p,0) are integers (32 bits up to nine
    // digits), every other NUMBER and FLOAT a float.
    const std::string upper = UpperAscii(rtl::Trim(declared));
    if (upper.starts_with("NUMBER") || upper.starts_with("FLOAT")) {
        size = 0;
        const std::size_t open = upper.find('(');
        if (upper.starts_with("NUMBER") && open != std::string::npos) {
            int precision = 0, scale = 0;
            const char* p = upper.c_str() + open + 1;
            while (*p == ' ') ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) precision = precision * 10 + (*p++ - '0');
            while (*p == ' ') ++p;
            if (*p == ',') {
                ++p;
                while (*p == ' ') ++p;
                while (std::isdigit(static_cast<unsigned char>(*p))) scale = scale * 10 + (*p++ - '0');
            }
            // A precision of 0, as when the parentheses hold no digits, falls through to Float.
            if (precision > 0 && scale == 0) return precision <= 9 ? FieldKind::Integer : FieldKind::LargeInt;
        }
        return FieldKind::Float;
    }
    // Only the exact word DATE maps here. Any other type goes to the base mapping.
    if (upper == "DATE") {
        size = 0;
        return FieldKind::DateTime;
    }
    return ServerConnection::MapDeclaredType(declared, size);
}

std::unique_ptr<Cursor> OracleConnection::Run(const std::string& native, const ParamList& params) {
    // The statement runs while a Quiet object on this connection is alive.
    const Quiet quiet(*this);
    return ExecuteNative(native, params);
}

void OracleConnection::Do(const std::string& native, const ParamList& params) {
    // The cursor is drained so the statement runs to completion.
    auto c = Run(native, params);
    while (c->Next()) {
    }
}

std::unique_ptr<Cursor> OracleConnection::Done() {
    // This gives an empty cursor, which each statement handled here returns as its result.
    return Run("SELECT 1 WHERE 0");
}

std::string OracleConnection::OwnerOf(const std::vector<std::string>& name) const {
    // A two-part name gives its first part as owner. A one-part name belongs to the session user.
    return name.size() == 2 ? name[0] : session_.user;
}

bool OracleConnection::TableHasColumn(const std::string& owner, const std::string& table,
                                      const std::string& column) {
    ParamList p;
    p.CreateParam("t").SetAsString(table);
    p.CreateParam("s").SetAsString(owner);
    p.CreateParam("c").SetAsString(column);
    try {
        // An empty column makes `:c = ''` true for every row, so the call then only asks whether
        // the table exists. Column names are compared without regard to letter case. Any
        // Exception, for instance from an unattached schema, counts as not found.
        return Run("SELECT 1 FROM pragma_table_info(:t, :s) WHERE :c = '' OR name = :c COLLATE NOCASE", p)
            ->Next();
    } catch (const Exception&) {
        return false;
    }
}

std::unique_ptr<Cursor> OracleConnection::Execute(std::string_view sql, const ParamList& params) {
    // The too-long error is logged before it is thrown. Prepare makes the same check without
    // logging.
    if (const std::string name = OverlongName(sql); !name.empty()) {
        Logged(sql, params);
        throw Exception("ORA-00972: identifier is too long: " + name + " in statement: " + std::string(sql));
    }
    if (auto own = OwnStatement(sql, params)) return own;
    // Oracle has no date without a time: a date value is written as a DATE column's values
    // are, so that they compare in time order.
    for (std::size_t i = 0; i < params.Count(); ++i) {
        if (params.Items(i).DataType() != FieldKind::Date) continue;
        // Only the copy is changed. Every Date parameter from the first one on becomes DateTime,
        // and parameters before it are known not to be Date.
        ParamList dates = params;
        for (std::size_t k = i; k < dates.Count(); ++k)
            if (dates.Items(k).DataType() == FieldKind::Date) dates.Items(k).SetDataType(FieldKind::DateTime);
        return ServerConnection::Execute(sql, dates);
    }
    return ServerConnection::Execute(sql, params);
}

void OracleConnection::Prepare(std::string_view sql) {
    if (const std::string name = OverlongName(sql); !name.empty())
        throw Exception("ORA-00972: identifier is too long: " + name + " in statement: " + std::string(sql));
    Reader r(sql);
    if (r.Is("CREATE") || r.Is("DROP") || r.Is("ALTER")) return; // the schema statements run at Execute
    ServerConnection::Prepare(sql);
}

std::unique_ptr<Cursor> OracleConnection::OwnStatement(std::string_view sql, const ParamList& params) {
    // Each handler returns null when the statement is not its own, and the first non-null cursor
    // wins. A statement no handler takes returns null from DropTableStatement, and Execute then
    // passes it on.
    if (auto c = SequenceStatement(sql, params)) return c;
    if (auto c = SynonymStatement(sql, params)) return c;
    if (auto c = IndexStatement(sql, params)) return c;
    if (auto c = AlterStatement(sql, params)) return c;
    return DropTableStatement(sql, params);
}

// CREATE SEQUENCE [owner.]name [START WITH n] [INCREMENT BY n] [...] and DROP SEQUENCE.
std::unique_ptr<Cursor> OracleConnection::SequenceStatement(std::string_view sql, const ParamList& params) {
    Reader r(sql);
    const bool create = r.Is("CREATE");
    if (!create && !r.Is("DROP")) return nullptr;
    if (!r.Is("SEQUENCE")) return nullptr;
    const auto name = r.Name();
    if (!name) return nullptr;
    Logged(sql, params);
    ParamList p;
    // The key joins owner and name, e.g. "APP.ORDERS_SEQ", so equal names in different schemas do
    // not clash.
    p.CreateParam("n").SetAsString(OwnerOf(*name) + "." + name->back());
    if (!create) {
        if (!r.AtEnd())
            throw Exception("ORA-00933: SQL command not properly ended in statement: " + std::string(sql));
        Do("DELETE FROM main.qz_sequence WHERE name = :n", p);
        // Removing no row means there was no such sequence.
        if (SQLiteConnection::RowsAffected() == 0)
            throw Exception("ORA-02289: sequence does not exist: " + name->back());
        return Done();
    }
    int64_t start = 1, increment = 1;
    while (!r.AtEnd()) {
        if (r.Is("START")) {
            r.Is("WITH");
            const auto v = r.Integer();
            if (!v) throw Exception("ORA-01722: invalid number in statement: " + std::string(sql));
            start = *v;
        } else if (r.Is("INCREMENT")) {
            r.Is("BY");
            const auto v = r.Integer();
            if (!v || *v == 0) throw Exception("ORA-04002: INCREMENT must be a non-zero integer");
            increment = *v;
        } else {
            r.SkipItem(); // NOMAXVALUE, MINVALUE n, NOCYCLE, CACHE n, ORDER: nothing to keep
        }
    }
    if (Run("SELECT 1 FROM main.qz_sequence WHERE name = :n", p)->Next())
        throw Exception("ORA-00955: name is already used by an existing object");
    // The stored value is one increment before START WITH. START WITH 10 INCREMENT BY 5 stores 5,
    // with an increment of 5.
    p.CreateParam("v").SetAsLargeInt(start - increment);
    p.CreateParam("i").SetAsLargeInt(increment);
    Do("INSERT INTO main.qz_sequence (name, value, increment) VALUES (:n, :v, :i)", p);
    return Done();
}

// CREATE [OR REPLACE] [PUBLIC] SYNONYM [owner.]name FOR [owner.]object; DROP [PUBLIC] SYNONYM.
std::unique_ptr<Cursor> OracleConnection::SynonymStatement(std::string_view sql, const ParamList& params) {
    Reader r(sql);
    const bool create = r.Is("CREATE");
    if (!create && !r.Is("DROP")) return nullptr;
    // OR REPLACE only counts after CREATE, and OR not followed by REPLACE reads as no replace.
    const bool replace = create && r.Is("OR") && r.Is("REPLACE");
    const bool isPublic = r.Is("PUBLIC");
    if (!r.Is("SYNONYM")) return nullptr;
    const auto name = r.Name();
    if (!name) return nullptr;
    Logged(sql, params);
    ParamList p;
    // A PUBLIC synonym is stored under the owner PUBLIC, whatever owner its name gives.
    p.CreateParam("o").SetAsString(isPublic ? std::string("PUBLIC") : OwnerOf(*name));
    p.CreateParam("n").SetAsString(name->back());
    if (!create) {
        // DROP SYNONYM takes whatever follows the name without checking for the end of the
        // statement.
        Do("DELETE FROM main.qz_synonym WHERE owner = :o AND synonym_name = :n", p);
        if (SQLiteConnection::RowsAffected() == 0)
            throw Exception("ORA-01434: private synonym to be dropped does not exist");
        return Done();
    }
    const auto target = r.Is("FOR") ? r.Name() : std::nullopt;
    if (!target || !r.AtEnd())
        throw Exception("ORA-00905: missing keyword in statement: " + std::string(sql));
    // Without OR REPLACE, an existing synonym is an error. With it, INSERT OR REPLACE overwrites
    // the row.
    if (!replace && Run("SELECT 1 FROM main.qz_synonym WHERE owner = :o AND synonym_name = :n", p)->Next())
        throw Exception("ORA-00955: name is already used by an existing object");
    p.CreateParam("to").SetAsString(OwnerOf(*target));
    p.CreateParam("tn").SetAsString(target->back());
    Do("INSERT OR REPLACE INTO main.qz_synonym (owner, synonym_name, table_owner, table_name) VALUES (:o, "
       ":n, :to, :tn)",
       p);
    return Done();
}

// CREATE INDEX i ON t(c) INDEXTYPE IS MDSYS.SPATIAL_INDEX ...; DROP INDEX i (spatial or not).
std::unique_ptr<Cursor> OracleConnection::IndexStatement(std::string_view sql, const ParamList& params) {
    Reader r(sql);
    const bool create = r.Is("CREATE");
    if (!create && !r.Is("DROP")) return nullptr;
    if (!r.Is("INDEX")) return nullptr;
    const auto index = r.Name();
    if (!index) return nullptr;
    const std::string owner = OwnerOf(*index);
    ParamList p;
    p.CreateParam("s").SetAsString(owner);
    p.CreateParam("i").SetAsString(index->back());
    if (!create) {
        // DROP INDEX with anything after the name is left to the base connection.
        if (!r.AtEnd()) return nullptr;
        Logged(sql, params);
        Do("DELETE FROM main.qz_spatial_index WHERE schema_name = :s AND index_name = :i", p);
        // A spatial index lives only in qz_spatial_index. Any other index is dropped natively, and
        // every failure there is reported as a missing index.
        if (SQLiteConnection::RowsAffected() > 0) return Done();
        try {
            Do("DROP INDEX " + Joined(owner, index->back()));
        } catch (const Exception&) {
            throw Exception("ORA-01418: specified index does not exist");
        }
        return Done();
    }
    // A CREATE INDEX that never has INDEXTYPE as a top-level word is an ordinary index and goes to
    // the base connection.
    if (!Reader(sql).Contains("INDEXTYPE")) return nullptr;
    const auto table = r.Is("ON") ? r.Name() : std::nullopt;
    std::optional<std::string> column;
    // Only the form ON t(c) with a single column is handled here. Any other form returns null.
    if (!table || !r.Char('(') || !(column = r.Part()) || !r.Char(')') || !r.Is("INDEXTYPE") || !r.Is("IS"))
        return nullptr;
    const auto type = r.Name();
    if (!type) return nullptr;
    Logged(sql, params);
    // The indextype must be SPATIAL_INDEX, either bare or qualified by MDSYS.
    if (type->back() != "SPATIAL_INDEX" || (type->size() == 2 && (*type)[0] != "MDSYS"))
        throw Exception("ORA-29833: indextype does not exist");
    // A table named without an owner is taken from the index's owner, which is the session user
    // when the index has no owner either.
    const std::string tableOwner = table->size() == 2 ? (*table)[0] : owner;
    if (!TableHasColumn(tableOwner, table->back(), {}))
        throw Exception("ORA-00942: table or view does not exist");
    if (!TableHasColumn(tableOwner, table->back(), *column))
        throw Exception("ORA-00904: \"" + *column + "\": invalid identifier");
    ParamList m;
    m.CreateParam("o").SetAsString(tableOwner);
    m.CreateParam("t").SetAsString(table->back());
    m.CreateParam("c").SetAsString(*column);
    // Creating the index needs a geometry metadata row for the table and column, matched without
    // regard to letter case.
    if (!Run("SELECT 1 FROM MDSYS.SDO_GEOM_METADATA_TABLE WHERE SDO_OWNER = :o COLLATE NOCASE AND "
             "SDO_TABLE_NAME = "
             ":t COLLATE NOCASE AND SDO_COLUMN_NAME = :c COLLATE NOCASE",
             m)
             ->Next())
        throw Exception("ORA-29855: error occurred in the execution of ODCIINDEXCREATE routine\n"
                        "ORA-13203: failed to read USER_SDO_GEOM_METADATA view");
    ParamList used;
    used.CreateParam("s").SetAsString(owner);
    used.CreateParam("i").SetAsString(index->back());
    // The name must be unused both among spatial indexes and among the table's native indexes.
    // Only that table's native indexes are checked.
    if (Run("SELECT 1 FROM main.qz_spatial_index WHERE schema_name = :s AND index_name = :i", used)->Next() ||
        Run("SELECT 1 FROM pragma_index_list(:t, :s) WHERE name = :i COLLATE NOCASE",
            [&] {
                ParamList q = used;
                q.CreateParam("t").SetAsString(table->back());
                return q;
            }())
            ->Next())
        throw Exception("ORA-00955: name is already used by an existing object");
    p.CreateParam("t").SetAsString(table->back());
    p.CreateParam("c").SetAsString(*column);
    // The whole CREATE INDEX text is kept as the definition.
    p.CreateParam("d").SetAsString(std::string(sql));
    Do("INSERT INTO main.qz_spatial_index (schema_name, table_name, index_name, column_name, definition) "
       "VALUES (:s, "
       ":t, :i, :c, :d)",
       p);
    return Done();
}

// ALTER TABLE t ADD (c type, ...): each column in turn, all or none. ALTER TABLE t DROP
// COLUMN c: the spatial index on c goes with it.
std::unique_ptr<Cursor> OracleConnection::AlterStatement(std::string_view sql, const ParamList& params) {
    Reader r(sql);
    if (!r.Is("ALTER") || !r.Is("TABLE")) return nullptr;
    const auto table = r.Name();
    if (!table) return nullptr;
    const std::string owner = OwnerOf(*table);
    const std::string target = Joined(owner, table->back());
    if (r.Is("ADD")) {
        if (!r.Char('(')) return nullptr;
        // The list runs from after "(" to the last ")", with trailing semicolons dropped. Anything
        // that does not end in ")" is left to the base connection.
        std::string_view rest = rtl::Trim(r.Rest());
        while (!rest.empty() && rest.back() == ';') rest = rtl::Trim(rest.substr(0, rest.size() - 1));
        if (rest.empty() || rest.back() != ')') return nullptr;
        const std::vector<std::string> items = SplitItems(rest.substr(0, rest.size() - 1));
        return AllOrNone(sql, params, [&] {
            for (const std::string& item : items) {
                if (item.empty()) throw Exception("ORA-00904: invalid identifier");
                // Each item becomes its own ADD COLUMN statement, passed through NativeText so its
                // types are translated.
                auto c = ExecuteNative(NativeText("ALTER TABLE " + target + " ADD COLUMN " + item), params);
                while (c->Next()) {
                }
            }
        });
    }
    if (r.Is("DROP") && r.Is("COLUMN")) {
        const auto column = r.Part();
        if (!column || !r.AtEnd()) return nullptr;
        return AllOrNone(sql, params, [&] {
            ParamList p;
            p.CreateParam("s").SetAsString(owner);
            p.CreateParam("t").SetAsString(table->back());
            p.CreateParam("c").SetAsString(*column);
            // The spatial index row for the column is removed first, inside the same savepoint as
            // the DROP COLUMN, so both happen or neither does.
            ExecuteNative("DELETE FROM main.qz_spatial_index WHERE schema_name = :s AND table_name = :t AND "
                          "column_name = :c",
                          p)
                ->Next();
            ExecuteNative("ALTER TABLE " + target + " DROP COLUMN " + QuoteIdentifier(*column), ParamList())
                ->Next();
        });
    }
    // ALTER TABLE forms other than ADD (...) and DROP COLUMN are left to the base connection.
    return nullptr;
}

std::unique_ptr<Cursor> OracleConnection::AllOrNone(std::string_view sql, const ParamList& params,
                                                    const std::function<void()>& work) {
    Logged(sql, params);
    const Quiet quiet(*this);
    // The savepoint lets every step in work be undone together. Only an Exception rolls back.
    ExecPlain("SAVEPOINT qz_oracle_alter");
    try {
        work();
    } catch (const Exception& e) {
        ExecPlain("ROLLBACK TO qz_oracle_alter");
        ExecPlain("RELEASE qz_oracle_alter");
        std::string message = e.what();
        // Any " in statement: " suffix from an inner statement is cut off, and the client's
        // statement is put in its place.
        throw Exception(message.substr(0, message.find(" in statement: ")) +
                        " in statement: " + std::string(sql));
    }
    ExecPlain("RELEASE qz_oracle_alter");
    return Done();
}

// DROP TABLE t [CASCADE CONSTRAINTS] [PURGE]: its spatial indexes go with it.
std::unique_ptr<Cursor> OracleConnection::DropTableStatement(std::string_view sql, const ParamList& params) {
    Reader r(sql);
    if (!r.Is("DROP") || !r.Is("TABLE")) return nullptr;
    const auto table = r.Name();
    if (!table) return nullptr;
    // CASCADE must be followed by CONSTRAINTS. Both it and PURGE are accepted and then ignored.
    if (r.Is("CASCADE") && !r.Is("CONSTRAINTS")) return nullptr;
    r.Is("PURGE");
    if (!r.AtEnd()) return nullptr;
    const std::string owner = OwnerOf(*table);
    Logged(sql, params);
    // The table's existence is checked before anything is changed, so a missing table raises
    // ORA-00942 and not a native error.
    if (!TableHasColumn(owner, table->back(), {})) throw Exception("ORA-00942: table or view does not exist");
    const Quiet quiet(*this);
    ExecPlain("SAVEPOINT qz_oracle_drop");
    try {
        ParamList p;
        p.CreateParam("s").SetAsString(owner);
        p.CreateParam("t").SetAsString(table->back());
        // Rows for the table's spatial indexes go first, and the savepoint ties them to the DROP
        // TABLE.
        ExecuteNative("DELETE FROM main.qz_spatial_index WHERE schema_name = :s AND table_name = :t", p)
            ->Next();
        ExecuteNative("DROP TABLE " + Joined(owner, table->back()), ParamList())->Next();
    } catch (const Exception& e) {
        ExecPlain("ROLLBACK TO qz_oracle_drop");
        ExecPlain("RELEASE qz_oracle_drop");
        throw Exception(std::string(e.what()) + " in statement: " + std::string(sql));
    }
    ExecPlain("RELEASE qz_oracle_drop");
    return Done();
}

} // namespace qz::server
