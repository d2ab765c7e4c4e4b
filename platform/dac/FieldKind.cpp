/*
 * Maps each field kind to a display name and to the VARIANT type its values cross into, and sorts
 * kinds into the text, integer and date families that other code tests against. Both switches name
 * every enumerator, and each also ends with a return for a value outside the enum, which then
 * answers as Unknown or VT_EMPTY. Boolean counts as an integer kind and Guid as a text kind, which
 * matches the forms their values are held in.
 */
#include "platform/dac/FieldKind.h"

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
    // Reached only by a value outside the enumerators; it is named like Unknown.
    return "Unknown";
}

VARTYPE FieldKindVarType(FieldKind kind) {
    switch (kind) {
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::Memo:
    // A Guid is held as "{...}" text, so it crosses as a BSTR like the other text kinds.
    case FieldKind::Guid: return VT_BSTR;
    case FieldKind::SmallInt: return VT_I2;
    case FieldKind::Integer:
    case FieldKind::AutoInc:
    // Word is 16-bit unsigned: VT_I2 cannot hold 40000, but VT_I4 holds all of 0..65535.
    case FieldKind::Word: return VT_I4;
    case FieldKind::LargeInt: return VT_I8;
    case FieldKind::Byte: return VT_UI1;
    case FieldKind::Boolean: return VT_BOOL;
    case FieldKind::Float: return VT_R8;
    // Currency is held as a double but answers as VT_CY.
    case FieldKind::Currency: return VT_CY;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: return VT_DATE;
    // Blob bytes go out as a one-dimensional byte array.
    case FieldKind::Blob: return VT_ARRAY | VT_UI1;
    case FieldKind::Unknown:
    // Neither kind has a VARIANT form.
    case FieldKind::Object: return VT_EMPTY;
    }
    return VT_EMPTY;
}

bool IsTextKind(FieldKind k) {
    return k == FieldKind::String || k == FieldKind::WideString || k == FieldKind::Memo ||
           k == FieldKind::Guid;
}

bool IsIntegerKind(FieldKind k) {
    switch (k) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Word:
    case FieldKind::Byte:
    case FieldKind::AutoInc:
    // A Boolean is held as the integer 0 or 1.
    case FieldKind::Boolean: return true;
    default: return false;
    }
}

bool IsDateKind(FieldKind k) {
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime;
}

} // namespace qz::dac
