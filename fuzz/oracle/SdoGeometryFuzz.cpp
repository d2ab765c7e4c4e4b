// Any bytes as an SDO_GEOMETRY object (see SdoFuzzEingabe.h): the reader either builds a
// blob or raises ESDOGeometry, never reads outside the arrays, and what it builds is a blob
// that the foundation's blob reader accepts.
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "fuzz/oracle/SdoFuzzEingabe.h"
#include "platform/ole/values/SafeArray.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto wert = qz::fuzz::SdoLeser(data, size).Objekt();
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 16);
    SafeArrayLock(a);
    qz::TSpatialToBlob leser;
    leser.SetGeomBuffer(a);
    leser.SetIncreaseSize(64);
    int32_t offset = 0;
    int32_t groesse = 0;
    std::string blob;
    try {
        leser.LoadObject(wert.get(), offset, groesse);
        blob.assign(static_cast<const char*>(a->pvData), static_cast<std::size_t>(offset));
    } catch (const qz::ESDOGeometry&) {
        if (offset != 0) std::abort();
    }
    SafeArrayUnlock(a);
    SafeArrayDestroy(a);
    if (!blob.empty()) {
        try {
            qz::DecodeGeometryBlob(blob);
        } catch (const qz::EGeometryBlob&) {
            std::abort();
        }
    }
    return 0;
}
