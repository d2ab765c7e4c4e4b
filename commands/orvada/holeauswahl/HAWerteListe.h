#pragma once
// The value lists of the outside get-selection component and the attribute filters made from
// them. A list separates its items with the temporal product's value separator; an empty item
// carries no value. A value reaches a filter only as a literal of the chosen field's kind: a
// number as the filter language reads numbers, a text quoted with its quotes doubled; any
// other value, and every value of a field of another kind, is refused naming the value and
// the field, so that nothing a list holds can change what a filter means.
#include "platform/rtl/Exception.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// A value that cannot become a literal of the chosen field.
class EHAWert : public Exception {
public:
    using Exception::Exception;
};

// The longest "in" list of one attribute filter, in characters.
inline constexpr std::size_t QueryChunkLimit = 15000;

enum class THAFeldArt { Zahl, Text, Andere };

// The kind of a GDO field type: byte, integer, long, currency, single and double are numbers,
// text and memo are texts; everything else (yes/no, dates, binaries, geometries) is neither.
THAFeldArt HAFeldArt(int gdoFieldType);

// The items of a value list in order, empty ones left out.
std::vector<std::string> HAWerte(std::string_view list, char separator);

// The same items once each, in the order they first appear.
std::vector<std::string> HAEindeutig(const std::vector<std::string>& values);

// The literal of Value for a field of kind Art named FieldName; raises EHAWert.
std::string HALiteral(std::string_view value, THAFeldArt art, std::string_view fieldName);

// The field name as a column of the filter language: as it is when it is a plain name that
// is no keyword, else in brackets (a "]" doubled).
std::string HAFilterSpalte(std::string_view fieldName);

// "<column> = <literal>".
std::string HAGleichFilter(std::string_view column, std::string_view literal);
// "<column> in(<list>)".
std::string HAInFilter(std::string_view column, std::string_view list);

// The literals joined by "," and cut into lists for "in" filters: one list when the whole
// text is at most Limit characters; else each list ends before the last comma at or before
// character Limit of what is left (the cut falls between two literals, never inside one),
// and a literal that alone reaches Limit gets a list of its own.
std::vector<std::string> HATeillisten(const std::vector<std::string>& literals,
                                      std::size_t limit = QueryChunkLimit);

} // namespace qz
