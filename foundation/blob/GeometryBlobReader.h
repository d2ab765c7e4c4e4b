#pragma once
// Reading GeoMedia geometry blobs. Every read is checked against the bytes that remain
// and raises EGeometryBlob instead of reading past the end; a member is read within the
// bounds its byte count gives it, and nesting is bounded by kMaxBlobTiefe.
#include "foundation/blob/GeometryBlob.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class GeometryBlobReader {
public:
    // Reads `bytes` from `offset` on; the bytes must outlive the reader.
    explicit GeometryBlobReader(std::string_view bytes, std::size_t offset = 0);

    std::size_t Offset() const { return FPos; }
    std::size_t Remaining() const { return FBytes.size() - FPos; }
    bool AtEnd() const { return FPos == FBytes.size(); }
    // Nesting level: 0 for the outermost blob, one more inside each member.
    int Tiefe() const { return FTiefe; }

    int32_t ReadInt32();
    double ReadDouble();
    uint8_t ReadByte();
    std::string_view ReadBytes(std::size_t n);
    void Skip(std::size_t n);
    GUID ReadGuid();
    XYZ ReadXYZ();

    // The type GUID; any GUID that is not one of the thirteen raises
    // "ungültiger Geometrietyp".
    BlobGeometryType ReadType();

    // An int32 count of items of `bytesPerItem` bytes each that must follow; a negative
    // count, or more items than the remaining bytes can hold, is malformed.
    int32_t ReadCount(std::size_t bytesPerItem);

    // The next member: reads its int32 byte count and returns a reader over exactly that
    // many bytes, one level deeper; this reader moves on past the member.
    GeometryBlobReader ReadMember();

private:
    struct Glied {
        int tiefe;
    };
    GeometryBlobReader(std::string_view bytes, Glied glied);
    const uint8_t* Take(std::size_t n);

    std::string_view FBytes;
    std::size_t FPos = 0;
    int FTiefe = 0;
};

// The whole geometry at the reader's position (type GUID and body, members included).
BlobGeometry ReadGeometry(GeometryBlobReader& reader);

// One blob; bytes after the geometry are ignored (a blob may sit inside a larger buffer).
BlobGeometry DecodeGeometryBlob(std::string_view bytes);

} // namespace qz
