/*
 * Splits SQL text into tokens one at a time with LexSqlToken, each starting at the byte where the
 * one before ended, so the tokens cover the text with no gap, and every token is at least one byte
 * long, so the scan always ends. SqlTokens keeps only a view of the text next to its token vector,
 * so the text must outlive it. Each free function lexes its own input into a fresh SqlTokens and
 * answers one question from its tokens. The unquoting functions lex again to make sure the text is
 * exactly one terminated token. FindSelectClauses walks the top-level tokens with a depth counter
 * and opens and closes clauses as their keywords appear.
 */
#include "platform/dac/sqltext/SqlLexer.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstring>

namespace qz::dac {

namespace {

// The "none" result shared with std::string_view, returned by PrevSignificant and FindSqlKeyword.
constexpr std::size_t npos = std::string_view::npos;

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Every byte of a multi-byte UTF-8 character is at least 0x80, so such a character lexes as part
// of a word.
bool IsHigh(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}
bool IsWordStart(char c) {
    return IsLetter(c) || c == '_' || c == '#' || IsHigh(c);
}
bool IsWordPart(char c) {
    return IsWordStart(c) || IsDigit(c) || c == '$';
}
// ASCII only: bytes of 0x80 and above pass unchanged, so SameSqlWord compares them exactly.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The end of a quoted run whose opening character is at `at` and whose closing character,
// doubled, stands for itself; the end of the text when it is never closed.
std::size_t QuotedEnd(std::string_view s, std::size_t at, char close, bool& terminated) {
    // Example for the text 'it''s' from 0: the first hit is at 3, and byte 4 is another quote, so
    // the search resumes at 5; the next hit is at 6, the last byte, so the run ends at 7,
    // terminated.
    std::size_t i = at + 1;
    while (true) {
        const std::size_t hit = s.find(close, i);
        if (hit == npos) {
            terminated = false;
            return s.size();
        }
        // A closing character followed by another is an escaped one and is skipped. In 'abc'' the
        // pair at 4 and 5 is skipped and nothing follows, so the run is unterminated.
        if (hit + 1 < s.size() && s[hit + 1] == close) {
            i = hit + 2;
            continue;
        }
        terminated = true;
        return hit + 1;
    }
}

// The first index at or after i whose byte is not part of the run; i itself when that byte already
// is not.
std::size_t RunOf(std::string_view s, std::size_t i, bool (*part)(char)) {
    while (i < s.size() && part(s[i])) ++i;
    return i;
}

// A hex form needs a hex digit after "0x"; otherwise "0x" gives the number "0" and the word "x".
// In "1.e5" the digits end at 1, the dot takes no digits, and the exponent runs to 4. In "1e"
// there is no exponent digit, so the number ends at 1 and "e" lexes as a word.
std::size_t NumberEnd(std::string_view s, std::size_t at) {
    const std::size_t n = s.size();
    if (s[at] == '0' && at + 2 < n && (s[at + 1] == 'x' || s[at + 1] == 'X') && IsHexDigit(s[at + 2]))
        return RunOf(s, at + 2, IsHexDigit);
    std::size_t i = RunOf(s, at, IsDigit);
    if (i < n && s[i] == '.') i = RunOf(s, i + 1, IsDigit);
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < n && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < n && IsDigit(s[e])) i = RunOf(s, e, IsDigit);
    }
    return i;
}

const char* const kTwoCharOperators[] = {"<>", "<=", ">=", "!=", "==", "||", "::", ":=", "<<", ">>"};

// Only quoted names, literals and block comments are ever marked unterminated, so the default
// stands for a block comment.
const char* RunName(const SqlToken& t) {
    switch (t.kind) {
    case SqlTokenKind::QuotedName: return "quoted name";
    case SqlTokenKind::String: return "string literal";
    default: return "comment";
    }
}

[[noreturn]] void Refuse(std::string_view sql, const std::string& why) {
    throw Exception(why + " in statement: " + std::string(sql));
}

// A quoted name the text ends inside is not treated as a name.
bool IsName(const SqlTokens& t, std::size_t i) {
    const SqlToken& k = t[i];
    return k.kind == SqlTokenKind::Word || (k.kind == SqlTokenKind::QuotedName && k.terminated);
}

// The identifier a word or quoted name stands for.
std::string Identifier(std::string_view text, SqlTokenKind kind) {
    return kind == SqlTokenKind::QuotedName ? UnquoteName(text) : std::string(text);
}

