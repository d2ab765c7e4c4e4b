/*
 * Splits and quotes SQL names and clause texts using the dac tokenizer, so quoted names, string
 * literals and parentheses stay whole while dots, commas and keywords divide. NameParts splits at
 * dots and feeds QuoteItem, QuoteTableName and SplitTableName. QuoteItem quotes one list item for
 * QuoteFeldListe, which QuoteSelectListe runs on the select, GROUP BY and ORDER BY parts. The
 * schema helpers split with HoleToken instead, without the tokenizer.
 */
#include "core/base/SQLNames.h"

#include "foundation/util/StringDatei.h"
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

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

std::string Trimmed(std::string_view text) {
    return std::string(rtl::Trim(text));
}

// The parts of a name at its dots: a quoted name, a literal or a parenthesis is one piece
// whatever it holds, every other dot divides.
std::vector<std::string_view> NameParts(std::string_view name) {
    // Each dot inside a counted token ends a part at the dot's offset in name (token start plus
    // offset in the token), and the next part begins after it. For s."x.y" this gives s and "x.y".
    // A name without dots gives one part, and an empty name or a trailing dot yields an empty
    // part.
    const dac::SqlTokens t(name);
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    int depth = 0;
    for (std::size_t i = 0; i < t.Count(); ++i) {
        // The opening parenthesis raises the depth before the skip test, so it is skipped itself.
        // A ')' without a matching '(' never takes the depth below zero.
        if (t.IsOperator(i, "(")) ++depth;
        if (t.IsOperator(i, ")") && depth > 0) --depth;
        const dac::SqlTokenKind kind = t[i].kind;
        if (depth > 0 || kind == dac::SqlTokenKind::QuotedName || kind == dac::SqlTokenKind::String) continue;
        const std::string_view text = t.Text(i);
        for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
            parts.push_back(name.substr(begin, t[i].begin + dot - begin));
            begin = t[i].begin + dot + 1;
        }
    }
    parts.push_back(name.substr(begin));
    return parts;
}

// An item that computes something: a call or parenthesis, a string literal or an operator
// other than "-" (which names often hold) outside quoted names.
bool IsExpression(std::string_view item) {
    const dac::SqlTokens t(item);
    for (std::size_t i = 0; i < t.Count(); ++i) {
        if (t[i].kind == dac::SqlTokenKind::String) return true;
        if (t[i].kind != dac::SqlTokenKind::Operator) continue;
        // '-' and '.' are left out of this set, so a-b and s.t still count as names and are quoted
        // part by part.
        if (t.Text(i).find_first_of("()+*/%|=<>") != std::string_view::npos) return true;
    }
    return false;
}

std::string DoubleQuoted(std::string_view part) {
    return '"' + ErsetzeText(part, "\"", "\"\"") + '"';
}

// One item of a field list: each dot-separated part that holds a blank or "-" quoted.
std::string QuoteItem(std::string_view item) {
    std::string suffix;
    // A sort direction belongs to the list, not to the name before it.
    const dac::SqlTokens t(item);
    // The last significant token becomes the direction only when a blank precedes it and it ends
    // the item. For Kunde Nr DESC the suffix is " DESC" and the result is "Kunde Nr" DESC, while a
    // lone DESC stays a name.
    const std::size_t last = t.PrevSignificant(t.Count());
    if (last != std::string_view::npos && last > 0 && t[last - 1].kind == dac::SqlTokenKind::Blank &&
        t[last].end == item.size() && (t.IsWord(last, "ASC") || t.IsWord(last, "DESC"))) {
        suffix = " " + std::string(t.Text(last));
        item = rtl::TrimRight(item.substr(0, t[last].begin));
    }
    if (IsExpression(item)) return std::string(item) + suffix;
    std::string out;
    bool first = true;
    for (const std::string_view part : NameParts(item)) {
        if (!first) out += '.';
        first = false;
        // A part already written as a quoted name is left alone even when it holds a blank. For
        // example, t.my-field gives t."my-field".
        const bool needsQuotes =
            part.find_first_of(" -") != std::string_view::npos && !dac::IsQuotedName(part);
        out += needsQuotes ? DoubleQuoted(part) : std::string(part);
    }
    return out + suffix;
}

} // namespace

std::string QuoteSchema(const std::string& Name) {
    // A name written whole in quotes has no schema to quote, whatever it holds.
    if (dac::IsQuotedName(Name)) return Name;
    const std::string schema = HoleToken(Name, '.', 0);
    const std::string table = HoleToken(Name, '.', 1);
    // The schema is quoted only when a table part follows and the schema holds a backslash. dbo.T
    // and a bare T come back unchanged.
    if (table.empty() || schema.find('\\') == std::string::npos) return Name;
    return QuoteNamePart(schema) + "." + table;
}

