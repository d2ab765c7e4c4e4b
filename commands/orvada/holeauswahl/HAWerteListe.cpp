/*
 * Turns a value list into attribute filters. HAWerte splits the list and HAEindeutig drops
 * repeated items. HALiteral turns each value into a literal, HAFilterSpalte turns the field name
 * into a column, and HAGleichFilter or HAInFilter joins the two. HATeillisten cuts a long joined
 * list so that each "in" filter stays within the limit. The helpers keep no state, so the calls
 * can come in any order, but they form one pipeline.
 */
#include "commands/orvada/holeauswahl/HAWerteListe.h"

#include <charconv>
#include <set>
#include <system_error>

namespace qz {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [-] digits [. digits] [(e|E) [+|-] digits]: a number the filter language reads as one.
bool IsNumber(std::string_view s) {
    // The sign, mantissa, fraction and exponent are scanned in that order, each one advancing i.
    // The text counts as a number only if i reaches the end, so "1.5e3" passes but "1." and ".5"
    // fail.
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const auto digits = [&] {
        const std::size_t b = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        return i > b;
    };
    if (!digits()) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    if (i != s.size()) return false;
    // The filter language reads it as a double: one out of that range would not parse.
    double d = 0;
    // After the shape check, "1e999" still fails here, because from_chars reports
    // result_out_of_range for it.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && end == s.data() + s.size();
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Keywords are compared without regard to ASCII case, so "and" and "Null" count as keywords and
// get brackets.
bool IsKeyword(std::string_view name) {
    static const char* const keywords[] = {"AND", "OR", "NOT", "IN", "LIKE", "IS", "NULL", "TRUE", "FALSE"};
    for (const char* k : keywords) {
        const std::string_view kw(k);
        if (kw.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < kw.size() && same; ++i) {
            char c = name[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == kw[i];
        }
        if (same) return true;
    }
    return false;
}

} // namespace

THAFeldArt HAFeldArt(int gdoFieldType) {
    switch (gdoFieldType) {
    case 2: // byte
    case 3: // integer
    case 4: // long
    case 5: // currency
    case 6: // single
    case 7: // double
        return THAFeldArt::Zahl;
    case 10: // text
    case 12: // memo
        return THAFeldArt::Text;
    default: return THAFeldArt::Andere;
    }
}

std::vector<std::string> HAWerte(std::string_view list, char separator) {
    std::vector<std::string> values;
    std::size_t start = 0;
    // Using "<=" also takes the item after the last separator. With ';', "a;;b;" gives "a" and
    // "b", and "" gives no items.
    while (start <= list.size()) {
        std::size_t end = list.find(separator, start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) values.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

std::vector<std::string> HAEindeutig(const std::vector<std::string>& values) {
    std::vector<std::string> unique;
    // The views point into the strings of Values, which outlive this loop, so the set needs no
    // copies.
    std::set<std::string_view> seen;
    for (const std::string& v : values)
        if (seen.insert(v).second) unique.push_back(v);
    return unique;
}

std::string HALiteral(std::string_view value, THAFeldArt art, std::string_view fieldName) {
    const std::string named = "\"" + std::string(value) + "\" (Feld " + std::string(fieldName) + ")";
    switch (art) {
    case THAFeldArt::Zahl:
        if (!IsNumber(value)) throw EHAWert("Der Wert " + named + " ist keine Zahl!");
        return std::string(value);
    case THAFeldArt::Text: {
        std::string literal = "'";
        // Quotes inside the value are doubled, so O'Brien becomes 'O''Brien' and cannot end the
        // literal early.
        for (char c : value) literal += c == '\'' ? std::string("''") : std::string(1, c);
        return literal + "'";
    }
    case THAFeldArt::Andere: break;
    }
    throw EHAWert("Der Wert " + named + " kann nicht gesucht werden: das Feld ist weder Zahl noch Text!");
}

std::string HAFilterSpalte(std::string_view fieldName) {
    // The name is plain only if it is not empty, starts with a letter or '_', is not a keyword and
    // has only letters, digits and '_'. So "Nr_1" stays as it is, "1Nr" and "and" get brackets,
    // and "a]b" becomes "[a]]b]".
    bool plain = !fieldName.empty() && IsNameStart(fieldName.front()) && !IsKeyword(fieldName);
    for (char c : fieldName) plain = plain && (IsNameStart(c) || IsDigit(c));
    if (plain) return std::string(fieldName);
    std::string column = "[";
    for (char c : fieldName) column += c == ']' ? std::string("]]") : std::string(1, c);
    return column + "]";
}

std::string HAGleichFilter(std::string_view column, std::string_view literal) {
    return std::string(column) + " = " + std::string(literal);
}

std::string HAInFilter(std::string_view column, std::string_view list) {
    return std::string(column) + " in(" + std::string(list) + ")";
}

std::vector<std::string> HATeillisten(const std::vector<std::string>& literals, std::size_t limit) {
    std::vector<std::string> lists;
    const std::size_t n = literals.size();
    // For n literals there are n-1 commas, so the joined length is the sum of the sizes plus n-1.
    std::size_t rest = n == 0 ? 0 : n - 1; // the length of the rest joined by ","
    for (const std::string& l : literals) rest += l.size();
    std::size_t i = 0;
    while (i < n) {
        std::string part = literals[i++];
        // Once what is left fits within limit, the rest becomes one last list.
        if (rest <= limit) {
            while (i < n) part += "," + literals[i++];
        } else {
            // The comma after the part stands at or before character Limit.
            while (i < n && part.size() + 1 + literals[i].size() + 1 <= limit) part += "," + literals[i++];
            // The part and the comma after it leave the rest. With "11","22","33" and limit 6,
            // rest is 8. The first part is "11,22", because 2+1+2+1=6 fits and adding "33" would
            // not. Rest then drops by 6 to 2, and "33" forms the second list.
            rest -= part.size() + (i < n ? 1 : 0);
        }
        lists.push_back(std::move(part));
    }
    return lists;
}

} // namespace qz
