#pragma once
// Names and SQL texts: schema-qualified table names, field and select lists, the table of a
// SELECT, and identifiers quoted so that no name can change what a statement does.
//
// Quotes, brackets and string literals are respected throughout: a comma, dot or keyword
// inside "...", [...] or '...' splits nothing.
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// "DOMAIN\user.T" -> "\"DOMAIN\\user\".T"; other names unchanged. Only the first two
// dot-separated fields are kept in the quoted form.
std::string QuoteSchema(const std::string& Name);
// Items split at commas (outside quotes and parentheses) and trimmed; empty items dropped,
// every other item kept. Within an item, each dot-separated part holding a blank or "-" is
// double-quoted (inner quotes doubled) unless it already is a quoted name; an expression (an
// item holding parentheses, a string literal or one of + * / % | = < >) is left alone, and
// so is a trailing ASC or DESC.
std::string QuoteFeldListe(const std::string& List);
// QuoteFeldListe of the select part and of the GROUP BY and ORDER BY parts.
std::string QuoteSelectListe(const std::string& Clause);
// "dbo.T" -> "T"; "T" -> "T".
std::string OhneSchema(const std::string& Name);
// "dbo.T" -> "dbo"; "T" -> "".
std::string HoleSchema(const std::string& Name);
// The first table of the FROM part of a SELECT, as written: up to the first blank or comma
// after FROM ("S"."T" gives "S"."T"; "dbo.T a" gives dbo.T); empty without FROM.
std::string HoleTabelleAusSQL(const std::string& SQL);
// Equal after locale upper-casing.
bool IstGleichOhneCaseGDO(const std::string& A, const std::string& B);
bool IstGleichOhneCaseDB(const std::string& A, const std::string& B);

// A plain identifier that every dialect takes unquoted: an ASCII letter or "_" first, then
// ASCII letters, digits, "_" and "$".
bool IstEinfacherName(std::string_view Part);
// One name part as SQL: a plain identifier as it is, a part already written as a quoted
// identifier ("..." with inner quotes doubled, or [...] with "]" doubled) as it is, anything
// else in double quotes with inner quotes doubled. An empty part or one holding a NUL
// character is refused (EConvertError).
std::string QuoteNamePart(std::string_view Part);
// A possibly schema-qualified table name as SQL: split at the dots outside quoted parts,
// each part through QuoteNamePart.
std::string QuoteTableName(std::string_view Name);
// The parts of a qualified name (dots outside quotes split it), quotes of quoted parts removed.
std::vector<std::string> SplitTableName(std::string_view Name);

} // namespace qz