std::string QuoteFeldListe(const std::string& List) {
    std::string out;
    // Items are rejoined with a bare comma, so blanks around commas are lost and empty items
    // vanish: "a, ,b c" gives a,"b c".
    for (const std::string_view raw : dac::SplitSqlTopLevel(List)) {
        const std::string_view item = rtl::Trim(raw);
        if (item.empty()) continue;
        if (!out.empty()) out += ',';
        out += QuoteItem(item);
    }
    return out;
}

std::string QuoteSelectListe(const std::string& Clause) {
    const dac::SqlTokens t(Clause);
    std::size_t groupEnd = 0, orderEnd = 0;
    // ORDER BY is sought only after the end of a found GROUP BY, so an ORDER BY written before it
    // is not taken. The positions are character offsets into Clause, and npos from both makes the
    // select part the whole text. For example, a b,c GROUP BY c ORDER BY a b gives "a b",c GROUP
    // BY c ORDER BY "a b".
    const std::size_t group = dac::FindSqlKeyword(t, {"GROUP", "BY"}, true, 0, &groupEnd);
    const std::size_t order = dac::FindSqlKeyword(t, {"ORDER", "BY"}, true,
                                                  group == std::string_view::npos ? 0 : groupEnd, &orderEnd);
    const std::string_view text(Clause);

    const std::size_t selectEnd = std::min(group, order);
    std::string out = QuoteFeldListe(Trimmed(text.substr(0, selectEnd)));
    if (group != std::string_view::npos) {
        const std::size_t groupStop = order == std::string_view::npos ? text.size() : order;
        out += " GROUP BY " + QuoteFeldListe(Trimmed(text.substr(groupEnd, groupStop - groupEnd)));
    }
    if (order != std::string_view::npos) out += " ORDER BY " + QuoteFeldListe(Trimmed(text.substr(orderEnd)));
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
    const dac::SqlTokens t(SQL);
    std::size_t from = 0;
    if (dac::FindSqlKeyword(t, {"FROM"}, true, 0, &from) == std::string_view::npos) return {};
    // The first item of the FROM part: up to a blank, comma or ";" outside parentheses.
    std::size_t i = 0;
    while (i < t.Count() && t[i].begin < from) ++i;
    i = t.NextSignificant(i);
    if (i == t.Count()) return {};
    const std::size_t begin = t[i].begin;
    std::size_t end = begin;
    const std::vector<int> depth = dac::SqlParenDepths(t);
    for (; i < t.Count(); ++i) {
        if (depth[i] == 0 && (t.IsSpace(i) || t.IsOperator(i, ",") || t.IsOperator(i, ";"))) break;
        end = t[i].end;
    }
    return SQL.substr(begin, end - begin);
}

bool IstGleichOhneCaseGDO(const std::string& A, const std::string& B) {
    return rtl::AnsiSameText(A, B);
}

bool IstGleichOhneCaseDB(const std::string& A, const std::string& B) {
    return rtl::AnsiSameText(A, B);
}

bool IstEinfacherName(std::string_view Part) {
    // A digit or "$" may not come first: _a1$ is plain, while 1a and a-b are not.
    if (Part.empty() || !(IsAsciiLetter(Part.front()) || Part.front() == '_')) return false;
    for (const char c : Part)
        if (!(IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$')) return false;
    return true;
}

std::string QuoteNamePart(std::string_view Part) {
    // Both refusals come before any quoting. For parts that can be quoted, a"b gives "a""b" and
    // Kunde Nr gives "Kunde Nr".
    if (Part.empty()) throw EConvertError(kLeererName);
    if (Part.find('\0') != std::string_view::npos) throw EConvertError(kNullzeichen);
    if (IstEinfacherName(Part) || dac::IsQuotedName(Part)) return std::string(Part);
    return DoubleQuoted(Part);
}

std::string QuoteTableName(std::string_view Name) {
    std::string out;
    bool first = true;
    // An empty part, as in a..b or after a trailing dot, makes QuoteNamePart throw. dbo.my table
    // gives dbo."my table".
    for (const std::string_view part : NameParts(Name)) {
        if (!first) out += '.';
        first = false;
        out += QuoteNamePart(part);
    }
    return out;
}

std::vector<std::string> SplitTableName(std::string_view Name) {
    std::vector<std::string> parts;
    for (const std::string_view part : NameParts(Name))
        parts.push_back(dac::IsQuotedName(part) ? dac::UnquoteName(part) : std::string(part));
    return parts;
}

} // namespace qz
