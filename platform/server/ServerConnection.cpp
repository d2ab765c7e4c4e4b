#include "platform/server/ServerConnection.h"

#include "platform/dac/sqltext/SqlText.h"
#include "platform/dac/values/DeclaredType.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerDialect.h"
#include "platform/server/ServerDirectory.h"
#include "platform/server/SpatialFunctions.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace qz::server {

using dac::ColumnInfo;
using dac::LexSqlToken;
using dac::NormaliseStatement;
using dac::ObjectValue;
using dac::ParamDirection;
using dac::QuoteIdentifier;
using dac::RequireNoNul;
using dac::RowSink;
using dac::SqlToken;
using dac::SqlTokenKind;
using dac::SqlTokens;
using dac::StatementBody;
using dac::UnquoteName;
using dac::UpperAscii;
using rtl::SameText;

namespace {

std::string Key(std::string_view statement) {
    // Script, StoreScript, StoredAnswer, StoreScriptError and Prepare all look statements up
    // through this key, so they agree on letter case and on whatever NormaliseStatement evens out.
    return UpperAscii(NormaliseStatement(statement));
}

bool IsBlank(char c) {
    // Only space, tab, carriage return and line feed count as blanks.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t SkipBlanks(std::string_view s, std::size_t i) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// The position of the significant token after `i` when it is the word `w`; npos otherwise.
std::size_t NextWord(const SqlTokens& t, std::size_t i, std::string_view w) {
    // Looks past spaces and comments after token i; i itself is not tested.
    const std::size_t j = t.NextSignificant(i + 1);
    return t.IsWord(j, w) ? j : std::string_view::npos;
}
std::size_t NextOperator(const SqlTokens& t, std::size_t i, std::string_view op) {
    const std::size_t j = t.NextSignificant(i + 1);
    return t.IsOperator(j, op) ? j : std::string_view::npos;
}

// The last token of "(max)" after token `i`; npos when it is not there.
std::size_t MaxLengthEnd(const SqlTokens& t, std::size_t i) {
    // Given "VARCHAR ( max )" this gives the index of ")"; any missing piece gives npos and the
    // length is kept.
    const std::size_t open = NextOperator(t, i, "(");
    if (open == std::string_view::npos) return open;
    const std::size_t max = NextWord(t, open, "max");
    return max == std::string_view::npos ? max : NextOperator(t, max, ")");
}

// The last token of the optional "(seed, increment)" after IDENTITY at `i` (`i` itself when
// there is none); npos when something else follows.
std::size_t IdentitySeedEnd(const SqlTokens& t, std::size_t i) {
    // No "(" after IDENTITY returns i itself, so a bare IDENTITY is accepted.
    std::size_t p = NextOperator(t, i, "(");
    if (p == std::string_view::npos) return i;
    for (const char* after : {",", ")"}) {
        std::size_t number = t.NextSignificant(p + 1);
        if (t.IsOperator(number, "-") || t.IsOperator(number, "+")) number = t.NextSignificant(number + 1);
        // Each number must be plain digits, optionally signed: "IDENTITY(1, 1)" gives the index of
        // ")", while "IDENTITY(1.5, 1)" gives npos.
        if (number >= t.Count() || t[number].kind != SqlTokenKind::Number ||
            t.Text(number).find_first_not_of("0123456789") != std::string_view::npos)
            return std::string_view::npos;
        p = NextOperator(t, number, after);
        if (p == std::string_view::npos) return p;
    }
    return p;
}

// The SQL Server forms the stand-in reads itself: a bracket identifier ("]" doubled inside)
// becomes SQLite's double-quoted one; "(max)" after VARCHAR, NVARCHAR and VARBINARY is
// dropped (a text or blob without a length); "INT [NOT NULL] IDENTITY [(seed, step)]"
// becomes SQLite's "INTEGER [NOT NULL]", the store's own numbering once the column is the
// table's primary key; and "SELECT TOP n" at the start becomes a LIMIT. String literals,
// quoted identifiers and comments pass as they are.
std::string SqliteText(std::string_view sql) {
    const SqlTokens t(sql);
    std::string r;
    r.reserve(sql.size() + 8);
    // The significant tokens written so far: their index and where they start in r.
    std::vector<std::pair<std::size_t, std::size_t>> written;
    const auto back = [&](std::size_t k) -> const std::pair<std::size_t, std::size_t>* {
        return k < written.size() ? &written[written.size() - 1 - k] : nullptr;
    };
    for (std::size_t i = 0; i < t.Count(); ++i) {
        const std::string_view text = t.Text(i);
        // Recorded before the branches below, so the current token is back(0) and back(1) is the
        // token before it.
        if (!t.IsSpace(i)) written.emplace_back(i, r.size());
        // Only a terminated bracket name is rewritten; an unterminated one is copied as written.
        if (t[i].kind == SqlTokenKind::QuotedName && text.front() == '[' && t[i].terminated) {
            r += QuoteIdentifier(UnquoteName(text));
            continue;
        }
        if (t.IsWord(i, "VARCHAR") || t.IsWord(i, "NVARCHAR") || t.IsWord(i, "VARBINARY")) {
            r.append(text);
            // The type word is kept and the "(max)" tokens are skipped, leaving a plain VARCHAR,
            // NVARCHAR or VARBINARY.
            if (const std::size_t max = MaxLengthEnd(t, i); max != std::string_view::npos) i = max;
            continue;
        }
        if (t.IsWord(i, "IDENTITY")) {
            const std::size_t seedEnd = IdentitySeedEnd(t, i);
            // For "INT IDENTITY" the INT is back(1); for "INT NOT NULL IDENTITY" it is back(3).
            std::size_t type = 1;
            if (back(1) && t.IsWord(back(1)->first, "NULL") && back(2) && t.IsWord(back(2)->first, "NOT"))
                type = 3;
            if (seedEnd != std::string_view::npos && back(type) && t.IsWord(back(type)->first, "INT")) {
                // The three letters of INT at their recorded place become INTEGER; IDENTITY's own
                // entry is popped since none of it was written.
                r.replace(back(type)->second, 3, "INTEGER");
                written.pop_back();
                i = seedEnd;
                continue;
            }
        }
        r.append(text);
    }

    // SELECT TOP n ... (n digits, optionally in parentheses)
    const SqlTokens head(r);
    const std::size_t select = head.NextSignificant(0);
    if (!head.IsWord(select, "SELECT")) return r;
    const std::size_t top = NextWord(head, select, "TOP");
    if (top == std::string_view::npos) return r;
    std::size_t count = head.NextSignificant(top + 1);
    const bool paren = head.IsOperator(count, "(");
    if (paren) count = head.NextSignificant(count + 1);
    // n must be plain digits; "TOP (@n)" or "TOP 5 PERCENT"-like forms leave r as it is once n is
    // not a digit token.
    if (count >= head.Count() || head[count].kind != SqlTokenKind::Number ||
        head.Text(count).find_first_not_of("0123456789") != std::string_view::npos)
        return r;
    std::size_t last = count;
    // With a parenthesis, the closing ")" must follow n, or the text is returned unchanged.
    if (paren && (last = NextOperator(head, count, ")")) == std::string_view::npos) return r;
    const std::string_view rest = StatementBody(std::string_view(r).substr(head[last].end));
    // "SELECT TOP 5 a FROM t" gives "SELECT", then the StatementBody of " a FROM t", then " LIMIT
    // 5".
    return r.substr(0, head[select].end) + std::string(rest) + " LIMIT " + std::string(head.Text(count));
}

// The parts of a dotted name as SQL Server writes it: [bracketed] ("]" doubled), "quoted"
// ('"' doubled) or plain. Stops at the first character that ends a name; `end` is there.
std::vector<std::string> ParseName(std::string_view s, std::size_t& end) {
    std::vector<std::string> parts;
    // `end` is both the start position going in and the position where reading stopped coming out.
    std::size_t i = end;
    while (i < s.size()) {
        std::string part;
        const char c = s[i];
        if (c == '[' || c == '"') {
            // LexSqlToken finds where the quoted part ends, so a doubled closing character inside
            // it stays part of the name.
            const SqlToken quoted = LexSqlToken(s, i);
            part = UnquoteName(s.substr(i, quoted.end - i));
            i = quoted.end;
        } else {
            // A plain part runs up to a blank, ".", "(", ";" or ",", so "a..b" yields an empty
            // middle part; callers reject empty parts.
            while (i < s.size() && !IsBlank(s[i]) && s[i] != '.' && s[i] != '(' && s[i] != ';' && s[i] != ',')
                part += s[i++];
        }
        parts.push_back(std::move(part));
        if (i < s.size() && s[i] == '.') {
            ++i;
            continue;
        }
        break;
    }
    end = i;
    return parts;
}

// CREATE PROCEDURE / DROP PROCEDURE (or PROC) and the procedure's schema and name.
struct ProcedureStatement {
    bool create = false;
    // `written` is the name as given, without brackets or quotes, and is used in error messages;
    // the schema is dbo when none is named.
    std::string schema, name, written;
};

std::optional<ProcedureStatement> ParseProcedureStatement(std::string_view sql) {
    std::size_t p = 0;
    auto blanks = [&] {
        while (p < sql.size() && IsBlank(sql[p])) ++p;
    };
    auto word = [&]() {
        blanks();
        const std::size_t start = p;
        while (p < sql.size() && std::isalpha(static_cast<unsigned char>(sql[p]))) ++p;
        return UpperAscii(sql.substr(start, p - start));
    };
    ProcedureStatement st;
    const std::string verb = word();
    if (verb != "CREATE" && verb != "DROP") return std::nullopt;
    const std::string what = word();
    if (what != "PROCEDURE" && what != "PROC") return std::nullopt;
    blanks();
    std::vector<std::string> parts = ParseName(sql, p);
    // Names of more than two parts, or ending in an empty part, are not procedure statements.
    if (parts.empty() || parts.size() > 2 || parts.back().empty()) return std::nullopt;
    st.create = verb == "CREATE";
    st.name = parts.back();
    st.schema = parts.size() == 2 ? parts[0] : "dbo";
    st.written = parts.size() == 2 ? parts[0] + "." + parts[1] : parts[0];
    return st;
}

// The head of a statement read as the server reads it: keywords, names and punctuation.
class Head {
public:
    // A cursor over the statement's text: Is, Char and Name either consume what they match or
    // leave the position where it was, so alternatives can be tried one after another.
    explicit Head(std::string_view s) : s_(s) {}
    // The next keyword when it is `w` (letter case ignored); else nothing is read.
    bool Is(std::string_view w) {
        std::size_t p = SkipBlanks(s_, p_);
        const std::size_t start = p;
        while (p < s_.size() && std::isalpha(static_cast<unsigned char>(s_[p]))) ++p;
        // A zero-length word never matches, even against an empty w.
        if (!SameText(s_.substr(start, p - start), w) || p == start) return false;
        p_ = p;
        return true;
    }
    bool Char(char c) {
        const std::size_t p = SkipBlanks(s_, p_);
        if (p >= s_.size() || s_[p] != c) return false;
        p_ = p + 1;
        return true;
    }
    // A dotted name of one or two parts, each not empty; nothing when there is none.
    std::optional<std::vector<std::string>> Name() {
        std::size_t p = SkipBlanks(s_, p_);
        const std::size_t start = p;
        std::vector<std::string> parts = ParseName(s_, p);
        // Nothing read at all, more than two parts, or an empty part gives nothing and leaves the
        // position unchanged.
        if (p == start || parts.empty() || parts.size() > 2) return std::nullopt;
        for (const std::string& part : parts)
            if (part.empty()) return std::nullopt;
        // Kept with brackets and quotes as written, so ALTER TABLE can rebuild each column
        // statement with the client's own spelling of the table.
        text_ = std::string(s_.substr(start, p - start));
        p_ = p;
        return parts;
    }
    // The text of the last name read, as written.
    const std::string& NameText() const { return text_; }
    std::string_view Rest() const { return s_.substr(p_); }

private:
    std::string_view s_;
    std::size_t p_ = 0;
    std::string text_;
};

// Schema and table of a name of one or two parts; an unqualified name is the main file's.
std::pair<std::string, std::string> SchemaAndTable(const std::vector<std::string>& parts) {
    // An unqualified name belongs to "main": "t" gives main and t, and "s.t" gives s and t.
    return parts.size() == 2 ? std::pair(parts[0], parts[1]) : std::pair(std::string("main"), parts[0]);
}

// The items of a list at its commas outside quotes and parentheses, trimmed.
std::vector<std::string> SplitTopLevel(std::string_view s) {
    std::vector<std::string> items;
    // "a INT, b DECIMAL(5,2)" splits into two items, since the comma inside the parentheses is not
    // at the top level.
    for (const std::string_view item : dac::SplitSqlTopLevel(StatementBody(s)))
        items.emplace_back(rtl::Trim(item));
    return items;
}

// A procedure's name as the server finds it: its parts without brackets or quotes,
// upper-cased and joined by ".".
std::string ProcedureKey(std::string_view name) {
    std::size_t end = 0;
    std::string key;
    // "[dbo].[Get]" and "dbo.get" both give "DBO.GET"; "Get" gives "GET", which is a different
    // key.
    for (const std::string& part : ParseName(rtl::Trim(name), end)) key += (key.empty() ? "" : ".") + part;
    return UpperAscii(key);
}

// A statement the stand-in runs itself rather than handing it to SQLite: a spatial index,
// DROP INDEX ... ON, or ALTER TABLE ... ADD of several columns.
bool IsDialectStatement(std::string_view sql) {
    // Prepare uses this to skip SQLite for statements Execute handles itself. Each check gets its
    // own Head because a failed check may already have consumed words.
    Head create(sql);
    if (create.Is("CREATE") && create.Is("SPATIAL")) return true;
    Head drop(sql);
    if (drop.Is("DROP") && drop.Is("INDEX") && drop.Name() && drop.Is("ON")) return true;
    Head alter(sql);
    return alter.Is("ALTER") && alter.Is("TABLE") && alter.Name() && alter.Is("ADD") &&
           SplitTopLevel(alter.Rest()).size() > 1;
}

std::string WithoutAt(const std::string& name) {
    // "@id" gives "id"; a name without "@" is returned as it is.
    return !name.empty() && name[0] == '@' ? name.substr(1) : name;
}

// The values of one row.
class RowValues : public RowSink {
public:
    // Values are appended in the order the cursor puts them, which is column order.
    void PutNull() override { values.emplace_back(); }
    void PutInt(int64_t v) override { values.push_back(DbValue::Int(v)); }
    void PutFloat(double v) override { values.push_back(DbValue::Float(v)); }
    void PutText(std::string_view v) override { values.push_back(DbValue::Text(std::string(v))); }
    void PutBytes(std::string_view v) override { values.push_back(DbValue::Bytes(std::string(v))); }
    void PutObject(std::shared_ptr<ObjectValue> v) override {
        values.push_back(DbValue::Object(std::move(v)));
    }
    std::vector<DbValue> values;
};

std::vector<std::vector<DbValue>> ReadAll(Cursor& cursor) {
    // Reads every row into memory; used for the small bookkeeping queries, and it also drives DML
    // to completion.
    std::vector<std::vector<DbValue>> rows;
    while (cursor.Next()) {
        RowValues row;
        cursor.ReadRow(row);
        rows.push_back(std::move(row.values));
    }
    return rows;
}

std::string TextOf(const DbValue& v) {
    // NULL reads as the empty string.
    return v.IsNull() ? std::string() : v.AsText();
}

// The rows of a scripted answer.
class ScriptCursor : public Cursor {
public:
    explicit ScriptCursor(ScriptedAnswer a) : answer_(std::move(a)) {
        for (auto& c : answer_.columns) {
            ColumnInfo info;
            info.name = c.name;
            info.kind = c.kind;
            info.size = c.size;
            columns_.push_back(std::move(info));
        }
    }
    const std::vector<ColumnInfo>& Columns() override { return columns_; }
    bool Next() override {
        if (next_ >= answer_.rows.size()) return false;
        // On the first row, columns of Unknown kind take their kind from that row's values; later
        // rows do not change it.
        if (next_ == 0)
            for (std::size_t c = 0; c < columns_.size(); ++c)
                if (columns_[c].kind == FieldKind::Unknown && c < answer_.rows[0].size())
                    columns_[c].kind = KindFromValueType(answer_.rows[0][c].type());
        current_ = next_++;
        return true;
    }
    void ReadRow(RowSink& sink) override {
        const auto& row = answer_.rows[current_];
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            // A row shorter than the column list is padded with NULLs.
            const DbValue v = c < row.size() ? row[c] : DbValue();
            switch (v.type()) {
            case DbValue::Type::Null: sink.PutNull(); break;
            case DbValue::Type::Int: sink.PutInt(v.IntValue()); break;
            case DbValue::Type::Float: sink.PutFloat(v.FloatValue()); break;
            case DbValue::Type::Text: sink.PutText(v.TextValue()); break;
            case DbValue::Type::Bytes: sink.PutBytes(v.TextValue()); break;
            // A clone of each object is handed on rather than the stored one, so a scripted answer
            // that is returned again is not changed by what a reader does with its objects.
            case DbValue::Type::Object: sink.PutObject(v.ObjectPtr()->Clone()); break;
            }
        }
    }

private:
    ScriptedAnswer answer_;
    std::vector<ColumnInfo> columns_;
    std::size_t next_ = 0, current_ = 0;
};

} // namespace