bool SameToken(const SqlTokens& a, std::size_t i, const SqlTokens& b, std::size_t j, SqlNameMatch match) {
    const SqlToken& x = a[i];
    const SqlToken& y = b[j];
    // A literal, a comment or a run the text ends inside names nothing.
    if (x.kind == SqlTokenKind::String || a.IsSpace(i) || !x.terminated || !y.terminated) return false;
    // With Text matching, or when either side is not a name, kind and bytes must both agree, so
    // "x" and x differ.
    if (match != SqlNameMatch::Text && IsName(a, i) && IsName(b, j)) {
        const std::string p = Identifier(a.Text(i), x.kind);
        const std::string q = Identifier(b.Text(j), y.kind);
        return match == SqlNameMatch::Name ? p == q : SameSqlWord(p, q);
    }
    return x.kind == y.kind && a.Text(i) == b.Text(j);
}

} // namespace

SqlToken LexSqlToken(std::string_view s, std::size_t at) {
    const std::size_t n = s.size();
    const char c = s[at];
    const char next = at + 1 < n ? s[at + 1] : '\0';
    SqlToken t;
    t.begin = at;
    const auto token = [&](SqlTokenKind kind, std::size_t end) {
        t.kind = kind;
        t.end = end;
        return t;
    };
    if (IsBlankChar(c)) return token(SqlTokenKind::Blank, RunOf(s, at, IsBlankChar));
    if (c == '-' && next == '-') {
        const std::size_t eol = s.find('\n', at);
        return token(SqlTokenKind::LineComment, eol == npos ? n : eol);
    }
    if (c == '/' && next == '*') {
        const std::size_t close = at + 2 < n ? s.find("*/", at + 2) : npos;
        t.terminated = close != npos;
        return token(SqlTokenKind::BlockComment, close == npos ? n : close + 2);
    }
    if (c == '\'') return token(SqlTokenKind::String, QuotedEnd(s, at, '\'', t.terminated));
    // The token begins at the prefix letter, and the quoted run is measured from the quote after
    // it.
    if ((c == 'N' || c == 'n' || c == 'X' || c == 'x') && next == '\'')
        return token(SqlTokenKind::String, QuotedEnd(s, at + 1, '\'', t.terminated));
    if (c == '"' || c == '`') return token(SqlTokenKind::QuotedName, QuotedEnd(s, at, c, t.terminated));
    if (c == '[') return token(SqlTokenKind::QuotedName, QuotedEnd(s, at, ']', t.terminated));
    if (IsWordStart(c)) return token(SqlTokenKind::Word, RunOf(s, at, IsWordPart));
    if (IsDigit(c)) return token(SqlTokenKind::Number, NumberEnd(s, at));
    // Digits are word parts, so ":1" is a parameter; "::" and ":=" fall through to the operator
    // table.
    if (c == ':' && next != ':' && next != '=' && (IsWordPart(next))) {
        return token(SqlTokenKind::Parameter, RunOf(s, at + 1, IsWordPart));
    }
    // A bare "?" is a parameter one byte long; any digits directly after it belong to it.
    if (c == '?') return token(SqlTokenKind::Parameter, RunOf(s, at + 1, IsDigit));
    // An "@", "@@" or "$" that is not followed by a word part falls through and lexes as a
    // one-character operator.
    if (c == '@' || c == '$') {
        std::size_t i = at + 1;
        if (c == '@' && i < n && s[i] == '@') ++i;
        if (i < n && IsWordPart(s[i])) return token(SqlTokenKind::Parameter, RunOf(s, i, IsWordPart));
    }
    for (const char* op : kTwoCharOperators)
        if (c == op[0] && next == op[1]) return token(SqlTokenKind::Operator, at + 2);
    return token(SqlTokenKind::Operator, at + 1);
}

SqlTokens::SqlTokens(std::string_view sql) : sql_(sql) {
    // A guess at the token count that only sizes the first allocation.
    tokens_.reserve(sql.size() / 3 + 1);
    for (std::size_t at = 0; at < sql.size();) {
        tokens_.push_back(LexSqlToken(sql, at));
        at = tokens_.back().end;
    }
}

std::string_view SqlTokens::Text(std::size_t i) const {
    return sql_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
}

