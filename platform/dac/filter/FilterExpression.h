#pragma once
// The filter engine of the in-memory table: a WHERE text (without the keyword WHERE)
// parsed once into a tree and evaluated against many rows. It never becomes SQL.
//
// Grammar (keywords and column names in any case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expr ')' | predicate
//   predicate  := operand cmp operand
//               | operand [NOT] LIKE operand
//               | operand [NOT] IN '(' operand { ',' operand } ')'
//               | operand IS [NOT] NULL
//   cmp        := '=' | '<>' | '!=' | '<' | '<=' | '>' | '>='
//   operand    := column | 'text' | number | TRUE | FALSE
//   column     := name | [name] | "name"        (qualified a.b: the resolver gets "a.b")
//   number     := [+|-] digits [. digits] [e [+|-] digits]   ('.' is the decimal point)
// Strings use '' for a quote inside. LIKE knows % (any run) and _ (one character).
//
// Values compare by Automation's rules: numbers, currency, dates and booleans as
// numbers (TRUE is -1); strings with strings, by UTF-16 code units, case-sensitive
// unless FilterOptions::caseInsensitive (the in-memory table's default is
// case-sensitive); a string against a number is read as a number, and when it is
// none the comparison is unknown. Null makes a comparison unknown (SQL's three-valued
// logic): a row matches only when the whole expression is true.
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Exception.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

// A filter text that does not parse, or that names a column the row does not have.
class EFilterError : public qz::Exception {
public:
    using Exception::Exception;
};

struct FilterOptions {
    bool caseInsensitive = false; // '=' and LIKE on strings ignore case (ASCII and Latin-1 letters)
};

// Returns the current row's value of a column, or nullptr when there is no such
// column. The name comes as written in the text (without brackets or quotes); the
// table should match it case-insensitively. Matches asks for every column once before
// it evaluates, so each returned pointer must stay valid until Matches returns.
using FilterRow = std::function<const VARIANT*(std::string_view column)>;

class FilterExpression {
public:
    // Throws EFilterError naming the position of the fault. Texts longer than
    // MaxTextLength and nesting deeper than MaxDepth (parentheses and NOT) are refused.
    static FilterExpression Parse(std::string_view text);

    static constexpr std::size_t MaxTextLength = 1u << 20;
    static constexpr int MaxDepth = 200;

    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;
    ~FilterExpression();

    // True when the row satisfies the expression. Throws EFilterError when a column
    // is unknown to the row.
    bool Matches(const FilterRow& row, const FilterOptions& options = {}) const;

    // The distinct column names the expression refers to, in order of first use.
    const std::vector<std::string>& Columns() const;
    // The text as given to Parse.
    const std::string& Text() const;

    struct Node;

private:
    FilterExpression();
    std::unique_ptr<Node> root_;
    std::vector<std::string> columns_;
    std::string text_;
};

} // namespace qz::dac
