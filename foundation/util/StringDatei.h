#pragma once
// Text, number and file routines that every library of the system uses.
//
// Texts are UTF-8; separators and keywords are ASCII. Numbers with an explicit decimal
// separator are written and read through the process format settings (platform/rtl),
// with that separator exchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Field `index` (from 0) of the text split at `separator`; empty when the text has fewer
// fields. "a;b;;c" gives a, b, "", c and then empty fields.
std::string HoleToken(std::string_view text, char separator, int index);

// Every occurrence of `search` replaced by `replacement`, left to right, case-sensitive,
// replaced text not searched again. An empty search text replaces nothing.
std::string ErsetzeText(std::string_view text, std::string_view search, std::string_view replacement);

// The first occurrence of `keyword` in the text, compared after ASCII upper-casing of
// the text (so a keyword given in small letters is never found), rewritten exactly as
// `keyword` is written. Unchanged when not found.
std::string NormalisiereSchluesselwort(std::string_view text, std::string_view keyword);

// Removes from the comma-separated `list` every item that contains `text` (ignoring
// letter case; items are not trimmed). True, and `list` rewritten, when an item went.
bool EntferneListenEintrag(std::string_view text, std::string& list);

// Equal after locale upper-casing.
bool IstGleichOhneCase(std::string_view a, std::string_view b);

// The text preceded by as many leading characters of `templ` as it is shorter than
// `templ` ("42" with "0000000000" gives "0000000042").
std::string PadLinks(std::string_view text, std::string_view templ);

// Fixed-point text with exactly `decimals` decimals (up to the 17 significant digits a double
// holds), with `separator` as decimal separator.
std::string FloatToStrSep(double value, int decimals, char separator);
// The number of a text whose decimal separator is `separator`: the first one is read as
// the decimal separator and any further one is dropped ("1.234.5" with "." is 1.2345).
// Raises EConvertError for text that is not a number.
double StrToFloatSep(std::string_view text, char separator);
int32_t StrToIntSep(std::string_view text, char separator);

// The 8 bytes of a double as stored (IEEE 754, little-endian), and back.
std::string DoubleToBytes(double value);
double BytesToDouble(const void* bytes);

// The file name without folder and without the part from its last "." on.
std::string DateinameOhneEndung(std::string_view path);

// Fills `result` (cleared first) with the full paths of the files below `folder`, the
// folder's own first and then its subfolders breadth-first, whose name begins with
// `prefix`, whose name up to its first "." ends with `suffix` and whose extension (from
// the last ".") is `extension` ("." put in front when missing). Letter case is ignored.
// Names beginning with "." are hidden and passed over; linked folders are not entered.
void SucheDateien(std::string_view folder, std::string_view prefix, std::string_view suffix,
                  std::vector<std::string>& result, std::string_view extension);

// The file version carried by one of our libraries ("1.0.0.0"); empty for a file that
// carries none or cannot be read.
std::string HoleDateiVersion(std::string_view path);

// Refills the process format settings from the user's locale (QZ_LOCALE, else LC_ALL,
// LC_NUMERIC or LC_TIME, LANG).
void InitFormatSettings();

// Paths here have no mapped network drives: the path comes back unchanged.
std::string UNCPfad(std::string_view path);

// Makes a symbolic link to `target` in `linkFolder`, named `linkName` or, when that is
// empty, after the target's file name; a relative target is taken from the current folder.
// A link already there is replaced; any other file of that name is left alone. Links
// carry no description. Failures are not reported.
void ErzeugeVerknuepfung(std::string_view target, std::string_view linkFolder, std::string_view linkName,
                         std::string_view description, bool unc);

} // namespace qz