void ServerConnection::Logged(std::string_view sql, const ParamList& params) {
    // Nothing is recorded or written while logging is off.
    if (!Logging()) return;
    Record(sql, params);
    LogToFile(sql);
}

void ServerConnection::LogToFile(std::string_view sql) {
    // Logging to a file happens only when QZ_SERVER_LOG names one; an unset or empty variable, or
    // a file that fails to open, skips it without error.
    const char* file = std::getenv("QZ_SERVER_LOG");
    if (!file || !*file) return;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string entry(sql);
    // Entries are separated by a NUL byte, so statements that contain line breaks stay apart in
    // the file.
    entry += '\0';
    // One write per entry: with O_APPEND, entries of processes writing at once stay whole.
    [[maybe_unused]] const ssize_t written = ::write(fd, entry.data(), entry.size());
    ::close(fd);
}

ServerConnection::ServerConnection(std::string database) : SQLiteConnection(std::move(database)) {
    SetLogging(true);
}

// No database yet: ConnectByName picks the file from the login at Connect.
ServerConnection::ServerConnection(ServerLogin login) : ServerConnection(std::string()) {
    SetLogin(std::move(login));
}

void ServerConnection::SetLogin(ServerLogin login) {
    // The login decides which file is opened, so it cannot change on an open connection.
    if (Connected()) throw Exception("The connection is open");
    login_ = std::move(login);
}

