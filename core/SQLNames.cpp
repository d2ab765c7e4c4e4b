/*
 * Quotes SQL identifiers and clause lists. TopLevel walks a text while skipping quoted runs and
 * parenthesised parts. It is used to split at top-level commas or dots and to find keywords.
 * Field-list items that contain a blank or "-" get double-quoted part by part, while expressions
 * pass unchanged. QuoteSelectListe splits a clause at GROUP BY and ORDER BY and quotes each list.
 * The table-name functions quote, split and unquote dotted names part by part.
 */
#include "core/SQLNames.h"

#include "foundation/util/StringDatei.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <initializer_list>

namespace qz {

namespace {

constexpr const char* kLeererName = "Ein leerer Name ist kein SQL-Bezeichner!";
constexpr const char* kNullzeichen = "Ein Name mit einem Nullzeichen ist kein SQL-Bezeichner!";

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Bytes from 0x80 up count as word characters, so a non-ASCII letter does not end a word.
bool IsWordChar(char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '#' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
// ASCII only. Keywords are matched against uppercase ASCII words.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Walks an SQL text and tells for each position whether it lies outside quoted names,
// string literals and parentheses, where commas, dots and keywords mean something.
class TopLevel {
public:
    explicit TopLevel(std::string_view text) : text_(text) {}

    // Calls visit(i) for every position i at top level, in order, until it returns false.
    template <class Visit> void Scan(Visit visit) const {
        int depth = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"' || c == '[' || c == '\'') {
                // The run is skipped whole: i lands on its closing character and the loop's ++i
                // steps past it, so positions inside are never visited.
                i = QuotedEnd(text_, i);
                continue;
            }
            if (c == '(') {
                ++depth;
                continue;
            }
            if (c == ')') {
                // A stray ")" does not drive the depth below zero. In "a)b,c" the comma is still
                // at top level.
                if (depth > 0) --depth;
                continue;
            }
            // Parentheses themselves are never visited.
            if (depth == 0 && !visit(i)) return;
        }
    }

    // The last position of the quoted run that opens at `open`; the end of the text when
    // the run is never closed. A doubled closing character stays inside.
    static std::size_t QuotedEnd(std::string_view text, std::size_t open) {
        const char close = text[open] == '[' ? ']' : text[open];
        for (std::size_t i = open + 1; i < text.size(); ++i) {
            if (text[i] != close) continue;
            // In "a""b" (with outer quotes), the doubled quote at positions 2–3 is skipped, and
            // the run ends at 5.
            if (i + 1 < text.size() && text[i + 1] == close) {
                ++i;
                continue;
            }
            return i;
        }
        // An unclosed run swallows the rest of the text.
        return text.size() - 1;
    }

    std::vector<std::string_view> Split(char separator) const {
        std::vector<std::string_view> parts;
        std::size_t begin = 0;
        Scan([&](std::size_t i) {
            if (text_[i] == separator) {
                parts.push_back(text_.substr(begin, i - begin));
                begin = i + 1;
            }
            return true;
        });
        // The last part is always added. A trailing separator therefore gives an empty last part,
        // and an empty text gives one empty part.
        parts.push_back(text_.substr(begin));
        return parts;
    }

    struct Match {
        std::size_t begin = std::string_view::npos; // first character of the keyword
        std::size_t end = std::string_view::npos;   // just after it
    };

