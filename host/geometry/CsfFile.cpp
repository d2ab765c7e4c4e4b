/*
 * Reads and writes the line-based Column=Value coordinate-system text. ParseCsf splits the text
 * into lines, looks each key up with CoordSystemColumnIndex and parses the value into its column's
 * type, leaving columns that are not named empty. FormatCsf goes the other way: it converts each
 * set value to its column's type and writes numbers so that they read back exactly. ReadCsfFile
 * and WriteCsfFile only add the file step around these two.
 */
#include "host/geometry/CsfFile.h"

#include "host/common/SmallFile.h"
#include "platform/ole/values/Bstr.h"
#include "platform/rtl/Exception.h"

#include <bitset>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>

namespace qz::host {

namespace {

// Only spaces and tabs are trimmed; an all-blank line gives an empty view, which the caller skips.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The whole text must be consumed, so "12abc" fails. Empty text and numbers out of range, such as
// 40000 for a SHORT, fail through from_chars' error code.
template <class T> bool ParseWhole(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

// The value of a column from its text, or false when the text is not of the column's type.
bool ParseValue(const CoordSystemColumn& column, std::string_view text, qz::ole::Variant& out) {
    switch (column.type) {
    case VT_BSTR: out = qz::ole::Variant::FromString(text); return true;
    case VT_I2: {
        SHORT v = 0;
        if (!ParseWhole(text, v)) return false;
        out = qz::ole::Variant::FromI2(v);
        return true;
    }
    case VT_I4: {
        LONG v = 0;
        if (!ParseWhole(text, v)) return false;
        out = qz::ole::Variant::FromI4(v);
        return true;
    }
    default: {
        double v = 0;
        if (!ParseWhole(text, v)) return false;
        out = qz::ole::Variant::FromR8(v);
        return true;
    }
    }
}

qz::ole::Variant ConvertedTo(const VARIANT& value, VARTYPE type, std::string_view column) {
    qz::ole::Variant out;
    // Any value that VariantChangeType cannot convert to the column's type raises, naming the
    // column.
    if (FAILED(VariantChangeType(&out, &value, 0, type)))
        throw Exception("coordinate-system value " + std::string(column) + " has the wrong type");
    return out;
}

std::string FormatValue(const CoordSystemColumn& column, const VARIANT& value) {
    const qz::ole::Variant v =
        ConvertedTo(value, column.type == VT_I2 ? VARTYPE(VT_I4) : column.type, column.name);
    switch (column.type) {
    case VT_BSTR: {
        std::string text = qz::ole::Utf8FromBstr(v.bstrVal);
        // A line break inside the text would end the value early and turn the rest into a new line
        // when it is read back.
        if (text.find_first_of("\r\n") != std::string::npos)
            throw Exception("coordinate-system value " + std::string(column.name) + " spans lines");
        return text;
    }
    case VT_I2:
    case VT_I4: return std::to_string(v.lVal);
    default: {
        if (!std::isfinite(v.dblVal))
            throw Exception("coordinate-system value " + std::string(column.name) + " is no finite number");
        // Shortest text that reads back exactly, in plain notation unless that runs long.
        char text[64];
        auto result = std::to_chars(text, text + sizeof text, v.dblVal, std::chars_format::fixed);
        // Fixed notation fails when the digits do not fit the 64-byte buffer, as for 1e300, and
        // the shortest general form is used instead, giving "1e+300".
        if (result.ec != std::errc()) result = std::to_chars(text, text + sizeof text, v.dblVal);
        return std::string(text, result.ptr);
    }
    }
}

} // namespace

CoordSystemValues ParseCsf(std::string_view text, std::string_view origin) {
    const auto columns = CoordSystemColumns();
    CoordSystemValues values;
    std::bitset<kCoordSystemValueCount> seen;
    // Editors on Windows start UTF-8 files with a byte-order mark: it is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        // The '\r' of a Windows line end is dropped before trimming, so CRLF files read the same
        // as LF files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        auto fail = [&](const std::string& why) -> Exception {
            return Exception(std::string(origin) + ", line " + std::to_string(lineNumber) + ": " + why);
        };
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) throw fail("no '='");
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        const int index = CoordSystemColumnIndex(key);
        if (index < 0) throw fail("unknown column '" + std::string(key) + "'");
        // The column is marked as seen before its value is checked, so naming a column twice is
        // refused even when both lines leave it empty.
        if (seen.test(std::size_t(index))) throw fail("column '" + std::string(key) + "' given twice");
        seen.set(std::size_t(index));
        // An empty value leaves the slot VT_EMPTY, the same as a column that is never named.
        if (value.empty()) continue;
        const CoordSystemColumn& column = columns[std::size_t(index)];
        qz::ole::Variant& parsed = values[std::size_t(index)];
        if (!ParseValue(column, value, parsed))
            throw fail("'" + std::string(value) + "' is no value for " + std::string(column.name));
        // from_chars reads "nan" and "inf"; no coordinate system holds them.
        if (parsed.vt == VT_R8 && !std::isfinite(parsed.dblVal))
            throw fail("'" + std::string(value) + "' is no finite number for " + std::string(column.name));
    }
    return values;
}

CoordSystemValues ReadCsfFile(const std::string& path) {
    return ParseCsf(ReadSmallFile(path, kCsfMaxBytes), path);
}

std::string FormatCsf(const CoordSystemValues& values, std::string_view comment) {
    std::string text;
    // Each comment line becomes "; " plus the line. A trailing newline adds no empty comment line,
    // since the loop stops once nothing is left.
    while (!comment.empty()) {
        const std::size_t eol = comment.find('\n');
        text += "; ";
        text += comment.substr(0, eol);
        text += '\n';
        comment = eol == std::string_view::npos ? std::string_view() : comment.substr(eol + 1);
    }
    const auto columns = CoordSystemColumns();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Empty and null values are skipped, and reading such a file back leaves those slots empty
        // again.
        if (values[i].vt == VT_EMPTY || values[i].vt == VT_NULL) continue;
        text += columns[i].name;
        text += '=';
        text += FormatValue(columns[i], values[i]);
        text += '\n';
    }
    return text;
}

void WriteCsfFile(const std::string& path, const CoordSystemValues& values, std::string_view comment) {
    const std::string text = FormatCsf(values, comment);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The state is checked after close, so a failure while the buffered text is flushed also
    // raises.
    if (!out) throw EInOutError("cannot write " + path);
}

} // namespace qz::host
