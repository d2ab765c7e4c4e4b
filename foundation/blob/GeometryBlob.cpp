/*
 * Maps the thirteen blob geometry types to their GUIDs and names and back. It also converts GUIDs
 * to and from their 16 stored bytes and classifies the character sizes of text points.
 */
#include "foundation/blob/GeometryBlob.h"

#include <utility>

namespace qz {

namespace {

struct Typ {
    const GUID* guid;
    std::string_view name;
};

// Indexed by BlobGeometryType.
constexpr std::array<Typ, 13> kTypen{{
    {&PointGeometryGuid, "PointGeometry"},
    {&LineGeometryGuid, "LineGeometry"},
    {&PolylineGeometryGuid, "PolylineGeometry"},
    {&PolygonGeometryGuid, "PolygonGeometry"},
    {&BoundaryGeometryGuid, "BoundaryGeometry"},
    {&GeometryCollectionGuid, "GeometryCollection"},
    {&RectangleGeometryGuid, "RectangleGeometry"},
    {&OrientedPointGeometryGuid, "OrientedPointGeometry"},
    {&TextPointGeometryGuid, "TextPointGeometry"},
    {&ArcGeometryGuid, "ArcGeometry"},
    {&CompositePolylineGeometryGuid, "CompositePolylineGeometry"},
    {&CompositePolygonGeometryGuid, "CompositePolygonGeometry"},
    {&RasterGeometryGuid, "RasterGeometry"},
}};

} // namespace

// at() throws std::out_of_range for a value past the last type. The row order of kTypen must
// follow BlobGeometryType.
const GUID& GuidOf(BlobGeometryType type) {
    return *kTypen.at(static_cast<std::size_t>(type)).guid;
}

std::string_view NameOf(BlobGeometryType type) {
    return kTypen.at(static_cast<std::size_t>(type)).name;
}

// Searches all thirteen rows in order; a GUID that matches none gives no type.
std::optional<BlobGeometryType> TypeOfGuid(const GUID& guid) {
    for (std::size_t i = 0; i < kTypen.size(); ++i)
        if (*kTypen[i].guid == guid) return static_cast<BlobGeometryType>(i);
    return std::nullopt;
}

namespace {

// Data1, Data2 and Data3 go out lowest byte first, whatever the host's byte order, and Data4 is
// copied as it is.
constexpr std::array<uint8_t, 16> Bytes(const GUID& guid) {
    std::array<uint8_t, 16> b{};
    for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(guid.Data1 >> (8 * i));
    for (std::size_t i = 0; i < 2; ++i) b[4 + i] = static_cast<uint8_t>(guid.Data2 >> (8 * i));
    for (std::size_t i = 0; i < 2; ++i) b[6 + i] = static_cast<uint8_t>(guid.Data3 >> (8 * i));
    for (std::size_t i = 0; i < 8; ++i) b[8 + i] = guid.Data4[i];
    return b;
}

// Expands to one Bytes call per table row at compile time, so GuidBytesOf hands out ready bytes
// instead of converting a GUID on each call.
template <std::size_t... I> constexpr auto TypBytes(std::index_sequence<I...>) {
    return std::array<std::array<uint8_t, 16>, sizeof...(I)>{Bytes(*kTypen[I].guid)...};
}

// The stored GUIDs, written by every builder for every geometry and member.
constexpr auto kTypBytes = TypBytes(std::make_index_sequence<kTypen.size()>());

} // namespace

std::array<uint8_t, 16> GuidBytes(const GUID& guid) {
    return Bytes(guid);
}

const std::array<uint8_t, 16>& GuidBytesOf(BlobGeometryType type) {
    return kTypBytes.at(static_cast<std::size_t>(type));
}

// Example: size 2 gives UTF-16 with a byte count and 9 gives UTF-16 with a character count. Sizes
// 0, 1 and any other size give 8-bit text with a byte count.
TextZeichenKodierung TextKodierungFuer(uint8_t Zeichengroesse) {
    if (Zeichengroesse == 2) return {true, false};
    if (Zeichengroesse == 9) return {true, true};
    return {false, false};
}

bool IstBekannteZeichengroesse(uint8_t Zeichengroesse) {
    return Zeichengroesse <= 2 || Zeichengroesse == 9;
}

// Does the reverse of Bytes; b must point at 16 readable bytes.
GUID GuidFromBytes(const uint8_t* b) {
    GUID g{};
    g.Data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.Data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
    g.Data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

} // namespace qz