    // The first top-level occurrence, at or after `from`, of the words (letter case
    // ignored, white space of any length between them) standing as words of their own.
    Match Find(std::initializer_list<std::string_view> words, std::size_t from = 0) const {
        Match match;
        Scan([&](std::size_t i) {
            // A match must not start in the middle of a word, so "XORDER BY" does not match at its
            // "O".
            if (i < from || (i > 0 && IsWordChar(text_[i - 1]))) return true;
            std::size_t at = i;
            bool first = true;
            for (const std::string_view word : words) {
                if (!first) {
                    const std::size_t gap = at;
                    while (at < text_.size() && IsSpace(text_[at])) ++at;
                    // The words must be separated by white space, so "GROUPBY" is not found.
                    if (at == gap) return true;
                }
                first = false;
                // The length check keeps the comparison from reading past the end.
                if (text_.size() - at < word.size()) return true;
                // Only the text is uppercased, so the words must be passed in uppercase.
                for (std::size_t k = 0; k < word.size(); ++k)
                    if (AsciiUpper(text_[at + k]) != word[k]) return true;
                at += word.size();
            }
            // The last word must end there, so "ORDER BYX" does not match.
            if (at < text_.size() && IsWordChar(text_[at])) return true;
            match = {i, at};
            return false;
        });
        return match;
    }

private:
    std::string_view text_;
};

std::string Trimmed(std::string_view text) {
    return std::string(rtl::Trim(text));
}

// "..." with every inner quote doubled, or [...] with every inner "]" doubled.
bool IsQuotedIdentifier(std::string_view part) {
    // Three is the minimum: opener, one character, closer. An empty quoted name is not accepted.
    if (part.size() < 3) return false;
    const char open = part.front();
    const char close = open == '[' ? ']' : open;
    if ((open != '"' && open != '[') || part.back() != close) return false;
    // The run opening at 0 must close at the last character, so "a"."b" (two quoted parts) is not
    // one identifier.
    return TopLevel::QuotedEnd(part, 0) == part.size() - 1;
}

// An item that computes something: a call or parenthesis, a string literal or an operator
// other than "-" (which names often hold) outside quoted names.
bool IsExpression(std::string_view item) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        const char c = item[i];
        // Quoted names are skipped, so [a+b] is not an expression. A single quote is in the
        // operator set, so a string literal is one.
        if (c == '"' || c == '[')
            i = TopLevel::QuotedEnd(item, i);
        else if (std::string_view("()'+*/%|=<>").find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string DoubleQuoted(std::string_view part) {
    return '"' + ErsetzeText(part, "\"", "\"\"") + '"';
}

// One item of a field list: each dot-separated part that holds a blank or "-" quoted.
std::string QuoteItem(std::string_view item) {
    std::string suffix;
    const TopLevel top(item);
    // A sort direction belongs to the list, not to the name before it.
    for (const std::string_view direction : {"ASC", "DESC"}) {
        const TopLevel::Match m = top.Find({direction});
        // The direction must end the item and follow white space. "Name Feld desc" becomes "Name
        // Feld" (quoted) followed by " desc", keeping its original case.
        if (m.begin != std::string_view::npos && m.end == item.size() && m.begin > 0 &&
            IsSpace(item[m.begin - 1])) {
            suffix = " " + std::string(item.substr(m.begin));
            item = rtl::TrimRight(item.substr(0, m.begin));
            break;
        }
    }
    if (IsExpression(item)) return std::string(item) + suffix;
    std::string out;
    bool first = true;
    for (const std::string_view part : TopLevel(item).Split('.')) {
        if (!first) out += '.';
        first = false;
        // "my schema.my-table" becomes "my schema" and "my-table", each in double quotes. Parts
        // already quoted stay as they are.
        const bool needsQuotes =
            part.find_first_of(" -") != std::string_view::npos && !IsQuotedIdentifier(part);
        out += needsQuotes ? DoubleQuoted(part) : std::string(part);
    }
    return out + suffix;
}

} // namespace

std::string QuoteSchema(const std::string& Name) {
    const std::string schema = HoleToken(Name, '.', 0);
    const std::string table = HoleToken(Name, '.', 1);
    // Quoting happens only when a table part exists and the schema holds a backslash. Otherwise
    // the name is returned as given.
    if (table.empty() || schema.find('\\') == std::string::npos) return Name;
    return QuoteNamePart(schema) + "." + table;
}

std::string QuoteFeldListe(const std::string& List) {
    std::string out;
    for (const std::string_view raw : TopLevel(List).Split(',')) {
        const std::string_view item = rtl::Trim(raw);
        // Empty items are dropped, and the rest are joined with commas and no blank.
        if (item.empty()) continue;
        if (!out.empty()) out += ',';
        out += QuoteItem(item);
    }
    return out;
}

std::string QuoteSelectListe(const std::string& Clause) {
    const TopLevel top(Clause);
    const TopLevel::Match group = top.Find({"GROUP", "BY"});
    // ORDER BY is looked for only after GROUP BY, so an earlier one is not taken as the clause's
    // end.
    const std::size_t orderFrom = group.begin == std::string_view::npos ? 0 : group.end;
    const TopLevel::Match order = top.Find({"ORDER", "BY"}, orderFrom);
    const std::string_view text(Clause);

    // When neither keyword is found both positions are npos, and the whole text is the select
    // list.
    const std::size_t selectEnd = std::min(group.begin, order.begin);
    std::string out = QuoteFeldListe(Trimmed(text.substr(0, selectEnd)));
    if (group.begin != std::string_view::npos) {
        // The GROUP BY list ends where ORDER BY starts, or at the end of the text.
        const std::size_t groupEnd = order.begin == std::string_view::npos ? text.size() : order.begin;
        out += " GROUP BY " + QuoteFeldListe(Trimmed(text.substr(group.end, groupEnd - group.end)));
    }
    if (order.begin != std::string_view::npos)
        out += " ORDER BY " + QuoteFeldListe(Trimmed(text.substr(order.end)));
    return out;
}

std::string OhneSchema(const std::string& Name) {
    std::string table = HoleToken(Name, '.', 1);
    return table.empty() ? Name : table;
}

std::string HoleSchema(const std::string& Name) {
    return Name.find('.') == std::string::npos ? std::string() : HoleToken(Name, '.', 0);
}

std::string HoleTabelleAusSQL(const std::string& SQL) {
    // Only a top-level FROM counts, so one inside parentheses or quotes is ignored.
    const TopLevel::Match from = TopLevel(SQL).Find({"FROM"});
    if (from.begin == std::string_view::npos) return {};
    const std::string_view rest = rtl::TrimLeft(std::string_view(SQL).substr(from.end));
    std::size_t end = rest.size();
    // The table ends at the first top-level blank, comma or semicolon. "FROM "a b" WHERE" yields
    // "a b" with its quotes.
    TopLevel(rest).Scan([&](std::size_t i) {
        if (!IsSpace(rest[i]) && rest[i] != ',' && rest[i] != ';') return true;
        end = i;
        return false;
    });
    return std::string(rest.substr(0, end));
}

bool IstGleichOhneCaseGDO(const std::string& A, const std::string& B) {
    return rtl::AnsiSameText(A, B);
}

bool IstGleichOhneCaseDB(const std::string& A, const std::string& B) {
    return rtl::AnsiSameText(A, B);
}

bool IstEinfacherName(std::string_view Part) {
    // The first character must be a letter or "_". Later characters may also be digits or "$", but
    // not "#" or non-ASCII bytes, which makes this stricter than IsWordChar.
    if (Part.empty() || !(IsAsciiLetter(Part.front()) || Part.front() == '_')) return false;
    for (const char c : Part)
        if (!(IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$')) return false;
    return true;
}

std::string QuoteNamePart(std::string_view Part) {
    if (Part.empty()) throw EConvertError(kLeererName);
    if (Part.find('\0') != std::string_view::npos) throw EConvertError(kNullzeichen);
    // "1abc" is not simple and is returned double-quoted.
    if (IstEinfacherName(Part) || IsQuotedIdentifier(Part)) return std::string(Part);
    return DoubleQuoted(Part);
}

std::string QuoteTableName(std::string_view Name) {
    std::string out;
    bool first = true;
    // A dot inside a quoted part does not split it.
    for (const std::string_view part : TopLevel(Name).Split('.')) {
        if (!first) out += '.';
        first = false;
        out += QuoteNamePart(part);
    }
    return out;
}

std::vector<std::string> SplitTableName(std::string_view Name) {
    std::vector<std::string> parts;
    for (const std::string_view part : TopLevel(Name).Split('.')) {
        // Unquoted parts are kept as written. A quoted part loses its delimiters, and its doubled
        // closer is halved: [a]]b] becomes a]b.
        if (!IsQuotedIdentifier(part)) {
            parts.emplace_back(part);
            continue;
        }
        const std::string_view inner = part.substr(1, part.size() - 2);
        const std::string close(1, part.back());
        parts.push_back(ErsetzeText(inner, close + close, close));
    }
    return parts;
}

} // namespace qz
