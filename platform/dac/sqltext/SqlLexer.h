#pragma once
// The one reader of SQL text. Every place that looks into a statement (its clauses, its
// parameters, a table's name in it, where it ends, a keyword to rewrite) goes through these
// tokens, so a quote, a literal or a comment means the same everywhere, and a name or a
// literal can never be taken for a keyword.
//
// The quoting of every dialect the system speaks is known at once: names in "..." ("" inside),
// [...] (]] inside) and `...` (`` inside); literals '...' ('' inside), also N'...' and X'...';
// comments from "--" to the end of the line and "/*" to "*/". The tokens cover the text
// exactly: joined again they give it back byte for byte. A quoted name, literal or block
// comment that the text ends inside is a token of its own marked as not terminated, never
// silently taken for the rest of the statement by those who build statements from it.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::dac {

enum class SqlTokenKind : std::uint8_t {
    Blank,        // spaces, tabs, line and page breaks
    LineComment,  // "--" up to the line break (the break belongs to the next blank)
    BlockComment, // "/*" up to and including "*/"
    Word,         // a keyword or plain name: a letter, "_", "#" or a byte >= 0x80 first, then also
                  // digits and "$"
    QuotedName,   // "...", [...] or `...`
    String,       // '...', N'...', X'...'
    Number,       // 12, 1.5, 1., 1e-3, 0x1F (always a digit first)
    Parameter,    // :name, :1, ?, ?1, @name, @@name, $name
    Operator,     // everything else, one character, or one of <> <= >= != == || :: := << >>
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::Operator;
    bool terminated = true; // false: a quoted name, literal or block comment the text ends inside
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The token that starts at `at` (at < sql.size()); it never reaches past the text.
SqlToken LexSqlToken(std::string_view sql, std::size_t at);

// The tokens of a text, with the questions callers ask of them.
class SqlTokens {
public:
    explicit SqlTokens(std::string_view sql);

    std::string_view Sql() const { return sql_; }
    std::size_t Count() const { return tokens_.size(); }
    const SqlToken& operator[](std::size_t i) const { return tokens_[i]; }
    std::vector<SqlToken>::const_iterator begin() const { return tokens_.begin(); }
    std::vector<SqlToken>::const_iterator end() const { return tokens_.end(); }

    std::string_view Text(std::size_t i) const;
    // The index of the token that holds byte `at`; Count() for the end of the text.
    std::size_t IndexAt(std::size_t at) const;
    // A word token equal to `word`, ASCII letters compared without regard to case.
    bool IsWord(std::size_t i, std::string_view word) const;
    bool IsOperator(std::size_t i, std::string_view op) const;
    // A blank or a comment: nothing the statement means.
    bool IsSpace(std::size_t i) const;
    // The first token at or after `i` that is no blank or comment; Count() when there is none.
    std::size_t NextSignificant(std::size_t i) const;
    // The last token before `i` that is no blank or comment; npos when there is none.
    std::size_t PrevSignificant(std::size_t i) const;