// upper_bound finds the first token that begins after `at`; the one before it holds `at`. Because
// the tokens start at 0 and leave no gap, that token always exists. Example: with tokens beginning
// at 0, 6 and 7, at=6 gives index 2 and so token 1. An empty text has no tokens and gives 0.
std::size_t SqlTokens::IndexAt(std::size_t at) const {
    const auto after = std::upper_bound(tokens_.begin(), tokens_.end(), at,
                                        [](std::size_t b, const SqlToken& k) { return b < k.begin; });
    return at >= sql_.size() ? tokens_.size() : static_cast<std::size_t>(after - tokens_.begin()) - 1;
}

bool SqlTokens::IsWord(std::size_t i, std::string_view word) const {
    return i < tokens_.size() && tokens_[i].kind == SqlTokenKind::Word && SameSqlWord(Text(i), word);
}

bool SqlTokens::IsOperator(std::size_t i, std::string_view op) const {
    return i < tokens_.size() && tokens_[i].kind == SqlTokenKind::Operator && Text(i) == op;
}

bool SqlTokens::IsSpace(std::size_t i) const {
    const SqlTokenKind k = tokens_[i].kind;
    return k == SqlTokenKind::Blank || k == SqlTokenKind::LineComment || k == SqlTokenKind::BlockComment;
}

std::size_t SqlTokens::NextSignificant(std::size_t i) const {
    while (i < tokens_.size() && IsSpace(i)) ++i;
    return std::min(i, tokens_.size());
}

// npos here is larger than any index, so IsWord and IsOperator given it answer false without
// reading a token.
std::size_t SqlTokens::PrevSignificant(std::size_t i) const {
    while (i > 0) {
        --i;
        if (!IsSpace(i)) return i;
    }
    return npos;
}

const SqlToken* SqlTokens::FirstUnterminated() const {
    // Only a run that reaches the end of the text can be open.
    return !tokens_.empty() && !tokens_.back().terminated ? &tokens_.back() : nullptr;
}

void SqlTokens::RequireTerminated() const {
    if (const SqlToken* open = FirstUnterminated())
        Refuse(sql_,
               std::string("Unterminated ") + RunName(*open) + " at offset " + std::to_string(open->begin));
}

// Lengths are compared first; only the letters a–z and A–Z fold, so "Ä" and "ä" in UTF-8 differ.
bool SameSqlWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Example: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string r;
    r.reserve(name.size() + 2);
    r += '"';
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// Only a plain '...' is accepted; N'...' fails the first check. The text is lexed again so that
// "'a' || 'b'" is rejected: its first token ends at 3, not at the end. For 'it''s' the loop adds
// the quote at 4, skips the one at 5, and gives it's.
std::optional<std::string> UnquoteLiteral(std::string_view text) {
    if (text.empty() || text.front() != '\'') return std::nullopt;
    const SqlToken whole = LexSqlToken(text, 0);
    if (!whole.terminated || whole.end != text.size()) return std::nullopt;
    std::string out;
    out.reserve(text.size() - 2);
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\'') ++i; // the doubled quote is read once
    }
    return out;
}

// "[" opens and "]" closes, while the other delimiters close with themselves. Example: [a]]b]
// lexes as one terminated token of 6 bytes; the loop adds "a", adds the "]" at 2 and skips the one
// at 3, then adds "b", giving a]b.
std::string UnquoteName(std::string_view token) {
    if (token.size() < 2) return std::string(token);
    const char open = token.front();
    const char close = open == '[' ? ']' : open;
    if ((open != '"' && open != '[' && open != '`') || token.back() != close) return std::string(token);
    const SqlToken whole = LexSqlToken(token, 0);
    if (!whole.terminated || whole.end != token.size()) return std::string(token);
    std::string out;
    out.reserve(token.size() - 2);
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        out += token[i];
        if (token[i] == close) ++i; // the doubled closing character is read once
    }
    return out;
}

// At least three bytes, so "" and [] are refused as empty. Backquoted names are not accepted here,
// though UnquoteName reads them.
bool IsQuotedName(std::string_view text) {
    if (text.size() < 3 || (text.front() != '"' && text.front() != '[')) return false;
    const SqlToken t = LexSqlToken(text, 0);
    return t.kind == SqlTokenKind::QuotedName && t.terminated && t.end == text.size();
}

bool IsSqlStatement(std::string_view text) {
    const SqlTokens t(text);
    const std::size_t first = t.NextSignificant(0);
    return t.IsWord(first, "SELECT") || t.IsWord(first, "WITH");
}