std::string ServerConnection::WindowsLogin() {
    // The effective user's account name, else the USER variable, else "unknown".
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user && *user ? user : "unknown";
}

void ServerConnection::Connect() {
    if (Connected()) return;
    // With a login, the file comes from the server directory and the login is checked; without
    // one, the given file is opened directly with no login check or connect record.
    if (login_) {
        ConnectByName();
        return;
    }
    SQLiteConnection::Connect();
    // A server never takes a double-quoted name it does not know for a string.
    sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
    RegisterServerDialectFunctions(Handle());
    RegisterSpatialFunctions(Handle());
    // Remembered so StoredAnswer and Prepare can skip querying qz_script when the table is absent.
    storedScripts_ = HasTable("qz_script");
    // With no connect record to number it, a direct connection's qz_spid() is always 1.
    spid_ = 1;
    RegisterFunctions();
    // Attaches the schemas registered through AttachSchema before connecting.
    for (auto& s : schemas_) Attach(s);
}

void ServerConnection::ConnectByName() {
    const std::string file = ServerDirectory().DatabaseFile(login_->server, login_->database);
    SetDatabase(file);
    SQLiteConnection::Connect();
    try {
        sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
        sqlite3_db_config(Handle(), SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
        RegisterServerDialectFunctions(Handle());
        RegisterSpatialFunctions(Handle());
        // The login is checked before RecordConnect, so a refused login leaves no row in
        // qz_connect.
        CheckLogin();
        RecordConnect();
        // Uses the rowid of the qz_connect row RecordConnect just inserted, so it must follow that
        // call: the first connect to a new file gives 51.
        spid_ = 50 + LastInsertId();
        RegisterFunctions();
        storedScripts_ = HasTable("qz_script");
        std::vector<std::string> found = ServerDirectory::Schemas(file);
        // The session's default schema comes first; each name is added to schemas_ only when no
        // entry already matches it by AnsiSameText.
        found.insert(found.begin(), DefaultSchema());
        for (const std::string& schema : found) {
            bool known = false;
            for (const auto& s : schemas_) known = known || rtl::AnsiSameText(s, schema);
            if (!known) schemas_.push_back(schema);
        }
        for (auto& s : schemas_) Attach(s);
    } catch (...) {
        // Any failure after the file opened clears the login name and closes the handle before
        // rethrowing, so the connection is left closed.
        loginName_.clear();
        Disconnect();
        throw;
    }
}

void ServerConnection::CheckLogin() {
    // A Windows login is the operating system's user and needs no password; a server login must
    // match the stored password exactly.
    const bool windows = login_->authentication == ServerAuthentication::Windows;
    const std::string name = windows ? WindowsLogin() : login_->user;
    bool accepted = false;
    if (HasTable("qz_login")) {
        ParamList params;
        params.CreateParam("n").SetAsString(name);
        // qz_login declares name with COLLATE NOCASE, so the lookup ignores letter case.
        const auto rows =
            ReadAll(*RunInternal("SELECT kind, password FROM qz_login WHERE name = :n", params));
        // The stored kind must match the way of logging in, so a name kept as "windows" cannot log
        // in with a password, and the reverse.
        accepted = !rows.empty() && TextOf(rows[0][0]) == (windows ? "windows" : "server") &&
                   (windows || TextOf(rows[0][1]) == login_->password);
    }
    // A file without qz_login refuses every login.
    if (!accepted) throw Exception("Login failed for user '" + name + "'.");
    loginName_ = name;
}

void ServerConnection::RecordConnect() {
    {
        const Quiet quiet(*this);
        // Created on the first connect to a file; each connect appends a row whose id then numbers
        // the session.
        ExecPlain(
            "CREATE TABLE IF NOT EXISTS qz_connect (id INTEGER PRIMARY KEY, authentication TEXT NOT NULL, "
            "login TEXT NOT NULL, database_name TEXT NOT NULL, encrypt INTEGER NOT NULL, "
            "trust_server_certificate INTEGER NOT NULL, provider INTEGER NOT NULL)");
    }
    ParamList p;
    // Recorded as "Windows" or "Server", capitalised, unlike the lower-case kinds in qz_login.
    p.CreateParam("a").SetAsString(login_->authentication == ServerAuthentication::Windows ? "Windows"
                                                                                           : "Server");
    p.CreateParam("l").SetAsString(loginName_);
    p.CreateParam("d").SetAsString(login_->database);
    p.CreateParam("e").SetAsInteger(login_->options.encrypt ? 1 : 0);
    p.CreateParam("t").SetAsInteger(login_->options.trustServerCertificate ? 1 : 0);
    p.CreateParam("p").SetAsInteger(login_->options.provider);
    ReadAll(*RunInternal("INSERT INTO qz_connect (authentication, login, database_name, encrypt, "
                         "trust_server_certificate, provider) VALUES (:a, :l, :d, :e, :t, :p)",
                         p));
}

std::vector<ServerConnectRecord> ServerConnection::ConnectRecords() {
    std::vector<ServerConnectRecord> records;
    // A file nobody has connected to by name gives an empty list.
    if (!HasTable("qz_connect")) return records;
    const auto rows = ReadAll(*RunInternal("SELECT authentication, login, database_name, encrypt, "
                                           "trust_server_certificate, provider FROM qz_connect ORDER BY id",
                                           ParamList()));
    for (const auto& row : rows) {
        ServerConnectRecord r;
        r.authentication =
            TextOf(row[0]) == "Windows" ? ServerAuthentication::Windows : ServerAuthentication::Server;
        r.login = TextOf(row[1]);
        r.database = TextOf(row[2]);
        r.options.encrypt = row[3].AsInt64() != 0;
        r.options.trustServerCertificate = row[4].AsInt64() != 0;
        r.options.provider = static_cast<int>(row[5].AsInt64());
        records.push_back(std::move(r));
    }
    return records;
}

std::unique_ptr<Cursor> ServerConnection::RunInternal(const std::string& sql, const ParamList& params) {
    const Quiet quiet(*this);
    return ExecuteNative(sql, params);
}

bool ServerConnection::HasTable(const std::string& table) {
    ParamList params;
    params.CreateParam("t").SetAsString(table);
    // Looks only at tables of the main file, not views or attached schemas.
    return RunInternal("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = :t", params)->Next();
}

void ServerConnection::StoreLogin(const std::string& name, ServerAuthentication kind,
                                  const std::string& password) {
    {
        const Quiet quiet(*this);
        // name is the primary key with COLLATE NOCASE, so storing "SA" replaces an account stored
        // as "sa".
        ExecPlain(
            "CREATE TABLE IF NOT EXISTS qz_login (name TEXT PRIMARY KEY COLLATE NOCASE, kind TEXT NOT NULL, "
            "password TEXT)");
    }
    ParamList p;
    p.CreateParam("n").SetAsString(name);
    p.CreateParam("k").SetAsString(kind == ServerAuthentication::Windows ? "windows" : "server");
    // The password is stored for either kind, but CheckLogin compares it only for server logins.
    p.CreateParam("p").SetAsString(password);
    ReadAll(*RunInternal("INSERT OR REPLACE INTO qz_login (name, kind, password) VALUES (:n, :k, :p)", p));
}

void ServerConnection::StoreScript(const std::string& statement, const std::string& answerSql) {
    {
        const Quiet quiet(*this);
        ExecPlain(
            "CREATE TABLE IF NOT EXISTS qz_script (statement TEXT PRIMARY KEY, answer TEXT, error TEXT)");
    }
    ParamList p;
    // Stored under Key, so a later Execute of the statement with other spacing or letter case
    // finds it.
    p.CreateParam("s").SetAsString(Key(statement));
    p.CreateParam("a").SetAsString(answerSql);
    // INSERT OR REPLACE overwrites an earlier answer for the same key and clears any error kept
    // with it.
    ReadAll(
        *RunInternal("INSERT OR REPLACE INTO qz_script (statement, answer, error) VALUES (:s, :a, NULL)", p));
    // Set at once so StoredAnswer starts looking without a reconnect.
    storedScripts_ = true;
}

void ServerConnection::StoreScriptError(const std::string& statement, const std::string& message) {
    // Goes through StoreScript first so the table and the row exist, then swaps the answer for the
    // error.
    StoreScript(statement, {});
    ParamList p;
    p.CreateParam("s").SetAsString(Key(statement));
    p.CreateParam("e").SetAsString(message);
    ReadAll(*RunInternal("UPDATE qz_script SET answer = NULL, error = :e WHERE statement = :s", p));
}

std::unique_ptr<Cursor> ServerConnection::StoredAnswer(std::string_view sql, const ParamList& params) {
    if (!storedScripts_) return nullptr;
    ParamList key;
    key.CreateParam("k").SetAsString(Key(sql));
    const auto rows = ReadAll(*RunInternal("SELECT answer, error FROM qz_script WHERE statement = :k", key));
    if (rows.empty()) return nullptr;
    // Logged before a stored error is thrown, so the log shows the failing statement too.
    Logged(sql, params);
    if (!rows[0][1].IsNull()) throw Exception(TextOf(rows[0][1]));
    // Cleared so RowsAffected reports what SQLite counted for the answer SQL, which runs with the
    // client's parameters.
    scriptedRows_.reset();
    return RunInternal(TextOf(rows[0][0]), params);
}

std::string ServerConnection::ProcedureText(const std::string& name) {
    std::size_t end = 0;
    const std::vector<std::string> parts = ParseName(name, end);
    if (parts.empty() || !HasTable("qz_procedure")) return {};
    ParamList p;
    // An unqualified name is looked up in dbo; the columns' NOCASE collation makes the lookup
    // ignore letter case.
    p.CreateParam("s").SetAsString(parts.size() > 1 ? parts[0] : "dbo");
    p.CreateParam("n").SetAsString(parts.back());
    const auto rows =
        ReadAll(*RunInternal("SELECT definition FROM qz_procedure WHERE schema_name = :s AND name = :n", p));
    return rows.empty() ? std::string() : TextOf(rows[0][0]);
}

// A client's CREATE PROCEDURE keeps the text in the database file (the stand-in cannot run
// its body); DROP PROCEDURE removes it. Both fail as the server does, and both take part in
// the client's transaction.
std::unique_ptr<Cursor> ServerConnection::ProcedureStatement(std::string_view sql, const ParamList& params) {
    const auto st = ParseProcedureStatement(sql);
    if (!st) return nullptr;
    Logged(sql, params);
    {
        const Quiet quiet(*this);
        ExecPlain("CREATE TABLE IF NOT EXISTS qz_procedure (schema_name TEXT NOT NULL COLLATE NOCASE, name "
                  "TEXT NOT "
                  "NULL COLLATE NOCASE, definition TEXT NOT NULL, PRIMARY KEY (schema_name, name))");
    }
    ParamList p;
    p.CreateParam("s").SetAsString(st->schema);
    p.CreateParam("n").SetAsString(st->name);
    if (!st->create) {
        ReadAll(*RunInternal("DELETE FROM qz_procedure WHERE schema_name = :s AND name = :n", p));
        // Reads SQLiteConnection's count directly, since this class's RowsAffected may still hold
        // a scripted count.
        if (SQLiteConnection::RowsAffected() == 0)
            throw Exception("Cannot drop the procedure '" + st->written +
                            "', because it does not exist or you do not have permission.");
    } else {
        bool schemaExists = false;
        for (const auto& row : ReadAll(*RunInternal("SELECT name FROM pragma_database_list", ParamList())))
            schemaExists = schemaExists || rtl::AnsiSameText(TextOf(row[0]), st->schema);
        if (!schemaExists)
            throw Exception("The specified schema name \"" + st->schema +
                            "\" either does not exist or you do not have permission to use it.");
        if (!ReadAll(*RunInternal("SELECT 1 FROM qz_procedure WHERE schema_name = :s AND name = :n", p))
                 .empty())
            throw Exception("There is already an object named '" + st->name + "' in the database.");
        // The whole CREATE text is kept as the definition; ProcedureText returns it.
        p.CreateParam("d").SetAsString(std::string(sql));
        ReadAll(
            *RunInternal("INSERT INTO qz_procedure (schema_name, name, definition) VALUES (:s, :n, :d)", p));
    }
    scriptedRows_ = 0;
    return Answer(ScriptedAnswer{});
}

std::unique_ptr<Cursor> ServerConnection::RunServerSql(std::string_view sql, const ParamList& params) {
    const std::string native = NativeText(sql);
    // When no rewrite changed the text, it runs as given and ExecuteNative logs it; only the file
    // log is written here.
    if (native == sql) {
        // The provider logs the statement it runs as it is; the file has it from here.
        if (Logging()) LogToFile(sql);
        return ExecuteNative(sql, params);
    }
    // A rewritten statement is logged as the client wrote it and then run quietly, so the log
    // never shows the rewrite.
    Logged(sql, params);
    const Quiet quiet(*this);
    try {
        return NameClientStatement(ExecuteNative(native, params), native, sql);
    } catch (const Exception& e) {
        // Name the statement as the client wrote it.
        std::string message = e.what();
        const std::string tail = " in statement: " + native;
        // Only a message ending in " in statement: " plus the rewritten text is changed: that text
        // is replaced by the client's, e.g. "... LIMIT 5" becomes "SELECT TOP 5 ...". Any other
        // message is rethrown unchanged.
        if (message.ends_with(tail)) message.replace(message.size() - native.size(), native.size(), sql);
        throw Exception(message);
    }
}

void ServerConnection::AttachSchema(const std::string& name) {
    // Names compare ignoring letter case, so a schema is attached at most once.
    for (auto& s : schemas_)
        if (SameText(s, name)) return;
    schemas_.push_back(name);
    // While disconnected the name is only remembered; Connect attaches it.
    if (Connected()) Attach(name);
}

void ServerConnection::Attach(const std::string& name) {
    const std::string& db = Database();
    const bool inMemory = db.empty() || db == ":memory:";
    // An in-memory database gets in-memory schemas; a file gets the ServerDirectory schema file
    // beside it.
    const std::string file = inMemory ? ":memory:" : ServerDirectory::SchemaFile(db, name);
    ParamList params;
    params.CreateParam("file").SetAsString(file);
    const bool wasLogging = Logging();
    SetLogging(false); // the stand-in's own set-up is no statement of the client's
    try {
        // Next() steps the ATTACH so it takes effect; the schema name is quoted as an identifier.
        ExecuteNative("ATTACH DATABASE :file AS " + QuoteIdentifier(name), params)->Next();
    } catch (...) {
        // Logging is restored on the failure path as well as after success.
        SetLogging(wasLogging);
        throw;
    }
    SetLogging(wasLogging);
}

void ServerConnection::Script(const std::string& statement, ScriptedAnswer answer) {
    // The answer is captured by value and returned for every parameter list.
    statements_[Key(statement)] = [answer](const ParamList&) { return answer; };
}

void ServerConnection::Script(const std::string& statement, StatementScript script) {
    // A later script for the same normalised text replaces the earlier one.
    statements_[Key(statement)] = std::move(script);
}

void ServerConnection::ScriptProcedure(const std::string& name, std::vector<Param> declared,
                                       ProcedureScript body) {
    // Keyed by ProcedureKey, so "[dbo].[p]" and "DBO.P" are the same procedure, while "p" is
    // another.
    procedures_[ProcedureKey(name)] = Procedure{std::move(declared), std::move(body)};
}

void ServerConnection::MapObjectType(const std::string& declaredType, const std::string& typeName) {
    // Declared types are matched upper-cased, so a mapping applies in any letter case.
    objectTypes_[UpperAscii(declaredType)] = typeName;
}

void ServerConnection::ClearScripts() {
    // Clears only the in-memory scripts; answers and procedures kept in the file stay, as do
    // object type mappings.
    statements_.clear();
    procedures_.clear();
}

FieldKind ServerConnection::MapDeclaredType(std::string_view declared, int& size) const {
    // Mapped object types are checked first, so a mapped name wins over every rule below.
    if (objectTypes_.count(UpperAscii(declared))) {
        size = 0;
        return FieldKind::Object;
    }
    // The server's type of object names: nvarchar(128).
    if (SameText(declared, "SYSNAME")) {
        size = 128;
        return FieldKind::String;
    }
    // The server's INT (and its synonym INTEGER) is 32 bits wide; only BIGINT has 64.
    if (SameText(rtl::Trim(declared), "INT") || SameText(rtl::Trim(declared), "INTEGER")) {
        size = 0;
        return FieldKind::Integer;
    }
    return SQLiteConnection::MapDeclaredType(declared, size);
}

std::unique_ptr<Cursor> ServerConnection::Answer(ScriptedAnswer answer) {
    // An error answer throws before scriptedRows_ changes.
    if (!answer.error.empty()) throw Exception(answer.error);
    // RowsAffected reports this count until a statement runs through SQLite again.
    scriptedRows_ = answer.rowsAffected;
    return std::make_unique<ScriptCursor>(std::move(answer));
}

std::unique_ptr<Cursor> ServerConnection::Execute(std::string_view sql, const ParamList& params) {
    // Each handler below returns nullptr when the statement is not its own, so the order is the
    // order of precedence: a scripted answer wins over everything else.
    RequireNoNul(sql); // before the scripts: the answer must not depend on text the server drops
    if (auto it = statements_.find(Key(sql)); it != statements_.end()) {
        Logged(sql, params);
        return Answer(it->second(params));
    }
    if (auto stored = StoredAnswer(sql, params)) return stored;
    if (auto procedure = ProcedureStatement(sql, params)) return procedure;
    if (auto alter = AlterTableStatement(sql, params)) return alter;
    if (auto index = IndexStatement(sql, params)) return index;
    if (auto drop = DropTableStatement(sql, params)) return drop;
    // Cleared so RowsAffected falls back to SQLite's count for the statement run below.
    scriptedRows_.reset();
    return RunServerSql(sql, params);
}

void ServerConnection::Prepare(std::string_view sql) {
    RequireNoNul(sql);
    if (statements_.count(Key(sql)) || ParseProcedureStatement(sql) || IsDialectStatement(sql)) return;
    // qz_script is consulted only when the table is known to exist.
    if (storedScripts_) {
        ParamList key;
        key.CreateParam("k").SetAsString(Key(sql));
        if (RunInternal("SELECT 1 FROM qz_script WHERE statement = :k", key)->Next()) return;
    }
    SQLiteConnection::Prepare(NativeText(sql));
}

std::string ServerConnection::NativeText(std::string_view sql) const {
    // SqliteText runs first, so the dialect and spatial passes see bracket names already
    // double-quoted.
    return ServerSpatialText(ServerDialectText(SqliteText(sql)));
}

int64_t ServerConnection::RowsAffected() const {
    // A scripted count, when set, wins over SQLite's.
    return scriptedRows_ ? *scriptedRows_ : SQLiteConnection::RowsAffected();
}

namespace {
[[noreturn]] void NoProcedure(std::string_view name, bool keptAsText) {
    if (keptAsText)
        throw Exception("Stored procedure '" + std::string(name) +
                        "' is kept as text only: the stand-in cannot run it; script it to call it");
    throw Exception("Stored procedure '" + std::string(name) + "' not found");
}
} // namespace

std::vector<Param> ServerConnection::DescribeProcedure(std::string_view name) {
    const std::string key = ProcedureKey(name);
    // Scripted procedures first, then steps kept in the file, else an error.
    if (auto it = procedures_.find(key); it != procedures_.end()) return it->second.declared;
    if (auto stored = StoredProcedure(key)) return stored->declared;
    // The Connected check comes first because ProcedureText queries the file.
    NoProcedure(name, Connected() && !ProcedureText(std::string(name)).empty());
}

std::unique_ptr<Cursor> ServerConnection::ExecuteProcedure(std::string_view name, ParamList& params) {
    const std::string key = ProcedureKey(name);
    if (auto it = procedures_.find(key); it != procedures_.end()) {
        // Logged as an EXEC of the name as given, before the body runs.
        Logged("EXEC " + std::string(name), params);
        return Answer(it->second.body(params));
    }
    if (auto stored = StoredProcedure(key)) return RunStoredProcedure(*stored, name, params);
    NoProcedure(name, Connected() && !ProcedureText(std::string(name)).empty());
}

// ---- Procedures kept in the file.

void ServerConnection::StoreProcedure(const std::string& name, const std::vector<Param>& declared,
                                      const std::vector<std::string>& statements) {
    {
        // The tables are created outside the savepoint, so they stay even when storing the rows
        // fails.
        const Quiet quiet(*this);
        ExecPlain(
            "CREATE TABLE IF NOT EXISTS qz_procedure_param (procedure_name TEXT NOT NULL COLLATE NOCASE, "
            "position INTEGER NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, direction INTEGER NOT "
            "NULL, PRIMARY KEY (procedure_name, position))");
        ExecPlain(
            "CREATE TABLE IF NOT EXISTS qz_procedure_step (procedure_name TEXT NOT NULL COLLATE NOCASE, "
            "position INTEGER NOT NULL, statement TEXT NOT NULL, PRIMARY KEY (procedure_name, position))");
        ExecPlain("SAVEPOINT qz_store_procedure");
    }
    try {
        ParamList key;
        key.CreateParam("n").SetAsString(ProcedureKey(name));
        // The old rows for the name are deleted first, so storing a procedure again replaces its
        // parameters and steps.
        ReadAll(*RunInternal("DELETE FROM qz_procedure_param WHERE procedure_name = :n", key));
        ReadAll(*RunInternal("DELETE FROM qz_procedure_step WHERE procedure_name = :n", key));
        for (std::size_t i = 0; i < declared.size(); ++i) {
            ParamList p = key;
            // Positions start at 0 and give the order StoredProcedure reads back.
            p.CreateParam("i").SetAsLargeInt(static_cast<int64_t>(i));
            p.CreateParam("name").SetAsString(declared[i].Name());
            // The kind is kept as FieldKindName text and the direction as its integer value.
            p.CreateParam("kind").SetAsString(std::string(FieldKindName(declared[i].DataType())));
            p.CreateParam("d").SetAsInteger(static_cast<int32_t>(declared[i].Direction()));
            ReadAll(*RunInternal("INSERT INTO qz_procedure_param VALUES (:n, :i, :name, :kind, :d)", p));
        }
        for (std::size_t i = 0; i < statements.size(); ++i) {
            ParamList p = key;
            p.CreateParam("i").SetAsLargeInt(static_cast<int64_t>(i));
            p.CreateParam("s").SetAsString(statements[i]);
            ReadAll(*RunInternal("INSERT INTO qz_procedure_step VALUES (:n, :i, :s)", p));
        }
    } catch (...) {
        const Quiet quiet(*this);
        // A failure undoes every row written since the savepoint, then releases it before
        // rethrowing.
        ExecPlain("ROLLBACK TO qz_store_procedure");
        ExecPlain("RELEASE qz_store_procedure");
        throw;
    }
    const Quiet quiet(*this);
    ExecPlain("RELEASE qz_store_procedure");
}

std::optional<ServerConnection::StoredSteps> ServerConnection::StoredProcedure(const std::string& key) {
    if (!Connected() || !HasTable("qz_procedure_step")) return std::nullopt;
    ParamList p;
    p.CreateParam("n").SetAsString(key);
    StoredSteps procedure;
    for (const auto& row : ReadAll(*RunInternal(
             "SELECT statement FROM qz_procedure_step WHERE procedure_name = :n ORDER BY position", p)))
        procedure.statements.push_back(TextOf(row[0]));
    // A name with no steps counts as no stored procedure, even when parameter rows exist.
    if (procedure.statements.empty()) return std::nullopt;
    for (const auto& row : ReadAll(*RunInternal("SELECT name, kind, direction FROM qz_procedure_param WHERE "
                                                "procedure_name = :n ORDER BY position",
                                                p))) {
        FieldKind kind = FieldKind::Unknown;
        // The kind text is matched against FieldKindName of every kind up to Object; text that
        // matches none stays Unknown.
        for (int k = 0; k <= static_cast<int>(FieldKind::Object); ++k)
            if (FieldKindName(static_cast<FieldKind>(k)) == TextOf(row[1])) kind = static_cast<FieldKind>(k);
        procedure.declared.emplace_back(TextOf(row[0]), kind, static_cast<ParamDirection>(row[2].AsInt64()));
    }
    return procedure;
}

std::unique_ptr<Cursor> ServerConnection::RunStoredProcedure(const StoredSteps& procedure,
                                                             std::string_view name, ParamList& params) {
    Logged("EXEC " + std::string(name), params);
    // The statements see every parameter under its name without "@"; outputs start null.
    ParamList values;
    for (std::size_t i = 0; i < params.Count(); ++i) {
        const Param& given = params.Items(i);
        // "@id" becomes "id", so step statements refer to it as :id; output parameters get no
        // value and start NULL.
        Param& v = values.CreateParam(WithoutAt(given.Name()), given.DataType());
        if (given.Direction() != ParamDirection::Output) v.SetStored(given.Stored());
    }
    const Quiet quiet(*this);
    // All steps run under one savepoint, so a failing step undoes the earlier ones.
    ExecPlain("SAVEPOINT qz_procedure");
    try {
        for (const std::string& statement : procedure.statements) {
            std::unique_ptr<Cursor> cursor = ExecuteNative(statement, values);
            // A statement that returns no row sets nothing and the next one runs.
            if (!cursor->Next()) continue;
            RowValues row;
            cursor->ReadRow(row);
            const std::vector<ColumnInfo>& columns = cursor->Columns();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                // Each column of the first row whose name matches a parameter, with or without
                // "@", sets it: "SELECT 5 AS total" sets @total to 5.
                Param* out = values.FindParam(WithoutAt(columns[c].name));
                if (out) out->SetStored(row.values[c]);
            }
            // The remaining rows are read and discarded so the statement runs to its end.
            while (cursor->Next()) {
            }
        }
    } catch (const Exception& e) {
        ExecPlain("ROLLBACK TO qz_procedure");
        ExecPlain("RELEASE qz_procedure");
        // The message names the procedure, as "... in procedure p".
        throw Exception(std::string(e.what()) + " in procedure " + std::string(name));
    }
    ExecPlain("RELEASE qz_procedure");
    for (std::size_t i = 0; i < params.Count(); ++i) {
        Param& given = params.Items(i);
        if (given.Direction() == ParamDirection::Input) continue;
        // values was built in the same order as params, so position i matches; input parameters
        // are left as they were.
        given.SetStored(values.Items(i).Stored());
    }
    // Like the other answers, the call reports no rows affected and no result rows.
    scriptedRows_ = 0;
    return Answer(ScriptedAnswer{});
}

