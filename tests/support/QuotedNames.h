#pragma once
// A statement with the text inside its quoted identifiers left out, for tests that check that
// a name from outside reaches a statement only as a quoted identifier, never as its SQL.
#include "platform/dac/SqlLexer.h"

#include <string>
#include <string_view>

namespace qz::test {

inline std::string OutsideQuotedNames(std::string_view sql) {
    const dac::SqlTokens tokens(sql);
    std::string out;
    for (std::size_t i = 0; i < tokens.Count(); ++i)
        out += tokens[i].kind == dac::SqlTokenKind::QuotedName ? std::string("\"\"")
                                                               : std::string(tokens.Text(i));
    return out;
}

} // namespace qz::test
