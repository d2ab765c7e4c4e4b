// Any bytes: the reader either decodes a geometry or raises EGeometryBlob, and never reads
// outside the input. What it decodes is written back and read again to the same bytes.
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qz::BlobGeometry geometry;
    try {
        geometry = qz::DecodeGeometryBlob(bytes);
    } catch (const qz::EGeometryBlob&) {
        return 0;
    }
    const std::string blob = qz::EncodeGeometryBlob(geometry);
    if (qz::EncodeGeometryBlob(qz::DecodeGeometryBlob(blob)) != blob) std::abort();
    return 0;
}
