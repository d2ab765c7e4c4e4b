/*
 * Keeps SQL text as an editable list of lines and provides small helpers for SQL names and
 * statements. Dotted names are split and quoted with the lexer's quoting rules, runs of whitespace
 * in a statement are collapsed, statements holding a NUL byte are refused, and separated name
 * lists are split into trimmed items.
 */
#include "platform/dac/sqltext/SqlText.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace qz::dac {

// An index past the end appends; Delete ignores an index that is out of range.
void SqlLines::Insert(std::size_t index, std::string line) {
    if (index > lines_.size()) index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void SqlLines::Delete(std::size_t index) {
    if (index < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string SqlLines::Text() const {
    std::string r;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) r += '\n';
        r += lines_[i];
    }
    return r;
}

// A "\r" before each line break is dropped. An empty last line is not kept, so "a\n" gives one
// line and Text() returns "a", while "a\n\n" gives "a" and "". An empty text gives no lines.
void SqlLines::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end == std::string_view::npos) {
            if (!line.empty()) lines_.emplace_back(line);
            break;
        }
        lines_.emplace_back(line);
        start = end + 1;
    }
}

std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

// Only " and [ open a quoted part here. Example: "a.b".c gives a.b and c. An unquoted part is
// taken as written, blanks included, and a trailing or doubled dot gives an empty part, which is
// refused.
std::vector<std::string> SplitQualifiedName(std::string_view name) {
    const auto refuse = [&](const char* why) -> void {
        throw Exception("Invalid name '" + std::string(name) + "': " + why);
    };
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (true) {
        std::string part;
        if (i < name.size() && (name[i] == '"' || name[i] == '[')) {
            const SqlToken quoted = LexSqlToken(name, i);
            if (!quoted.terminated) refuse("unterminated quote");
            part = UnquoteName(name.substr(i, quoted.end - i));
            i = quoted.end;
            if (i < name.size() && name[i] != '.') refuse("text after a quoted part");
        } else {
            const std::size_t dot = std::min(name.find('.', i), name.size());
            part = name.substr(i, dot - i);
            i = dot;
        }
        if (part.empty()) refuse("empty part");
        parts.push_back(std::move(part));
        if (i == name.size()) return parts;
        ++i; // the dot
    }
}

std::string QuoteQualifiedName(std::string_view name) {
    std::string r;
    for (const std::string& part : SplitQualifiedName(name)) {
        if (!r.empty()) r += '.';
        r += QuoteIdentifier(part);
    }
    return r;
}

// Works on bytes, not tokens: each run of blanks becomes one space, and leading blanks are
// dropped. Example: "SELECT  1 ;\n" collapses to "SELECT 1 ;", and the trailing ";" and space are
// then removed, giving "SELECT 1".
std::string NormaliseStatement(std::string_view sql) {
    std::string r;
    bool space = false;
    for (char c : sql) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !r.empty();
            continue;
        }
        if (space) r += ' ';
        space = false;
        r += c;
    }
    while (!r.empty() && (r.back() == ';' || r.back() == ' ')) r.pop_back();
    return r;
}

void RequireNoNul(std::string_view sql) {
    const std::size_t at = sql.find('\0');
    if (at == std::string_view::npos) return;
    // The copy in the message shows each NUL as a space.
    std::string shown(sql);
    for (char& c : shown)
        if (c == '\0') c = ' ';
    throw Exception("NUL character at offset " + std::to_string(at) + " in statement: " + shown);
}

// Both ";" and "," separate items, only spaces are trimmed, and empty items are dropped. Example:
// "a, ;b" gives a and b. The <= bound lets the text after the last separator be read; e then
// equals the size, and i moves past it.
std::vector<std::string> SplitNameList(std::string_view list) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i <= list.size()) {
        std::size_t e = list.find_first_of(";,", i);
        if (e == std::string_view::npos) e = list.size();
        std::string_view item = list.substr(i, e - i);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) r.emplace_back(item);
        i = e + 1;
    }
    return r;
}

} // namespace qz::dac
