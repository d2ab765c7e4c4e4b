/*
 * Parses a row filter into a tree once and then tests rows against it. The Lexer turns the text
 * into tokens. The Parser builds Nodes by recursive descent, with OR over AND over NOT,
 * parentheses and predicates, and puts every column it meets into a list, to which operands refer
 * by index. Matches builds an Evaluator for each call, which first looks up every listed column in
 * the row and then walks the tree with three-valued logic, where only True counts as a match.
 */
#include "platform/dac/filter/FilterExpression.h"

#include "platform/rtl/AnsiStrings.h"

#include "platform/dac/filter/FilterValue.h"
#include "platform/ole/values/Bstr.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace qz::dac {

namespace {

// Three-valued truth: comparisons that cannot be decided give Unknown, which NOT leaves unchanged.
enum class Tri { False, True, Unknown };

Tri Not(Tri t) {
    if (t == Tri::Unknown) return t;
    return t == Tri::True ? Tri::False : Tri::True;
}

Tri FromBool(bool b) {
    return b ? Tri::True : Tri::False;
}

enum class CmpOp { Eq, Ne, Lt, Le, Gt, Ge };

// ---- tokens ---------------------------------------------------------------

enum class Tok { End, Name, QuotedName, String, Number, Op, Sign, LParen, RParen, Comma, Dot };

struct Token {
    Tok kind = Tok::End;
    std::string text; // name, string body (unescaped, UTF-8), number text, operator
    // pos is the byte offset of the token's first character; Fail reports it counted from 1.
    std::size_t pos = 0;
};

// Bytes of 0x80 and above count as letters, so UTF-8 names lex as names; digits may follow a
// name's first character but not start one.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == '#' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A token shown in an error message, shortened so a hostile text is not echoed whole.
std::string Shown(const Token& t) {
    if (t.kind == Tok::End) return "end of text";
    std::string s = t.text;
    // Cuts after 40 bytes; s[cut] is the first byte left out, and the loop moves back while it is
    // a UTF-8 continuation byte (10xxxxxx), so no character is split.
    if (s.size() > 40) {
        std::size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut; // whole UTF-8 characters
        s = s.substr(0, cut) + "...";
    }
    return "'" + s + "'";
}

[[noreturn]] void Fail(const std::string& what, std::size_t pos) {
    // Positions are shown counted from 1: a fault at offset 0 reads "at position 1".
    throw EFilterError("Filter: " + what + " at position " + std::to_string(pos + 1));
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    // Each call skips blanks and returns one token, and End on every call once the text is used
    // up.
    Token Next() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        if (c == '\'') return Quoted(t, Tok::String, '\'');
        if (c == '"') return Quoted(t, Tok::QuotedName, '"');
        if (c == '[') return Quoted(t, Tok::QuotedName, ']');
        // ".5" starts a number, while a '.' not followed by a digit becomes a Dot for qualified
        // names.
        if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) return Number(t);
        if (IsNameStart(static_cast<unsigned char>(c))) {
            std::size_t b = i_;
            while (i_ < s_.size() && IsNameChar(static_cast<unsigned char>(s_[i_]))) ++i_;
            t.kind = Tok::Name;
            t.text = std::string(s_.substr(b, i_ - b));
            return t;
        }
        // i_ moves past the character before the switch, so the two-character operators find their
        // second character at i_.
        ++i_;
        switch (c) {
        case '(':
            t.kind = Tok::LParen;
            t.text = "(";
            return t;
        case ')':
            t.kind = Tok::RParen;
            t.text = ")";
            return t;
        case ',':
            t.kind = Tok::Comma;
            t.text = ",";
            return t;
        case '.':
            t.kind = Tok::Dot;
            t.text = ".";
            return t;
        case '+':
        case '-':
            t.kind = Tok::Sign;
            t.text = std::string(1, c);
            return t;
        case '=':
            t.kind = Tok::Op;
            t.text = "=";
            return t;
        case '<':
            t.kind = Tok::Op;
            t.text = "<";
            // "<>" and "<=" are formed here and "!=" below; a lone '!' falls through to the error.
            if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '=')) t.text += s_[i_++];
            return t;
        case '>':
            t.kind = Tok::Op;
            t.text = ">";
            if (i_ < s_.size() && s_[i_] == '=') t.text += s_[i_++];
            return t;
        case '!':
            if (i_ < s_.size() && s_[i_] == '=') {
                ++i_;
                t.kind = Tok::Op;
                t.text = "!=";
                return t;
            }
            break;
        default: break;
        }
        // Control characters are shown by their code instead of being written into the message.
        std::string shown = (static_cast<unsigned char>(c) < 0x20) ? "character " + std::to_string(int(c))
                                                                   : "'" + std::string(1, c) + "'";
        Fail("unexpected " + shown, t.pos);
    }

