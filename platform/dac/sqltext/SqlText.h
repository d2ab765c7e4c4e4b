#pragma once
// SQL text as the datasets hold it: a list of lines, qualified table names and the normal
// form under which the server stand-in files statements. What a statement holds is read
// through the lexer (SqlLexer.h).
#include "platform/dac/sqltext/SqlLexer.h"
#include "platform/rtl/AnsiStrings.h"
#include <string>
#include <string_view>
#include <vector>

namespace qz::dac {

// The lines of a statement; Text() joins them with "\n".
class SqlLines {
public:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Insert(std::size_t index, std::string line);
    void Delete(std::size_t index);
    void Clear() { lines_.clear(); }
    std::size_t Count() const { return lines_.size(); }
    std::string& operator[](std::size_t i) { return lines_.at(i); }
    const std::string& operator[](std::size_t i) const { return lines_.at(i); }
    std::string Text() const;
    void SetText(std::string_view text); // split at line breaks
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

// The parts of a dotted name without their quotes ("a"".b".[c]]d]: a".b and c]d). A part is
// "..." (a doubled " inside stands for one), [...] (a doubled ] inside stands for one) or
// bare text up to the next dot. Throws for a name that is not all parts: an unterminated
// quote, text after a quoted part ("[draft] parcels"), an empty part.
std::vector<std::string> SplitQualifiedName(std::string_view name);
// "schema.table" as "schema"."table": every part of SplitQualifiedName quoted.
std::string QuoteQualifiedName(std::string_view name);
// Runs of white space as one blank, no leading or trailing blanks, no trailing ";".
std::string NormaliseStatement(std::string_view sql);
// Throws for SQL holding a NUL character: SQLite would end the text there and silently
// drop the rest.
void RequireNoNul(std::string_view sql);
// ASCII letters compared without regard to case.
using rtl::SameText;
std::string UpperAscii(std::string_view s);
// Items of a list separated by ";" or ",", trimmed, empty items dropped.
std::vector<std::string> SplitNameList(std::string_view list);

} // namespace qz::dac
