#pragma once
// Values written as GDAL's CSV driver writes them (GEOMETRY=AS_WKT, default options), so
// that `gmhost read --format csv` and `ogr2ogr -f CSV` can be compared line by line:
// integers in quotes, reals with 15 significant digits (8 for single precision), dates as
// 2024/01/02, date-times as 2024/01/02 03:04:05[.123]+00, binary values in upper-case hex,
// texts quoted when they hold a separator, a quote or a line break, or read as a number; a
// text holding a NUL byte up to that byte, as GDAL reads it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ole/values/Variant.h"

namespace qz::gmhost {

// AnyDate: GDO's one date type where the store does not declare the column's (a value
// without a time of day is then taken as a date).
enum class ValueKind { Integer, Real, Single, Text, Date, DateTime, AnyDate, Binary };

// The kind GDAL reads a GDO field type as.
ValueKind KindOfGdoType(int32_t gdoType);

// The kind GDAL reads a column as, from its GDO field type and the type the store declares
// for it ("" when the store does not say): a GeoPackage's DATE and DATETIME are one GDO type.
ValueKind KindOfColumn(int32_t gdoType, std::string_view declaredType);

// The value as plain text (no quoting); "" for Null. A value that is none of the kind (a text
// where a number belongs) raises std::runtime_error: it is never printed as 0.
std::string PlainValue(const VARIANT& value, ValueKind kind);

// The value as one CSV cell, quoted where GDAL quotes it; "" for Null. Raises as PlainValue.
std::string CsvCell(const VARIANT& value, ValueKind kind);

// A text as a CSV cell: quoted (quotes doubled) when it holds , ; " tab or a line break,
// or when NumericAmbiguity is on and it reads as a number.
std::string CsvQuote(std::string_view text, bool numericAmbiguity);

// A real as GDAL formats it.
std::string FormatReal(double value);
std::string FormatSingle(float value);

} // namespace qz::gmhost
