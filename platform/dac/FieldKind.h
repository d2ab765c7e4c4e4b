#pragma once
// The data kinds a dataset field can have, and how each one crosses into a VARIANT.
#include "platform/ole/OleTypes.h"
#include "platform/ole/Variant.h"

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
VARTYPE FieldKindVarType(FieldKind kind);
bool IsTextKind(FieldKind kind);    // String, WideString, Memo, Guid
bool IsIntegerKind(FieldKind kind); // SmallInt, Integer, LargeInt, Word, Byte, AutoInc, Boolean
bool IsDateKind(FieldKind kind);    // Date, Time, DateTime

} // namespace qz::dac