private:
    // A string literal or a delimited name; the closing delimiter doubled stands for itself.
    Token Quoted(Token& t, Tok kind, char close) {
        // The text between delimiters is taken as it is, and each doubled delimiter adds one and
        // scanning goes on: 'it''s' gives it's and [a]]b] gives a]b.
        ++i_;
        t.kind = kind;
        for (;;) {
            std::size_t e = s_.find(close, i_);
            if (e == std::string_view::npos)
                Fail(kind == Tok::String ? "unterminated string" : "unterminated name", t.pos);
            t.text.append(s_.substr(i_, e - i_));
            i_ = e + 1;
            if (i_ < s_.size() && s_[i_] == close) {
                t.text += close;
                ++i_;
                continue;
            }
            break;
        }
        // An empty quoted name is refused, while '' is a valid empty string.
        if (kind == Tok::QuotedName && t.text.empty()) Fail("empty name", t.pos);
        return t;
    }

    Token Number(Token& t) {
        std::size_t b = i_;
        while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        }
        // An exponent is taken only when a digit follows, after an optional sign; otherwise the
        // 'e' stays unread and the next check rejects it, so "1e" and "1e+" fail.
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            std::size_t e = i_ + 1;
            if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
            if (e < s_.size() && IsDigit(s_[e])) {
                i_ = e;
                while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
            }
        }
        // A number followed by a name character, such as 12abc, is an error rather than two
        // tokens.
        if (i_ < s_.size() && IsNameStart(static_cast<unsigned char>(s_[i_])))
            Fail("malformed number", t.pos);
        t.kind = Tok::Number;
        t.text = std::string(s_.substr(b, i_ - b));
        return t;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

} // namespace

// ---- the tree -------------------------------------------------------------

struct Operand {
    // A column (by its index in Columns()) or a constant.
    std::optional<std::size_t> column;
    FilterValue constant;
};

struct FilterExpression::Node {
    enum class Kind { Or, And, Not, Compare, Like, In, IsNull } kind;
    std::vector<std::unique_ptr<Node>> children; // Or, And, Not
    CmpOp op = CmpOp::Eq;
    bool negated = false;          // NOT LIKE, NOT IN, IS NOT NULL
    std::vector<Operand> operands; // Compare: 2; Like: value, pattern; In: value, items...; IsNull: 1
    // For a constant pattern, its text is kept here once at parse time and constantPattern is set,
    // so evaluation does not convert it for each row.
    std::u16string pattern;        // Like with a constant pattern, prepared once
    bool constantPattern = false;

    explicit Node(Kind k) : kind(k) {}
};

namespace {

using Node = FilterExpression::Node;

class Parser {
public:
    // The first token is read at once, so tok_ always holds the token being examined.
    Parser(std::string_view text, std::vector<std::string>& columns) : lex_(text), columns_(columns) {
        Advance();
    }

    // Anything left after a whole expression, such as a stray ')', fails.
    std::unique_ptr<Node> ParseAll() {
        auto root = Expr();
        if (tok_.kind != Tok::End) Fail("unexpected " + Shown(tok_), tok_.pos);
        return root;
    }

private:
    void Advance() { tok_ = lex_.Next(); }

    // Keywords match regardless of case and only as plain names, so a quoted "AND" is a column.
    bool IsKeyword(std::string_view kw) const {
        return tok_.kind == Tok::Name && rtl::SameText(tok_.text, kw);
    }

    void Expect(Tok kind, const char* what) {
        if (tok_.kind != kind) Fail(std::string("expected ") + what + ", found " + Shown(tok_), tok_.pos);
        Advance();
    }

    // OR and AND chains are loops, so only parentheses and NOT deepen the recursion.
    std::unique_ptr<Node> Expr() { return Chain(Node::Kind::Or, "OR", &Parser::Term); }
    std::unique_ptr<Node> Term() { return Chain(Node::Kind::And, "AND", &Parser::Factor); }

