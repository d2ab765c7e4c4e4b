#pragma once
// Finding words in SQL text without looking into its string literals or quoted names, so a
// rewrite of a table name or a keyword never changes a value or another identifier.
#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

enum class SQLMask {
    Literals,         // hide '...' literals only (a quoted name is still a name)
    LiteralsAndQuoted // hide literals and "..." / [...] names
};

// The text with every character inside the hidden runs (their delimiters included)
// replaced by '\0'; same length, so positions carry over. An unterminated run hides the
// rest of the text.
std::string MaskSQL(std::string_view sql, SQLMask mask);

// Position of `word` in `masked` at or after `from` where it stands alone: the characters
// around it are not name characters (letters, digits, "_", "$", "#" or any byte of a
// multi-byte character). Letters compared ASCII-case-blind when `ignoreCase`.
std::size_t FindWord(std::string_view masked, std::string_view word, std::size_t from, bool ignoreCase);

// Every stand-alone occurrence of `word` outside literals replaced; case-sensitive.
std::string ReplaceWord(std::string_view sql, std::string_view word, std::string_view replacement);

} // namespace qz