// ---- Statements of the server's own dialect that SQLite has no form for.

// ALTER TABLE t ADD a ..., b ...: SQLite adds one column per statement, so each is added in
// turn, all or none. ALTER TABLE t DROP COLUMN c fails while a spatial index uses c.
std::unique_ptr<Cursor> ServerConnection::AlterTableStatement(std::string_view sql, const ParamList& params) {
    Head h(sql);
    if (!h.Is("ALTER") || !h.Is("TABLE")) return nullptr;
    const auto name = h.Name();
    if (!name) return nullptr;
    // The table name is kept as written so each column statement below uses the client's spelling.
    const std::string table = h.NameText();
    if (h.Is("ADD")) {
        const std::vector<std::string> items = SplitTopLevel(h.Rest());
        // A single ADD item is left to SQLite through the usual path.
        if (items.size() < 2) return nullptr;
        Logged(sql, params);
        const Quiet quiet(*this);
        ExecPlain("SAVEPOINT qz_alter");
        try {
            for (const std::string& item : items) {
                std::unique_ptr<Cursor> c =
                    ExecuteNative(SqliteText("ALTER TABLE " + table + " ADD " + item), params);
                while (c->Next()) {
                }
            }
        } catch (const Exception& e) {
            ExecPlain("ROLLBACK TO qz_alter");
            ExecPlain("RELEASE qz_alter");
            std::string message = e.what();
            // Everything before " in statement: " is kept and the client's whole statement is
            // named, rather than the single column statement that failed.
            message =
                message.substr(0, message.find(" in statement: ")) + " in statement: " + std::string(sql);
            throw Exception(message);
        }
        ExecPlain("RELEASE qz_alter");
        scriptedRows_ = 0;
        return Answer(ScriptedAnswer{});
    }
    if (h.Is("DROP") && h.Is("COLUMN")) {
        const auto column = h.Name();
        if (!column || column->size() != 1) return nullptr;
        const auto [schema, bare] = SchemaAndTable(*name);
        // An unqualified table is looked up in main, as SchemaAndTable reads it.
        const std::string index = SpatialIndexOn(schema, bare, column->front());
        // With no spatial index on the column, the DROP COLUMN goes on to SQLite as usual.
        if (index.empty()) return nullptr;
        Logged(sql, params);
        throw Exception("The index '" + index + "' is dependent on column '" + column->front() +
                        "'. ALTER TABLE DROP COLUMN " + column->front() +
                        " failed because one or more objects access this column.");
    }
    return nullptr;
}

