/*
 * Rewrites the server-dialect statement text into forms SQLite can run, and supplies the SQLite
 * functions that answer the rewritten calls. ServerDialectText walks the lexer's tokens: a dotted
 * chain ending in NEXTVAL becomes a qz_nextval call, and CONVERT's bare type word becomes a string
 * literal. RegisterServerDialectFunctions must be called on the handle before such text runs.
 * SQLite's errors then quote the rewritten text, so NameClientStatement wraps the cursor to make
 * messages show the statement as the client wrote it. StoreSequence keeps sequences as rows of a
 * qz_sequence table in the main file.
 */
#include "platform/server/ServerDialect.h"

#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/Exception.h"
#include "platform/server/DialectChars.h"
#include "platform/server/DialectFunctions.h"

#include <sqlite3.h>

namespace qz::server {

using dac::ColumnInfo;
using dac::RowSink;
using dac::SqlTokenKind;
using dac::SqlTokens;
using dac::UnquoteName;

namespace {

using dialect::Same;
using dialect::TextArg;

// CONVERT's style 104 and the one TO_DATE pattern the temporal edits send.
constexpr std::string_view kGermanDate = "dd.MM.yyyy";

// Doubles each single quote inside, so O'Brien becomes 'O''Brien'.
std::string SqlString(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}

// argv[0] is text because ServerDialectText quoted the type word. Any type other than Date, or any
// style other than 104, sets an SQLite error naming both, so the statement fails rather than guess
// a conversion.
void Convert(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string type(TextArg(argv[0]));
    const int style = sqlite3_value_int(argv[2]);
    if (!Same(type, "Date") || style != 104) {
        const std::string msg =
            "CONVERT(" + type + ", ..., " + std::to_string(style) + ") is not known to the server stand-in";
        sqlite3_result_error(ctx, msg.c_str(), -1);
        return;
    }
    dialect::DateResult(ctx, argv[1], kGermanDate, "",
                        "Conversion failed when converting date and/or time from character string.");
}

void ToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    dialect::ToDate(ctx, argv, {kGermanDate}, "");
}

void NextVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    dialect::NextVal(ctx, TextArg(argv[0]));
}

// Named runs f. On an Exception whose message ends with " in statement: " plus the native text, it
// swaps that text for the written one and throws a new Exception. For example, "... in statement:
// SELECT qz_nextval('S')" becomes "... in statement: SELECT S.NEXTVAL". Other messages are
// rethrown unchanged.
class ClientNamedCursor : public Cursor {
    template <class F> decltype(auto) Named(F&& f) {
        try {
            return f();
        } catch (const Exception& e) {
            std::string message = e.what();
            const std::string tail = " in statement: " + native_;
            if (!message.ends_with(tail)) throw;
            // The offset is right because the message is known to end with native_.
            message.replace(message.size() - native_.size(), native_.size(), written_);
            throw Exception(message);
        }
    }

public:
    ClientNamedCursor(std::unique_ptr<Cursor> inner, std::string_view native, std::string_view written)
        : inner_(std::move(inner)), native_(native), written_(written) {}
    const std::vector<ColumnInfo>& Columns() override {
        // The explicit reference return type, with Named's decltype(auto), hands back the inner
        // cursor's own vector rather than a copy.
        return Named([&]() -> const std::vector<ColumnInfo>& { return inner_->Columns(); });
    }
    bool Next() override {
        return Named([&] { return inner_->Next(); });
    }
    void ReadRow(RowSink& sink) override {
        Named([&] { inner_->ReadRow(sink); });
    }

private:
    std::unique_ptr<Cursor> inner_;
    std::string native_, written_;
};

} // namespace

std::unique_ptr<Cursor> NameClientStatement(std::unique_ptr<Cursor> cursor, std::string_view native,
                                            std::string_view written) {
    return std::make_unique<ClientNamedCursor>(std::move(cursor), native, written);
}

