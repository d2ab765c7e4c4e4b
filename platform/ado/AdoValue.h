#pragma once
// A column's value as SQLite holds it, the description of an ADO field, and the
// conversions between the two and Automation's VARIANT by the field's ADO type.
#include "platform/ado/AdoTypes.h"
#include "platform/ole/values/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace qz::ado {

struct Blob {
    std::string bytes;
    friend bool operator==(const Blob&, const Blob&) = default;
};

// NULL, INTEGER, REAL, TEXT (UTF-8) or BLOB.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string, Blob>;

inline bool IsNull(const SqlValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

struct FieldInfo {
    std::string name;
    DataTypeEnum type = adVarWChar;
    int32_t definedSize = 255;
    uint8_t precision = 255;
    uint8_t numericScale = 255;
    bool nullable = true;
    bool autoIncrement = false;
    bool keyColumn = false;
    bool updatable = false;
    std::string baseTable; // the table and column the value comes from; empty for an expression
    std::string baseColumn;

    int32_t Attributes() const;
    bool IsLong() const { return type == adLongVarWChar || type == adLongVarChar || type == adLongVarBinary; }
};

// Size, precision and scale as ADO reports them for a type; size, precision and
// scale given as 0 take the type's defaults.
FieldInfo DescribeType(DataTypeEnum type, int32_t size = 0, int precision = 0, int scale = -1);

// The VARIANT a field of this kind delivers. Values stored in another form than the
// field's (SQLite keeps what it is given) are converted where they can be, else
// delivered as they are.
qz::ole::Variant ToVariant(const SqlValue& value, const FieldInfo& field);

// The stored form of a VARIANT assigned to a field; throws EAdoError (DataConversion)
// when the value does not fit the field's type or size.
SqlValue FromVariant(const VARIANT& value, const FieldInfo& field);

// The stored form of a VARIANT by its own type (parameters without a declared type).
SqlValue FromVariantNatural(const VARIANT& value);

// OLE dates as stored: "YYYY-MM-DD HH:MM:SS", with ".mmm" when there are milliseconds
// (reading also takes "YYYY-MM-DD", "YYYY-MM-DD HH:MM" and a "T" between date and time).
std::string DateToText(DATE date);
bool DateFromText(std::string_view text, DATE& date);

} // namespace qz::ado