// CREATE SPATIAL INDEX i ON t(c) ... keeps the index in the file (SQLite has no spatial
// index); DROP INDEX i ON t drops it, or a SQLite index of that name.
std::unique_ptr<Cursor> ServerConnection::IndexStatement(std::string_view sql, const ParamList& params) {
    Head h(sql);
    const bool create = h.Is("CREATE");
    // Either CREATE SPATIAL INDEX or DROP INDEX; when CREATE does not match, Head's position is
    // unchanged and DROP is tried from the start.
    if (create ? !(h.Is("SPATIAL") && h.Is("INDEX")) : !(h.Is("DROP") && h.Is("INDEX"))) return nullptr;
    const auto index = h.Name();
    if (!index || index->size() != 1 || !h.Is("ON")) return nullptr;
    const auto tableName = h.Name();
    if (!tableName) return nullptr;
    const auto [schema, table] = SchemaAndTable(*tableName);
    std::optional<std::vector<std::string>> column;
    // A create needs exactly one column name in parentheses; anything after ")" is not read but is
    // kept in the stored definition.
    if (create && (!h.Char('(') || !(column = h.Name()) || column->size() != 1 || !h.Char(')')))
        return nullptr;
    Logged(sql, params);
    {
        const Quiet quiet(*this);
        ExecPlain("CREATE TABLE IF NOT EXISTS qz_spatial_index (schema_name TEXT NOT NULL COLLATE NOCASE, "
                  "table_name TEXT NOT NULL COLLATE NOCASE, index_name TEXT NOT NULL COLLATE NOCASE, "
                  "column_name TEXT NOT NULL COLLATE NOCASE, definition TEXT NOT NULL, "
                  "PRIMARY KEY (schema_name, table_name, index_name))");
    }
    ParamList p;
    p.CreateParam("s").SetAsString(schema);
    p.CreateParam("t").SetAsString(table);
    p.CreateParam("i").SetAsString(index->front());
    if (create) {
        // An empty column name asks only whether the table exists.
        if (!HasColumn(schema, table, {}))
            throw Exception("Cannot find the object \"" + table +
                            "\" because it does not exist or you do not have permissions.");
        if (!HasColumn(schema, table, column->front()))
            throw Exception("Column name '" + column->front() +
                            "' does not exist in the target table or view.");
        if (!ReadAll(*RunInternal("SELECT 1 FROM qz_spatial_index WHERE schema_name = :s AND table_name = :t "
                                  "AND index_name = :i",
                                  p))
                 .empty())
            throw Exception("The operation failed because an index or statistics with name '" +
                            index->front() + "' already exists on table '" + schema + "." + table + "'.");
        p.CreateParam("c").SetAsString(column->front());
        p.CreateParam("d").SetAsString(std::string(sql));
        ReadAll(*RunInternal("INSERT INTO qz_spatial_index VALUES (:s, :t, :i, :c, :d)", p));
    } else {
        ReadAll(*RunInternal(
            "DELETE FROM qz_spatial_index WHERE schema_name = :s AND table_name = :t AND index_name = :i",
            p));
        // When no spatial index of that name existed, a SQLite index schema.index is dropped
        // instead, and a failure there becomes the server's message.
        if (SQLiteConnection::RowsAffected() == 0) {
            try {
                const Quiet quiet(*this);
                // The table name is not part of SQLite's DROP INDEX; only schema and index name
                // it.
                ExecPlain("DROP INDEX " + QuoteIdentifier(schema) + "." + QuoteIdentifier(index->front()));
            } catch (const Exception&) {
                throw Exception("Cannot drop the index '" + schema + "." + table + "." + index->front() +
                                "', because it does not exist or you do not have permission.");
            }
        }
    }
    scriptedRows_ = 0;
    return Answer(ScriptedAnswer{});
}

