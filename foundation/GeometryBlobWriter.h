#pragma once
// Writing GeoMedia geometry blobs: little-endian fields appended to one growing byte
// string, members preceded by their int32 byte count.
#include "foundation/GeometryBlob.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

class GeometryBlobWriter {
public:
    GeometryBlobWriter() = default;

    const std::string& Bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

    void WriteInt32(int32_t value);
    void WriteDouble(double value);
    void WriteByte(uint8_t value);
    void WriteBytes(std::string_view bytes);
    void WriteGuid(const GUID& guid);
    void WriteType(BlobGeometryType type) { WriteGuid(GuidOf(type)); }
    void WriteXYZ(const XYZ& p);
    // An int32 count or length; a value beyond the int32 range cannot be stored.
    void WriteCount(std::size_t n);
    // A member: its int32 byte count, then the member blob itself.
    void WriteMember(std::string_view memberBlob);

private:
    std::string bytes_;
};

// Appends the whole geometry (type GUID, body and members).
void WriteGeometry(GeometryBlobWriter& writer, const BlobGeometry& geometry);

// The blob of one geometry.
std::string EncodeGeometryBlob(const BlobGeometry& geometry);

} // namespace qz
