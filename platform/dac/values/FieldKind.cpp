/*
 * Gives each FieldKind its enumerator's own spelling as text.
 */
#include "platform/dac/values/FieldKind.h"

namespace qz::dac {

std::string_view FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Unknown: return "Unknown";
    case FieldKind::String: return "String";
    case FieldKind::WideString: return "WideString";
    case FieldKind::Memo: return "Memo";
    case FieldKind::SmallInt: return "SmallInt";
    case FieldKind::Integer: return "Integer";
    case FieldKind::LargeInt: return "LargeInt";
    case FieldKind::Word: return "Word";
    case FieldKind::Byte: return "Byte";
    case FieldKind::Boolean: return "Boolean";
    case FieldKind::Float: return "Float";
    case FieldKind::Currency: return "Currency";
    case FieldKind::Date: return "Date";
    case FieldKind::Time: return "Time";
    case FieldKind::DateTime: return "DateTime";
    case FieldKind::Guid: return "Guid";
    case FieldKind::AutoInc: return "AutoInc";
    case FieldKind::Blob: return "Blob";
    case FieldKind::Object: return "Object";
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer; it then
    // reads the same as Unknown.
    return "Unknown";
}

} // namespace qz::dac