// DROP TABLE t: the table's spatial indexes go with it.
std::unique_ptr<Cursor> ServerConnection::DropTableStatement(std::string_view sql, const ParamList& params) {
    Head h(sql);
    if (!h.Is("DROP") || !h.Is("TABLE")) return nullptr;
    // IF must be followed by EXISTS, else the statement is not read as a DROP TABLE here.
    if (h.Is("IF") && !h.Is("EXISTS")) return nullptr;
    const auto name = h.Name();
    if (!name) return nullptr;
    // The table is dropped first and its spatial index rows are removed only after that succeeds;
    // a failure propagates with the index rows untouched.
    std::unique_ptr<Cursor> dropped = RunServerSql(sql, params);
    // Steps the DROP through to completion before the bookkeeping.
    while (dropped->Next()) {
    }
    if (HasTable("qz_spatial_index")) {
        const auto [schema, table] = SchemaAndTable(*name);
        ParamList p;
        p.CreateParam("s").SetAsString(schema);
        p.CreateParam("t").SetAsString(table);
        ReadAll(*RunInternal("DELETE FROM qz_spatial_index WHERE schema_name = :s AND table_name = :t", p));
    }
    scriptedRows_ = 0;
    return Answer(ScriptedAnswer{});
}

std::string ServerConnection::SpatialIndexOn(const std::string& schema, const std::string& table,
                                             const std::string& column) {
    if (!HasTable("qz_spatial_index")) return {};
    ParamList p;
    p.CreateParam("s").SetAsString(schema);
    p.CreateParam("t").SetAsString(table);
    p.CreateParam("c").SetAsString(column);
    // Returns the first matching index only; one is enough for DROP COLUMN to be refused.
    const auto rows = ReadAll(*RunInternal("SELECT index_name FROM qz_spatial_index WHERE schema_name = :s "
                                           "AND table_name = :t AND column_name = :c",
                                           p));
    return rows.empty() ? std::string() : TextOf(rows[0][0]);
}