    // A single operand is returned as it is, without a one-child node; otherwise all operands
    // joined by the keyword are collected into one flat node, so a OR b OR c is one Or node with
    // three children.
    std::unique_ptr<Node> Chain(Node::Kind kind, std::string_view keyword,
                                std::unique_ptr<Node> (Parser::*next)()) {
        auto first = (this->*next)();
        if (!IsKeyword(keyword)) return first;
        auto node = std::make_unique<Node>(kind);
        node->children.push_back(std::move(first));
        while (IsKeyword(keyword)) {
            Advance();
            node->children.push_back((this->*next)());
        }
        return node;
    }

    // Counts the NOTs and parentheses now open and fails past MaxDepth, bounding the recursion;
    // the destructor restores the count on every exit, including a throw.
    struct DepthGuard {
        int& d;
        DepthGuard(int& depth, std::size_t pos) : d(depth) {
            if (++d > FilterExpression::MaxDepth)
                Fail("nesting deeper than " + std::to_string(FilterExpression::MaxDepth), pos);
        }
        ~DepthGuard() { --d; }
    };

    std::unique_ptr<Node> Factor() {
        if (IsKeyword("NOT")) {
            DepthGuard g(depth_, tok_.pos);
            Advance();
            auto node = std::make_unique<Node>(Node::Kind::Not);
            // NOT takes a single factor: in NOT a = 1 AND b = 2 only the first comparison is
            // negated.
            node->children.push_back(Factor());
            return node;
        }
        if (tok_.kind == Tok::LParen) {
            DepthGuard g(depth_, tok_.pos);
            Advance();
            auto inner = Expr();
            Expect(Tok::RParen, "')'");
            return inner;
        }
        return Predicate();
    }

    std::unique_ptr<Node> Predicate() {
        Operand left = ParseOperand();
        if (tok_.kind == Tok::Op) {
            auto node = std::make_unique<Node>(Node::Kind::Compare);
            node->op = ToCmp(tok_.text);
            Advance();
            node->operands.push_back(std::move(left));
            node->operands.push_back(ParseOperand());
            return node;
        }
        if (IsKeyword("IS")) {
            Advance();
            auto node = std::make_unique<Node>(Node::Kind::IsNull);
            if (IsKeyword("NOT")) {
                node->negated = true;
                Advance();
            }
            if (!IsKeyword("NULL")) Fail("expected NULL, found " + Shown(tok_), tok_.pos);
            Advance();
            node->operands.push_back(std::move(left));
            return node;
        }
        bool negated = false;
        // A NOT after an operand must be followed by LIKE or IN, as in a NOT LIKE 'x%'.
        if (IsKeyword("NOT")) {
            negated = true;
            Advance();
            if (!IsKeyword("LIKE") && !IsKeyword("IN"))
                Fail("expected LIKE or IN, found " + Shown(tok_), tok_.pos);
        }
        if (IsKeyword("LIKE")) {
            Advance();
            auto node = std::make_unique<Node>(Node::Kind::Like);
            node->negated = negated;
            node->operands.push_back(std::move(left));
            node->operands.push_back(ParseOperand());
            const Operand& p = node->operands.back();
            // A constant pattern must be text; a column pattern is read for each row during
            // evaluation.
            if (!p.column) {
                if (!p.constant.IsText()) Fail("LIKE needs a text pattern", tok_.pos);
                node->pattern = p.constant.Text();
                node->constantPattern = true;
            }
            return node;
        }
        if (IsKeyword("IN")) {
            Advance();
            auto node = std::make_unique<Node>(Node::Kind::In);
            node->negated = negated;
            node->operands.push_back(std::move(left));
            Expect(Tok::LParen, "'('");
            // IN needs at least one item; the tested value is operand 0 and the items follow it.
            node->operands.push_back(ParseOperand());
            while (tok_.kind == Tok::Comma) {
                Advance();
                node->operands.push_back(ParseOperand());
            }
            Expect(Tok::RParen, "')'");
            return node;
        }
        Fail("expected a comparison, LIKE, IN or IS, found " + Shown(tok_), tok_.pos);
    }

    // The Lexer forms only the six operator texts, so the last case is ">=".
    static CmpOp ToCmp(const std::string& op) {
        if (op == "=") return CmpOp::Eq;
        if (op == "<>" || op == "!=") return CmpOp::Ne;
        if (op == "<") return CmpOp::Lt;
        if (op == "<=") return CmpOp::Le;
        if (op == ">") return CmpOp::Gt;
        return CmpOp::Ge;
    }

