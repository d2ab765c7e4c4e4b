#include "platform/dac/sqlite/SQLiteTriggers.h"

#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/dac/sqltext/SqlText.h"

#include <cmath>

namespace qz::dac {

namespace {

// The significant tokens of a text (no blanks, no comments), by index into the tokens.
class Significant {
public:
    explicit Significant(std::string_view sql) : tokens_(sql), depths_(SqlParenDepths(tokens_)) {
        for (std::size_t i = 0; i < tokens_.Count(); ++i)
            if (!tokens_.IsSpace(i)) at_.push_back(i);
    }
    bool Sound() const { return tokens_.FirstUnterminated() == nullptr; }
    std::size_t Count() const { return at_.size(); }
    bool IsWord(std::size_t k, std::string_view word) const {
        return k < at_.size() && tokens_.IsWord(at_[k], word);
    }
    bool IsOperator(std::size_t k, std::string_view op) const {
        return k < at_.size() && tokens_.IsOperator(at_[k], op);
    }
    // Outside every parenthesis.
    bool TopLevel(std::size_t k) const { return k < at_.size() && depths_[at_[k]] == 0; }
    // A name: a word, a quoted name, or a string literal, which SQLite also takes for one.
    bool IsName(std::size_t k) const {
        if (k >= at_.size()) return false;
        const SqlTokenKind kind = tokens_[at_[k]].kind;
        return kind == SqlTokenKind::Word || kind == SqlTokenKind::QuotedName || kind == SqlTokenKind::String;
    }
    std::string Name(std::size_t k) const {
        const std::string_view text = tokens_.Text(at_[k]);
        if (tokens_[at_[k]].kind != SqlTokenKind::String) return UnquoteName(text);
        return UnquoteLiteral(text).value_or(std::string(text));
    }

private:
    SqlTokens tokens_;
    std::vector<int> depths_;
    std::vector<std::size_t> at_;
};

// A name at k, possibly schema-qualified; k moves past it. False when there is none.
bool ReadName(const Significant& s, std::size_t& k, std::string& schema, std::string& name) {
    if (!s.IsName(k)) return false;
    name = s.Name(k++);
    schema.clear();
    if (s.IsOperator(k, ".")) {
        if (!s.IsName(k + 1)) return false;
        schema = name;
        name = s.Name(k + 1);
        k += 2;
    }
    return true;
}

bool IsMain(const std::string& schema) {
    return schema.empty() || SameText(schema, "main");
}

bool IsSqlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A text SQLite reads as a number where a column's affinity asks for one: blanks around, a
// sign, digits with a point and an exponent. Hexadecimal and words such as "inf" stay text.
bool LooksNumeric(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && IsSqlSpace(t[b])) ++b;
    while (e > b && IsSqlSpace(t[e - 1])) --e;
    std::size_t i = b;
    if (i < e && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false;
    while (i < e && IsDigit(t[i])) ++i, digits = true;
    if (i < e && t[i] == '.') {
        ++i;
        while (i < e && IsDigit(t[i])) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < e && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < e && (t[i] == '+' || t[i] == '-')) ++i;
        bool exponent = false;
        while (i < e && IsDigit(t[i])) ++i, exponent = true;
        if (!exponent) return false;
    }
    return i == e;
}

bool Contains(const std::string& upper, const char* part) {
    return upper.find(part) != std::string::npos;
}

} // namespace