// The table has that column (any column, for an empty name); a schema that is not there has none.
bool ServerConnection::HasColumn(const std::string& schema, const std::string& table,
                                 const std::string& column) {
    ParamList p;
    p.CreateParam("s").SetAsString(schema);
    p.CreateParam("t").SetAsString(table);
    p.CreateParam("c").SetAsString(column);
    try {
        return RunInternal(
                   "SELECT 1 FROM pragma_table_list AS l JOIN pragma_table_info(l.name, l.schema) AS c "
                   "WHERE l.schema = :s COLLATE NOCASE AND l.name = :t COLLATE NOCASE "
                   "AND (:c = '' OR c.name = :c COLLATE NOCASE)",
                   p)
            ->Next();
    } catch (const Exception&) {
        // A query error, such as one for a schema that is not attached, counts as no column.
        return false;
    }
}

// qz_spid() and qz_login(): the scripts' @@SPID and SYSTEM_USER of this connection.
void ServerConnection::RegisterFunctions() {
    // `this` is the user data, so each call reads the connection's current spid_ and loginName_.
    // Both connect paths call this after setting spid_, since a new handle has none of these
    // functions.
    sqlite3_create_function_v2(
        Handle(), "qz_spid", 0, SQLITE_UTF8, this,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            sqlite3_result_int64(ctx, static_cast<ServerConnection*>(sqlite3_user_data(ctx))->spid_);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        Handle(), "qz_login", 0, SQLITE_UTF8, this,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const std::string& login = static_cast<ServerConnection*>(sqlite3_user_data(ctx))->loginName_;
            sqlite3_result_text(ctx, login.c_str(), static_cast<int>(login.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
}

} // namespace qz::server
