// A value list from the temporal application becomes attribute filters: whatever the list
// holds, every filter built parses in the filter engine and selects on a small table exactly
// the rows whose value is one of the accepted values, and refused values never reach a filter.
//
// Input: byte 0 picks the field's kind (even: number, odd: text), byte 1 the length limit of
// the "in" lists (small, so that lists are cut), the rest is the list, items separated by TAB.
#include "commands/orvada/holeauswahl/HAWerteListe.h"
#include "platform/dac/filter/FilterExpression.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qz::ole::Variant;

void Check(bool condition) {
    if (!condition) std::abort();
}

double Number(const std::string& s) {
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

// A number as the filter engine reads its literal: an integer while it is one and fits 64
// bits, else a double.
Variant NumberValue(const std::string& s) {
    int64_t i = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    if (ec == std::errc() && end == s.data() + s.size()) return Variant::FromI8(i);
    return Variant::FromR8(Number(s));
}

bool IsInteger(const std::string& s) {
    return s.find_first_of(".eE") == std::string::npos;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool text = (data[0] & 1) != 0;
    const std::size_t limit = 4 + data[1] % 60;
    const std::string_view list(reinterpret_cast<const char*>(data) + 2, size - 2);
    // Lists reach the command as BSTRs: always valid text.
    if (!ValidUtf8(list)) return 0;
    const qz::THAFeldArt art = text ? qz::THAFeldArt::Text : qz::THAFeldArt::Zahl;

    const std::vector<std::string> values = qz::HAWerte(list, '\t');
    std::vector<std::string> accepted, literals;
    for (const std::string& v : values) {
        Check(!v.empty() && v.find('\t') == std::string::npos);
        try {
            literals.push_back(qz::HALiteral(v, art, "F"));
            accepted.push_back(v);
        } catch (const qz::EHAWert&) {
            Check(!text); // a text field takes every value
        }
    }
    const std::string column = qz::HAFilterSpalte(text ? "in" : "F");

    std::vector<qz::dac::FilterExpression> filters;
    for (const std::string& l : literals)
        filters.push_back(qz::dac::FilterExpression::Parse(qz::HAGleichFilter(column, l)));
    const std::vector<std::string> lists = qz::HATeillisten(literals, limit);
    std::string joined;
    for (const std::string& l : lists) {
        Check(!l.empty());
        joined += (joined.empty() ? "" : ",") + l;
    }
    std::string all;
    for (const std::string& l : literals) all += (all.empty() ? "" : ",") + l;
    Check(joined == all);
    std::vector<qz::dac::FilterExpression> inFilters;
    for (const std::string& l : lists)
        inFilters.push_back(qz::dac::FilterExpression::Parse(qz::HAInFilter(column, l)));

    // The table: a row per value of the list (refused ones too) and one that is in none.
    std::vector<std::string> rows = values;
    rows.push_back(text ? std::string("\x01") : std::string("-0.5e-7"));
    for (const std::string& r : rows) {
        if (!text) {
            try {
                qz::HALiteral(r, art, "F");
            } catch (const qz::EHAWert&) {
                continue; // no number: a number field holds no such row
            }
        }
        const Variant value = text ? Variant::FromString(r) : NumberValue(r);
        const auto row = [&](std::string_view) -> const VARIANT* { return &value; };
        // A row of an accepted value is found; another row is found only by an equal value:
        // the same text, or (for the one row that is no integer) the same double.
        bool expected = false;
        for (const std::string& a : accepted)
            expected =
                expected || a == r || (!text && !IsInteger(r) && !IsInteger(a) && Number(a) == Number(r));
        if (!text && IsInteger(r) && !expected) continue; // integers against doubles: the engine's rule
        bool any = false;
        for (const auto& f : inFilters) any = any || f.Matches(row);
        Check(any == expected);
        bool anyEqual = false;
        for (const auto& f : filters) anyEqual = anyEqual || f.Matches(row);
        Check(anyEqual == expected);
    }
    return 0;
}
