/*
 * Splits a "key=value;..." string into ordered keyword and value pairs, and looks values up by
 * keyword. The parser walks the text once by index: it reads a keyword up to a single '=', then a
 * value that is either quoted or runs to the next ';'. Any malformed part raises BadInitString.
 */
#include "platform/ado/ConnectionString.h"

#include "platform/ado/AdoError.h"
#include "platform/rtl/AnsiStrings.h"

namespace qz::ado {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void Malformed(std::string_view why) {
    RaiseAdo(errc::BadInitString,
             "Format of the initialization string is not valid (" + std::string(why) + ")");
}

} // namespace

// For example, `a==b=1; c = "x;""y" ;` gives keyword "a=b" with value "1", and keyword "c" with
// value `x;"y`.
ConnectionStringItems ParseConnectionString(std::string_view text) {
    ConnectionStringItems items;
    std::size_t i = 0;
    while (i < text.size()) {
        // The keyword: up to a single "=", a doubled one belongs to it.
        std::string keyword;
        while (true) {
            if (i == text.size() || text[i] == ';') {
                // A keyword that reaches ';' or the end without an '=' is an error, while a blank
                // one such as the empty part in ";;" is skipped below.
                if (!Trim(keyword).empty()) Malformed("'" + std::string(Trim(keyword)) + "' has no value");
                break;
            }
            if (text[i] == '=') {
                if (i + 1 < text.size() && text[i + 1] == '=') {
                    keyword += '=';
                    i += 2;
                    continue;
                }
                break;
            }
            keyword += text[i++];
        }
        if (i == text.size() || text[i] == ';') { // an empty part between separators
            ++i;
            continue;
        }
        ++i; // the "="
        while (i < text.size() && IsBlank(text[i])) ++i;
        std::string value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            while (true) {
                if (i == text.size()) Malformed("unterminated quote");
                if (text[i] == quote) {
                    // A doubled quote stands for one quote character inside the value.
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < text.size() && IsBlank(text[i])) ++i;
            // After the closing quote only blanks may come before the ';' or the end.
            if (i < text.size() && text[i] != ';') Malformed("text after a quoted value");
        } else {
            const std::size_t end = std::min(text.find(';', i), text.size());
            value = Trim(text.substr(i, end - i));
            i = end;
        }
        // When the value ran to the end of the text, this steps past it and the loop ends.
        ++i; // the ";"
        items.emplace_back(std::string(Trim(keyword)), std::move(value));
    }
    return items;
}

std::optional<std::string> ConnectionStringValue(const ConnectionStringItems& items,
                                                 std::string_view keyword) {
    // A repeated keyword takes its last value, except Provider, which takes its first; "Data
    // Source=a;Data Source=b" gives "b". An absent keyword gives no value.
    const bool firstCounts = rtl::SameText(keyword, "Provider");
    std::optional<std::string> found;
    for (const auto& [key, value] : items) {
        if (!rtl::SameText(key, keyword)) continue;
        found = value;
        if (firstCounts) break;
    }
    return found;
}

} // namespace qz::ado
