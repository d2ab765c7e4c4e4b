#pragma once
// Checks that a name from outside reaches a statement only as a quoted identifier, never as
// its SQL: the statement read through the lexer.
#include "platform/dac/sqltext/SqlLexer.h"

#include <string>
#include <string_view>

namespace qz::test {

// The statement with the text inside its quoted identifiers left out.
inline std::string OutsideQuotedNames(std::string_view sql) {
    const dac::SqlTokens tokens(sql);
    std::string out;
    for (std::size_t i = 0; i < tokens.Count(); ++i)
        out += tokens[i].kind == dac::SqlTokenKind::QuotedName ? std::string("\"\"")
                                                               : std::string(tokens.Text(i));
    return out;
}

// Every place where the statement holds the name (ASCII letters in any case, as it is or with
// its double quotes doubled) lies inside one quoted identifier.
inline bool NameOnlyQuoted(std::string_view sql, std::string_view name) {
    const auto upper = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        return out;
    };
    const std::string text = upper(sql);
    std::string doubled;
    for (char c : name) doubled += c == '"' ? std::string("\"\"") : std::string(1, c);
    const dac::SqlTokens tokens(sql);
    for (const std::string& form : {upper(name), upper(doubled)}) {
        if (form.empty()) continue;
        for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
            const dac::SqlToken& t = tokens[tokens.IndexAt(at)];
            if (t.kind != dac::SqlTokenKind::QuotedName || !t.terminated || at + form.size() >= t.end)
                return false;
        }
    }
    return true;
}

} // namespace qz::test
