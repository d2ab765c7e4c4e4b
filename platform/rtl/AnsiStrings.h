#pragma once
// Letter case and trimming of UTF-8 text.
//
// The Ansi* routines change the letters of the Windows-1252 repertoire, as the system's
// locale upper-casing does: a-z, the Latin-1 letters (ä ö ü é ... to Ä Ö Ü É ...),
// š œ ž ÿ to Š Œ Ž Ÿ. ß and µ have no capital there and stay; characters outside the
// code page pass unchanged. The plain routines change only a-z.
#include <string>
#include <string_view>

namespace qz::rtl {

std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
char32_t AnsiUpperChar(char32_t c);
char32_t AnsiLowerChar(char32_t c);
// Equal, or ordered by character code (<0, 0, >0), after AnsiUpperCase.
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

// Leading and trailing spaces and control characters removed.
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

} // namespace qz::rtl
