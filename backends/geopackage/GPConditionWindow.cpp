/*
 * Splits the condition into its top-level AND conjuncts, using the lexer's tokens and their
 * parenthesis depths, and hands each conjunct's non-space tokens to a Conjunct reader. Conjunct
 * walks those tokens with one cursor, FK, that each matcher advances only on a match, and accepts
 * exactly "relation(side, side) = 1" where one side is the column and the other a hex blob
 * constant. The first conjunct that fits gives the constant's box through GPPlainValueBox. Any
 * token that fits no step yields nothing, and the condition is then decided row by row.
 */
#include "backends/geopackage/GPConditionWindow.h"

#include "platform/dac/sqltext/SqlLexer.h"

#include <vector>

namespace qz {

namespace {

// Relations that answer 1 only for values that share a point, or whose boxes meet.
constexpr std::string_view kBoxRelations[] = {"ST_Intersects", "MbrIntersects", "ST_Within",  "ST_Contains",
                                              "ST_Crosses",    "ST_Overlaps",   "ST_Touches", "ST_Equals"};

// The significant tokens of one conjunct, read from its first.
class Conjunct {
public:
    // At holds indexes into Tokens of the conjunct's non-space tokens, in order; Tokens is held by
    // reference and must outlive the reader.
    Conjunct(const dac::SqlTokens& Tokens, std::vector<std::size_t> At)
        : FTokens(Tokens), FAt(std::move(At)) {}

    // The window of "relation(a, b) = 1" with one side the column and the other a constant.
    std::optional<GPBox> Window(std::string_view Column) {
        // Reading starts at the conjunct's first token.
        FK = 0;
        if (!Relation() || !Op("(")) return std::nullopt;
        const Side a = ReadSide(Column);
        if (!Op(",")) return std::nullopt;
        const Side b = ReadSide(Column);
        // The whole conjunct must be used up, so "ST_Intersects(geom, x'…') = 1 + 0" gives
        // nothing: One takes the "1", and "+ 0" is left over.
        if (!Op(")") || !(Op("=") || Op("==")) || !One() || FK != FAt.size()) return std::nullopt;
        // Two column sides, or two constant sides, give no window.
        if (a.column && b.box) return b.box;
        if (b.column && a.box) return a.box;
        return std::nullopt;
    }

private:
    struct Side {
        bool column = false;
        std::optional<GPBox> box;
    };

    bool More() const { return FK < FAt.size(); }
    // Valid only while More() holds, which every caller checks first.
    std::size_t Token() const { return FAt[FK]; }

    bool Op(std::string_view Operator) {
        if (!More() || !FTokens.IsOperator(Token(), Operator)) return false;
        ++FK;
        return true;
    }

    bool Word(std::string_view Name) {
        if (!More() || !FTokens.IsWord(Token(), Name)) return false;
        ++FK;
        return true;
    }

    bool Relation() {
        for (const std::string_view name : kBoxRelations)
            if (Word(name)) return true;
        return false;
    }

    bool One() {
        // Only the number token "1" itself counts; "1.0" or "01" do not.
        if (!More() || FTokens[Token()].kind != dac::SqlTokenKind::Number || FTokens.Text(Token()) != "1")
            return false;
        ++FK;
        return true;
    }

    // The column as a word or a quoted name of its own, or a constant X'…': either alone or as
    // the argument of GeomFromGPB, which gives back the value it reads.
    Side ReadSide(std::string_view Column) {
        // One GeomFromGPB around either side is taken, with nothing else inside it.
        if (Word("GeomFromGPB")) {
            if (!Op("(")) return {};
            const Side inner = Plain(Column);
            return Op(")") ? inner : Side{};
        }
        return Plain(Column);
    }

    Side Plain(std::string_view Column) {
        if (!More()) return {};
        const dac::SqlToken& t = FTokens[Token()];
        const std::string_view text = FTokens.Text(Token());
        // The token is used up even when it fits neither form, so the empty Side that follows
        // fails the caller's checks.
        ++FK;
        // A word is compared as written and a quoted name after unquoting; an unterminated token
        // never matches.
        if ((t.kind == dac::SqlTokenKind::Word || t.kind == dac::SqlTokenKind::QuotedName) && t.terminated &&
            dac::SameSqlWord(t.kind == dac::SqlTokenKind::Word ? std::string(text) : dac::UnquoteName(text),
                             Column))
            return {true, std::nullopt};
        // For "x'0A0B'" (size 7), substr(2, 4) drops the leading x' and the closing quote and
        // leaves "0A0B".
        if (t.kind == dac::SqlTokenKind::String && t.terminated && text.size() >= 3 &&
            (text[0] == 'x' || text[0] == 'X') && text[1] == '\'')
            if (const std::optional<std::string> bytes = HexBytes(text.substr(2, text.size() - 3)))
                return {false, GPPlainValueBox(*bytes)};
        return {};
    }

    static std::optional<std::string> HexBytes(std::string_view Hex) {
        // Two digits per byte, so an odd count cannot be read.
        if (Hex.size() % 2 != 0) return std::nullopt;
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        std::string bytes(Hex.size() / 2, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int hi = digit(Hex[2 * i]), lo = digit(Hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For "aF", hi is 10 and lo is 15, giving 10 << 4 | 15 = 175.
            bytes[i] = static_cast<char>(hi << 4 | lo);
        }
        return bytes;
    }

    const dac::SqlTokens& FTokens;
    std::vector<std::size_t> FAt;
    std::size_t FK = 0;
};

} // namespace

std::optional<GPBox> GPConditionWindow(std::string_view Condition, std::string_view GeometryColumn) {
    const dac::SqlTokens tokens(Condition);
    // Any unterminated token, or an empty column name, gives nothing.
    if (tokens.FirstUnterminated() || GeometryColumn.empty()) return std::nullopt;
    const std::vector<int> depths = dac::SqlParenDepths(tokens);
    std::vector<std::vector<std::size_t>> conjuncts(1);
    for (std::size_t i = 0; i < tokens.Count(); ++i) {
        if (tokens.IsSpace(i)) continue;
        // Only tokens outside all parentheses split the condition, so an AND inside a call stays
        // in its conjunct.
        if (depths[i] == 0) {
            // Each of these reads an AND of its own, or binds looser than AND.
            if (tokens.IsWord(i, "OR") || tokens.IsWord(i, "CASE") || tokens.IsWord(i, "BETWEEN"))
                return std::nullopt;
            if (tokens.IsWord(i, "AND")) {
                conjuncts.emplace_back();
                continue;
            }
        }
        // Every other non-space token, at any depth, joins the current conjunct.
        conjuncts.back().push_back(i);
    }
    // Conjuncts are tried in order, and the first window found is returned.
    for (std::vector<std::size_t>& at : conjuncts)
        if (const std::optional<GPBox> window = Conjunct(tokens, std::move(at)).Window(GeometryColumn))
            return window;
    return std::nullopt;
}

} // namespace qz
