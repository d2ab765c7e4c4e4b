/*
 * Maps Jet column types to and from the declared types of a SQLite file. TranslateJetDdl rewrites
 * the type names in CREATE TABLE and ALTER TABLE ... ADD statements; TypeFromDeclared reads a
 * declared type back as an ADO FieldInfo. Both use the kNames table through Lookup, and both use
 * ReadType on tokens from the shared SQL lexer. Rewrites are collected as byte-range Edits on the
 * original text and spliced in by Apply. Everything outside a replaced type (spacing, comments,
 * quoting) therefore stays as written.
 */
#include "platform/ado/JetTypes.h"

#include "platform/ado/AdoError.h"
#include "platform/dac/sqltext/SqlLexer.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace qz::ado {

namespace {

// ASCII-only upper-casing: bytes outside a-z, UTF-8 sequences included, pass through unchanged,
// which matches the upper-case names in kNames.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

// ---- the type table -------------------------------------------------------

enum class Canon {
    // Each value is one canonical declared type: CanonicalText writes it and TypeFromDeclared
    // reads it back.
    Counter,
    Integer,
    SmallInt,
    Byte,
    Double,
    Single,
    Currency,
    DateTime,
    Bit,
    VarChar,
    Char,
    LongText,
    LongBinary,
    VarBinary,
    Guid,
    Decimal,
    BigInt
};

struct TypeName {
    const char* name;
    Canon canon;
};

// Jet's names and their synonyms, and the declared types this file writes.
constexpr TypeName kNames[] = {
    {"COUNTER", Canon::Counter},
    {"AUTOINCREMENT", Canon::Counter},
    {"IDENTITY", Canon::Counter},
    {"LONG", Canon::Integer},
    {"INT", Canon::Integer},
    {"INTEGER", Canon::Integer},
    {"INTEGER4", Canon::Integer},
    {"MEDIUMINT", Canon::Integer},
    {"SHORT", Canon::SmallInt},
    {"SMALLINT", Canon::SmallInt},
    {"INTEGER2", Canon::SmallInt},
    {"INT2", Canon::SmallInt},
    {"BYTE", Canon::Byte},
    {"TINYINT", Canon::Byte},
    {"INTEGER1", Canon::Byte},
    {"BIGINT", Canon::BigInt},
    {"INT8", Canon::BigInt},
    {"DOUBLE", Canon::Double},
    {"DOUBLE PRECISION", Canon::Double},
    {"FLOAT", Canon::Double},
    {"FLOAT8", Canon::Double},
    {"NUMBER", Canon::Double},
    {"IEEEDOUBLE", Canon::Double},
    {"SINGLE", Canon::Single},
    {"FLOAT4", Canon::Single},
    {"IEEESINGLE", Canon::Single},
    {"REAL", Canon::Single},
    {"CURRENCY", Canon::Currency},
    {"MONEY", Canon::Currency},
    {"DATETIME", Canon::DateTime},
    {"DATE", Canon::DateTime},
    {"TIME", Canon::DateTime},
    {"TIMESTAMP", Canon::DateTime},
    {"BIT", Canon::Bit},
    {"YESNO", Canon::Bit},
    {"LOGICAL", Canon::Bit},
    {"LOGICAL1", Canon::Bit},
    {"BOOLEAN", Canon::Bit},
    {"BOOL", Canon::Bit},
    {"TEXT", Canon::VarChar},
    {"VARCHAR", Canon::VarChar},
    {"NVARCHAR", Canon::VarChar},
    {"ALPHANUMERIC", Canon::VarChar},
    {"STRING", Canon::VarChar},
    {"CHARACTER VARYING", Canon::VarChar},
    {"CHAR", Canon::Char},
    {"NCHAR", Canon::Char},
    {"CHARACTER", Canon::Char},
    {"MEMO", Canon::LongText},
    {"LONGTEXT", Canon::LongText},
    {"LONGCHAR", Canon::LongText},
    {"NOTE", Canon::LongText},
    {"NTEXT", Canon::LongText},
    {"CLOB", Canon::LongText},
    {"LONGBINARY", Canon::LongBinary},
    {"OLEOBJECT", Canon::LongBinary},
    {"GENERAL", Canon::LongBinary},
    {"IMAGE", Canon::LongBinary},
    {"BLOB", Canon::LongBinary},
    {"BINARY", Canon::VarBinary},
    {"VARBINARY", Canon::VarBinary},
    {"GUID", Canon::Guid},
    {"UNIQUEIDENTIFIER", Canon::Guid},
    {"DECIMAL", Canon::Decimal},
    {"NUMERIC", Canon::Decimal},
    {"DEC", Canon::Decimal},
};

// Linear, exact match against an upper-cased name; two-word names such as "DOUBLE PRECISION" must
// already be joined by a single space.
std::optional<Canon> Lookup(std::string_view upperName) {
    for (const TypeName& t : kNames)
        if (upperName == t.name) return t.canon;
    return std::nullopt;
}

// ---- the statement's tokens -----------------------------------------------

enum class TK { Word, Quoted, String, Number, Punct };

struct Tok {
    TK kind;
    std::size_t begin, end; // byte range in the statement
    std::string text;       // a word upper-cased, a quoted name without its quotes, or the punctuation
    int depth;              // the parentheses open once it is read
};

// The statement's tokens as the one SQL lexer reads them, blanks and comments left out.
std::vector<Tok> Tokenize(std::string_view s) {
    // The lexer's depths are indexed by its own token numbers, blanks included, so they are read
    // before blanks and comments are dropped.
    const dac::SqlTokens t(s);
    const std::vector<int> depth = dac::SqlParenDepths(t);
    std::vector<Tok> out;
    out.reserve(t.Count());
    for (std::size_t i = 0; i < t.Count(); ++i) {
        const dac::SqlToken& k = t[i];
        const std::string_view text = t.Text(i);
        switch (k.kind) {
        case dac::SqlTokenKind::Blank:
        case dac::SqlTokenKind::LineComment:
        case dac::SqlTokenKind::BlockComment: continue;
        case dac::SqlTokenKind::Word:
            out.push_back({TK::Word, k.begin, k.end, Upper(text), depth[i]});
            continue;
        case dac::SqlTokenKind::QuotedName:
            out.push_back({TK::Quoted, k.begin, k.end, dac::UnquoteName(text), depth[i]});
            continue;
        case dac::SqlTokenKind::String:
            // A literal the lexer cannot unquote keeps its raw text.
            out.push_back({TK::String, k.begin, k.end, dac::UnquoteLiteral(text).value_or(std::string(text)),
                           depth[i]});
            continue;
        case dac::SqlTokenKind::Number:
            out.push_back({TK::Number, k.begin, k.end, std::string(text), depth[i]});
            continue;
        case dac::SqlTokenKind::Parameter:
        case dac::SqlTokenKind::Operator:
            out.push_back({TK::Punct, k.begin, k.end, std::string(text), depth[i]});
            continue;
        }
    }
    return out;
}

bool IsWord(const std::vector<Tok>& t, std::size_t i, std::string_view w) {
    return i < t.size() && t[i].kind == TK::Word && t[i].text == w;
}
bool IsPunct(const std::vector<Tok>& t, std::size_t i, char p) {
    return i < t.size() && t[i].kind == TK::Punct && t[i].text.size() == 1 && t[i].text[0] == p;
}

// A column's type in a statement: its name (one or two words), its arguments, where it stands.
struct TypeSpec {
    std::string name;
    std::vector<int> args;
    std::size_t first, last; // token range [first, last)
};

// i is the type's first word. A second word joins the name only when the pair is a known name:
// "DOUBLE PRECISION" becomes one type, while in "VARCHAR NOT NULL" the type stays VARCHAR. Only
// numbers count as arguments, so DECIMAL(10, 2) gives {10, 2}.
std::optional<TypeSpec> ReadType(const std::vector<Tok>& t, std::size_t i, std::size_t end) {
    if (i >= end || t[i].kind != TK::Word) return std::nullopt;
    TypeSpec spec{t[i].text, {}, i, i + 1};
    if (i + 1 < end && t[i + 1].kind == TK::Word && Lookup(t[i].text + " " + t[i + 1].text)) {
        spec.name += " " + t[i + 1].text;
        spec.last = i + 2;
    }
    if (IsPunct(t, spec.last, '(')) {
        std::size_t k = spec.last + 1;
        while (k < end && !IsPunct(t, k, ')')) {
            if (t[k].kind == TK::Number) {
                int n = 0; // a size beyond int stays 0: the type's default
                std::from_chars(t[k].text.data(), t[k].text.data() + t[k].text.size(), n);
                spec.args.push_back(n);
            }
            ++k;
        }
        // With no ')' before end, last stays just after the name, so an edit leaves the arguments
        // untouched.
        if (k < end) spec.last = k + 1;
    }
    return spec;
}

// A missing or zero argument takes the fallback: VARCHAR(0) and VARCHAR both read as 255.
int Arg(const TypeSpec& s, std::size_t i, int fallback) {
    return i < s.args.size() && s.args[i] > 0 ? s.args[i] : fallback;
}

// TEXT(50) becomes VARCHAR(50), plain DECIMAL becomes DECIMAL(18,0), and a DECIMAL scale is
// written as given, without a fallback.
std::string CanonicalText(Canon c, const TypeSpec& s) {
    switch (c) {
    case Canon::Counter: return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case Canon::Integer: return "INTEGER";
    case Canon::SmallInt: return "SMALLINT";
    case Canon::Byte: return "BYTE";
    case Canon::BigInt: return "BIGINT";
    case Canon::Double: return "DOUBLE";
    case Canon::Single: return "SINGLE";
    case Canon::Currency: return "CURRENCY";
    case Canon::DateTime: return "DATETIME";
    case Canon::Bit: return "BIT";
    case Canon::VarChar: return "VARCHAR(" + std::to_string(Arg(s, 0, 255)) + ")";
    case Canon::Char: return "CHAR(" + std::to_string(Arg(s, 0, 255)) + ")";
    case Canon::LongText: return "LONGTEXT";
    case Canon::LongBinary: return "LONGBINARY";
    case Canon::VarBinary: return "VARBINARY(" + std::to_string(Arg(s, 0, 510)) + ")";
    case Canon::Guid: return "GUID";
    case Canon::Decimal:
        return "DECIMAL(" + std::to_string(Arg(s, 0, 18)) + "," +
               std::to_string(s.args.size() > 1 ? s.args[1] : 0) + ")";
    }
    // Reached only for a value outside the enum.
    return s.name;
}

struct Edit {
    std::size_t begin, end;
    std::string text;
};

std::string Apply(std::string_view sql, std::vector<Edit> edits) {
    // Edits are sorted by start and must not overlap; each one replaces the bytes [begin, end) of
    // sql, and the text between edits is copied unchanged.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t at = 0;
    for (const Edit& e : edits) {
        out.append(sql.substr(at, e.begin - at));
        out += e.text;
        at = e.end;
    }
    out.append(sql.substr(at));
    return out;
}

bool IsTableConstraint(const Tok& t) {
    // These words open a table constraint rather than a column definition, so such an item has no
    // type to rewrite.
    return t.kind == TK::Word && (t.text == "CONSTRAINT" || t.text == "PRIMARY" || t.text == "UNIQUE" ||
                                  t.text == "FOREIGN" || t.text == "CHECK");
}

// Rewrites one column definition [i, end); returns true when it was an auto-number.
bool RewriteColumn(const std::vector<Tok>& t, std::size_t i, std::size_t end, std::vector<Edit>& edits) {
    // t[i] is the column's name, so its type starts at i + 1; a column whose type name is unknown
    // is left as written.
    auto spec = ReadType(t, i + 1, end);
    if (!spec) return false;
    auto canon = Lookup(spec->name);
    if (!canon) return false;
    edits.push_back({t[spec->first].begin, t[spec->last - 1].end, CanonicalText(*canon, *spec)});
    if (*canon != Canon::Counter) return false;
    // The column's own PRIMARY KEY is already part of the replacement.
    for (std::size_t k = spec->last; k + 1 < end; ++k)
        if (IsWord(t, k, "PRIMARY") && IsWord(t, k + 1, "KEY"))
            edits.push_back({t[k].begin, t[k + 1].end, ""});
    return true;
}

bool HasColumnKey(const std::vector<Tok>& t, std::size_t i, std::size_t end) {
    for (std::size_t k = i; k + 1 < end; ++k)
        if (IsWord(t, k, "PRIMARY") && IsWord(t, k + 1, "KEY")) return true;
    return false;
}

[[noreturn]] void CounterNotKey() {
    RaiseAdo(errc::FeatureNotAvailable,
             "An auto-number (COUNTER) column must be the table's only key column");
}

bool IsName(const std::vector<Tok>& t, std::size_t i) {
    return i < t.size() && (t[i].kind == TK::Word || t[i].kind == TK::Quoted);
}

std::string TranslateCreate(std::string_view sql, const std::vector<Tok>& t) {
    // CREATE TABLE [IF NOT EXISTS] name[.name] ( column list ): anything else (such as
    // CREATE TABLE ... AS SELECT) has no column types to rewrite.
    std::size_t open = 2;
    if (IsWord(t, 2, "IF") && IsWord(t, 3, "NOT") && IsWord(t, 4, "EXISTS")) open = 5;
    if (!IsName(t, open)) return std::string(sql);
    ++open;
    if (IsPunct(t, open, '.')) {
        if (!IsName(t, open + 1)) return std::string(sql);
        open += 2;
    }
    if (!IsPunct(t, open, '(')) return std::string(sql);
    // Split the column list at commas outside parentheses.
    std::vector<std::pair<std::size_t, std::size_t>> items;
    // A token's depth counts the '(' just read, so top-level commas share the opening
    // parenthesis's depth and the closing ')' has a lower one. In "(a DECIMAL(10,2), b TEXT)", the
    // comma inside DECIMAL is at depth 2 and is skipped, while the one after it, at depth 1,
    // splits the list.
    const int inside = t[open].depth;
    std::size_t start = open + 1, close = t.size();
    for (std::size_t k = open + 1; k < t.size(); ++k) {
        if (IsPunct(t, k, ')') && t[k].depth < inside) {
            close = k;
            break;
        }
        if (IsPunct(t, k, ',') && t[k].depth == inside) {
            items.emplace_back(start, k);
            start = k + 1;
        }
    }
    items.emplace_back(start, close);

    std::vector<Edit> edits;
    std::optional<std::string> counter; // the auto-number column's name
    int keyedColumns = 0;
    std::vector<std::size_t> tableKeys; // items that are PRIMARY KEY (...) constraints
    for (std::size_t n = 0; n < items.size(); ++n) {
        auto [b, e] = items[n];
        // An empty item, such as one after a trailing comma, is skipped.
        if (b >= e) continue;
        if (IsTableConstraint(t[b])) {
            for (std::size_t k = b; k + 1 < e; ++k)
                if (IsWord(t, k, "PRIMARY") && IsWord(t, k + 1, "KEY")) tableKeys.push_back(n);
            continue;
        }
        // Read before the rewrite so that column keys are counted only for columns that are not
        // auto-numbers.
        const bool keyed = HasColumnKey(t, b, e);
        if (RewriteColumn(t, b, e, edits)) {
            // A second auto-number column would need a second INTEGER PRIMARY KEY.
            if (counter) CounterNotKey();
            // A quoted name keeps its letter case and a bare word is already upper-cased; the
            // comparison below upper-cases both.
            counter = t[b].text;
        } else if (keyed) {
            ++keyedColumns;
        }
    }
    // With no auto-number, only the type rewrites apply and keys are not checked.
    if (!counter) return Apply(sql, std::move(edits));
    // Any other column declared PRIMARY KEY would make a second key column next to the
    // auto-number.
    if (keyedColumns > 0) CounterNotKey();
    for (std::size_t n : tableKeys) {
        // PRIMARY KEY (counter) repeats what the column already says: drop it with its comma.
        auto [b, e] = items[n];
        std::vector<std::string> names;
        std::size_t k = b;
        while (k < e && !IsPunct(t, k, '(')) ++k;
        // The names are read from the constraint's first parenthesis, so a CONSTRAINT name before
        // it is not counted.
        for (++k; k < e && !IsPunct(t, k, ')'); ++k)
            if (t[k].kind == TK::Word || t[k].kind == TK::Quoted) names.push_back(Upper(t[k].text));
        if (names.size() != 1 || names[0] != Upper(*counter)) CounterNotKey();
        // In "(ID COUNTER, Name TEXT, PRIMARY KEY (ID))" the edit starts at the comma before
        // PRIMARY, so ", PRIMARY KEY (ID)" disappears.
        const std::size_t from = IsPunct(t, b - 1, ',') ? t[b - 1].begin : t[b].begin;
        edits.push_back({from, t[e - 1].end, ""});
    }
    return Apply(sql, std::move(edits));
}

} // namespace