    // The first quoted name, literal or block comment the text ends inside; nullptr when none.
    const SqlToken* FirstUnterminated() const;
    // Throws (Exception) for an unterminated run, naming what is open, where, and the text.
    void RequireTerminated() const;

private:
    std::string_view sql_;
    std::vector<SqlToken> tokens_;
};

// ASCII letters compared without regard to case.
bool SameSqlWord(std::string_view a, std::string_view b);

// A name as a quoted identifier: in double quotes, inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// The name a quoted name stands for when the text is exactly one, terminated: the delimiters
// taken off, the doubled closing character read once. Any other text comes back as it is.
std::string UnquoteName(std::string_view token);
// The text is exactly one quoted name ("..." or [...], terminated, not empty).
bool IsQuotedName(std::string_view text);
// The value of a string literal when the text is exactly one, terminated ('...', a quote
// inside doubled): the quotes taken off, each doubled quote read once. Nothing for any other
// text (an expression that begins and ends with a literal, a prefixed or unterminated one).
std::optional<std::string> UnquoteLiteral(std::string_view text);

// The text is a statement rather than a name: its first token is the keyword SELECT or WITH.
// A table name is never taken for a statement by what a store holds, only by this.
bool IsSqlStatement(std::string_view text);

// The ":name" parameters of a statement in order of first appearance, each once (compared
// without regard to case). Names may start with a digit (":1").
std::vector<std::string> ScanParamNames(std::string_view sql);

// The statement without what may follow its last token (blanks, comments, ";"), so that it
// can be wrapped as a subquery.
std::string_view StatementBody(std::string_view sql);

// The text without the blanks and comments at its two ends.
std::string_view TrimSql(std::string_view sql);

// The first occurrence at or after byte `from` of the keywords `words`, one after the other
// (blanks and comments between them), as words of their own outside literals, quoted names
// and comments; with `topLevel`, only outside parentheses. The first keyword's first byte,
// and in `end` the byte after the last; npos when there is none.
std::size_t FindSqlKeyword(const SqlTokens& tokens, std::initializer_list<std::string_view> words,
                           bool topLevel, std::size_t from = 0, std::size_t* end = nullptr);

// The number of parentheses open once each token is read: a "(" counts itself, a ")" is back
// at the depth outside it. A ")" without its "(" closes nothing, so a stray one cannot make
// what follows look nested less deeply than the text's start.
std::vector<int> SqlParenDepths(const SqlTokens& tokens);

// The pieces of a text between its `separator` operators outside parentheses, as written
// (blanks kept); quoted names, literals and comments split nothing, and a ")" without its
// "(" closes nothing. A text without a separator is one piece, an empty text one empty piece.
std::vector<std::string_view> SplitSqlTopLevel(std::string_view sql, std::string_view separator = ",");

// How a name is compared with the tokens of a statement.
enum class SqlNameMatch {
    Text,            // the same tokens, letter for letter
    Name,            // the same identifiers: a word, "x", [x] or `x` all name x; letter case kept
    NameIgnoringCase // the same identifiers, ASCII letters compared without regard to case
};

// The byte ranges of `tokens` where `name` (SQL text of a name: one or more parts joined by
// dots) stands, as whole tokens outside literals and comments.
std::vector<std::pair<std::size_t, std::size_t>> FindSqlName(const SqlTokens& tokens, std::string_view name,
                                                             SqlNameMatch match);

// The text with each of the ranges (in order, not overlapping) replaced by `replacement`.
std::string ReplaceSqlRanges(std::string_view sql,
                             const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                             std::string_view replacement);

// One clause of a SELECT: its keyword and the text it governs.
struct SqlClause {
    static constexpr std::size_t npos = std::string_view::npos;
    std::size_t keyword = npos; // first byte of the clause's keyword
    std::size_t begin = npos;   // first byte after the keyword
    std::size_t end = npos;     // where the next clause or the statement ends
    bool Present() const { return keyword != npos; }
    std::string_view Of(std::string_view sql) const {
        return Present() ? sql.substr(begin, end - begin) : "";
    }
};

// The clauses of a SELECT as found at its top level: outside parentheses (so outside
// sub-queries, calls and common table expressions), literals, quoted names and comments.
// With a compound (UNION, INTERSECT, EXCEPT, MINUS), the clauses are those of its first
// SELECT, and the compound with what follows it belongs to no clause.
struct SelectClauses {
    SqlClause select; // the SELECT list
    SqlClause from, where, groupBy, having, orderBy, limit;
    std::size_t compound = SqlClause::npos; // first byte of a top-level set operator
    std::size_t end = 0;                    // end of the statement's body
    // Where what follows the WHERE clause begins (GROUP BY, HAVING, ORDER BY, LIMIT or a
    // compound); `end` when nothing does.
    std::size_t AfterWhere() const;
};

// Throws (Exception) for a text with an unterminated run, parentheses that do not balance,
// or a statement that goes on after a ";". A text without a top-level SELECT has no clause.
SelectClauses FindSelectClauses(std::string_view sql);

} // namespace qz::dac