// Only ":" parameters count; "?", "@" and "$" ones are skipped. The spelling of a name's first
// appearance is the one kept.
std::vector<std::string> ScanParamNames(std::string_view sql) {
    std::vector<std::string> names;
    const SqlTokens t(sql);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (t[i].kind != SqlTokenKind::Parameter || sql[t[i].begin] != ':') continue;
        const std::string_view name = t.Text(i).substr(1);
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameSqlWord(n, name); }))
            names.emplace_back(name);
    }
    return names;
}

// Walks back from the last token to the last one that is neither blank, comment nor ";". Example:
// "SELECT 1; -- x" gives "SELECT 1". A text of only such tokens gives an empty view.
std::string_view StatementBody(std::string_view sql) {
    const SqlTokens t(sql);
    for (std::size_t i = t.Count(); i-- > 0;)
        if (!t.IsSpace(i) && !t.IsOperator(i, ";")) return sql.substr(0, t[i].end);
    return sql.substr(0, 0);
}

std::string_view TrimSql(std::string_view sql) {
    const SqlTokens t(sql);
    const std::size_t first = t.NextSignificant(0);
    // When a significant token exists, PrevSignificant from the end finds one too, so `last` is
    // never npos below.
    if (first == t.Count()) return sql.substr(0, 0);
    const std::size_t last = t.PrevSignificant(t.Count());
    return sql.substr(t[first].begin, t[last].end - t[first].begin);
}

// Example for f(a): f is at depth 0, ( at 1, a at 1 and ) at 0.
std::vector<int> SqlParenDepths(const SqlTokens& t) {
    std::vector<int> depths(t.Count());
    int depth = 0;
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (t.IsOperator(i, "(")) ++depth;
        if (t.IsOperator(i, ")") && depth > 0) --depth;
        depths[i] = depth;
    }
    return depths;
}

std::size_t FindSqlKeyword(const SqlTokens& t, std::initializer_list<std::string_view> words, bool topLevel,
                           std::size_t from, std::size_t* end) {
    if (words.size() == 0) return npos;
    const std::vector<int> depth = SqlParenDepths(t);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (t[i].begin < from || (topLevel && depth[i] > 0) || !t.IsWord(i, *words.begin())) continue;
        std::size_t last = i;
        bool all = true;
        for (auto w = words.begin() + 1; w != words.end() && all; ++w) {
            last = t.NextSignificant(last + 1);
            all = t.IsWord(last, *w);
        }
        if (!all) continue;
        if (end) *end = t[last].end;
        return t[i].begin;
    }
    return npos;
}

// The separator is compared with a whole operator token, so it has to lex as one token ("," or
// "||", not "a,"). Example: "f(a,b),c" gives "f(a,b)" and "c".
std::vector<std::string_view> SplitSqlTopLevel(std::string_view sql, std::string_view separator) {
    const SqlTokens t(sql);
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    const std::vector<int> depth = SqlParenDepths(t);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (depth[i] > 0 || !t.IsOperator(i, separator)) continue;
        pieces.push_back(sql.substr(begin, t[i].begin - begin));
        begin = t[i].end;
    }
    pieces.push_back(sql.substr(begin));
    return pieces;
}

// The name is lexed on its own, and its blanks are dropped. The statement's tokens must still
// follow one another with nothing between them, so the name "a.b" does not match the statement
// text "a . b".
std::vector<std::pair<std::size_t, std::size_t>> FindSqlName(const SqlTokens& t, std::string_view name,
                                                             SqlNameMatch match) {
    const SqlTokens all(name);
    std::vector<std::size_t> parts;
    for (std::size_t j = 0; j < all.Count(); ++j)
        if (!all.IsSpace(j)) parts.push_back(j);
    std::vector<std::pair<std::size_t, std::size_t>> found;
    if (parts.empty()) return found;
    // The loop bound keeps i + k inside the statement's tokens. After a match the scan jumps past
    // it, so the ranges found rise and never overlap, as ReplaceSqlRanges needs.
    for (std::size_t i = 0; i + parts.size() <= t.Count();) {
        std::size_t k = 0;
        while (k < parts.size() && SameToken(t, i + k, all, parts[k], match)) ++k;
        if (k < parts.size()) {
            ++i;
            continue;
        }
        found.emplace_back(t[i].begin, t[i + k - 1].end);
        i += k;
    }
    return found;
}