// isPart accepts a word or a terminated quoted name. Every other token, such as literals,
// operators, white space and comments, is copied through as its text.
std::string ServerDialectText(std::string_view sql) {
    const SqlTokens t(sql);
    const auto isPart = [&](std::size_t i) {
        return i < t.Count() && (t[i].kind == SqlTokenKind::Word ||
                                 (t[i].kind == SqlTokenKind::QuotedName && t[i].terminated));
    };
    std::string r;
    r.reserve(sql.size() + 16);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (!isPart(i)) {
            r.append(t.Text(i));
            continue;
        }
        // A dotted chain of names, plain or quoted.
        std::size_t last = i;
        while (t.IsOperator(last + 1, ".") && isPart(last + 2)) last += 2;
        // Each part before NEXTVAL is unquoted and joined with dots, so OV_System."Seq".NEXTVAL
        // becomes qz_nextval('OV_System.Seq'). A lone NEXTVAL has last == i and is left as it is.
        if (last > i && t.IsWord(last, "NEXTVAL")) {
            // The sequence by its name: the quoted parts as they are inside their quotes.
            std::string name;
            for (std::size_t k = i; k < last; k += 2)
                name += (name.empty() ? "" : ".") + UnquoteName(t.Text(k));
            r += "qz_nextval(" + SqlString(name) + ")";
            i = last;
            continue;
        }
        // Only a CONVERT that is not part of a chain, and that is followed by "(", a word and ",",
        // is rewritten. CONVERT(Date, x, 104) becomes CONVERT('Date', x, 104). Setting i to the
        // comma drops the original tokens up to it; anything else falls through unchanged.
        if (last == i && t.IsWord(i, "CONVERT")) {
            const std::size_t open = t.NextSignificant(i + 1);
            const std::size_t type = t.NextSignificant(open + 1);
            const std::size_t comma = t.NextSignificant(type + 1);
            if (t.IsOperator(open, "(") && type < t.Count() && t[type].kind == SqlTokenKind::Word &&
                t.IsOperator(comma, ",")) {
                r += "CONVERT(" + SqlString(t.Text(type)) + ",";
                i = comma;
                continue;
            }
        }
        // The chain's span is copied from the source text itself, dots included.
        r.append(sql.substr(t[i].begin, t[last].end - t[i].begin));
        i = last;
    }
    return r;
}

void RegisterServerDialectFunctions(sqlite3* db) {
    // qz_nextval is not marked deterministic, since successive calls are to answer successive
    // numbers. SQLITE_DIRECTONLY lets it run only from top-level statements, not from views,
    // triggers or schema.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function(db, "CONVERT", 3, det, nullptr, Convert, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "TO_DATE", 2, det, nullptr, ToDate, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "qz_nextval", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, NextVal,
                                nullptr, nullptr) != SQLITE_OK)
        throw Exception(std::string("Cannot register the server functions: ") + sqlite3_errmsg(db));
}

// The table lives in main, the database file, whatever schemas are attached. Names are compared
// with NOCASE, and INSERT OR REPLACE means storing a name again resets that sequence.
void StoreSequence(SQLiteConnection& connection, const std::string& name, int64_t start, int64_t increment) {
    sqlite3* db = connection.Handle();
    if (!db) throw Exception("The connection is closed");
    char* err = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS main.qz_sequence (name TEXT PRIMARY KEY COLLATE NOCASE, "
                     "value INTEGER NOT NULL, increment INTEGER NOT NULL)",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw Exception("Cannot create the sequence table: " + msg);
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "INSERT OR REPLACE INTO main.qz_sequence (name, value, increment) VALUES (?1, ?2, ?3)", -1,
            &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw Exception(std::string("Cannot store the sequence: ") + sqlite3_errmsg(db));
    }
    sqlite3_bind_text(st, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    // The value is stored one step before start: start 100 with increment 5 stores 95, so the
    // first NEXTVAL answers 100, as the header promises.
    sqlite3_bind_int64(st, 2, start - increment);
    sqlite3_bind_int64(st, 3, increment);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw Exception(std::string("Cannot store the sequence: ") + sqlite3_errmsg(db));
}

} // namespace qz::server
