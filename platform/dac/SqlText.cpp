/*
 * Handles SQL as text without parsing it. Lines are held separately and joined with '\n'. The
 * scanners walk the text one character at a time and skip quoted runs through SkipQuoted, and
 * ScanParamNames also skips comments, so a ':' or '.' inside them is not taken for syntax.
 * Parameter names, name parts and list items come out in the order they appear.
 */
#include "platform/dac/SqlText.h"

namespace qz::dac {

void SqlLines::Insert(std::size_t index, std::string line) {
    // An index past the end appends the line instead of failing.
    if (index > lines_.size()) index = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void SqlLines::Delete(std::size_t index) {
    // An index out of range leaves the lines unchanged.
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

void SqlLines::SetText(std::string_view text) {
    lines_.clear();
    std::size_t start = 0;
    // start may equal the size so the piece after a final break is looked at; "a\r\nb" gives "a"
    // and "b", "a\n" gives only "a", and empty text gives no lines, because an empty last piece is
    // dropped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A '\r' before the break is removed, so CRLF text splits like LF text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end == std::string_view::npos) {
            if (!line.empty()) lines_.emplace_back(line);
            break;
        }
        // Empty lines between two breaks are kept.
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

namespace {

bool IsNameChar(char c) {
    // Bytes of 0x80 and above count as name characters, so the bytes of non-ASCII letters stay
    // part of a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Position just past a quoted run that starts at i with `close` as its end character
// (a doubled `close` stays inside).
std::size_t SkipQuoted(std::string_view s, std::size_t i, char close) {
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            // A doubled closer stands for itself inside quotes, but for ']' the first ']' always
            // ends the run.
            if (i + 1 < s.size() && s[i + 1] == close && close != ']') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // A run that never closes ends at the end of the text.
    return s.size();
}

} // namespace

// Each ":name" is returned once, in first-seen order, with duplicates found regardless of case: "a
// = :id or b = :ID" gives just "id".
std::vector<std::string> ScanParamNames(std::string_view s) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = SkipQuoted(s, i, c);
        } else if (c == '[') {
            i = SkipQuoted(s, i, ']');
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            std::size_t e = s.find('\n', i);
            i = e == std::string_view::npos ? s.size() : e;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? s.size() : e + 2;
        } else if (c == ':') {
            // "::" and ":=" are stepped over as a pair, so "x::int" yields no parameter.
            if (i + 1 < s.size() && (s[i + 1] == ':' || s[i + 1] == '=')) {
                i += 2;
                continue;
            }
            std::size_t j = i + 1;
            while (j < s.size() && IsNameChar(s[j])) ++j;
            // A ':' with no name characters after it is ignored.
            if (j > i + 1) {
                std::string_view name = s.substr(i + 1, j - i - 1);
                bool seen = false;
                for (auto& n : names) seen = seen || SameText(n, name);
                if (!seen) names.emplace_back(name);
            }
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

// Every '"' inside is doubled and the whole is wrapped in double quotes: a"b becomes "a""b".
std::string QuoteIdentifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// Each dot-separated part not already quoted is quoted; parts written in '"' or '[...]' are copied
// as they are, so dbo.[My T] becomes "dbo".[My T], and an empty part becomes "".
std::string QuoteQualifiedName(std::string_view name) {
    std::string r;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t start = i;
        if (i < name.size() && (name[i] == '"' || name[i] == '[')) {
            i = SkipQuoted(name, i, name[i] == '"' ? '"' : ']');
            r.append(name.substr(start, i - start));
        } else {
            std::size_t dot = name.find('.', i);
            std::size_t end = dot == std::string_view::npos ? name.size() : dot;
            r += QuoteIdentifier(name.substr(i, end - i));
            i = end;
        }
        if (i < name.size() && name[i] == '.') {
            r += '.';
            ++i;
            continue;
        }
        break;
    }
    return r;
}

std::vector<std::string> SplitQualifiedName(std::string_view name) {
    // Starts with one empty part, so empty text gives one empty string and each '.' outside quotes
    // opens a new part.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            const std::size_t end = SkipQuoted(name, i, close);
            // The quotes are dropped and a doubled '"' inside becomes one: "a""b".c gives a"b and
            // c.
            const bool closed = end - 1 > i && name[end - 1] == close;
            std::string_view inner = name.substr(i + 1, closed ? end - i - 2 : std::string_view::npos);
            for (std::size_t k = 0; k < inner.size(); ++k) {
                parts.back() += inner[k];
                if (close == '"' && inner[k] == '"' && k + 1 < inner.size() && inner[k + 1] == '"') ++k;
            }
            // i is left on the closer so the loop's ++i steps past it.
            i = end - 1;
        } else if (c == '.') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// space is set only once text has been written, so leading white space vanishes and each run
// inside becomes one space; "  select\t1 ;\n" builds "select 1 ;" and the trim then leaves "select
// 1".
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

std::vector<std::string> SplitNameList(std::string_view list) {
    std::vector<std::string> r;
    std::size_t i = 0;
    // i may reach the size so a last item after a separator is looked at; " a ; ,b," gives "a" and
    // "b", since empty and blank items are dropped and only spaces are trimmed.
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