// Copies the text between ranges and puts the replacement in place of each. Example: "a x b" with
// the range (2,3) and "y" gives "a y b".
std::string ReplaceSqlRanges(std::string_view sql,
                             const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                             std::string_view replacement) {
    std::string out;
    out.reserve(sql.size());
    std::size_t copied = 0;
    for (const auto& [begin, end] : ranges) {
        out.append(sql.substr(copied, begin - copied));
        out.append(replacement);
        copied = end;
    }
    out.append(sql.substr(copied));
    return out;
}

// A clause ends where the next one's keyword begins, so the end of the last clause up to and
// including WHERE is where what follows it starts.
std::size_t SelectClauses::AfterWhere() const {
    if (where.Present()) return where.end;
    if (from.Present()) return from.end;
    return select.Present() ? select.end : end;
}

// The text is checked for unterminated runs first. `end` excludes a trailing ";" and comments, and
// only tokens before it are scanned, so "SELECT 1;" passes while "SELECT 1; SELECT 2" is refused.
SelectClauses FindSelectClauses(std::string_view sql) {
    const SqlTokens t(sql);
    t.RequireTerminated();
    SelectClauses c;
    c.end = StatementBody(sql).size();
    SqlClause* open = nullptr;
    // A new clause closes the open one at its own keyword, and its text begins after the keyword.
    const auto start = [&](SqlClause& clause, std::size_t keyword, std::size_t after) {
        if (open) open->end = keyword;
        clause.keyword = keyword;
        clause.begin = after;
        open = &clause;
    };
    int depth = 0;
    for (std::size_t i = 0; i < t.Count() && t[i].begin < c.end; ++i) {
        if (t.IsOperator(i, "(")) {
            ++depth;
            continue;
        }
        if (t.IsOperator(i, ")")) {
            if (depth == 0) Refuse(sql, "Unbalanced \")\" at offset " + std::to_string(t[i].begin));
            --depth;
            continue;
        }
        if (depth > 0) continue;
        if (t.IsOperator(i, ";"))
            Refuse(sql, "Another statement follows the \";\" at offset " + std::to_string(t[i].begin));
        // After a compound no clause starts, but the scan goes on, so parentheses and ";" are
        // still checked to the end.
        if (t[i].kind != SqlTokenKind::Word || c.compound != SqlClause::npos) continue;
        const std::size_t at = t[i].begin;
        // Top-level words before the first SELECT start nothing.
        if (!c.select.Present()) {
            if (t.IsWord(i, "SELECT")) start(c.select, at, t[i].end);
            continue;
        }
        // GROUP and ORDER start a clause only when BY follows. The clause text begins after BY,
        // and i moves onto BY so that BY is not read again.
        const auto by = [&](SqlClause& clause) {
            const std::size_t b = t.NextSignificant(i + 1);
            if (clause.Present() || !t.IsWord(b, "BY")) return;
            start(clause, at, t[b].end);
            i = b;
        };
        if (t.IsWord(i, "FROM")) {
            // "IS DISTINCT FROM" compares; it starts no clause.
            const std::size_t before = t.PrevSignificant(i);
            // Only the first top-level FROM before any WHERE starts the FROM clause.
            if (!c.from.Present() && !c.where.Present() && !t.IsWord(before, "DISTINCT"))
                start(c.from, at, t[i].end);
        } else if (t.IsWord(i, "WHERE")) {
            if (!c.where.Present()) start(c.where, at, t[i].end);
        } else if (t.IsWord(i, "GROUP")) {
            by(c.groupBy);
        } else if (t.IsWord(i, "HAVING")) {
            if (!c.having.Present()) start(c.having, at, t[i].end);
        } else if (t.IsWord(i, "ORDER")) {
            by(c.orderBy);
        } else if (t.IsWord(i, "LIMIT")) {
            if (!c.limit.Present()) start(c.limit, at, t[i].end);
        } else if (t.IsWord(i, "UNION") || t.IsWord(i, "INTERSECT") || t.IsWord(i, "EXCEPT") ||
                   t.IsWord(i, "MINUS")) {
            // The compound closes the open clause and leaves none open, so the compound and
            // everything after it belong to no clause.
            if (open) open->end = at;
            open = nullptr;
            c.compound = at;
        }
    }
    if (depth > 0) Refuse(sql, "Unbalanced \"(\"");
    // The last open clause runs to the end of the body.
    if (open) open->end = c.end;
    return c;
}

} // namespace qz::dac