TriggerText ReadTrigger(std::string_view createTrigger) {
    TriggerText out;
    const Significant s(createTrigger);
    if (!s.Sound()) return out;
    std::size_t k = 0;
    if (!s.IsWord(k++, "CREATE")) return out;
    if (s.IsWord(k, "TEMP") || s.IsWord(k, "TEMPORARY")) ++k;
    if (!s.IsWord(k++, "TRIGGER")) return out;
    if (s.IsWord(k, "IF")) {
        if (!s.IsWord(k + 1, "NOT") || !s.IsWord(k + 2, "EXISTS")) return out;
        k += 3;
    }
    std::string schema, name;
    if (!ReadName(s, k, schema, name)) return out;
    if (s.IsWord(k, "BEFORE") || s.IsWord(k, "AFTER")) {
        ++k;
    } else if (s.IsWord(k, "INSTEAD")) {
        if (!s.IsWord(k + 1, "OF")) return out;
        k += 2;
    }
    if (s.IsWord(k, "INSERT"))
        out.event = WriteKind::Insert;
    else if (s.IsWord(k, "UPDATE"))
        out.event = WriteKind::Update;
    else if (s.IsWord(k, "DELETE"))
        out.event = WriteKind::Delete;
    else
        return out;
    ++k;
    // UPDATE OF a, b, ... ON table
    while (k < s.Count() && !s.IsWord(k, "ON")) ++k;
    ++k;
    if (!ReadName(s, k, schema, out.table)) return out;
    // The body begins at the first BEGIN outside the WHEN clause's parentheses.
    while (k < s.Count() && !(s.TopLevel(k) && s.IsWord(k, "BEGIN"))) ++k;
    if (k >= s.Count()) return out;
    bool replacing = false; // the statement is a REPLACE or INSERT OR REPLACE
    std::string inserted;   // the table of the statement's INTO, for an upsert's DO UPDATE
    for (++k; k < s.Count(); ++k) {
        if (s.IsOperator(k, ";")) {
            replacing = false;
            inserted.clear();
            continue;
        }
        if (s.IsWord(k, "REPLACE") && !s.IsOperator(k + 1, "(")) replacing = true;
        if (s.IsWord(k, "RAISE") && s.IsOperator(k + 1, "(") && s.IsWord(k + 2, "IGNORE"))
            out.mayIgnoreRow = true;
        std::size_t at = k + 1;
        WriteKind kind = WriteKind::Insert;
        if (s.IsWord(k, "INTO")) {
            kind = WriteKind::Insert;
        } else if (s.IsWord(k, "UPDATE") && s.IsWord(k - 1, "DO")) {
            // ON CONFLICT ... DO UPDATE: the statement's own table is updated.
            if (!inserted.empty()) out.writes.push_back({inserted, WriteKind::Update});
            continue;
        } else if (s.IsWord(k, "UPDATE")) {
            kind = WriteKind::Update;
            if (s.IsWord(at, "OR")) at += 2;
        } else if (s.IsWord(k, "DELETE") && s.IsWord(at, "FROM")) {
            kind = WriteKind::Delete;
            ++at;
        } else {
            continue;
        }
        std::string target;
        if (!ReadName(s, at, schema, target)) return out;
        if (!IsMain(schema)) out.writesOtherSchema = true;
        out.writes.push_back({target, kind});
        if (kind == WriteKind::Insert) {
            inserted = target;
            // A replaced row is deleted first.
            if (replacing) out.writes.push_back({target, WriteKind::Delete});
        }
        k = at - 1;
    }
    out.understood = true;
    return out;
}

TableText ReadTable(std::string_view createTable) {
    TableText out;
    const Significant s(createTable);
    if (!s.Sound() || !s.IsWord(0, "CREATE")) return out;
    std::size_t k = 1;
    if (s.IsWord(k, "TEMP") || s.IsWord(k, "TEMPORARY")) ++k;
    if (s.IsWord(k, "VIRTUAL")) {
        out.virtualTable = true;
        ++k;
    }
    if (!s.IsWord(k, "TABLE")) return out;
    for (; k < s.Count(); ++k) {
        if (s.IsWord(k, "CONFLICT") && (s.IsWord(k + 1, "REPLACE") || s.IsWord(k + 1, "IGNORE")))
            out.conflictRewrites = true;
        if (s.TopLevel(k) && s.IsWord(k, "WITHOUT") && s.IsWord(k + 1, "ROWID")) out.withoutRowid = true;
        if (s.TopLevel(k) && s.IsWord(k, "STRICT")) out.strict = true;
    }
    out.understood = true;
    return out;
}

char ColumnAffinity(std::string_view declared, bool strict) {
    const std::string upper = UpperAscii(declared);
    if (strict && TrimSql(upper) == "ANY") return 'B';
    if (Contains(upper, "INT")) return 'I';
    if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT")) return 'T';
    if (Contains(upper, "BLOB") || TrimSql(upper).empty()) return 'B';
    if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB")) return 'R';
    return 'N';
}

bool KeptByAffinity(char affinity, const DbValue& value) {
    switch (value.type()) {
    case DbValue::Type::Null:
    case DbValue::Type::Bytes: return true;
    case DbValue::Type::Int: return affinity != 'T' && affinity != 'R';
    case DbValue::Type::Float: {
        const double d = value.FloatValue();
        if (std::isnan(d) || affinity == 'T') return false;
        if (affinity == 'I' || affinity == 'N')
            // A real with an integer's value is stored as that integer.
            return !(std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18);
        // A real column keeps an integral value as an integer in the file: -0 comes back as 0.
        return !(affinity == 'R' && d == 0 && std::signbit(d));
    }
    case DbValue::Type::Text: return affinity == 'T' || affinity == 'B' || !LooksNumeric(value.TextValue());
    case DbValue::Type::Object: return false;
    }
    return false;
}

} // namespace qz::dac