    Operand ParseOperand() {
        Operand o;
        switch (tok_.kind) {
        case Tok::String:
            // String bodies are UTF-8 and are converted with Utf8ToUtf16 before being held as text
            // values.
            o.constant = FilterValue::FromText(qz::ole::Utf8ToUtf16(tok_.text));
            Advance();
            return o;
        case Tok::Sign:
        case Tok::Number: {
            bool minus = false;
            // A sign is allowed only directly before a number, so -x with x a column fails.
            if (tok_.kind == Tok::Sign) {
                minus = tok_.text == "-";
                Advance();
                if (tok_.kind != Tok::Number) Fail("expected a number, found " + Shown(tok_), tok_.pos);
            }
            o.constant = ParseNumber(minus);
            Advance();
            return o;
        }
        case Tok::Name:
            if (IsKeyword("TRUE") || IsKeyword("FALSE")) {
                // TRUE and FALSE become the integers -1 and 0.
                o.constant = FilterValue::FromInt(IsKeyword("TRUE") ? -1 : 0);
                Advance();
                return o;
            }
            // Reserved words cannot be bare column names; quoted they are read as columns.
            if (IsReserved()) Fail("expected a column or value, found " + Shown(tok_), tok_.pos);
            [[fallthrough]];
        // Names and quoted names, with any dotted parts, resolve to a slot in the column list.
        case Tok::QuotedName: o.column = Column(QualifiedName()); return o;
        default: Fail("expected a column or value, found " + Shown(tok_), tok_.pos);
        }
    }

    bool IsReserved() const {
        for (const char* kw : {"AND", "OR", "NOT", "LIKE", "IN", "IS", "NULL"})
            if (IsKeyword(kw)) return true;
        return false;
    }

    FilterValue ParseNumber(bool minus) {
        const std::string& s = tok_.text;
        // Integer text is read as unsigned so the one negative value beyond INT64_MAX fits:
        // -9223372036854775808 gives u = 2^63, allowed only with a minus, and 0 - u wraps to
        // INT64_MIN; a larger integer falls through to a double.
        if (s.find_first_of(".eE") == std::string::npos) {
            uint64_t u = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u);
            if (ec == std::errc() && p == s.data() + s.size() && u <= uint64_t(INT64_MAX) + (minus ? 1 : 0))
                return FilterValue::FromInt(minus ? int64_t(0 - u) : int64_t(u));
        }
        double d = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        // A value a double cannot hold, such as 1e999, fails.
        if (ec != std::errc() || p != s.data() + s.size()) Fail("number out of range", tok_.pos);
        return FilterValue::FromDouble(minus ? -d : d);
    }

    // Dotted parts are joined with '.', and quoted parts add their unquoted text.
    std::string QualifiedName() {
        std::string name = tok_.text;
        Advance();
        while (tok_.kind == Tok::Dot) {
            Advance();
            if (tok_.kind != Tok::Name && tok_.kind != Tok::QuotedName)
                Fail("expected a name after '.', found " + Shown(tok_), tok_.pos);
            name += '.';
            name += tok_.text;
            Advance();
        }
        return name;
    }

    // The lookup ignores case, and each distinct name gets one slot, so a column used twice is
    // looked up once per row.
    std::size_t Column(std::string name) {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (rtl::SameText(columns_[i], name)) return i;
        columns_.push_back(std::move(name));
        return columns_.size() - 1;
    }

    Lexer lex_;
    Token tok_;
    std::vector<std::string>& columns_;
    int depth_ = 0;
};

// ---- evaluation -----------------------------------------------------------

class Evaluator {
public:
    Evaluator(const FilterRow& row, const FilterOptions& options, const std::vector<std::string>& columns)
        : row_(row), options_(options), columns_(columns) {}

    // Or returns True at its first True child, otherwise Unknown if any child was Unknown, else
    // False; And is the mirror image with False. Later children are skipped once the result is
    // settled.
    Tri Eval(const Node& n) {
        switch (n.kind) {
        case Node::Kind::Or: {
            Tri r = Tri::False;
            for (const auto& c : n.children) {
                Tri t = Eval(*c);
                if (t == Tri::True) return t;
                if (t == Tri::Unknown) r = t;
            }
            return r;
        }
        case Node::Kind::And: {
            Tri r = Tri::True;
            for (const auto& c : n.children) {
                Tri t = Eval(*c);
                if (t == Tri::False) return t;
                if (t == Tri::Unknown) r = t;
            }
            return r;
        }
        case Node::Kind::Not: return Not(Eval(*n.children[0]));
        case Node::Kind::IsNull: {
            bool isNull = Value(n.operands[0]).IsNull();
            // IS NULL and IS NOT NULL always give True or False, never Unknown.
            return FromBool(isNull != n.negated);
        }
        case Node::Kind::Compare: return Compare(n.op, Value(n.operands[0]), Value(n.operands[1]));
        case Node::Kind::Like: return Like(n);
        case Node::Kind::In: return In(n);
        }
        return Tri::Unknown;
    }

