#pragma once
// The data kinds a dataset field can have, and how each one crosses into a VARIANT.
#include "platform/ole/types/OleTypes.h"
#include "platform/ole/values/Variant.h"

#include <string_view>

namespace qz::dac {

enum class FieldKind {
    Unknown,
    String,     // UTF-8 text with a declared size
    WideString, // the same in our code; kept apart because clients map it separately
    Memo,       // text without a size
    SmallInt,   // 16-bit signed
    Integer,    // 32-bit signed
    LargeInt,   // 64-bit signed
    Word,       // 16-bit unsigned
    Byte,       // 8-bit unsigned
    Boolean,
    Float,    // double
    Currency, // shown as VT_CY, held as a double
    Date,
    Time,
    DateTime,
    Guid,    // "{...}" text
    AutoInc, // an integer the store numbers itself
    Blob,    // bytes
    Object,  // a structured server value (for example a geometry object)
};

// "String", "LargeInt", ...: for messages and the README.
std::string_view FieldKindName(FieldKind kind);
// The VARIANT type a field of this kind answers with (VT_EMPTY for Unknown and Object).
// These are asked for every value read, so they are defined here.
constexpr VARTYPE FieldKindVarType(FieldKind kind) {
    switch (kind) {
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::Memo:
    case FieldKind::Guid: return VT_BSTR;
    case FieldKind::SmallInt: return VT_I2;
    case FieldKind::Integer:
    case FieldKind::AutoInc:
    case FieldKind::Word: return VT_I4;
    case FieldKind::LargeInt: return VT_I8;
    case FieldKind::Byte: return VT_UI1;
    case FieldKind::Boolean: return VT_BOOL;
    case FieldKind::Float: return VT_R8;
    case FieldKind::Currency: return VT_CY;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: return VT_DATE;
    case FieldKind::Blob: return VT_ARRAY | VT_UI1;
    case FieldKind::Unknown:
    case FieldKind::Object: return VT_EMPTY;
    }
    return VT_EMPTY;
}

// String, WideString, Memo, Guid
constexpr bool IsTextKind(FieldKind k) {
    return k == FieldKind::String || k == FieldKind::WideString || k == FieldKind::Memo ||
           k == FieldKind::Guid;
}

// SmallInt, Integer, LargeInt, Word, Byte, AutoInc, Boolean
constexpr bool IsIntegerKind(FieldKind k) {
    switch (k) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Word:
    case FieldKind::Byte:
    case FieldKind::AutoInc:
    case FieldKind::Boolean: return true;
    default: return false;
    }
}

// Date, Time, DateTime
constexpr bool IsDateKind(FieldKind k) {
    return k == FieldKind::Date || k == FieldKind::Time || k == FieldKind::DateTime;
}

} // namespace qz::dac
