/*
 * Maps a column's declared SQL type text to a FieldKind and, for sized text, a length. It also
 * maps a value's storage class to a FieldKind for columns with no declared type.
 * KindFromDeclaredType trims and upper-cases the text and splits off a parenthesised length. It
 * then tries the text names, then the whole-name table, then substring rules after SQLite's type
 * affinity. The first match wins, so the order of these steps decides the results.
 */
#include "platform/dac/values/DeclaredType.h"

#include "platform/dac/sqltext/SqlText.h"

#include <array>
#include <charconv>

namespace qz::dac {
namespace {

// One whole-name mapping; name is compared for exact equality with the upper-cased base type, so
// it must be upper case and hold no length.
struct Entry {
    std::string_view name;
    FieldKind kind;
};

// Whole declared names (upper case, without a length), checked before SQLite's affinity rules.
constexpr std::array kNames{
    Entry{"BOOLEAN", FieldKind::Boolean},
    Entry{"BOOL", FieldKind::Boolean},
    Entry{"BIT", FieldKind::Boolean},
    Entry{"TINYINT", FieldKind::SmallInt},
    Entry{"SMALLINT", FieldKind::SmallInt},
    Entry{"INT2", FieldKind::SmallInt},
    Entry{"MEDIUMINT", FieldKind::Integer},
    Entry{"INT4", FieldKind::Integer},
    Entry{"INT", FieldKind::LargeInt},
    Entry{"INTEGER", FieldKind::LargeInt},
    Entry{"BIGINT", FieldKind::LargeInt},
    Entry{"INT8", FieldKind::LargeInt},
    Entry{"WORD", FieldKind::Word},
    Entry{"BYTE", FieldKind::Byte},
    Entry{"FLOAT", FieldKind::Float},
    Entry{"DOUBLE", FieldKind::Float},
    Entry{"DOUBLE PRECISION", FieldKind::Float},
    Entry{"REAL", FieldKind::Float},
    Entry{"NUMERIC", FieldKind::Float},
    Entry{"DECIMAL", FieldKind::Float},
    Entry{"NUMBER", FieldKind::Float},
    Entry{"MONEY", FieldKind::Currency},
    Entry{"CURRENCY", FieldKind::Currency},
    Entry{"DATE", FieldKind::Date},
    Entry{"DATETIME", FieldKind::DateTime},
    Entry{"TIMESTAMP", FieldKind::DateTime},
    Entry{"TIME", FieldKind::Time},
    Entry{"GUID", FieldKind::Guid},
    Entry{"UUID", FieldKind::Guid},
    Entry{"UNIQUEIDENTIFIER", FieldKind::Guid},
    Entry{"BLOB", FieldKind::Blob},
    Entry{"VARBINARY", FieldKind::Blob},
    Entry{"BINARY", FieldKind::Blob},
    Entry{"IMAGE", FieldKind::Blob},
    Entry{"GEOMETRY", FieldKind::Blob},
    Entry{"POINT", FieldKind::Blob},
    Entry{"LINESTRING", FieldKind::Blob},
    Entry{"POLYGON", FieldKind::Blob},
    Entry{"MULTIPOINT", FieldKind::Blob},
    Entry{"MULTILINESTRING", FieldKind::Blob},
    Entry{"MULTIPOLYGON", FieldKind::Blob},
    Entry{"GEOMETRYCOLLECTION", FieldKind::Blob},
    Entry{"CIRCULARSTRING", FieldKind::Blob},
    Entry{"COMPOUNDCURVE", FieldKind::Blob},
    Entry{"CURVEPOLYGON", FieldKind::Blob},
    Entry{"MULTICURVE", FieldKind::Blob},
    Entry{"MULTISURFACE", FieldKind::Blob},
    Entry{"CURVE", FieldKind::Blob},
    Entry{"SURFACE", FieldKind::Blob},
    Entry{"POLYHEDRALSURFACE", FieldKind::Blob},
    Entry{"TIN", FieldKind::Blob},
    Entry{"TRIANGLE", FieldKind::Blob},
};

// Text types: with a length they are String of that size, without one Memo.
constexpr std::array<std::string_view, 12> kTextNames{"TEXT",
                                                      "VARCHAR",
                                                      "CHAR",
                                                      "NVARCHAR",
                                                      "NCHAR",
                                                      "CHARACTER",
                                                      "VARYING CHARACTER",
                                                      "NATIVE CHARACTER",
                                                      "VARCHAR2",
                                                      "NVARCHAR2",
                                                      "CLOB",
                                                      "NTEXT"};

// Strips only spaces and tabs from both ends, so newlines stay; the result views the same buffer,
// so the input must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

// size is zeroed first, so every return leaves it 0 unless a sized text kind is chosen or a Guid
// sets 38.
FieldKind KindFromDeclaredType(std::string_view declared, int& size) {
    size = 0;
    // Upper-casing once lets every table compare exactly; upper owns the text that base and inside
    // view, so it must live to the end of the function.
    std::string upper = UpperAscii(Trim(declared));
    if (upper.empty()) return FieldKind::Unknown;
    std::string_view base = upper;
    int length = 0;
    // Only the first '(' counts, and the length is the text after it up to the first ',' or ')'.
    // Example: "varchar( 50 )" gives base "VARCHAR" and inside "50", so length is 50.
    // "DECIMAL(10,2)" gives length 10, which the Float entry ignores.
    if (auto open = upper.find('('); open != std::string::npos) {
        base = Trim(std::string_view(upper).substr(0, open));
        std::string_view inside = std::string_view(upper).substr(open + 1);
        inside = Trim(inside.substr(0, inside.find_first_of(",)")));
        // If the text is not a number, as in "NVARCHAR(MAX)", or overflows int, from_chars leaves
        // length at 0, which then reads as no length and gives Memo.
        std::from_chars(inside.data(), inside.data() + inside.size(), length);
        // A signed parse accepts "-5"; clamping makes it count as no length.
        if (length < 0) length = 0;
    }
    // CLOB and NTEXT give Memo even with a length, so "CLOB(100)" is Memo while "CHAR(10)" is
    // String of size 10.
    for (auto t : kTextNames) {
        if (base == t) {
            if (length > 0 && base != "CLOB" && base != "NTEXT") {
                size = length;
                return FieldKind::String;
            }
            return FieldKind::Memo;
        }
    }
    // Exact names go before the substring rules because "POINT" contains "INT" and would otherwise
    // become LargeInt instead of Blob.
    for (auto& e : kNames) {
        if (base == e.name) {
            // 38 is the length of a GUID written as braced text: 32 hex digits, four hyphens and
            // two braces.
            if (e.kind == FieldKind::Guid) size = 38;
            return e.kind;
        }
    }
    // SQLite's affinity rules for anything else.
    if (base.find("INT") != std::string_view::npos) return FieldKind::LargeInt;
    // The INT rule just above wins first, so "BIGINT UNSIGNED" is LargeInt. A name here such as
    // "NCLOB(10)" does take its length and gives String of 10.
    if (base.find("CHAR") != std::string_view::npos || base.find("CLOB") != std::string_view::npos ||
        base.find("TEXT") != std::string_view::npos) {
        if (length > 0) {
            size = length;
            return FieldKind::String;
        }
        return FieldKind::Memo;
    }
    // Only a name containing BLOB that matched nothing above, such as "LONGBLOB", lands here.
    if (base.find("BLOB") != std::string_view::npos) return FieldKind::Blob;
    // Everything else, such as "FLOAT8" or "JSON", falls to Float.
    return FieldKind::Float;
}

// Text maps to Memo because a value carries no declared length.
FieldKind KindFromValueType(DbValue::Type type) {
    switch (type) {
    case DbValue::Type::Int: return FieldKind::LargeInt;
    case DbValue::Type::Float: return FieldKind::Float;
    case DbValue::Type::Text: return FieldKind::Memo;
    case DbValue::Type::Bytes: return FieldKind::Blob;
    case DbValue::Type::Object: return FieldKind::Object;
    case DbValue::Type::Null: return FieldKind::Unknown;
    }
    // Reached only if type holds a value outside the listed enumerators.
    return FieldKind::Unknown;
}

} // namespace qz::dac
