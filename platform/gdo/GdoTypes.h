#pragma once
// GDO's field type codes (GField.Type) and field attribute bits (GField.Attributes).
#include <cstdint>

namespace qz::gdo {

namespace GdoType {
inline constexpr int32_t Boolean = 1;
inline constexpr int32_t Byte = 2;
inline constexpr int32_t Integer = 3; // 16-bit
inline constexpr int32_t Long = 4;    // 32-bit
inline constexpr int32_t Currency = 5;
inline constexpr int32_t Single = 6;
inline constexpr int32_t Double = 7;
inline constexpr int32_t Date = 8; // date and time
inline constexpr int32_t Text = 10;
inline constexpr int32_t LongBinary = 11;
inline constexpr int32_t Memo = 12;
inline constexpr int32_t Guid = 15;
inline constexpr int32_t SpatialGeometry = 32; // its geometry type is the field's SubType
inline constexpr int32_t GraphicGeometry = 33;
} // namespace GdoType

namespace GdoAttribute {
inline constexpr int32_t FixedField = 1;
inline constexpr int32_t VariableField = 2;
inline constexpr int32_t AutoIncrField = 16;
inline constexpr int32_t UpdatableField = 32;
} // namespace GdoAttribute

// A consumer's tests of the attribute bits.
inline constexpr bool IsUpdatableAttribute(int32_t attributes) {
    return attributes >= GdoAttribute::UpdatableField;
}
inline constexpr bool IsAutoIncrAttribute(int32_t attributes) {
    return (attributes | GdoAttribute::AutoIncrField) == attributes;
}

} // namespace qz::gdo