    // Every column is looked up before anything is evaluated, so an unknown column
    // fails on every row rather than only where the data happens to reach it.
    void Resolve() {
        values_.reserve(columns_.size());
        for (const std::string& name : columns_) {
            // A null pointer from the row means the column does not exist in it.
            const VARIANT* v = row_(name);
            if (!v) throw EFilterError("Filter: unknown column '" + name + "'");
            values_.push_back(v);
        }
    }

private:
    FilterValue Value(const Operand& o) {
        if (!o.column) return o.constant.Share();
        return FilterValue::FromVariant(*values_[*o.column]);
    }

    Tri Compare(CmpOp op, const FilterValue& a, const FilterValue& b) {
        // A comparison FilterValue cannot decide yields Unknown.
        std::optional<int> c = FilterValue::Compare(a, b, options_.caseInsensitive);
        if (!c) return Tri::Unknown;
        switch (op) {
        case CmpOp::Eq: return FromBool(*c == 0);
        case CmpOp::Ne: return FromBool(*c != 0);
        case CmpOp::Lt: return FromBool(*c < 0);
        case CmpOp::Le: return FromBool(*c <= 0);
        case CmpOp::Gt: return FromBool(*c > 0);
        case CmpOp::Ge: return FromBool(*c >= 0);
        }
        return Tri::Unknown;
    }

    Tri Like(const Node& n) {
        FilterValue v = Value(n.operands[0]);
        // A null value, or one that cannot be read as text, makes LIKE Unknown, and so does NOT
        // LIKE.
        if (v.IsNull()) return Tri::Unknown;
        std::optional<std::u16string> text = v.AsText();
        if (!text) return Tri::Unknown;
        bool hit;
        if (n.constantPattern) {
            hit = FilterValue::Like(*text, n.pattern, options_.caseInsensitive);
        } else {
            FilterValue p = Value(n.operands[1]);
            std::optional<std::u16string> pattern = p.IsNull() ? std::nullopt : p.AsText();
            if (!pattern) return Tri::Unknown;
            hit = FilterValue::Like(*text, *pattern, options_.caseInsensitive);
        }
        // negated flips only a definite result; Unknown cases have returned already.
        return FromBool(hit != n.negated);
    }

    Tri In(const Node& n) {
        FilterValue v = Value(n.operands[0]);
        Tri r = Tri::False;
        // The loop stops at the first True; an Unknown is kept unless a later item matches, so
        // when no item is equal but one compares as Unknown the result is Unknown, and NOT IN then
        // stays Unknown instead of becoming True.
        for (std::size_t i = 1; i < n.operands.size() && r != Tri::True; ++i) {
            Tri t = Compare(CmpOp::Eq, v, Value(n.operands[i]));
            if (t == Tri::True || (t == Tri::Unknown && r == Tri::False)) r = t;
        }
        return n.negated ? Not(r) : r;
    }

    const FilterRow& row_;
    const FilterOptions& options_;
    const std::vector<std::string>& columns_;
    std::vector<const VARIANT*> values_;
};

} // namespace

// Defined here, where Node is complete, because root_ owns a Node through a unique_ptr.
FilterExpression::FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;
FilterExpression::~FilterExpression() = default;

FilterExpression FilterExpression::Parse(std::string_view text) {
    // The length is checked before anything is copied or lexed.
    if (text.size() > MaxTextLength)
        throw EFilterError("Filter: text longer than " + std::to_string(MaxTextLength) + " characters");
    FilterExpression e;
    e.text_ = std::string(text);
    // The parser reads e.text_ and fills e.columns_ in place; the lexer's view of the text is used
    // only during this call.
    Parser parser(e.text_, e.columns_);
    e.root_ = parser.ParseAll();
    return e;
}

bool FilterExpression::Matches(const FilterRow& row, const FilterOptions& options) const {
    Evaluator ev(row, options, columns_);
    ev.Resolve();
    // Only True matches; False and Unknown both reject the row.
    return ev.Eval(*root_) == Tri::True;
}

const std::vector<std::string>& FilterExpression::Columns() const {
    return columns_;
}
const std::string& FilterExpression::Text() const {
    return text_;
}

} // namespace qz::dac