std::string TranslateJetDdl(std::string_view sql) {
    const auto t = Tokenize(sql);
    // Fixed positions: CREATE and TABLE must be the first two tokens; other statements come back
    // unchanged.
    if (IsWord(t, 0, "CREATE") && IsWord(t, 1, "TABLE")) return TranslateCreate(sql, t);
    if (IsWord(t, 0, "ALTER") && IsWord(t, 1, "TABLE")) {
        std::size_t k = 2;
        while (k < t.size() && !IsWord(t, k, "ADD")) ++k;
        if (k >= t.size()) return std::string(sql);
        ++k;
        if (IsWord(t, k, "COLUMN")) ++k;
        if (k >= t.size() || IsTableConstraint(t[k])) return std::string(sql);
        std::vector<Edit> edits;
        // The edit is recorded before the check, but raising discards it with the statement.
        if (RewriteColumn(t, k, t.size(), edits))
            RaiseAdo(errc::FeatureNotAvailable,
                     "An auto-number (COUNTER) column cannot be added to an existing table");
        return Apply(sql, std::move(edits));
    }
    return std::string(sql);
}

// Only the first type in the declared text is read; its arguments supply size, precision and
// scale.
FieldInfo TypeFromDeclared(std::string_view declared) {
    const auto t = Tokenize(declared);
    auto spec = ReadType(t, 0, t.size());
    std::optional<Canon> canon;
    if (spec) canon = Lookup(spec->name);
    // For example, "UNSIGNED BIG INT" matches no name here and, by containing INT, becomes
    // adInteger; a name matching none of the substrings becomes adDouble.
    if (!canon) {
        // SQLite's affinity rules for names of other origins.
        const std::string u = Upper(declared);
        if (u.find("INT") != std::string::npos) return DescribeType(adInteger);
        if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos ||
            u.find("TEXT") != std::string::npos)
            return DescribeType(adLongVarWChar);
        if (u.empty() || u.find("BLOB") != std::string::npos) return DescribeType(adLongVarBinary);
        return DescribeType(adDouble);
    }
    switch (*canon) {
    case Canon::Counter:
    case Canon::Integer: return DescribeType(adInteger);
    case Canon::SmallInt: return DescribeType(adSmallInt);
    case Canon::Byte: return DescribeType(adUnsignedTinyInt);
    case Canon::BigInt: return DescribeType(adBigInt);
    case Canon::Double: return DescribeType(adDouble);
    // A declared REAL comes from SQLite itself (our own statements write SINGLE): 8 bytes.
    case Canon::Single: return DescribeType(spec->name == "REAL" ? adDouble : adSingle);
    case Canon::Currency: return DescribeType(adCurrency);
    case Canon::DateTime: return DescribeType(adDate);
    case Canon::Bit: return DescribeType(adBoolean);
    case Canon::VarChar:
        // TEXT without a size is SQLite's unbounded text, a memo to ADO.
        if (spec->args.empty() && spec->name == "TEXT") return DescribeType(adLongVarWChar);
        return DescribeType(adVarWChar, Arg(*spec, 0, 255));
    case Canon::Char: return DescribeType(adWChar, Arg(*spec, 0, 255));
    case Canon::LongText: return DescribeType(adLongVarWChar);
    case Canon::LongBinary: return DescribeType(adLongVarBinary);
    case Canon::VarBinary: return DescribeType(adVarBinary, Arg(*spec, 0, 510));
    case Canon::Guid: return DescribeType(adGUID);
    case Canon::Decimal:
        // DECIMAL(10,2) gives adNumeric with precision 10 and scale 2; a missing precision is 18
        // and a missing scale is 0.
        return DescribeType(adNumeric, 0, Arg(*spec, 0, 18), spec->args.size() > 1 ? spec->args[1] : 0);
    }
    // Reached only for a value outside the enum.
    return DescribeType(adVarWChar);
}

DataTypeEnum TypeFromStorage(int storageClass, bool fitsInt32) {
    switch (storageClass) {
    case SQLITE_INTEGER: return fitsInt32 ? adInteger : adBigInt;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    // SQLITE_TEXT and SQLITE_NULL both land here, so a column of Nulls reads as adVarWChar.
    default: return adVarWChar;
    }
}

} // namespace qz::ado
